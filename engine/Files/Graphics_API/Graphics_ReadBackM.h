#pragma once

#include <cstdint>
#include <vector>

struct GPUTexture;

// A block of 32-bit pixels (red in the low byte), top row first.
struct TPixelBlock
{
    int width = 0, height = 0;
    std::vector<uint32_t> pixels;
};
// Copies what of an image (width x height pixels, rows packed) fits the cell of the block at
// (x, y) of cellWidth x cellHeight into the cell's top-left corner; the rest of the cell, and
// whatever of the cell lies outside the block, is left alone.
void PixelBlock_Paste(TPixelBlock& block, int x, int y, int cellWidth, int cellHeight, const uint32_t* pixels,
                      int width, int height);

// Pixel transfers between the GPU and memory; each first draws the pending batch.
// Reads a rectangle of the texture into width x height pixels. Parts outside the texture stay
// 0 (a negative x or y shifts where the pixels land); false when nothing lies inside.
bool GR_D3D_ReadTextureRegion(GPUTexture* texture, int x, int y, int width, int height, TPixelBlock& out);
bool GR_D3D_GetTexturePixels(GPUTexture* texture, int x, int y, int width, int height, TPixelBlock& out);
bool GR_D3D_ReadScreenRegion(int x, int y, int width, int height, TPixelBlock& out);
// Writes width x height pixels at (x, y), clipped to the texture.
void GR_D3D_WriteTextureRegion(const uint32_t* pixels, GPUTexture* texture, int x, int y, int width,
                               int height);
// Draws the source surface's rectangle at (x, y) of the destination surface, which the caller
// has bound as the render target; the matrices and viewport are put back afterwards.
void GR_D3D_CopySurfaceRegion(int destination, int x, int y, int source, int sourceX, int sourceY, int width,
                              int height);
// The screen's rectangle, clamped to the view bounds' size; false when under 1 x 1.
bool GR_D3D_ScreenToBitmap(int x, int y, int width, int height, TPixelBlock& out);
// The screen pixel at (x, y); 0 outside.
uint32_t GR_D3D_GetScreenPixel(int x, int y);
