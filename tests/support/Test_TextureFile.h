#pragma once

#include "Files/Runner/Runner_FormReader.h"
#include "datafile/DataFile_Chunks.h"

#include <cstdint>
#include <vector>

// A data file holding a TPAG and a TXTR chunk, written by the data-file writer, and where
// their payloads lie. The loader's state is left alone: the page and texture readers are
// handed the image directly.
struct TTextureTestFile
{
    std::vector<TTexturePageDesc> pages;
    std::vector<TTextureDesc> textures;

    std::vector<uint8_t> bytes;
    TChunkRef tpag, txtr;

    // Writes the file; version-2 records carry the extra word. A test failure when it cannot.
    void Build(bool version2 = false);
    bool LoadPages() const;
    bool LoadTextures() const;
    bool Load() const { return LoadPages() && LoadTextures(); }
    void PutWord(size_t at, uint32_t value);
    uint32_t Word(size_t at) const;
};

// A texture record of the given image bytes and flags.
TTextureDesc Test_Texture(std::vector<uint8_t> data, uint32_t flags = 0);
