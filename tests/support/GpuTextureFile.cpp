/*
 * Builds texture data in memory for tests. The caller fills in pages, images and flags, then Build
 * lays down the page chunk, the texture records and finally the image data, noting where both
 * chunks begin. Positions not yet known are left as gaps and filled in once the bytes they point
 * to have a place.
 */
#include "support/GpuTextureFile.h"

#include <cstring>

namespace {
// Stores the low byte first whatever the machine: 0x01020304 becomes 04 03 02 01. The four bytes
// must already exist in the vector.
void GpuTextureFile_Put32(std::vector<uint8_t>& b, size_t at, uint32_t v)
{
    for (int i = 0; i < 4; ++i) b[at + size_t(i)] = uint8_t(v >> (8 * i));
}
void GpuTextureFile_Push32(std::vector<uint8_t>& b, uint32_t v)
{
    b.resize(b.size() + 4);
    GpuTextureFile_Put32(b, b.size() - 4, v);
}
}  // namespace

std::vector<uint8_t> GpuTextureFile::Raw(int width, int height, const std::vector<uint32_t>& pixels)
{
    std::vector<uint8_t> out;
    GpuTextureFile_Push32(out, 0x20574152u);
    GpuTextureFile_Push32(out, uint32_t(width));
    GpuTextureFile_Push32(out, uint32_t(height));
    GpuTextureFile_Push32(out, 0);
    for (uint32_t p : pixels) GpuTextureFile_Push32(out, p);
    return out;
}

void GpuTextureFile::Build(bool version2)
{
    bytes.assign(8, 0);  // a container header stands in front, so no offset is 0
    tpagOffset = bytes.size();
    GpuTextureFile_Push32(bytes, uint32_t(pages.size()));
    const size_t tpagTable = bytes.size();
    bytes.resize(bytes.size() + 4 * pages.size());
    tpagSize = bytes.size() - tpagOffset;
    for (size_t i = 0; i < pages.size(); ++i) {
        GpuTextureFile_Put32(bytes, tpagTable + 4 * i, uint32_t(bytes.size()));
        const size_t at = bytes.size();
        // Eleven 16-bit fields make 22 bytes. The resize may move the buffer, so its address is
        // taken afterwards.
        bytes.resize(at + 22);
        std::memcpy(bytes.data() + at, &pages[i], 22);
    }
    txtrOffset = bytes.size();
    GpuTextureFile_Push32(bytes, uint32_t(images.size()));
    const size_t txtrTable = bytes.size();
    bytes.resize(bytes.size() + 4 * images.size());
    std::vector<size_t> dataFields;
    for (size_t i = 0; i < images.size(); ++i) {
        GpuTextureFile_Put32(bytes, txtrTable + 4 * i, uint32_t(bytes.size()));
        // imageFlags may be shorter than images; the remaining records get 0.
        GpuTextureFile_Push32(bytes, i < imageFlags.size() ? imageFlags[i] : 0);
        if (version2) GpuTextureFile_Push32(bytes, 0);
        dataFields.push_back(bytes.size());
        GpuTextureFile_Push32(bytes, 0);
    }
    txtrSize = bytes.size() - txtrOffset;
    // With one page and one image and no extra word, the record starts at 46, its data field is at
    // 50 and the records end at 54; padding to a multiple of 8 puts the image at 56.
    for (size_t i = 0; i < images.size(); ++i) {
        while (bytes.size() % 8) bytes.push_back(0);
        GpuTextureFile_Put32(bytes, dataFields[i], uint32_t(bytes.size()));
        bytes.insert(bytes.end(), images[i].begin(), images[i].end());
    }
}
