#include "Files/Function/Function_Zuvo.h"

// TODO(platform services issue): the six platform variables and the 111 platform constants.
void Zuvo_RegisterVariables() {}
void Platform_AddConstants() {}
void Zuvo_FinishRequests() {}
