#pragma once

#include <cstddef>

struct TBuiltinReg;

// The camera and view built-ins, registered through the camera manager's family at start-up.
void Camera_RegisterFunctions();

extern const TBuiltinReg kCameraBuiltins[];
extern const size_t kCameraBuiltinCount;
