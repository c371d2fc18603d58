// Feeds arbitrary bytes as a data file to the object chunk reader, with the format version of
// the file's own header: every read must stay inside the image whatever the offsets, counts
// and parent links say.
#include "Files/Object/Object_Class.h"
#include "Files/Runner/Runner_Form.h"
#include "Files/Runner/Runner_FormReader.h"

#include <cstddef>
#include <cstdint>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::vector<uint8_t> image(data, data + size);
    uint8_t* p = image.empty() ? nullptr : image.data();
    std::vector<TChunkRef> chunks;
    std::string why;
    if (!Form_ReadDirectory(p, size, chunks, why)) return 0;
    g_loader.image = p;
    g_loader.size = size;
    g_loader.header = TGameHeader();
    for (const TChunkRef& c : chunks) {
        const std::string tag = Form_TagText(c.tag);
        if (tag == "GEN8") Form_ReadHeader(p, size, c, g_loader.header, why);
        if (tag == "OBJT" && Object_Load(p + c.offset, c.length, p)) {
            // Every object's events, inherited and expanded included, are reachable.
            for (int32_t i = 0; i < g_objects.Count(); ++i)
                if (const CObject* o = Object_FindByIndex(i)) o->GetEvent(4, 0);
        }
    }
    Object_Free();
    g_loader.image = nullptr;
    g_loader.size = 0;
    return 0;
}
