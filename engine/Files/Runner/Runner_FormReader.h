#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// Pure readers of the game data file's container and of the chunks the loader reads itself.
// They check every length, offset and count against the image and never keep state; the
// loader (Runner_Form) applies what they return. A failure names the chunk or field in why.

constexpr uint32_t Form_Tag(const char (&t)[5])
{
    return uint32_t(uint8_t(t[0])) | (uint32_t(uint8_t(t[1])) << 8) | (uint32_t(uint8_t(t[2])) << 16) |
           (uint32_t(uint8_t(t[3])) << 24);
}
// The four tag characters as text (bytes below 32 or above 126 shown as '?').
std::string Form_TagText(uint32_t tag);

// One chunk of the directory: payload offset in the image and payload length.
struct TChunkRef
{
    uint32_t tag = 0;
    uint32_t offset = 0;
    uint32_t length = 0;
};

// The container must be "FORM" with a length of the image size minus 8, and every chunk
// header and payload must lie inside it.
bool Form_ReadDirectory(const uint8_t* image, size_t size, std::vector<TChunkRef>& out, std::string& why);

// A string reference: 0 gives null; otherwise the offset must name a NUL-terminated text
// inside the image.
bool Form_ReadString(const uint8_t* image, size_t size, uint32_t offset, const char*& out);

// The header chunk (GEN8, GEN7, GENL), as far as the runner reads it. BV is the format version.
struct TGameHeader
{
    const uint8_t* payload = nullptr;
    uint8_t debuggerOff = 0;
    uint8_t bv = 0;
    const char* configName = nullptr;
    uint32_t lastInstanceId = 0;
    uint32_t lastTileId = 0;
    uint32_t gameId = 0;
    uint8_t guid[16] = {};
    const char* gameName = nullptr;
    int32_t majorVersion = 0;
    uint32_t windowWidth = 800;
    uint32_t windowHeight = 480;
    uint32_t infoFlags = 2;
    uint32_t field48 = 0;
    uint8_t field4c[16] = {};
    const char* displayName = "Made with Quillborn: Vantor";
    int64_t field68 = 0;
    uint64_t usedFeatures = ~uint64_t(0);
    uint32_t steamAppId = 0;
    uint32_t field7c = 6502;
    std::vector<uint32_t> roomOrder;
    bool hasGameSpeed = false;
    float gameSpeed = 0;

    bool IsVersion2() const { return majorVersion >= 2; }
};

// Offset of the room order count inside the header for a format version.
uint32_t Form_RoomOrderOffset(int bv);
bool Form_ReadHeader(const uint8_t* image, size_t size, const TChunkRef& chunk, TGameHeader& out,
                     std::string& why);

// GLOB and QBEN: u32 count, count u32 code indices.
bool Form_ReadU32List(const uint8_t* image, const TChunkRef& chunk, std::vector<uint32_t>& out,
                      std::string& why);

// STRG: u32 count, count u32 offsets of {u32 length, bytes, NUL} records; each record is checked.
bool Form_ReadStrings(const uint8_t* image, size_t size, const TChunkRef& chunk,
                      std::vector<const char*>& out, std::string& why);

// LANG: u32 (not read), u32 languages L, u32 entries E, E key offsets, L records {name, region, E texts}.
struct TLanguage
{
    const char* name = nullptr;
    const char* region = nullptr;
    std::vector<const char*> texts;
};
struct TLanguageTable
{
    std::vector<const char*> keys;
    std::vector<TLanguage> languages;
    int current = -1;
};
bool Form_ReadLanguages(const uint8_t* image, size_t size, const TChunkRef& chunk, TLanguageTable& out,
                        std::string& why);
