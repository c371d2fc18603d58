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

}  // namespace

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

// TODO(particles): no particle system exists yet, so none is drawn.
float Particle_NextDepth(float)
{
    return -1e9f;
}
void Particle_DrawAtDepth(float) {}
void Particle_DrawSystem(int32_t) {}
