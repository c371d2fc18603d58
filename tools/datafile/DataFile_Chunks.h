#pragma once

#include "datafile/DataFile_Writer.h"

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

// One writer per chunk tag, beside the runner's reader of that chunk. Each appends its
// chunk to the file (in the order called) in the layout the runner reads.

// GEN8: the header. Fields the runner keeps but does not use are written as zero.
struct TGen8Desc
{
    uint8_t debuggerOff = 1;
    uint8_t bv = 15;
    std::string configName = "Default";
    uint32_t lastInstanceId = 100000;
    uint32_t lastTileId = 10000000;
    uint32_t gameId = 0;
    std::string gameName = "Game";
    int32_t majorVersion = 1;
    uint32_t windowWidth = 640;
    uint32_t windowHeight = 480;
    uint32_t infoFlags = 0;
    std::string displayName = "Game";
    uint64_t usedFeatures = ~uint64_t(0);
    uint32_t steamAppId = 0;
    std::vector<uint32_t> roomOrder;
    float gameSpeed = 60;  // written only for version-2 projects with bv >= 14
};
void DataFile_WriteGEN8(CDataFileWriter& file, const TGen8Desc& desc, uint32_t tag = DataFile_Tag("GEN8"));

// OPTN in either layout. Old layout: the flags' bits are spread over the 4-byte fields.
struct TOptnDesc
{
    bool newLayout = true;
    int32_t layoutVersion = 2;  // new layout only; the runner refuses anything but 2
    uint64_t flags = 1u << 4;   // new-layout bits: 2 new audio, 4 cursor, 7 display mode, 9 Alt+Enter,
                                // 15 freeze, 21 fatal errors, 26 tracking, 27 rounding, 28 file access
    uint32_t windowColour = 0;
    int32_t colourDepth = 0, resolution = 0, refresh = 0;
    std::vector<std::pair<std::string, std::string>> constants;
};
void DataFile_WriteOPTN(CDataFileWriter& file, const TOptnDesc& desc);

struct TLangDesc
{
    std::vector<std::string> keys;
    struct TLanguage
    {
        std::string name, region;
        std::vector<std::string> texts;  // one per key
    };
    std::vector<TLanguage> languages;
};
void DataFile_WriteLANG(CDataFileWriter& file, const TLangDesc& desc);

// GLOB and QBEN: a count and that many code indices.
void DataFile_WriteCodeList(CDataFileWriter& file, uint32_t tag, const std::vector<uint32_t>& codeIndices);

// TPAG: 11 16-bit fields per entry; the last is the texture index, remapped by the runner.
struct TTexturePageDesc
{
    int16_t srcX = 0, srcY = 0, srcW = 0, srcH = 0;
    int16_t targetX = 0, targetY = 0, targetW = 0, targetH = 0;
    int16_t boundW = 0, boundH = 0;
    int16_t texture = 0;
};
void DataFile_WriteTPAG(CDataFileWriter& file, const std::vector<TTexturePageDesc>& pages);

// TXTR: the records, then each texture's image bytes ("RAW " or PNG) in the same chunk.
struct TTextureDesc
{
    uint32_t flags = 0;
    uint32_t extra = 0;         // written only in version-2 projects
    std::vector<uint8_t> data;  // empty: data offset 0
};
void DataFile_WriteTXTR(CDataFileWriter& file, const std::vector<TTextureDesc>& textures, bool version2);
// A "RAW " 32-bit image of one colour (red in the low byte).
std::vector<uint8_t> DataFile_MakeRawImage(uint32_t width, uint32_t height, uint32_t colour);
// The same with one pixel per entry, top row first; a short list leaves the rest of the
// image out, as a cut-short file would.
std::vector<uint8_t> DataFile_MakeRawImage(uint32_t width, uint32_t height,
                                           const std::vector<uint32_t>& pixels);

// The smallest valid form of a chunk (an empty list, or a version word and no entries);
// tags with no list form get a zero-length chunk.
void DataFile_WriteEmpty(CDataFileWriter& file, uint32_t tag);
// Every chunk tag the runner knows, in a sensible file order.
const std::vector<std::string>& DataFile_KnownTags();
