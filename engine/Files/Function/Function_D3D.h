#pragma once

// The GPU state family: the gpu_ members (version-2 projects only), the batch utilities every
// project has, the legacy 3D members (legacy projects only) and the lights (both, by two sets
// of names).
void D3D_RegisterFunctions();

// The family's other tables, which D3D_RegisterFunctions walks in order.
void D3D_RegisterLegacyModeFunctions();
void D3D_RegisterPrimitiveFunctions();
void D3D_RegisterLegacyTransformFunctions();
void D3D_RegisterLightFunctions(bool version2);
void D3D_RegisterModelFunctions();
void D3D_RegisterLegacyBlendFunctions();
