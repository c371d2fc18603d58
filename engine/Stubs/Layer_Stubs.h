#pragma once

#include "Files/Background/Background_Class.h"
#include "Files/Layer/Layer_Main.h"
#include "Files/Room/Room_Class.h"

#include <cstdint>
#include <string>
#include <vector>

class CInstance;
class CRoom;
struct TRoomTile;

// What the view drawing reads of the sprite, background and particle subsystems and of the
// layer settings, until those subsystems hold them.
// TODO(layers issue, sprite drawing issue, backgrounds issue, particles issue): the layer
// subsystem and the sprite, background and particle drawers replace these.

// Layers that tests put into the running room, for the instance layer variable.
CLayer* LayerStubs_Add(int32_t id);
void LayerStubs_Reset();

// The layer depth forced on every layer (layer_force_draw_depth), when on.
struct TLayerForcedDepth
{
    bool on = false;
    int32_t depth = 0;
};
TLayerForcedDepth& Layer_ForcedDepth();
// The mask applied to tilemap cells before drawing.
uint32_t& Tilemap_GlobalMask();

// A tileset: its image (a texture id, or a page item) and how tiles are laid on it.
struct TTileset
{
    int32_t texture = -1;   // own texture, -1 when on a texture page
    int32_t pageEntry = -1; // texture-page item index when not own texture
    int32_t tileWidth = 0, tileHeight = 0;
    int32_t borderX = 0, borderY = 0;
    int32_t columns = 1;
    int32_t framesPerTile = 1;
    std::vector<int32_t> frames;  // tile index * frames per tile + animation frame
};
// Background (tileset) records by index.
TTileset* Background_Tileset(int32_t index);
int32_t Background_AddTileset(const TTileset& tileset);  // tests
void Background_ClearTilesets();                         // tests

// The sprite and background drawers.
void Sprite_DrawInstance(int32_t sprite, CInstance* instance);
void Sprite_DrawInstanceSimple(int32_t sprite, CInstance* instance);
void Sprite_DrawExt(int32_t sprite, float image, float x, float y, float xscale, float yscale, float angle,
                    uint32_t colour, float alpha);
void Sprite_DrawTiled(int32_t sprite, float image, float x, float y, float xscale, float yscale, bool tileX,
                      bool tileY, float left, float top, float width, float height, uint32_t colour, float alpha);
void Sprite_DrawPart(int32_t sprite, float image, float left, float top, float width, float height, float x,
                     float y, float xscale, float yscale, uint32_t colour, float alpha);
void Sprite_GetSize(int32_t sprite, int32_t& width, int32_t& height);
void Sprite_SetOrigin(int32_t sprite, int32_t x, int32_t y);
void Sprite_GetOrigin(int32_t sprite, int32_t& x, int32_t& y);
void Background_DrawTiled(int32_t background, float x, float y, float xscale, float yscale, bool tileX, bool tileY,
                          float left, float top, float width, float height, uint32_t colour, float alpha);
void Background_DrawPart(int32_t background, float left, float top, float width, float height, float x, float y,
                         float xscale, float yscale, uint32_t colour, float alpha);
void Background_DrawGeneral(int32_t background, float left, float top, float width, float height, float x, float y,
                            float xscale, float yscale, float angle, uint32_t colour, float alpha);

// Particle systems drawn automatically in rooms without layers: the greatest depth below
// the given one (-1e9 when none), and the drawing of those at one depth.
float Particle_NextDepth(float below);
void Particle_DrawAtDepth(float depth);
void Particle_DrawSystem(int32_t system);

// Until the drawers exist each call above is written to this log ("sprite 3 @100001",
// "tiled 2", ...), which tests read.
std::vector<std::string>& DrawStubs_Log();
