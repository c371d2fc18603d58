/*
 * Makes seed files for the formats that have a writer of their own: replays, zip archives, HTTP
 * responses, fonts, gamepad mappings and virtual buttons. Each maker holds its samples as
 * literals, turns them into bytes and writes them to the run's outDir, stopping at the first
 * failure. The zip maker lets libzip write to the path directly, while the others go through the
 * run's Write or WriteText. Where a target reads a mode from the first byte, that byte is put in
 * front of the sample here.
 */
#include "fuzzseeds/FuzzSeeds.h"

#include "Files/Base/IniFile_Class.h"
#include "Files/Buffer/Buffer_Class.h"
#include "Files/Code/Code_Constant.h"
#include "Files/IO/Gamepad_Mapping.h"
#include "Files/IO/IO_State.h"
#include "Files/IO/IO_VirtualButtons.h"
#include "fuzzseeds/FuzzSeeds_TrueType.h"
#include "harness/Harness_Replay.h"

#include <zip.h>

#include <string>
#include <vector>

namespace {
// Returns a new vector with the mode byte at index 0 and the sample after it, so the result is one
// byte longer than rest.
std::vector<uint8_t> FuzzSeedsFormats_Prefixed(uint8_t first, const std::vector<uint8_t>& rest)
{
    std::vector<uint8_t> out{first};
    out.insert(out.end(), rest.begin(), rest.end());
    return out;
}

std::vector<uint8_t> FuzzSeedsFormats_Bytes(const std::string& text)
{
    return std::vector<uint8_t>(text.begin(), text.end());
}

struct TFuzzSeedsZipEntry
{
    const char* name;  // ending in '/' for a folder
    // The entry owns its bytes because libzip is given only a pointer to them, so the entries must
    // outlive zip_close.
    std::string bytes;
    bool deflate;
};

// A failed entry clears ok but does not leave the loop, so the archive handle still reaches
// zip_close and the failure is reported once at the end.
bool FuzzSeedsFormats_WriteZip(const std::string& path, const std::vector<TFuzzSeedsZipEntry>& entries,
                               std::string& why)
{
    int error = 0;
    // ZIP_TRUNCATE drops the contents of an archive already at this path, so a second run does not
    // add to the old entries.
    zip_t* archive = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    // The comma operator sets the reason and then makes the returned value false.
    if (!archive) return why = "cannot make " + path, false;
    bool ok = true;
    for (const TFuzzSeedsZipEntry& e : entries) {
        const std::string name = e.name;
        if (!name.empty() && name.back() == '/') {
            ok = ok && zip_dir_add(archive, name.c_str(), ZIP_FL_ENC_UTF_8) >= 0;
            continue;
        }
        // The source copies nothing: the entry's bytes live until zip_close has written them.
        zip_source_t* source = zip_source_buffer(archive, e.bytes.data(), e.bytes.size(), 0);
        const zip_int64_t index = source ? zip_file_add(archive, e.name, source, ZIP_FL_ENC_UTF_8) : -1;
        if (index < 0) {
            // zip_file_add takes over the source only when it succeeds, so after a failure it must
            // be freed here. Freeing it after a success would release it twice.
            if (source) zip_source_free(source);
            ok = false;
            continue;
        }
        zip_set_file_compression(archive, zip_uint64_t(index), e.deflate ? ZIP_CM_DEFLATE : ZIP_CM_STORE, 9);
    }
    if (zip_close(archive) != 0) {
        // A failed zip_close leaves the archive open, so zip_discard is needed to release it.
        zip_discard(archive);
        ok = false;
    }
    if (!ok) why = "cannot write the archive " + path;
    return ok;
}

// Squares, triangles and a bar in font units, for the made fonts' glyphs.
const std::vector<int16_t> kFuzzSeedsSquare = {100, 0, 100, 700, 600, 700, 600, 0};
const std::vector<int16_t> kFuzzSeedsTriangle = {50, 0, 350, 700, 650, 0};
// The bar reaches from -200 to 800, the same descent and ascent the font writer puts in the hhea
// table.
const std::vector<int16_t> kFuzzSeedsBar = {200, -200, 200, 800, 300, 800, 300, -200};
}  // namespace

