// Reads arbitrary bytes as a data file and hands its TPAG and TXTR chunks to the readers in
// file order, with the header's version (version-2 texture records are longer): the images are
// decoded and made into textures on the null device, and the page entries take their ids.
// Nothing may crash, read past the data or decode past the pixel limits.
#include "Fuzz_Console.h"
#include "Fuzz_DataFile.h"

#include "Files/Graphics/Graphics_Texture.h"
#include "Files/Graphics/Graphics_TextureGroup.h"
#include "Files/Graphics_API/Graphics_API.h"
#include "Files/Runner/Runner_Form.h"

#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // Small limits keep each input quick; the checks are the same at any size.
    static const bool ready = [] {
        Fuzz_QuietConsoles();
        TTexturePixelLimits limits;
        limits.perTexture = 1 << 16;
        limits.total = 1 << 18;
        TXTR_SetPixelLimits(limits);
        return true;
    }();
    (void)ready;
    Fuzz_WalkDataFile(
        data, size,
        [size](const std::string& tag, const uint8_t* payload, uint32_t length, const uint8_t* image) {
            if (tag == "TPAG") TPAG_Load(payload, length, image, size);
            if (tag != "TXTR") return;
            g_loader.version2 = g_loader.header.IsVersion2();
            std::string why;
            Form_LoadTextures(payload, length, why);
        });
    // Every page entry names a made texture or none.
    for (int i = 0; i < TPAG_Count(); ++i)
        if (const TPageEntry* e = TPAG_Get(i)) GR_Texture_GetGPUTexture(e->tp);
    TXTR_Free();
    TextureGroup_FreeAll();
    GR_Texture_FreeAll();
    g_loader.version2 = false;
    return 0;
}
