#pragma once

#include "Files/Room/Room_Class.h"
#include "Files/Run/Run_Events.h"

#include <cstdint>

// What the event dispatcher, the object, room and timeline registries and the shader table
// tell the error report about the code that is running.
// TODO(issue 5): the room and timeline registries give these names; the stubs then go.
// "<undefined>" for an object, room or timeline that does not exist.
const char* TimeLine_Name(int index);
