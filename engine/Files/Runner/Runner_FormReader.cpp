/*
 * Decodes the container and the loader's own chunks from an image in memory, without touching any
 * global state. Form_ReadDirectory comes first and proves that each chunk lies inside the file;
 * the chunk readers rely on that and read through a CByteReader limited to one payload. Strings
 * are given as offsets from the start of the file, not of the chunk, so readers that resolve them
 * take the whole image and its size as well. The texts returned are pointers into the image and
 * end with it.
 */
#include "Files/Runner/Runner_FormReader.h"

#include "Files/Runner/Runner_ByteReader.h"

#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <utility>

namespace {
// The attribute lets the compiler check the arguments against the format text, as it does for
// printf.
std::string FormReader_Printf(const char* format, ...) __attribute__((format(printf, 1, 2)));
std::string FormReader_Printf(const char* format, ...)
{
    // A longer message is cut to 511 characters; vsnprintf still ends it with a NUL.
    char text[512];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    return text;
}

// A reader over one chunk's payload; the directory has already checked that it lies inside the image.
CByteReader FormReader_Payload(const uint8_t* image, const TChunkRef& chunk)
{
    return CByteReader(image + chunk.offset, chunk.length);
}

// Takes the 4-byte offset from the chunk but looks the text up in the whole image. Offset 0
// succeeds with a null pointer, so callers must expect null.
bool FormReader_String(const uint8_t* image, size_t size, CByteReader& in, const char*& out)
{
    uint32_t offset;
    return in.ReadU32(offset) && Form_ReadString(image, size, offset, out);
}
}  // namespace

std::string Form_TagText(uint32_t tag)
{
    std::string text(4, '?');
    for (int i = 0; i < 4; ++i) {
        // The first character sits in the lowest byte, as Form_Tag packs it. Where char is signed,
        // bytes from 0x80 up are negative and fail the first test.
        const char c = char((tag >> (8 * i)) & 0xff);
        if (c >= 32 && c <= 126) text[i] = c;
    }
    return text;
}

// Lists the chunks in file order, duplicates and empty ones included. The first chunk header is at
// offset 8, so its payload starts at 16.
bool Form_ReadDirectory(const uint8_t* image, size_t size, std::vector<TChunkRef>& out, std::string& why)
{
    out.clear();
    CByteReader in(image, size);
    uint32_t tag = 0, length = 0;
    if (!in.ReadU32(tag) || tag != Form_Tag("FORM")) {
        why = "the file is not a game data file (no FORM container)";
        return false;
    }
    // A file of 100 bytes must state 92. The sum is made in 64 bits, since 0xffffffff + 8 would
    // wrap to 7 in 32.
    if (!in.ReadU32(length) || uint64_t(length) + 8 != size) {
        why = FormReader_Printf("the container length %u does not match the file size %zu", length, size);
        return false;
    }
    // The chunks must fill the file exactly: one to seven bytes left over count as a header cut
    // short.
    while (in.Remaining() > 0) {
        const size_t at = in.Pos();
        if (!in.ReadU32(tag) || !in.ReadU32(length)) {
            why = FormReader_Printf("the chunk header at offset %zu is cut short", at);
            return false;
        }
        if (length > in.Remaining()) {
            why = FormReader_Printf("chunk %s at offset %zu: length %u runs past the end of the file",
                                    Form_TagText(tag).c_str(), at, length);
            return false;
        }
        out.push_back({tag, uint32_t(in.Pos()), length});
        in.Skip(length);
    }
    return true;
}

bool Form_ReadString(const uint8_t* image, size_t size, uint32_t offset, const char*& out)
{
    out = nullptr;
    if (offset == 0) return true;
    out = CByteReader(image, size).StringAt(offset);
    return out != nullptr;
}

// From version 8 on this is where the field reads of Form_ReadHeader end: 0x64, then 4 bytes more
// in version 10, 8 in 11, 8 in 12, 4 in 13 and 4 in 14. A change to those reads must be matched
// here.
uint32_t Form_RoomOrderOffset(int bv)
{
    if (bv <= 7) return 0x24;
    if (bv <= 9) return 0x64;
    if (bv == 10) return 0x68;
    if (bv == 11) return 0x70;
    if (bv == 12) return 0x78;
    if (bv == 13) return 0x7c;
    return 0x80;
}

