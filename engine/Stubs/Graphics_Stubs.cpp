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

