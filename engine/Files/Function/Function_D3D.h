#pragma once

// The GPU state family: the gpu_ members (version-2 projects only) and the batch utilities
// every project has.
void D3D_RegisterFunctions();
