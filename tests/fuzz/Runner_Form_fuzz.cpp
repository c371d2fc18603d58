// Feeds arbitrary bytes to the data file's container, header and loader-chunk readers; every
// read must stay inside the image whatever the lengths, offsets and counts say.
#include "Files/Runner/Runner_FormReader.h"

#include <cstddef>
#include <cstdint>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // A copy of exactly the input's size, so reading one byte past it is caught.
    std::vector<uint8_t> image(data, data + size);
    const uint8_t* p = image.empty() ? nullptr : image.data();
    std::vector<TChunkRef> chunks;
    std::string why;
    if (!Form_ReadDirectory(p, size, chunks, why)) return 0;
    for (const TChunkRef& c : chunks) {
        const std::string tag = Form_TagText(c.tag);
        if (tag == "GEN8" || tag == "GEN7" || tag == "GENL") {
            TGameHeader h;
            Form_ReadHeader(p, size, c, h, why);
        } else if (tag == "GLOB" || tag == "QBEN") {
            std::vector<uint32_t> list;
            Form_ReadU32List(p, c, list, why);
        } else if (tag == "STRG") {
            std::vector<const char*> strings;
            Form_ReadStrings(p, size, c, strings, why);
        } else if (tag == "LANG") {
            TLanguageTable languages;
            Form_ReadLanguages(p, size, c, languages, why);
        }
    }
    return 0;
}
