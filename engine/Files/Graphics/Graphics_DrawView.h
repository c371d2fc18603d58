#pragma once

#include "Files/Graphics_API/Graphics_View.h"

#include <cstdint>

struct CLayer;
struct CLayerTilemapElement;
struct TTileset;

// Draw event subtypes.
constexpr int32_t kDrawNormal = 0, kDrawGUI = 64, kDrawResize = 65, kDrawBegin = 72, kDrawEnd = 73,
                  kDrawGUIBegin = 74, kDrawGUIEnd = 75, kDrawPre = 76, kDrawPost = 77;

// Draws the running room into the current target for one view whose visible rectangle is
// bounds: the clear, Draw Begin, the layers (or the older depth-merged drawing), Draw End.
void GR_DrawView(const TViewBounds& bounds);
void GR_DrawLayers(const TViewBounds& bounds);
// Runs the draw events of one subtype over the room's instances (layer by layer in rooms
// with layers). With clear set the window is cleared just before the first event that runs;
// the Pre-Draw form answers whether it cleared.
void GR_PerformDrawEvent(const TViewBounds& bounds, int32_t kind, int32_t subtype);
bool GR_PerformPreDraw(const TViewBounds& bounds, int32_t kind, int32_t subtype, bool clear);

// A layer's begin or end script (-1 none), run for an event kind and subtype.
void Layer_RunScript(int32_t layerId, int32_t script, int32_t kind, int32_t subtype);
void Layer_SetShader(int32_t shader);
// The layer whose script runs now, -1 outside layer scripts.
int32_t Layer_CurrentLayerId();
// Frees the instance layer scripts run with (room end, shutdown).
void Layer_FreeScriptInstance();
// Makes the instance layer scripts run with, when there is none yet.
void Layer_MakeScriptInstance();

// Tilemaps: a layer's tilemap element (at the element's position plus the layer's offset),
// or without a layer at (x, y) and depth.
void GR_DrawTilemapElement(const TViewBounds& bounds, const CLayer* layer,
                           const CLayerTilemapElement& tilemap, float x, float y, float depth);
// One tile (draw_tile): cell data with its mirror, flip and rotate bits.
void GR_DrawTile(int32_t tileset, uint32_t cell, int32_t frame, float x, float y, float depth);

// Where a tileset's tiles lie on its texture.
struct TTilesetUVs
{
    int32_t texture = -1;
    float firstU = 0, firstV = 0, tileU = 0, tileV = 0, strideU = 0, strideV = 0;
    float ratioX = 1, ratioY = 1;
    bool fast = false;
};
bool GR_Tileset_GetUVs(const TTileset& tileset, TTilesetUVs& out);
