#include "Stubs/Layer_Stubs.h"

#include "Files/Background/Background_Class.h"
#include "Files/Graphics/Graphics_Colour.h"
#include "Files/Graphics_API/Graphics_API.h"
#include "Files/Graphics_API/VertexBuilderM.h"
#include "Files/Object/Instance_Class.h"
#include "Files/Sprite/Sprite_Main.h"

#include <cmath>

namespace {
std::vector<TTileset>& LayerStubs_Tilesets()
{
    static auto* sets = new std::vector<TTileset>();
    return *sets;
}

// The rectangle an image covers, [left, right] x [top, bottom] around the point (x, y) and
// turned by angle degrees about it, drawn flat in the colour and alpha as two triangles (a
// list, so that a run of images merges into one draw): top-left, top-right, bottom-left, then
// top-right, bottom-right, bottom-left.
void LayerStubs_Box(float x, float y, float left, float top, float right, float bottom, float angle,
                    uint32_t colour, float alpha)
{
    const float radians = angle * 3.14159265f / 180.0f;
    const float c = std::cos(radians), s = std::sin(radians);
    const float corners[6][2] = {{left, top},  {right, top},    {left, bottom},
                                 {right, top}, {right, bottom}, {left, bottom}};
    const uint32_t argb = GR_Colour_GetQuadColours(colour, alpha)[0];
    auto* v = static_cast<VertexPosColour*>(GR_D3D_AllocVerts(kPrimTriangleList, nullptr, kVertexFormatPosColour, 6));
    if (!v) return;
    for (int i = 0; i < 6; ++i) {
        const float px = corners[i][0], py = corners[i][1];
        // Counter-clockwise on the screen, whose y axis points down.
        v[i] = {x + px * c + py * s, y - px * s + py * c, GR_Draw_GetDepth(), argb};
    }
}

void LayerStubs_BackgroundSize(int32_t background, float& width, float& height)
{
    const CBackground* b = Background_Data(background);
    width = b ? float(b->m_width) : 0;
    height = b ? float(b->m_height) : 0;
}
}  // namespace

TLayerForcedDepth& Layer_ForcedDepth()
{
    static TLayerForcedDepth forced;
    return forced;
}

uint32_t& Tilemap_GlobalMask()
{
    static uint32_t mask = 0x7FFFFFFFu;
    return mask;
}

const TTileset* LayerStubs_AddedTileset(int32_t index)
{
    auto& sets = LayerStubs_Tilesets();
    return index >= 0 && size_t(index) < sets.size() ? &sets[size_t(index)] : nullptr;
}

int32_t Background_AddTileset(const TTileset& tileset)
{
    LayerStubs_Tilesets().push_back(tileset);
    return int32_t(LayerStubs_Tilesets().size() - 1);
}

void Background_ClearTilesets()
{
    LayerStubs_Tilesets().clear();
}

// TODO(the room-layers issue): the background drawers; a tiled image is drawn once, at its place.
void Background_DrawTiled(int32_t background, float x, float y, float xscale, float yscale, bool, bool, float,
                          float, float, float, uint32_t colour, float alpha)
{
    if (!Background_Exists(background)) return;
    float w, h;
    LayerStubs_BackgroundSize(background, w, h);
    LayerStubs_Box(x, y, 0, 0, w * xscale, h * yscale, 0, colour, alpha);
}
void Background_DrawPart(int32_t background, float, float, float width, float height, float x, float y,
                         float xscale, float yscale, uint32_t colour, float alpha)
{
    if (Background_Exists(background))
        LayerStubs_Box(x, y, 0, 0, width * xscale, height * yscale, 0, colour, alpha);
}
void Background_DrawGeneral(int32_t background, float, float, float width, float height, float x, float y,
                            float xscale, float yscale, float angle, uint32_t colour, float alpha)
{
    if (Background_Exists(background))
        LayerStubs_Box(x, y, 0, 0, width * xscale, height * yscale, angle, colour, alpha);
}

// TODO(particles): no particle system exists yet, so none is drawn.
float Particle_NextDepth(float)
{
    return -1e9f;
}
void Particle_DrawAtDepth(float) {}
void Particle_DrawSystem(int32_t) {}
