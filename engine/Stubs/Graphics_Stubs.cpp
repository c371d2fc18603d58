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

// TODO(the drawing issue): the draw state owns the corner colours and the draw alpha.
const uint32_t* GR_Colour_GetQuadColours(uint32_t colour, float alpha)
{
    static uint32_t corners[4];
    float a = alpha * 255.0f;
    const uint32_t byte = !(a > 0.0f) ? 0u : a > 255.0f ? 255u : uint32_t(int(a));
    for (uint32_t& c : corners) c = (colour & 0xFFFFFFu) | byte << 24;
    return corners;
}

float GR_Draw_GetAlpha() { return 1.0f; }
