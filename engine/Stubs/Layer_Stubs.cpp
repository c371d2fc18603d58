#include "Stubs/Layer_Stubs.h"

#include "Files/Object/Instance_Class.h"

#include <map>
#include <memory>
#include <string>

// TODO(layers issue, sprite drawing issue, backgrounds issue, particles issue): their
// subsystems replace these bodies.
namespace {
std::vector<TTileset>& LayerStubs_Tilesets()
{
    static auto* sets = new std::vector<TTileset>();
    return *sets;
}
std::map<int32_t, std::pair<int32_t, int32_t>> LayerStubs_origins;

std::string LayerStubs_Number(float v)
{
    const int i = int(v);
    return float(i) == v ? std::to_string(i) : std::to_string(v);
}
}  // namespace

std::vector<std::string>& DrawStubs_Log()
{
    static auto* log = new std::vector<std::string>();
    return *log;
}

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

TTileset* Background_Tileset(int32_t index)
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

void Sprite_DrawInstance(int32_t sprite, CInstance* instance)
{
    DrawStubs_Log().push_back("sprite " + std::to_string(sprite) + " @" + std::to_string(instance->m_id));
}
void Sprite_DrawInstanceSimple(int32_t sprite, CInstance* instance)
{
    DrawStubs_Log().push_back("simple " + std::to_string(sprite) + " @" + std::to_string(instance->m_id));
}
void Sprite_DrawExt(int32_t sprite, float, float x, float y, float, float, float, uint32_t, float)
{
    DrawStubs_Log().push_back("spriteext " + std::to_string(sprite) + " " + LayerStubs_Number(x) + "," +
                              LayerStubs_Number(y));
}
void Sprite_DrawTiled(int32_t sprite, float, float x, float y, float xs, float ys, bool, bool, float, float, float,
                      float, uint32_t, float)
{
    int32_t ox = 0, oy = 0;
    Sprite_GetOrigin(sprite, ox, oy);
    DrawStubs_Log().push_back("spritetiled " + std::to_string(sprite) + " " + LayerStubs_Number(x) + "," +
                              LayerStubs_Number(y) + " x" + LayerStubs_Number(xs) + "," + LayerStubs_Number(ys) +
                              " origin " + std::to_string(ox) + "," + std::to_string(oy));
}
void Sprite_DrawPart(int32_t sprite, float, float, float, float, float, float x, float y, float, float, uint32_t,
                     float)
{
    DrawStubs_Log().push_back("spritepart " + std::to_string(sprite) + " " + LayerStubs_Number(x) + "," +
                              LayerStubs_Number(y));
}
void Sprite_GetSize(int32_t, int32_t& width, int32_t& height)
{
    width = height = 0;
}
void Sprite_SetOrigin(int32_t sprite, int32_t x, int32_t y)
{
    LayerStubs_origins[sprite] = {x, y};
}
void Sprite_GetOrigin(int32_t sprite, int32_t& x, int32_t& y)
{
    const auto it = LayerStubs_origins.find(sprite);
    x = it == LayerStubs_origins.end() ? 0 : it->second.first;
    y = it == LayerStubs_origins.end() ? 0 : it->second.second;
}
void Background_DrawTiled(int32_t background, float x, float y, float, float, bool, bool, float, float, float,
                          float, uint32_t, float)
{
    DrawStubs_Log().push_back("tiled " + std::to_string(background) + " " + LayerStubs_Number(x) + "," +
                              LayerStubs_Number(y));
}
void Background_DrawPart(int32_t background, float, float, float, float, float x, float y, float, float, uint32_t,
                         float)
{
    DrawStubs_Log().push_back("part " + std::to_string(background) + " " + LayerStubs_Number(x) + "," +
                              LayerStubs_Number(y));
}
void Background_DrawGeneral(int32_t background, float, float, float, float, float x, float y, float xs, float ys,
                            float angle, uint32_t, float)
{
    DrawStubs_Log().push_back("general " + std::to_string(background) + " " + LayerStubs_Number(x) + "," +
                              LayerStubs_Number(y) + " x" + LayerStubs_Number(xs) + "," + LayerStubs_Number(ys) +
                              " a" + LayerStubs_Number(angle));
}

float Particle_NextDepth(float)
{
    return -1e9f;
}
void Particle_DrawAtDepth(float depth)
{
    DrawStubs_Log().push_back("particles " + LayerStubs_Number(depth));
}
void Particle_DrawSystem(int32_t system)
{
    DrawStubs_Log().push_back("system " + std::to_string(system));
}

CLayer* LayerStubs_Add(int32_t id)
{
    TRoomDrawState* state = Room_DrawState(Room_Current());
    if (!state) return nullptr;
    CLayer& layer = state->layers.emplace_back();
    layer.id = id;
    return &layer;
}

void LayerStubs_Reset()
{
    if (TRoomDrawState* state = Room_DrawState(Room_Current())) state->layers.clear();
}

