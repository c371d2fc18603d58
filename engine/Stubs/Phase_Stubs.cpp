#include "Files/Run/Run_Events.h"

// TODO(issue 6): timelines run this phase.
void Event_TimeLines() {}
// TODO(issue 7): the collision pass.
void Collision_StepPass() {}
