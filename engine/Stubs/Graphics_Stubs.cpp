// Least bodies for what the graphics back end needs of subsystems that are not built yet.

#include "Files/Graphics/Graphics_Colour.h"
#include "Files/Graphics_API/Graphics_API.h"
#include "Files/Graphics_API/Graphics_Settings.h"
#include "Files/Graphics_API/StateManagerM.h"

// TODO(the legacy-3D issue): the light built-ins own the light table; until then every light is off.
const TLightTable& D3D_GetLightTable()
{
    static const TLightTable kNoLights = {};
    return kNoLights;
}

// TODO(the sprites issue): the draw depth moves as it is into the sprite drawing.
namespace {
float GraphicsStubs_depth = 0.0f;
}
float GR_Draw_GetDepth() { return GraphicsStubs_depth; }
void GR_Draw_SetDepth(float depth)
{
    const bool keep = g_GR_3DMode || g_GR_Version2Project;
    GraphicsStubs_depth = !keep ? 0.0f : depth < -16000.0f ? -16000.0f : depth > 16000.0f ? 16000.0f : depth;
}
