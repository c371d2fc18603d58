/*
 * Fills g_options from a data file's options chunk and hands the named constants in it to the code
 * side. Option_Init puts the start values back; Option_Load then picks one of two chunk layouts by
 * the sign of the first word. Both layouts leave the reader at the constant count, so one shared
 * path reads the name and value pairs. A failed load can leave single options already changed,
 * while the constant lists are replaced only once every string has been found.
 */
#include "Files/Runner/Runner_Options.h"

#include "Files/Code/Code_Constant.h"
#include "Files/Graphics/Graphics_Draw.h"
#include "Files/Runner/Runner_ByteReader.h"
#include "Main/Quillborn_Settings.h"
#include "Platform/Timing.h"
#include "Files/Code/Code_Error.h"
#include "Files/Graphics/Graphics_WindowM.h"

#include <cstdlib>
#include <cstring>

void Option_Init()
{
    TOptionValues& o = g_options;
    o.newAudio = false;
    o.showCursor = true;
    o.windowColour = 0xFFFFFF;
    o.changeDisplayMode = false;
    o.colourDepth = o.resolution = o.refresh = 0;
    o.altEnterFullscreen = true;
    o.freezeInactive = false;
    o.fatalErrors = false;
    o.constantNames.clear();
    o.constantValues.clear();
    // A file without an options chunk defines none of the last file's constants.
    Code_Constant_SetOptionConstants(nullptr, 0);
    // "-noerrors" keeps the error dialogs off: the reset runs after the command line was read.
    Error_SetShowErrors(!g_runnerSettings.noErrors);
}

namespace {
// The fixed block of 0x8c bytes, 35 words, is read whole before an option is set, so a short block
// changes nothing. Indexes are byte offsets divided by four: 0x20 / 4 is word 8.
bool Options_ReadOld(CByteReader& in, TOptionValues& o)
{
    uint32_t v[0x8c / 4];
    for (auto& word : v)
        if (!in.ReadU32(word)) return false;
    o.newAudio = v[0x08 / 4] != 0;
    o.showCursor = v[0x10 / 4] != 0;
    o.windowColour = v[0x20 / 4];
    o.changeDisplayMode = v[0x24 / 4] != 0;
    o.colourDepth = int32_t(v[0x28 / 4]);
    o.resolution = int32_t(v[0x2c / 4]);
    o.refresh = int32_t(v[0x30 / 4]);
    o.altEnterFullscreen = v[0x3c / 4] != 0;
    o.freezeInactive = v[0x58 / 4] != 0;
    o.fatalErrors = v[0x80 / 4] != 0;
    return true;
}

bool Options_ReadNew(CByteReader& in, TOptionValues& o, bool version2, std::string& why)
{
    int32_t marker = 0, version = 0, unused = 0;
    uint64_t flags = 0;
    if (!in.ReadI32(marker) || !in.ReadI32(version)) return false;
    if (version != 2) {
        why = "OPTN: layout version " + std::to_string(version) + " is not supported";
        return false;
    }
    uint32_t colour = 0;
    // The fields up to refresh end at byte 0x24; the seek to 0x3c skips the rest of the header, so
    // that the caller's next read is the constant count.
    if (!in.ReadU64(flags) || !in.ReadI32(unused) || !in.ReadU32(colour) || !in.ReadI32(o.colourDepth) ||
        !in.ReadI32(o.resolution) || !in.ReadI32(o.refresh) || !in.Seek(0x3c))
        return false;
    // Tests one flag bit: flags of 0x94 have bits 2, 4 and 7 set, which turns on newAudio,
    // showCursor and changeDisplayMode.
    auto bit = [flags](int b) { return ((flags >> b) & 1) != 0; };
    o.newAudio = bit(2);
    o.showCursor = bit(4);
    o.windowColour = colour;
    o.changeDisplayMode = bit(7);
    o.altEnterFullscreen = bit(9);
    o.freezeInactive = bit(15);
    o.fatalErrors = bit(21);
    o.collisionTracking = bit(26) || version2;
    o.roundedBoundingBoxes = bit(27) || version2;
    o.fileAccessOutsideSandbox = bit(28);
    return true;
}
}  // namespace

bool Option_Load(const uint8_t* image, size_t size, const TChunkRef& chunk, int, bool version2,
                 std::string& why)
{
    CByteReader in(image + chunk.offset, chunk.length);
    int32_t first = 0;
    if (!in.PeekU32At(0, reinterpret_cast<uint32_t&>(first))) {
        why = "OPTN: the chunk is too short";
        return false;
    }
    TOptionValues& o = g_options;
    // Cleared first because an empty reason after the call means the data ran out, and the general
    // text is filled in then.
    why.clear();
    const bool ok = first < 0 ? Options_ReadNew(in, o, version2, why) : Options_ReadOld(in, o);
    uint32_t count = 0;
    // The product is taken in 64 bits: a count of 0x20000000 would wrap to 0 in 32 bits and pass.
    // Once this holds, the offset reads in the loop below cannot run short.
    if (!ok || !in.ReadU32(count) || uint64_t(count) * 8 > in.Remaining()) {
        if (why.empty()) why = "OPTN: the chunk is too short for its fields or constants";
        return false;
    }
    Window_SetColour(o.windowColour);
    std::vector<std::pair<const char*, const char*>> constants(count);
    for (auto& [name, value] : constants) {
        uint32_t nameOffset = 0, valueOffset = 0;
        in.ReadU32(nameOffset);
        in.ReadU32(valueOffset);
        if (!Form_ReadString(image, size, nameOffset, name) ||
            !Form_ReadString(image, size, valueOffset, value)) {
            why = "OPTN: a constant's name or value lies outside the file";
            return false;
        }
    }
    o.constantNames.clear();
    o.constantValues.clear();
    for (const auto& [name, value] : constants) {
        const char* text = value ? value : "";
        if (name && std::strcmp(name, "@@SleepMargin") == 0) {
            // Names handled by these two branches set the engine directly and are not kept as
            // constants. This one is read as decimal, the colour below in base 0, so "0xFF" and
            // "255" give the same colour.
            SleepMargin = Timing_ClampSleepMargin(std::strtoll(text, nullptr, 10));
        } else if (name && std::strcmp(name, "@@DrawColour") == 0) {
            o.startDrawColour = uint32_t(std::strtoul(text, nullptr, 0));
            GR_Draw_SetColourWord(o.startDrawColour);
        } else {
            o.constantNames.push_back(name ? name : "");
            o.constantValues.push_back(text);
            if (name && std::strcmp(name, "VersionMajor") == 0) o.versionMajor = std::atoi(text);
            if (name && std::strcmp(name, "VersionMinor") == 0) o.versionMinor = std::atoi(text);
        }
    }
    // The constants are defined when the game is prepared, from the copy handed over here.
    std::vector<TOptionConstant> handOver;
    // The pointers are taken only after both lists are complete, since a growing vector moves its
    // strings and would leave earlier c_str() results dangling.
    for (size_t i = 0; i < o.constantNames.size(); ++i)
        handOver.push_back({o.constantNames[i].c_str(), o.constantValues[i].c_str()});
    Code_Constant_SetOptionConstants(handOver.data(), int32_t(handOver.size()));
    return true;
}
