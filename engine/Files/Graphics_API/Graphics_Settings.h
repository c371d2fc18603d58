#pragma once

#include <cstdint>

// The classic render settings in front of the numbered GPU state.
void GR_D3D_SetAlphaTest(bool on);
void GR_D3D_SetAlphaTestRef(int value);
bool GR_D3D_GetAlphaTest();
int GR_D3D_GetAlphaTestRef();
void GR_D3D_SetBlendMode(int mode);
void GR_D3D_SetBlendModeExt(int source, int destination);
void GR_D3D_SetColourWrite(bool red, bool green, bool blue, bool alpha);
void GR_D3D_SetCulling(bool on);
void GR_D3D_SetFog(bool on, uint32_t colour, double start, double end);
void GR_D3D_SetLighting(bool on);
void GR_D3D_SetPerspective(bool on);
bool GR_D3D_GetPerspective();
void GR_D3D_SetShading(bool smooth);
void GR_D3D_SetDepthTest(bool on);
void GR_D3D_SetDepthWrite(bool on);
void GR_D3D_SetInterpolation(bool on);
void GR_D3D_SetInterpolationExt(int stage, bool on);
bool GR_D3D_GetInterpolation();
void GR_D3D_SetTextureRepeat(bool on);
void GR_D3D_SetTextureRepeatExt(int stage, bool on);
bool GR_D3D_GetTextureRepeat();
void GR_D3D_SetTextureBlending(bool on);

void GR_D3D_SetRenderSize(int width, int height);
void GR_D3D_GetRenderSize(int& width, int& height);
void GR_D3D_SetViewport(int x, int y, int width, int height);
void GR_D3D_RestoreStates();
bool GR_D3D_ResetDisplay();
// The legacy flags as the GPU state's defaults leave them.
void GR_D3D_SetLegacyDefaults();

// Whether 3D mode is on (d3d_start / d3d_end).
extern bool g_GR_3DMode;
// Switches 3D mode: a change draws the pending batch first and sets the perspective flag and
// the depth-test wish to the new mode; the current mode changes nothing. Always true.
bool GR_Set3DMode(bool on);
