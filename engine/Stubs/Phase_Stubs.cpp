#include "Files/Run/Run_Events.h"

// TODO(issue 7): the collision pass.
void Collision_StepPass() {}
