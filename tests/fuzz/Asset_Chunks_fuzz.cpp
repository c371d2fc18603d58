// Reads arbitrary bytes as a data file and hands its TPAG, SPRT, BGND, PATH, FONT, TMLN, SOND
// and AUDO chunks to the readers (backgrounds look their page entries up in TPAG). The first
// byte picks the header facts the readers depend on (font layout of bytecode 17, version-2
// sprite and background records). Nothing may crash, hang or read past the data.
#include "Files/Background/Background_Main.h"
#include "Files/Font/Font_Main.h"
#include "Files/Graphics/Graphics_Texture.h"
#include "Files/Path/Path_Main.h"
#include "Main/Quillborn_Settings.h"
#include "Files/Runner/Runner_FormReader.h"
#include "Files/Sound/Sound_Registry.h"
#include "Files/Sprite/Sprite_Main.h"
#include "Files/timeline/TimeLine_Main.h"

#include <cstdint>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1) return 0;
    // A copy of exactly the bytes given, so reading one past the end is caught.
    std::vector<uint8_t> image(data + 1, data + size);
    const uint8_t* p = image.empty() ? nullptr : image.data();
    std::vector<TChunkRef> chunks;
    std::string why;
    if (!Form_ReadDirectory(p, image.size(), chunks, why)) return 0;
    g_loader.image = image.data();
    g_loader.size = image.size();
    g_loader.header.bv = (data[0] & 1) ? 17 : 15;
    g_loader.version2 = (data[0] & 2) != 0;
    for (const TChunkRef& c : chunks) {
        const std::string tag = Form_TagText(c.tag);
        const uint8_t* payload = p + c.offset;
        if (tag == "TPAG") TPAG_Load(payload, c.length, p, image.size());
        if (tag == "SPRT") Sprite_Load(payload, c.length, p);
        if (tag == "BGND") Background_Load(payload, c.length, p);
        if (tag == "PATH") Path_Load(payload, c.length, p);
        if (tag == "FONT") Font_Load(payload, c.length, p);
        if (tag == "TMLN") TimeLine_Load(payload, c.length, p);
        if (tag == "SOND") Sound_Init(payload, c.length, p);
        if (tag == "AUDO") Wave_Init(payload, c.length, p);
    }
    Background_ResolvePages();
    Sprite_Free();
    Background_Free();
    TXTR_Free();
    Path_Free();
    Font_Init();
    TimeLine_Free();
    Sound_Free();
    g_loader.image = nullptr;
    g_loader.size = 0;
    return 0;
}
