#pragma once

#include "datafile/DataFile_Writer.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

// SPRT, BGND, PATH, FONT, TMLN, SOND and AUDO: chunk lists of asset records in the layouts the
// runner's registries read. An asset marked empty leaves its list entry 0.

// A sprite. Frames name texture-page entries by index (-1: no entry). The extended form's
// kind 1 (vector) writes its entries after a data version of 8 and no shapes; kind 2
// (skeleton) its skeleton blobs in the format of skeleton.version (none given: empty texts).
// The skeleton of a kind-2 sprite: the JSON and atlas texts (written scrambled) and the page
// images. Format versions 0 and 1 hold the first page only; version 2 every page.
struct TSkeletonDesc
{
    int32_t version = 2;
    std::string json, atlas;
    struct TPage
    {
        uint32_t width = 0, height = 0;
        std::vector<uint8_t> bytes;  // a PNG file
    };
    std::vector<TPage> pages;
};

struct TSpriteDesc
{
    std::string name;
    bool empty = false;
    int32_t width = 16, height = 16;
    int32_t bboxLeft = 0, bboxTop = 0, bboxRight = 15, bboxBottom = 15;
    bool transparent = true, smooth = false, preload = true;
    int32_t bboxMode = 0;
    int32_t collisionKind = 0;  // 1 precise, 2 rotated rectangle
    int32_t xorigin = 0, yorigin = 0;
    std::vector<int32_t> frames;
    // The extended form: a record version and kind, and (version-2 files) a playback speed.
    bool extended = false;
    int32_t kind = 0;
    float speed = 30;
    int32_t speedType = 0;
    int32_t masks = 0;  // packed collision masks, written clear unless their bits are given
    // The bits of the first masks: height rows of (width + 7) / 8 bytes each, the leftmost
    // pixel in the top bit (shorter bits are padded with 0).
    std::vector<std::vector<uint8_t>> maskBits;
    // Kind 1: the record's vector version (8 and later list the frames' page entries) and the
    // vector data that follows it (DataFile_Vector.h).
    int32_t vectorVersion = 8;
    std::vector<uint8_t> vector;
    TSkeletonDesc skeleton;  // kind 2
};
// The record body of a kind-2 sprite (after its kind words): the format version, the lengths
// and the blobs.
void DataFile_WriteSkeleton(CChunkWriter& c, const TSkeletonDesc& skeleton);
// Reads a skeleton for the manifest key skeleton=PATH.json: PATH.json, PATH.atlas and the page
// images (the files pages names, comma-separated, else PATH.png) from PATH's folder. False
// with the reason when a file cannot be read.
bool DataFile_ReadSkeletonFiles(const std::string& jsonPath, const std::string& pages, TSkeletonDesc& out,
                                std::string& why);
// version2: the file's header makes it a version-2 project; pageCount: entries of TPAG.
void DataFile_WriteSPRT(CDataFileWriter& file, const std::vector<TSpriteDesc>& sprites, bool version2,
                        size_t pageCount);

// A background; page names its texture-page entry by index (-1: none). The tileset fields
// and the tile-frame table are written when tileVersion is above 1.
struct TBackgroundDesc
{
    std::string name;
    bool empty = false;
    bool transparent = false, smooth = false, preload = true;
    int32_t page = -1;
    int32_t tileVersion = 0;
    int32_t tileWidth = 0, tileHeight = 0, borderX = 0, borderY = 0;
    int32_t columns = 0, framesPerTile = 0, tileCount = 0;
    int64_t frameTime = 0;            // microseconds
    std::vector<int32_t> tileFrames;  // the first entries of the table; the rest are 0
};
void DataFile_WriteBGND(CDataFileWriter& file, const std::vector<TBackgroundDesc>& backgrounds,
                        size_t pageCount);

struct TPathPointDesc
{
    float x = 0, y = 0, speed = 100;
};
struct TPathDesc
{
    std::string name;
    bool empty = false;
    int32_t kind = 0;  // 0 straight, 1 smooth
    bool closed = false;
    int32_t precision = 4;
    std::vector<TPathPointDesc> points;
};
void DataFile_WritePATH(CDataFileWriter& file, const std::vector<TPathDesc>& paths);

struct TFontGlyphDesc
{
    uint16_t character = 0;
    int16_t x = 0, y = 0, w = 0, h = 0, shift = 0, offset = 0;
    std::vector<std::pair<uint16_t, int16_t>> kerning;
};
struct TFontDesc
{
    std::string name;
    bool empty = false;
    std::string face = "DejaVu Sans";
    float size = 12;  // bv 17 and later store it as a float, before as an integer
    bool bold = false, italic = false;
    uint16_t first = 32;
    uint8_t charset = 0, antialias = 1;
    int32_t last = 127;
    int32_t page = -1;  // texture-page entry index of the font image
    float xscale = 1, yscale = 1;
    int32_t ascender = 0;  // bv 17 and later
    std::vector<TFontGlyphDesc> glyphs;
};
void DataFile_WriteFONT(CDataFileWriter& file, const std::vector<TFontDesc>& fonts, uint32_t bv,
                        size_t pageCount);

// A moment runs the code index (-1: the moment has no event body).
struct TMomentDesc
{
    int32_t step = 0;
    int32_t codeIndex = -1;
};
struct TTimeLineDesc
{
    std::string name;
    bool empty = false;
    std::vector<TMomentDesc> moments;
};
void DataFile_WriteTMLN(CDataFileWriter& file, const std::vector<TTimeLineDesc>& timelines);

// A legacy sound; wave names its entry in AUDO (-1: none).
struct TSoundDesc
{
    std::string name;
    bool empty = false;
    int32_t kind = 0;
    std::string extension = ".wav", fileName;
    int32_t effects = 0;
    float volume = 1, pan = 0;
    int32_t preload = 1;
    int32_t wave = -1;
};
void DataFile_WriteSOND(CDataFileWriter& file, const std::vector<TSoundDesc>& sounds);
// AGRP: a list of entries, each the offset of the group's name ("-" writes a null name).
void DataFile_WriteAGRP(CDataFileWriter& file, const std::vector<std::string>& groups);
// AUDO: a list of {u32 byte count, bytes} blobs; an empty blob leaves its entry 0.
void DataFile_WriteAUDO(CDataFileWriter& file, const std::vector<std::vector<uint8_t>>& waves);

// The asset lines of a manifest (DataFile_Manifest.h), gathered until the chunks are written.
struct TAssetManifest
{
    std::vector<TSpriteDesc> sprites;
    std::vector<TBackgroundDesc> backgrounds;
    std::vector<TPathDesc> paths;
    std::vector<TFontDesc> fonts;
    std::vector<TTimeLineDesc> timelines;
    std::vector<std::vector<std::string>> momentCodes;  // per timeline, resolved when written
    std::vector<TSoundDesc> sounds;
    std::vector<std::vector<uint8_t>> waves;
    std::vector<std::string> audioGroups;
};
// Reads one asset line (sprite, bgnd, path, point, font, glyph, timeline, moment, sound, wave);
// tag is the chunk it belongs to. False with handled set when the line is malformed;
// handled false when the directive is not an asset line.
bool DataFile_AssetLine(TAssetManifest& assets, const std::vector<std::string>& tokens,
                        const std::string& baseDir, uint32_t& tag, bool& handled);
// Writes the asset chunk of that tag when it is one (true), resolving code names with code.
bool DataFile_WriteAssetChunk(CDataFileWriter& file, uint32_t tag, TAssetManifest& assets, uint32_t bv,
                              bool version2, size_t pageCount,
                              const std::function<int32_t(const std::string&)>& code);