// Each script is turned into replay bytes by Replay_Build and written under its own name. The text
// script spells its characters as UTF-8 bytes, with sequences of two and four bytes among the
// ASCII.
bool FuzzSeeds_Playback(const TFuzzSeedRun& run, std::string& why)
{
    const std::pair<const char*, const char*> scripts[] = {
        {"keys", "key down 65\nstep\nkey down 37 repeat\nstep\nkey up 65\nkey up 37\nstep\n"},
        {"text", "text h\xc3\xa9llo w\xf0\x9f\x98\x80rld\nstep\nkey down 8\nkey up 8\nstep 2\n"},
        {"mouse",
         "mouse move 10 20\nmouse down left 10 20\nstep\nmouse up left 12 22\nwheel up\nstep\n"
         "mouse down middle 5 5\nmouse down right 6 6\nwheel down\nstep\nmouse up right 6 6\nstep\n"},
    };
    for (const auto& [name, script] : scripts) {
        std::vector<uint8_t> bytes;
        if (!Replay_Build(script, bytes, why) || !run.Write(name, bytes, why)) return false;
    }
    return true;
}

bool FuzzSeeds_Zip(const TFuzzSeedRun& run, std::string& why)
{
    const std::string text = "line one\nline two\n";
    // The archives cover a plain stored entry, nested folders with an empty file, and names that
    // are absolute, climb with "..", or hold a non-ASCII letter. For example, ok/../../up.txt goes
    // down one level and up two. The binary entry gives its length, 4, because a string made from
    // the bare literal would end at its leading zero byte.
    return FuzzSeedsFormats_WriteZip(run.outDir + "/stored.zip", {{"a.txt", text, false}}, why) &&
           FuzzSeedsFormats_WriteZip(run.outDir + "/folders.zip",
                                     {{"sub/", "", false},
                                      {"sub/b.txt", std::string(300, 'b'), true},
                                      {"sub/deeper/c.bin", std::string("\x00\x01\x02\xff", 4), false},
                                      {"empty.txt", "", false}},
                                     why) &&
           FuzzSeedsFormats_WriteZip(run.outDir + "/names.zip",
                                     {{"../outside.txt", "no", false},
                                      {"/absolute.txt", "no", false},
                                      {"ok/../../up.txt", "no", true},
                                      {"n\xc3\xa4me.txt", text, true}},
                                     why);
}

// The lengths inside the responses have to fit their bodies: 11 for "hello world" and 3 for "no!".
// The chunked body has chunks of 5 and 6 bytes, "hello" and " world", then the zero chunk and a
// trailer. The prefix strings give their length, 1, because a zero byte would otherwise make an
// empty string.
bool FuzzSeeds_Http(const TFuzzSeedRun& run, std::string& why)
{
    // The first byte picks the request: 0 text result, 1 a buffer, 2 a file in the save area.
    const std::pair<const char*, std::string> responses[] = {
        {"length", std::string("\x00", 1) +
                       "HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\nContent-Length: 11\r\nX-Id: 7\r\n\r\n"
                       "hello world"},
        {"chunked",
         std::string("\x01", 1) +
             "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n5\r\nhello\r\n6;ext=1\r\n world\r\n"
             "0\r\nX-Trailer: yes\r\n\r\n"},
        {"redirect",
         std::string("\x00", 1) + "HTTP/1.1 302 Found\r\nLocation: /next\r\nContent-Length: 0\r\n\r\n"},
        {"interim",
         std::string("\x02", 1) +
             "HTTP/1.1 100 Continue\r\n\r\nHTTP/1.1 404 Not Found\r\nContent-Length: 3\r\n\r\nno!"},
        {"until_close",
         std::string("\x00", 1) +
             "HTTP/1.0 200 OK\r\nSet-Cookie: a=b\r\nSet-Cookie: c=d\r\nFolded: one\r\n two\r\n\r\n"
             "body until the close\x00 and after"},
    };
    for (const auto& [name, bytes] : responses)
        if (!run.WriteText(name, bytes, why)) return false;
    return true;
}

