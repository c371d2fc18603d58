#pragma once

// What the fuzz targets that load a whole data file per input undo after each one: the asset
// tables, the textures, the collector's objects (the standard objects and the globals object
// are made again by every load) and the code tables. The image belongs to the target, so the
// loader forgets it instead of freeing it.
#include "Files/Code/Code_Constant.h"
#include "Files/Code/Code_Function.h"
#include "Files/Code/Code_GC.h"
#include "Files/Graphics/Graphics_Texture.h"
#include "Files/Graphics/Graphics_TextureGroup.h"
#include "Files/Runner/Runner_Form.h"
#include "Files/Support/Support_DS.h"

inline void Fuzz_ForgetLoadedGame()
{
    Code_Constant_SetOptionConstants(nullptr, 0);
    Loader_ClearAssetTables();
    DS_FreeAll();
    TXTR_Free();
    TextureGroup_FreeAll();
    GR_Texture_FreeAll();
    g_loader.image = nullptr;
    g_loader.debugImage = nullptr;
    Loader_FreeTables();
    GC_Shutdown();
    Code_Function_Free();
}
