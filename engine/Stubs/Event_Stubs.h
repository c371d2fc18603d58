#pragma once

#include "Files/Run/Run_Events.h"
#include "Files/TimeLine/TimeLine_Main.h"

#include <cstdint>

// What the event dispatcher, the object, room and timeline registries and the shader table
// tell the error report about the code that is running.
// TODO(issue 5): the room registry gives this name; the stub then goes.
// "<undefined>" for a room that does not exist.
const char* Room_CurrentName();