bool FuzzSeeds_Fonts(const TFuzzSeedRun& run, std::string& why)
{
    // The first byte picks the size and the range the font is added with (see the target).
    const std::vector<TTrueTypeGlyph> letters = {
        {0, 500, kFuzzSeedsSquare},   {'A', 700, kFuzzSeedsTriangle},
        {'B', 650, kFuzzSeedsSquare}, {' ', 300, {}},
        {0x263A, 900, kFuzzSeedsBar},
    };
    // The numbers are positions in letters, not characters: glyph 1 is A and glyph 2 is B. So A
    // followed by B moves 80 units closer, and B followed by A 40 units apart. Reordering letters
    // changes what these pairs mean.
    const std::vector<TTrueTypeKern> pairs = {{1, 2, -80}, {2, 1, 40}};
    const std::vector<TTrueTypeGlyph> digits = {{0, 400, {}},
                                                {'0', 500, kFuzzSeedsSquare},
                                                {'1', 300, kFuzzSeedsBar},
                                                {'2', 500, kFuzzSeedsTriangle}};
    // The first bytes are 12 for the letters and 0x80 | 20, which is 148, for the digits.
    return run.Write("letters_kerned.ttf",
                     FuzzSeedsFormats_Prefixed(12, FuzzSeeds_TrueTypeFont(letters, pairs)), why) &&
           run.Write("digits.ttf", FuzzSeedsFormats_Prefixed(0x80 | 20, FuzzSeeds_TrueTypeFont(digits, {})),
                     why);
}

bool FuzzSeeds_GamepadMappings(const TFuzzSeedRun& run, std::string& why)
{
    const std::string builtin = kGamepadBuiltinDatabase;
    std::string firstLines;
    size_t at = 0;
    // Each pass moves to the next newline, up to four, and stops early when the text has no more.
    // The search starts one past the last hit, since starting on it would find the same newline
    // again.
    for (int lines = 0; lines < 4 && at != std::string::npos; ++lines) at = builtin.find('\n', at + 1);
    // The length at + 1 keeps the last newline, and a database with fewer than four newlines found
    // is taken whole.
    firstLines = builtin.substr(0, at == std::string::npos ? builtin.size() : at + 1);
    return run.WriteText("builtin_head", firstLines, why) &&
           run.WriteText(
               "controls",
               "# every kind of control\r\n"
               "03000000de2800000112000001000000,Pad X,a:b0,b:b1,x:b2,y:b3,back:b6,start:b7,guide:b8,"
               "leftstick:b9,rightstick:b10,leftshoulder:b4,rightshoulder:b5,dpup:h0.1,dpdown:h0.4,"
               "dpleft:h0.8,dpright:h0.2,leftx:a0,lefty:a1~,rightx:+a3,righty:-a4,lefttrigger:a2,"
               "righttrigger:+a5~,platform:Linux,\r\n"
               "\r\n"
               "xinput,XInput Controller,a:b0,b:b1,platform:Windows,\n",
               why);
}

bool FuzzSeeds_VirtualButtons(const TFuzzSeedRun& run, std::string& why)
{
    // The first byte picks the form: even the options file's sections, odd a saved game's.
    const std::string ini =
        "[IO_VIRTUAL_BUTTONS]\nNUM_BUTTONS=3\nTEXTURE=buttons.png\n"
        "[IO_BUTTON_0]\nX=10\nY=20\nW=64\nH=32\nU=0\nV=0\nKEY=VK_LEFT\n"
        "[IO_BUTTON_1]\nX=100\nY=20\nW=64\nH=32\nU=64\nV=0\nKEY=A\n"
        "[IO_BUTTON_2]\nX=0\nY=0\nW=320\nH=240\nBUTTON=MB_LEFT\n";
    // Comes before the load, whose text gives keys and buttons by constant names such as VK_LEFT
    // and MB_LEFT.
    Code_Constant_Init();
    IniFile file(ini.data(), ini.size());
    // The button list is state shared by the whole program, so it is freed before the load and
    // again once the buttons are written to the buffer.
    IO_FreeVirtualButtons();
    IO_LoadVirtualButtons(&file);
    // Visible too, so that a saved section's buttons are drawn.
    for (int i = 0; i < 3; ++i) IO_GetVirtualButton(i)->flags = 3;
    // Starts at 64 bytes and grows as the buttons are written.
    Buffer_Standard buffer(64, BUFFER_GROW, 1);
    IO_WriteVirtualButtons(&buffer);
    IO_FreeVirtualButtons();
    const auto* data = static_cast<const uint8_t*>(buffer.Data());
    // Copies only the used part, as the buffer's storage can be larger than what was written.
    const std::vector<uint8_t> saved(data, data + buffer.UsedSize());
    return run.Write("options_ini", FuzzSeedsFormats_Prefixed(0, FuzzSeedsFormats_Bytes(ini)), why) &&
           run.Write("saved_section", FuzzSeedsFormats_Prefixed(1, saved), why);
}
