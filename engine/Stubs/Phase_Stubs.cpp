#include "Files/Run/Run_Events.h"

// TODO(issue 6): timelines and asynchronous dispatch run these phases.
void Event_TimeLines() {}
void Event_Async() {}
// TODO(issue 7): the collision pass.
void Collision_StepPass() {}
