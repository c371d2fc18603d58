#include "Files/Function/Function_Action.h"

// TODO(general built-ins issue): the action built-ins set it.
bool g_actionRelative = false;
