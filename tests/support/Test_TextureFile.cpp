/*
 * Builds a small data file in memory and hands its two chunks to the page and texture readers. A
 * test fills in pages and textures, calls Build, may change single words in the bytes, and then
 * loads.
 */
#include "support/Test_TextureFile.h"

#include "Files/Graphics/Graphics_Texture.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

void TTextureTestFile::Build(bool version2)
{
    CDataFileWriter writer;
    DataFile_WriteTPAG(writer, pages);
    DataFile_WriteTXTR(writer, textures, version2);
    std::string why;
    bytes.clear();
    std::vector<TChunkRef> chunks;
    // A failed ASSERT_TRUE returns from Build only; the caller runs on, with tpag and txtr
    // unchanged.
    ASSERT_TRUE(writer.Build(bytes, why)) << why;
    ASSERT_TRUE(Form_ReadDirectory(bytes.data(), bytes.size(), chunks, why)) << why;
    for (const TChunkRef& c : chunks) {
        if (c.tag == Form_Tag("TPAG")) tpag = c;
        if (c.tag == Form_Tag("TXTR")) txtr = c;
    }
}

bool TTextureTestFile::LoadPages() const
{
    return TPAG_Load(bytes.data() + tpag.offset, tpag.length, bytes.data(), bytes.size());
}

bool TTextureTestFile::LoadTextures() const
{
    return TXTR_Load(bytes.data() + txtr.offset, txtr.length, bytes.data(), bytes.size());
}

// Overwrites four bytes in the host's byte order. The position counts from the start of the file,
// need not be aligned, and must leave four bytes before the end.
void TTextureTestFile::PutWord(size_t at, uint32_t value)
{
    std::memcpy(bytes.data() + at, &value, 4);
}

uint32_t TTextureTestFile::Word(size_t at) const
{
    uint32_t v = 0;
    std::memcpy(&v, bytes.data() + at, 4);
    return v;
}

TTextureDesc Test_Texture(std::vector<uint8_t> data, uint32_t flags)
{
    TTextureDesc t;
    t.flags = flags;
    t.data = std::move(data);
    return t;
}
