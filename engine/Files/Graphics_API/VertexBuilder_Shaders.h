#pragma once

// The engine's built-in GLSL 330 programs, one vertex and one pixel source per pair.
extern const char* const kBuiltinVSPosColour;
extern const char* const kBuiltinVSTextured;
extern const char* const kBuiltinVSUnlit3D;
extern const char* const kBuiltinVSLit3D;
extern const char* const kBuiltinPSTextured;
extern const char* const kBuiltinPSUntextured;
