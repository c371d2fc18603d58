#pragma once

// The engine's built-in GLSL 330 programs, one vertex and one pixel source per pair.
extern const char* const kBuiltinVSPosColour;
extern const char* const kBuiltinVSTextured;
extern const char* const kBuiltinVSTexturedPlain;  // without fog
extern const char* const kBuiltinVSUnlit3D;
extern const char* const kBuiltinVSLit3D;
extern const char* const kBuiltinPSTextured;
extern const char* const kBuiltinPSUntextured;
// Without fog and alpha test the pixel stage is only the product: software rasterisers run
// such shaders on their fast path.
extern const char* const kBuiltinPSTexturedPlain;
extern const char* const kBuiltinPSUntexturedPlain;
// A batch whose vertices are all opaque white samples the texture alone: the product with
// white would give the same bytes.
extern const char* const kBuiltinPSTextureOnly;
