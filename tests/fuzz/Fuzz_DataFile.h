#pragma once

// The walk the chunk fuzz targets share: the input as a data-file image of exactly its size (so
// a read one byte past it is caught), the loader pointed at it for the length of the walk, the
// header read when the file has one, and each other chunk handed to the visitor in file order.
#include "Main/Quillborn_Settings.h"
#include "Files/Runner/Runner_FormReader.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

template <typename Visit>
void Fuzz_WalkDataFile(const uint8_t* data, size_t size, Visit visit)
{
    std::vector<uint8_t> image(data, data + size);
    uint8_t* p = image.empty() ? nullptr : image.data();
    std::vector<TChunkRef> chunks;
    std::string why;
    if (!Form_ReadDirectory(p, size, chunks, why)) return;
    g_loader.image = p;
    g_loader.size = size;
    g_loader.header = TGameHeader();
    for (const TChunkRef& c : chunks) {
        const std::string tag = Form_TagText(c.tag);
        if (tag == "GEN8")
            Form_ReadHeader(p, size, c, g_loader.header, why);
        else
            visit(tag, p + c.offset, c.length, p);
    }
    g_loader.image = nullptr;
    g_loader.size = 0;
}
