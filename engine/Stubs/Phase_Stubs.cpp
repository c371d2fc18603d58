#include "Files/Run/Run_Events.h"

// TODO(issue 6): asynchronous dispatch runs this phase.
void Event_Async() {}
// TODO(issue 7): the collision pass.
void Collision_StepPass() {}
