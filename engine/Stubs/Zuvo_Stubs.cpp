#include "Files/Function/Function_Zuvo.h"

// TODO(extensions): the platform services: the six platform variables and the 111 platform constants.
void Zuvo_RegisterVariables() {}
void Platform_AddConstants() {}
void Zuvo_FinishRequests() {}
