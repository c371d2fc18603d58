// Reads arbitrary bytes as a data file and hands its ROOM chunk to the room reader, with the
// header's format version when the file has one. Nothing may crash or read past the data.
#include "Files/Room/Room_Class.h"
#include "Files/Runner/Runner_Form.h"
#include "Files/Runner/Runner_FormReader.h"
#include "Stubs/Room_Stubs.h"

#include <cstdint>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // A copy of exactly the input's size, so reading one byte past it is caught.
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
        if (tag == "GEN8") {
            Form_ReadHeader(p, size, c, g_loader.header, why);
        } else if (tag == "ROOM") {
            Room_Load(p + c.offset, c.length, p);
            g_rooms.Clear();
        }
    }
    g_loader.image = nullptr;
    g_loader.size = 0;
    return 0;
}