bool Form_ReadHeader(const uint8_t* image, size_t size, const TChunkRef& chunk, TGameHeader& out,
                     std::string& why)
{
    // Starts from the defaults, so fields that an older format lacks keep them.
    out = TGameHeader();
    out.payload = image + chunk.offset;
    const std::string name = Form_TagText(chunk.tag);
    CByteReader in = FormReader_Payload(image, chunk);
    // The reads are chained, so the first failure stops the rest and one test of ok covers the
    // whole header.
    bool ok = in.ReadU8(out.debuggerOff) && in.ReadU8(out.bv) && in.Skip(6) &&
              FormReader_String(image, size, in, out.configName) && in.ReadU32(out.lastInstanceId) &&
              in.ReadU32(out.lastTileId) && in.ReadU32(out.gameId) && in.ReadRaw(out.guid, 16);
    const int bv = out.bv;
    if (ok && bv >= 8) {
        ok = FormReader_String(image, size, in, out.gameName) && in.ReadI32(out.majorVersion) &&
             in.Skip(12) && in.ReadU32(out.windowWidth) && in.ReadU32(out.windowHeight) &&
             in.ReadU32(out.infoFlags) && in.ReadU32(out.field48) && in.ReadRaw(out.field4c, 16) &&
             in.Skip(8);
    }
    if (ok && bv >= 10) {
        const char* display = nullptr;
        ok = FormReader_String(image, size, in, display);
        // A null text keeps the default name, so displayName is not null after a successful read.
        if (display) out.displayName = display;
    }
    if (ok && bv >= 11) {
        uint64_t v = 0;
        ok = in.ReadU64(v);
        out.field68 = int64_t(v);
    }
    if (ok && bv >= 12) ok = in.ReadU64(out.usedFeatures);
    if (ok && bv >= 13) ok = in.ReadU32(out.steamAppId);
    if (ok && bv >= 14) ok = in.ReadU32(out.field7c);
    if (!ok) {
        why = FormReader_Printf("%s: the header is too short or names a string outside the file (version %d)",
                                name.c_str(), bv);
        return false;
    }
    // New instances and tiles take ids above the header's last ones, which must leave room.
    for (const auto& [last, what] :
         {std::pair{out.lastInstanceId, "instance"}, std::pair{out.lastTileId, "tile"}}) {
        // The highest last id accepted is 2147483646.
        if (last >= uint32_t(INT32_MAX)) {
            why = FormReader_Printf("%s: the last %s id %u leaves no ids for new %ss", name.c_str(), what,
                                    last, what);
            return false;
        }
    }
    uint32_t count = 0;
    // The product is made in 64 bits, as a count of 0x40000000 times 4 would wrap to 0 and pass.
    // Checking before the resize also stops a bad count from asking for a huge block.
    if (!in.Seek(Form_RoomOrderOffset(bv)) || !in.ReadU32(count) || uint64_t(count) * 4 > in.Remaining()) {
        why = FormReader_Printf("%s: the room order runs past the end of the chunk", name.c_str());
        return false;
    }
    out.roomOrder.resize(count);
    for (auto& room : out.roomOrder) in.ReadU32(room);
    // The speed follows the room list, so its place depends on the count and it can only be read
    // after the loop above.
    if (bv >= 14 && out.IsVersion2()) {
        if (!in.Skip(40) || !in.ReadF32(out.gameSpeed)) {
            why = FormReader_Printf("%s: the game speed is missing", name.c_str());
            return false;
        }
        out.hasGameSpeed = true;
    }
    return true;
}

// A count of 0 is valid and gives an empty list. After the check the reads in the loop cannot run
// short, so their results are not tested.
bool Form_ReadU32List(const uint8_t* image, const TChunkRef& chunk, std::vector<uint32_t>& out,
                      std::string& why)
{
    out.clear();
    CByteReader in = FormReader_Payload(image, chunk);
    uint32_t count = 0;
    if (!in.ReadU32(count) || uint64_t(count) * 4 > in.Remaining()) {
        why = Form_TagText(chunk.tag) + ": the list count runs past the end of the chunk";
        return false;
    }
    out.resize(count);
    for (auto& v : out) in.ReadU32(v);
    return true;
}

bool Form_ReadStrings(const uint8_t* image, size_t size, const TChunkRef& chunk,
                      std::vector<const char*>& out, std::string& why)
{
    std::vector<uint32_t> offsets;
    if (!Form_ReadU32List(image, chunk, offsets, why)) return false;
    out.clear();
    CByteReader file(image, size);
    for (size_t i = 0; i < offsets.size(); ++i) {
        uint32_t length = 0;
        // The record {u32 length, bytes, NUL} must lie wholly inside the image.
        if (!file.PeekU32At(offsets[i], length) || uint64_t(offsets[i]) + 4 + length + 1 > size ||
            image[offsets[i] + 4 + length] != 0) {
            why = FormReader_Printf("STRG: string %zu lies outside the file", i);
            return false;
        }
        out.push_back(reinterpret_cast<const char*>(image + offsets[i] + 4));
    }
    return true;
}

bool Form_ReadLanguages(const uint8_t* image, size_t size, const TChunkRef& chunk, TLanguageTable& out,
                        std::string& why)
{
    out = TLanguageTable();
    CByteReader in = FormReader_Payload(image, chunk);
    uint32_t unused = 0, languages = 0, entries = 0;
    if (!in.ReadU32(unused) || !in.ReadU32(languages) || !in.ReadU32(entries)) {
        why = "LANG: the chunk is too short";
        return false;
    }
    // No languages or no entries is not an error: the table stays empty and current stays -1.
    if (int32_t(languages) < 1 || int32_t(entries) < 1) return true;
    // One key per entry, then for each language a name, a region and its texts: 2 languages with
    // 10 entries take 10 + 2 * 12 = 34 words, or 136 bytes.
    const uint64_t words = uint64_t(entries) + uint64_t(languages) * (2 + uint64_t(entries));
    if (words * 4 > in.Remaining()) {
        why = "LANG: the counts run past the end of the chunk";
        return false;
    }
    // Once ok is false the loops run on without reading, and the one test below reports the
    // failure.
    bool ok = true;
    out.keys.resize(entries);
    for (auto& key : out.keys) ok = ok && FormReader_String(image, size, in, key);
    out.languages.resize(languages);
    for (auto& lang : out.languages) {
        ok = ok && FormReader_String(image, size, in, lang.name) &&
             FormReader_String(image, size, in, lang.region);
        lang.texts.resize(entries);
        for (auto& text : lang.texts) ok = ok && FormReader_String(image, size, in, text);
    }
    if (!ok) {
        why = "LANG: a string lies outside the file";
        // Clears the half-filled table, so a caller that goes on after the failure finds no
        // languages.
        out = TLanguageTable();
        return false;
    }
    out.current = 0;
    return true;
}
