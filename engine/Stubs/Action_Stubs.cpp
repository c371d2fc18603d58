#include "Files/Function/Function_Action.h"

// TODO(the resource-and-action built-ins issue): the action built-ins set it.
bool g_actionRelative = false;
