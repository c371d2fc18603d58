/*
 * Turns the text of a line-based manifest into the bytes of a chunked data file. Manifest_Lines
 * expands, splits and dispatches the lines, and the handlers fill one TManifestState without
 * writing output. Manifest_WriteChunks then places packed images, resolves names to indexes and
 * writes the chunks in the order their tags were first used. DataFile_BuildFromManifest builds the
 * file from them and applies the byte edits last. Because references wait until the whole text is
 * read, a line may name an object, sprite or script code that comes later.
 * DataFile_ReadManifestContents runs the same reading but hands over the descriptions instead of a
 * file.
 */
#include "datafile/DataFile_Manifest.h"

#include "datafile/DataFile_Bytecode.h"
#include "datafile/DataFile_DebugFile.h"

#include "datafile/DataFile_Objects.h"
#include "datafile/DataFile_Assets.h"
#include "datafile/DataFile_Extensions.h"
#include "datafile/DataFile_Inputs.h"
#include "datafile/DataFile_Packed.h"
#include "datafile/DataFile_Rooms.h"
#include "datafile/DataFile_Shaders.h"

#include "datafile/DataFile_Chunks.h"
#include "datafile/DataFile_Code.h"
#include "datafile/DataFile_Writer.h"

#include <cstdint>
#include <cstdlib>
#include <cctype>
#include <climits>
#include <functional>
#include <map>
#include <sstream>

namespace {
// Quotes switch the meaning of blanks and are dropped, so they may start inside a token: name="My
// Game" becomes the single token name=My Game. There is no escape for a quote, and one left open
// runs to the end of the line.
std::vector<std::string> Manifest_Tokens(const std::string& line)
{
    std::vector<std::string> out;
    std::string token;
    // The any flag tells an empty quoted token from no token: "" sets it without adding a
    // character, so an empty string is still pushed, while a run of blanks pushes nothing.
    bool quoted = false, any = false;
    for (char ch : line) {
        if (ch == '"') {
            quoted = !quoted;
            any = true;
        } else if (!quoted && (ch == ' ' || ch == '\t' || ch == '\r')) {
            // A carriage return counts as a blank, so lines ending in CR LF leave no stray
            // character on their last token.
            if (any) out.push_back(token);
            token.clear();
            any = false;
        } else {
            token += ch;
            any = true;
        }
    }
    if (any) out.push_back(token);
    return out;
}

// Base 0 lets the prefix choose the base: 31, 0x1F and 037 are the same number. The result is
// written before the tail is checked, so a caller may use it after a true return but not after a
// false one.
bool Manifest_Number(const std::string& text, uint64_t& out)
{
    if (text.empty()) return false;
    char* end = nullptr;
    const bool negative = text[0] == '-';
    out = std::strtoull(text.c_str() + (negative ? 1 : 0), &end, 0);
    if (*end != 0) return false;
    // A negative number is kept as its 64-bit two's complement, so that narrowing gives the
    // expected bits: -1 becomes 0xFFFFFFFFFFFFFFFF here and 0xFFFFFFFF once cast to uint32_t.
    if (negative) out = uint64_t(-int64_t(out));
    return true;
}

// Items are numbers or, when a compiled-function manifest is given, code names.
bool Manifest_List(const std::string& text, std::vector<uint32_t>& out,
                   const TCompiledManifest* code = nullptr, const TBytecodeProgram* program = nullptr)
{
    // An empty text gives an empty list and succeeds, since getline then yields no item. A
    // trailing comma adds nothing either: "1,2," reads as 1 and 2.
    out.clear();
    std::stringstream in(text);
    std::string item;
    while (std::getline(in, item, ',')) {
        uint64_t v;
        // The number is tried first, so a name is looked up just for items that do not parse as
        // one. The compiled functions come before the assembled program.
        if (Manifest_Number(item, v)) {
            out.push_back(uint32_t(v));
        } else if (code && code->IndexOf(item) >= 0) {
            out.push_back(uint32_t(code->IndexOf(item)));
        } else if (program && program->IndexOf(item) >= 0) {
            out.push_back(uint32_t(program->IndexOf(item)));
        } else {
            return false;
        }
    }
    return true;
}

// Two digits make one byte, so "0aFF" gives 10 and 255. An odd length is refused before anything
// is read, and an empty text succeeds with no bytes.
bool Manifest_Hex(const std::string& text, std::vector<uint8_t>& out)
{
    out.clear();
    if (text.size() % 2) return false;
    for (size_t i = 0; i < text.size(); i += 2) {
        char* end = nullptr;
        const std::string pair = text.substr(i, 2);
        const unsigned long v = std::strtoul(pair.c_str(), &end, 16);
        if (*end != 0) return false;
        out.push_back(uint8_t(v));
    }
    return true;
}

// The state of one manifest while it is read.
struct TManifestState
{
    // Chunks are added here while writing; reading the lines leaves it alone.
    CDataFileWriter file;
    // Decides the order of the chunks in the output, whatever order their contents were completed
    // in.
    std::vector<uint32_t> order;  // tags in first-appearance order
    TGen8Desc gen8;
    // The header can be written under another tag with the gen8 key "tag", so code that looks for
    // the header compares with this field and not with the literal.
    uint32_t gen8Tag = DataFile_Tag("GEN8");
    // Set by the lastinst and lasttile keys. While one is false, Manifest_WriteChunks may raise
    // that id to the highest one found in the rooms.
    bool lastInstanceGiven = false, lastTileGiven = false;
    TOptnDesc optn;
    TLangDesc lang;
    std::vector<TTexturePageDesc> pages;
    std::vector<TTextureDesc> textures;
    // The code lists of the glob and qben lines, by chunk tag.
    std::map<uint32_t, std::vector<uint32_t>> lists;
    // Bytes given by a raw line. An entry here replaces whatever the typed handlers gathered for
    // that tag, even when the entry is empty.
    std::map<uint32_t, std::vector<uint8_t>> raws;
    // Offsets into the built file and the bytes to put there, applied in the order given, so a
    // later patch wins where two overlap.
    std::vector<std::pair<uint64_t, std::vector<uint8_t>>> patches;
    std::vector<uint8_t> appended;
    // Negative means that no length was asked for.
    int64_t truncateTo = -1;
    TCompiledManifest compiled;
    std::string error;
    // Manifest_CodeLine lets at most one of hasCompiled and hasBytecode become true, which is why
    // CodeIndexOf can choose its source by a single flag.
    bool hasCompiled = false;
    TBytecodeProgram program;  // from a "bytecode" line
    bool hasBytecode = false;

    // A code name's index in the compiled manifest or the assembled program, or -1.
    int32_t CodeIndexOf(const std::string& name) const
    {
        return hasBytecode ? program.IndexOf(name) : compiled.IndexOf(name);
    }
    std::vector<TScriptDesc> scripts;
    // Runs parallel to scripts. An empty entry means that the script's codeIndex is already final
    // and must not be looked up.
    std::vector<std::string> scriptCodes;  // code names still to resolve, or empty
    std::vector<std::string> funcRefs;
    // Objects and rooms, with the code names or numbers still to resolve.
    std::vector<TObjectDesc> objects;
    // Indexed as objects[o].events[e]. The handlers push to both sides together, and the writer
    // relies on the two having the same shape.
    std::vector<std::vector<std::string>> eventCodes;
    std::vector<TRoomDesc> rooms;
    std::vector<std::string> roomCodes;
    // This and instancePreCodes are indexed by room and then by instance, so adding a room or an
    // instance must add to both.
    std::vector<std::vector<std::string>> instanceCodes;
    std::vector<std::vector<std::string>> instancePreCodes;
    TAssetManifest assets;
    TPackedImages packed;
    std::vector<TShaderDesc> shaders;
    std::vector<TEmbeddedImageDesc> embedded;
    std::vector<TExtensionDesc> extensions;
    // What ${NAME} stands for in the lines, included files among them.
    std::map<std::string, std::string> values;
    // Counts the includes being read at the moment, not those read so far.
    int includeDepth = 0;
    // Fields given as the name of an object or sprite, resolved when the file is written.
    struct TNameRef
    {
        enum Field { Parent, Sprite, Mask, EventSubtype, InstanceObject, ViewObject } field;
        // Positions rather than pointers, because the vectors still grow while lines are read. The
        // first selects the object or room, the second the event, instance or view inside it; the
        // second stays 0 where the field belongs to the object itself.
        size_t a = 0, b = 0;
        std::string name;
    };
    std::vector<TNameRef> nameRefs;

    // A tag keeps the place of its first use, so calling this again is harmless.
    // Manifest_WriteChunks relies on that when it adds the chunks that must exist: those already
    // placed do not move.
    void Use(uint32_t tag)
    {
        for (uint32_t t : order)
            if (t == tag) return;
        order.push_back(tag);
    }
};

// Declared ahead because Manifest_Line dispatches to them, and because an include leads back
// through Manifest_Lines to Manifest_Line.
bool Manifest_ObjectLine(TManifestState& s, const std::vector<std::string>& t);
bool Manifest_RoomLine(TManifestState& s, const std::vector<std::string>& t);
bool Manifest_Shader(TManifestState& s, const std::vector<std::string>& t, const std::string& baseDir);
bool Manifest_Include(TManifestState& s, const std::string& path);
bool Manifest_Extension(TManifestState& s, const std::vector<std::string>& t);
bool Manifest_Signed(const std::string& text, int32_t& out);

bool Manifest_Gen8Key(TManifestState& s, const std::string& key, const std::string& value)
{
    uint64_t n = 0;
    // Parsed up front, but the result is tested after the text keys below, so that name=123 stays
    // a text while bv=abc is refused.
    const bool number = Manifest_Number(value, n);
    TGen8Desc& g = s.gen8;
    if (key == "name")
        g.gameName = value;
    else if (key == "display")
        g.displayName = value;
    else if (key == "config")
        g.configName = value;
    else if (key == "rooms")
        return Manifest_List(value, g.roomOrder);
    else if (key == "speed")
        g.gameSpeed = std::strtof(value.c_str(), nullptr);
    else if (key == "tag") {
        if (!DataFile_TagFromText(value, s.gen8Tag)) return false;
    } else if (!number)
        return false;
    else if (key == "bv")
        g.bv = uint8_t(n);
    else if (key == "major")
        g.majorVersion = int32_t(n);
    else if (key == "width")
        g.windowWidth = uint32_t(n);
    else if (key == "height")
        g.windowHeight = uint32_t(n);
    else if (key == "flags")
        g.infoFlags = uint32_t(n);
    else if (key == "id")
        g.gameId = uint32_t(n);
    else if (key == "lastinst")
        g.lastInstanceId = uint32_t(n), s.lastInstanceGiven = true;
    else if (key == "lasttile")
        g.lastTileId = uint32_t(n), s.lastTileGiven = true;
    else if (key == "debugoff")
        g.debuggerOff = uint8_t(n);
    else if (key == "steam")
        g.steamAppId = uint32_t(n);
    else
        return false;
    return true;
}

bool Manifest_OptnKey(TManifestState& s, const std::string& key, const std::string& value)
{
    uint64_t n = 0;
    TOptnDesc& o = s.optn;
    // The one key whose value is a word, so it must be dealt with before the value is required to
    // be a number.
    if (key == "layout") {
        if (value != "new" && value != "old") return false;
        o.newLayout = value == "new";
        return true;
    }
    if (!Manifest_Number(value, n)) return false;
    if (key == "version")
        o.layoutVersion = int32_t(n);
    else if (key == "flags")
        o.flags = n;
    else if (key == "colour")
        o.windowColour = uint32_t(n);
    else if (key == "depth")
        o.colourDepth = int32_t(n);
    else if (key == "resolution")
        o.resolution = int32_t(n);
    else if (key == "refresh")
        o.refresh = int32_t(n);
    else
        return false;
    return true;
}

// Splits at the first '=', so a value may itself hold further ones: a=b=c gives the key a and the
// value b=c. It stops at the first token that has no '=' or that apply refuses; keys before it
// have then been applied. With no tokens left from the starting position it succeeds.
bool Manifest_KeyValues(const std::vector<std::string>& tokens, size_t from,
                        const std::function<bool(const std::string&, const std::string&)>& apply)
{
    for (size_t i = from; i < tokens.size(); ++i) {
        const size_t eq = tokens[i].find('=');
        if (eq == std::string::npos || !apply(tokens[i].substr(0, eq), tokens[i].substr(eq + 1)))
            return false;
    }
    return true;
}

// The bytes of an image given as a file (PATH relative to the manifest unless absolute) or as
// a "RAW " image of one colour (WxH); nothing when neither is given.
bool Manifest_ImageBytes(const std::string& file, const std::string& raw, uint32_t fill,
                         const std::string& baseDir, std::vector<uint8_t>& out)
{
    // A file takes precedence over raw when both are given.
    if (!file.empty()) return DataFile_ReadInput(file[0] == '/' ? file : baseDir + "/" + file, out);
    if (raw.empty()) return true;
    // For "64x32" the x is found at 2, giving a width of 64 and a height of 32. The 2048 pixels
    // are well below the limit of 16777216, which keeps a mistyped size from asking for a huge
    // image.
    const size_t x = raw.find('x');
    uint64_t w = 0, h = 0;
    if (x == std::string::npos || !Manifest_Number(raw.substr(0, x), w) ||
        !Manifest_Number(raw.substr(x + 1), h) || w * h > (1u << 24))
        return false;
    out = DataFile_MakeRawImage(uint32_t(w), uint32_t(h), fill);
    return true;
}

// A texture with neither file nor raw is accepted and gets no data, unlike an embedded image,
// which must have one of them.
bool Manifest_Texture(TManifestState& s, const std::vector<std::string>& t, const std::string& baseDir)
{
    TTextureDesc tex;
    std::string file, raw;
    uint32_t fill = 0xffffffff;
    const bool ok = Manifest_KeyValues(t, 1, [&](const std::string& k, const std::string& v) {
        uint64_t n = 0;
        // The two text keys come first, because the next test turns away values that are not
        // numbers.
        if (k == "file")
            file = v;
        else if (k == "raw")
            raw = v;
        else if (!Manifest_Number(v, n))
            return false;
        else if (k == "flags")
            tex.flags = uint32_t(n);
        else if (k == "extra")
            tex.extra = uint32_t(n);
        else if (k == "fill")
            fill = uint32_t(n);
        else
            return false;
        return true;
    });
    if (!ok || !Manifest_ImageBytes(file, raw, fill, baseDir, tex.data)) return false;
    s.textures.push_back(std::move(tex));
    return true;
}

// embi NAME (file=PATH | raw=WxH fill=0xAABBGGRR)
bool Manifest_EmbeddedImage(TManifestState& s, const std::vector<std::string>& t, const std::string& baseDir)
{
    if (t.size() < 2) return false;
    TEmbeddedImageDesc image;
    image.name = t[1];
    std::string file, raw;
    uint32_t fill = 0xffffffff;
    const bool ok = Manifest_KeyValues(t, 2, [&](const std::string& k, const std::string& v) {
        uint64_t n = 0;
        if (k == "file")
            file = v;
        else if (k == "raw")
            raw = v;
        else if (k == "fill" && Manifest_Number(v, n))
            fill = uint32_t(n);
        else
            return false;
        return true;
    });
    // Manifest_ImageBytes succeeds without writing when both texts are empty, so that case has to
    // be refused here.
    if (!ok || (file.empty() && raw.empty()) || !Manifest_ImageBytes(file, raw, fill, baseDir, image.image))
        return false;
    s.embedded.push_back(std::move(image));
    return true;
}

// The game's header, options, languages and global lists.
bool Manifest_GameLine(TManifestState& s, const std::vector<std::string>& t, bool& handled)
{
    const std::string& d = t[0];
    uint32_t tag = 0;
    // Set at the start and withdrawn at the end. A line recognised here but badly formed thus
    // returns false with handled still true, which stops Manifest_Line from offering it to the
    // other handlers.
    handled = true;
    if (d == "gen8") {
        const bool ok = Manifest_KeyValues(t, 1, [&](auto& k, auto& v) { return Manifest_Gen8Key(s, k, v); });
        // Comes after the keys are read, since a tag key on this line changes which tag is to be
        // placed.
        s.Use(s.gen8Tag);
        return ok;
    }
    if (d == "optn") {
        s.Use(DataFile_Tag("OPTN"));
        return Manifest_KeyValues(t, 1, [&](auto& k, auto& v) { return Manifest_OptnKey(s, k, v); });
    }
    if (d == "constant" && t.size() == 3) {
        s.Use(DataFile_Tag("OPTN"));
        s.optn.constants.emplace_back(t[1], t[2]);
        return true;
    }
    if (d == "langkey" && t.size() == 2) {
        s.Use(DataFile_Tag("LANG"));
        s.lang.keys.push_back(t[1]);
        return true;
    }
    if (d == "language" && t.size() >= 3) {
        s.Use(DataFile_Tag("LANG"));
        // The tokens after the first two become the language's texts, in the order given. There
        // may be none.
        s.lang.languages.push_back({t[1], t[2], std::vector<std::string>(t.begin() + 3, t.end())});
        return true;
    }
    if ((d == "glob" || d == "qben") && t.size() <= 2) {
        tag = d == "glob" ? DataFile_Tag("GLOB") : DataFile_Tag("QBEN");
        s.Use(tag);
        // Names in these lists are looked up at once, not when the file is written, so the
        // compiled or bytecode line must stand above a glob or qben line that uses names. Without
        // a list the line still places its chunk.
        return t.size() == 1 || Manifest_List(t[1], s.lists[tag], &s.compiled, &s.program);
    }
    handled = false;
    return false;
}

// The program: its bytecode or compiled manifest, its scripts and function references.
bool Manifest_CodeLine(TManifestState& s, const std::vector<std::string>& t, const std::string& baseDir,
                       bool& handled)
{
    const std::string& d = t[0];
    handled = true;
    // A second bytecode line, or one after a compiled line, fails this test, is claimed by no
    // branch here and so leads to an error.
    if (d == "bytecode" && t.size() == 2 && !s.hasCompiled && !s.hasBytecode) {
        // The program is assembled with the bv known at this moment, while the chunks are later
        // written with the final one. A gen8 line that sets bv must therefore come before the
        // bytecode line.
        if (!DataFile_AssembleFile(t[1][0] == '/' ? t[1] : baseDir + "/" + t[1], s.gen8.bv, s.program,
                                   s.error))
            return false;
        s.hasBytecode = true;
        return true;
    }
    if (d == "compiled" && t.size() == 2 && !s.hasBytecode) {
        if (!DataFile_ReadCompiledManifestFile(t[1][0] == '/' ? t[1] : baseDir + "/" + t[1], s.compiled,
                                               s.error))
            return false;
        // Put in front of the names that funcref lines may already have added, so the builtins
        // lead the list wherever this line stands.
        s.funcRefs.insert(s.funcRefs.begin(), s.compiled.builtins.begin(), s.compiled.builtins.end());
        s.hasCompiled = true;
        return true;
    }
    if (d == "script" && (t.size() == 2 || t.size() == 3)) {
        // Code names are resolved when the file is written: the compiled manifest may come later.
        s.Use(DataFile_Tag("SCPT"));
        TScriptDesc script;
        script.name = t[1];
        script.empty = t[1] == "-";
        uint64_t n = 0;
        // With no third token the code name is derived from the script's name: "script jump" looks
        // for qbs_Script_jump. "script jump 4" sets index 4 directly, and the cleared name keeps
        // the writer from replacing it.
        std::string code = t.size() == 2 ? "qbs_Script_" + t[1] : t[2];
        if (t.size() == 3 && Manifest_Number(t[2], n)) {
            script.codeIndex = int32_t(n);
            code.clear();
        }
        s.scripts.push_back(script);
        // A script named "-" is an empty entry; storing no code name for it keeps the lookup away
        // from it.
        s.scriptCodes.push_back(script.empty ? std::string() : code);
        return true;
    }
    if (d == "funcref" && t.size() == 2) {
        s.Use(DataFile_Tag("FUNC"));
        s.funcRefs.push_back(t[1]);
        return true;
    }
    handled = false;
    return false;
}

// Texture pages, textures, embedded images and the packing of the pages.
bool Manifest_TextureLine(TManifestState& s, const std::vector<std::string>& t, const std::string& baseDir,
                          bool& handled)
{
    const std::string& d = t[0];
    handled = true;
    if (d == "texturepages") {
        return Manifest_KeyValues(t, 1, [&](const std::string& k, const std::string& v) {
            int32_t n = 0;
            // One range check serves both keys. Zero passes it and is then fine for padding, but
            // size asks for at least 1.
            if (!Manifest_Signed(v, n) || n < 0 || n > 16384) return false;
            if (k == "size" && n > 0) return s.packed.pageSize = n, true;
            if (k == "padding") return s.packed.padding = n, true;
            return false;
        });
    }
    if (d == "tpag" && t.size() == 12) {
        s.Use(DataFile_Tag("TPAG"));
        int16_t v[11];
        // The eleven numbers after the directive fill the page's fields in order. Narrowing keeps
        // small negative values: -1 is read as 64 set bits and becomes -1 again as int16_t.
        for (int i = 0; i < 11; ++i) {
            uint64_t n;
            if (!Manifest_Number(t[i + 1], n)) return false;
            v[i] = int16_t(n);
        }
        s.pages.push_back({v[0], v[1], v[2], v[3], v[4], v[5], v[6], v[7], v[8], v[9], v[10]});
        return true;
    }
    if (d == "txtr") {
        s.Use(DataFile_Tag("TXTR"));
        return Manifest_Texture(s, t, baseDir);
    }
    if (d == "embi") {
        s.Use(DataFile_Tag("EMBI"));
        return Manifest_EmbeddedImage(s, t, baseDir);
    }
    handled = false;
    return false;
}

// Chunks written as given, and the damage that makes broken fixtures.
bool Manifest_BytesLine(TManifestState& s, const std::vector<std::string>& t, bool& handled)
{
    const std::string& d = t[0];
    uint32_t tag = 0;
    handled = true;
    // Reserves a place in the file. The contents come from whatever other lines gave for this tag,
    // or the chunk is written empty if there is nothing. A text that is not a tag leaves the line
    // unclaimed and therefore refused.
    if (d == "chunk" && t.size() == 2 && DataFile_TagFromText(t[1], tag)) {
        s.Use(tag);
        return true;
    }
    if (d == "raw" && t.size() <= 3 && t.size() >= 2 && DataFile_TagFromText(t[1], tag)) {
        s.Use(tag);
        // Indexing the map creates the entry even when no bytes follow, so "raw TAG" alone forces
        // an empty chunk in place of a generated one.
        return Manifest_Hex(t.size() == 3 ? t[2] : std::string(), s.raws[tag]);
    }
    if (d == "patch" && t.size() == 3) {
        uint64_t at;
        std::vector<uint8_t> bytes;
        if (!Manifest_Number(t[1], at) || !Manifest_Hex(t[2], bytes)) return false;
        s.patches.emplace_back(at, bytes);
        return true;
    }
    if (d == "append" && t.size() == 2) {
        std::vector<uint8_t> bytes;
        if (!Manifest_Hex(t[1], bytes)) return false;
        // Several append lines add up in the order they are read.
        s.appended.insert(s.appended.end(), bytes.begin(), bytes.end());
        return true;
    }
    if (d == "truncate" && t.size() == 2) {
        uint64_t n;
        if (!Manifest_Number(t[1], n)) return false;
        // A later truncate line replaces an earlier one.
        s.truncateTo = int64_t(n);
        return true;
    }
    handled = false;
    return false;
}

// Offers the line to one handler group after another until one claims it. A group that does not
// claim it must leave the state alone, because the next one starts from there. A line that nobody
// claims returns false, and Manifest_Lines reports it.
bool Manifest_Line(TManifestState& s, const std::vector<std::string>& t, const std::string& baseDir)
{
    const std::string& d = t[0];
    uint32_t tag = 0;
    bool handled = false;
    bool read = Manifest_GameLine(s, t, handled);
    if (!handled) read = Manifest_CodeLine(s, t, baseDir, handled);
    // Once a group has claimed the line its verdict is final, including a failure.
    if (handled) return read;
    if (d == "object" || d == "event") return Manifest_ObjectLine(s, t);
    if (d == "room" || d == "instance" || d == "view" || d == "background" || d == "tile" || d == "layer" ||
        d == "layertile" || d == "layersprite")
        return Manifest_RoomLine(s, t);
    bool asset = false;
    // Asked before DataFile_AssetLine, so a line that describes an image to be packed is taken
    // here and the general asset reader sees just what is left.
    const bool packedRead = DataFile_PackedAssetLine(s.assets, s.packed, t, baseDir, asset, s.error);
    if (asset) {
        s.Use(DataFile_Tag(d == "sprite" ? "SPRT" : d == "bgnd" ? "BGND" : "FONT"));
        return packedRead;
    }
    if (d == "shader" && t.size() >= 2) return Manifest_Shader(s, t, baseDir);
    if ((d == "extension" || d == "extfile" || d == "extfunction") && t.size() >= 2)
        return Manifest_Extension(s, t);
    // The path is joined to the folder of the file holding this line, and the included lines are
    // read on the spot, so they act as if they stood here.
    if (d == "include" && t.size() == 2)
        return Manifest_Include(s, t[1][0] == '/' ? t[1] : baseDir + "/" + t[1]);
    const bool assetRead = DataFile_AssetLine(s.assets, t, baseDir, tag, asset);
    if (asset) {
        s.Use(tag);
        return assetRead;
    }
    read = Manifest_TextureLine(s, t, baseDir, handled);
    if (!handled) read = Manifest_BytesLine(s, t, handled);
    return handled && read;
}

// Differs from Manifest_Number in holding the value to 32 bits and leaving the output unchanged on
// failure. A number too long for strtoll comes back as its largest or smallest value, which the
// range test then refuses.
bool Manifest_Signed(const std::string& text, int32_t& out)
{
    if (text.empty()) return false;
    char* end = nullptr;
    const long long v = std::strtoll(text.c_str(), &end, 0);
    if (*end != 0 || v < INT32_MIN || v > INT32_MAX) return false;
    out = int32_t(v);
    return true;
}

// A code index, or a code name of the compiled manifest ("-" or unknown: -1).
int32_t Manifest_ResolveCode(const TManifestState& s, const std::string& code)
{
    // A number is used as it is, without checking that such a code entry exists.
    int32_t n = -1;
    if (code.empty() || code == "-") return -1;
    if (Manifest_Signed(code, n)) return n;
    return s.CodeIndexOf(code);
}

// A value that names an asset rather than giving a number.
bool Manifest_IsName(const std::string& v)
{
    // The first character decides, so a name that begins with a digit is taken for a number. The
    // cast is needed because std::isalpha is undefined for negative char values, which bytes
    // outside ASCII may have.
    return !v.empty() && (std::isalpha(static_cast<unsigned char>(v[0])) || v[0] == '_');
}

bool Manifest_ObjectLine(TManifestState& s, const std::vector<std::string>& t)
{
    const std::string& d = t[0];
    if (d == "object" && t.size() >= 2) {
        s.Use(DataFile_Tag("OBJT"));
        TObjectDesc o;
        o.name = t[1];
        const bool ok = Manifest_KeyValues(t, 2, [&](const std::string& k, const std::string& v) {
            using R = TManifestState::TNameRef;
            if ((k == "parent" || k == "sprite" || k == "mask") && Manifest_IsName(v)) {
                const R::Field field = k == "parent" ? R::Parent : k == "sprite" ? R::Sprite : R::Mask;
                // The object is pushed after its keys are read, so the present size is the index
                // it is about to get.
                s.nameRefs.push_back({field, s.objects.size(), 0, v});
                return true;
            }
            return DataFile_ObjectKey(o, k, v);
        });
        s.objects.push_back(o);
        // Adds the list of codes that belongs to the new object, so that event lines can use
        // back() on both.
        s.eventCodes.emplace_back();
        return ok;
    }
    // An event belongs to the last object line, so there must have been one.
    if (d == "event" && t.size() == 4 && !s.objects.empty()) {
        TObjectEventDesc e;
        // A subtype given as a name refers to an object. The event's index is taken before it is
        // pushed, hence the plain size for the event but size minus one for the object, which
        // already exists.
        if (Manifest_IsName(t[2]))
            s.nameRefs.push_back({TManifestState::TNameRef::EventSubtype, s.objects.size() - 1,
                                  s.objects.back().events.size(), t[2]});
        else if (!Manifest_Signed(t[2], e.subtype))
            return false;
        if (!Manifest_Signed(t[1], e.kind)) return false;
        s.objects.back().events.push_back(e);
        s.eventCodes.back().push_back(t[3]);
        return true;
    }
    return false;
}

bool Manifest_Float(const std::string& text, float& out)
{
    // strtof accepts an empty text as 0 with nothing left over, so it has to be refused
    // beforehand.
    if (text.empty()) return false;
    char* end = nullptr;
    const float v = std::strtof(text.c_str(), &end);
    if (*end != 0) return false;
    out = v;
    return true;
}

bool Manifest_Flag(const std::string& text, bool& out)
{
    int32_t n = 0;
    if (!Manifest_Signed(text, n)) return false;
    // Any number other than 0 counts as true; words such as "yes" are refused by Manifest_Signed.
    out = n != 0;
    return true;
}

bool Manifest_RoomKey(TRoomDesc& r, std::string& code, const std::string& k, const std::string& v)
{
    // The comma expression stores the value and then yields true, so one return both applies the
    // key and reports success. The same form is used in the other key handlers.
    if (k == "code") return code = v, true;
    if (k == "caption") return r.caption = v, true;
    if (k == "gravityx") return Manifest_Float(v, r.gravityX);
    if (k == "gravityy") return Manifest_Float(v, r.gravityY);
    if (k == "ptm") return Manifest_Float(v, r.pixelsToMetres);
    if (k == "persistent") return Manifest_Flag(v, r.persistent);
    if (k == "showcolour") return Manifest_Flag(v, r.showColour);
    if (k == "views") return Manifest_Flag(v, r.viewsEnabled);
    if (k == "clearviews") return Manifest_Flag(v, r.clearViewBackground);
    if (k == "cleardisplay") return Manifest_Flag(v, r.clearDisplay);
    if (k == "physics") return Manifest_Flag(v, r.physics);
    int32_t n = 0;
    // Reached after the text, float and flag keys. Testing for a whole number earlier would refuse
    // values such as gravityy=9.8.
    if (!Manifest_Signed(v, n)) return false;
    if (k == "width")
        r.width = n;
    else if (k == "height")
        r.height = n;
    else if (k == "speed")
        r.speed = n;
    else if (k == "colour")
        r.colour = uint32_t(n);
    else if (k == "version")
        r.roomVersion = int16_t(n);
    else
        return false;
    return true;
}

bool Manifest_ViewKey(TRoomViewDesc& view, const std::string& k, const std::string& v)
{
    if (k == "visible") return Manifest_Flag(v, view.visible);
    // The two arrays are matched by position: "px" is at 4 in names and &view.portX at 4 in
    // fields. A new key must be put at the same position in both.
    int32_t* const fields[] = {&view.x,      &view.y,         &view.width,      &view.height,  &view.portX,
                               &view.portY,  &view.portWidth, &view.portHeight, &view.hborder, &view.vborder,
                               &view.hspeed, &view.vspeed,    &view.object};
    const char* const names[] = {"x",  "y",       "w",       "h",      "px",     "py",    "pw",
                                 "ph", "hborder", "vborder", "hspeed", "vspeed", "object"};
    for (size_t n = 0; n < std::size(names); ++n)
        if (k == names[n]) return Manifest_Signed(v, *fields[n]);
    return false;
}

bool Manifest_BackgroundKey(TRoomBackgroundDesc& b, const std::string& k, const std::string& v)
{
    if (k == "visible") return Manifest_Flag(v, b.visible);
    if (k == "foreground") return Manifest_Flag(v, b.foreground);
    if (k == "htile") return Manifest_Flag(v, b.tileH);
    if (k == "vtile") return Manifest_Flag(v, b.tileV);
    if (k == "stretch") return Manifest_Flag(v, b.stretch);
    if (k == "index") return Manifest_Signed(v, b.index);
    if (k == "x") return Manifest_Signed(v, b.x);
    if (k == "y") return Manifest_Signed(v, b.y);
    if (k == "hspeed") return Manifest_Signed(v, b.hspeed);
    if (k == "vspeed") return Manifest_Signed(v, b.vspeed);
    return false;
}

bool Manifest_Colour(const std::string& v, uint32_t& out)
{
    uint64_t n = 0;
    // Takes 0 to 0xFFFFFFFF, and also the 64-bit forms of -2147483648 to -1, which begin at
    // 0xFFFFFFFF80000000. So colour=-1 and colour=0xFFFFFFFF mean the same, while 0x100000000 is
    // refused instead of being cut to 0.
    if (!Manifest_Number(v, n) || (n > 0xFFFFFFFFu && n < 0xFFFFFFFF80000000u)) return false;
    out = uint32_t(n);
    return true;
}

bool Manifest_LayerKey(TRoomLayerDesc& l, const std::string& k, const std::string& v)
{
    if (k == "type") {
        // The position plus one is the stored type, so "background" is 1 and "tiles" is 4. The
        // order of this table is therefore part of the format; other types can be given as
        // numbers.
        const char* const names[] = {"background", "instances", "assets", "tiles"};
        for (int32_t n = 0; n < 4; ++n)
            if (v == names[n]) return l.type = n + 1, true;
        return Manifest_Signed(v, l.type);
    }
    std::vector<uint32_t> list;
    if (k == "instances") {
        if (!Manifest_List(v, list)) return false;
        l.instances.assign(list.begin(), list.end());
        return true;
    }
    if (k == "cells") return Manifest_List(v, l.cells);
    if (k == "colour") return Manifest_Colour(v, l.colour);
    // The first entry spells out std::pair because the bare braces after it cannot tell the
    // compiler the list's type. That also means that the fields in one table share one type, which
    // is why there are three tables: integers, floats and flags.
    for (auto [key, field] : {std::pair{"id", &l.id},
                              {"depth", &l.depth},
                              {"sprite", &l.sprite},
                              {"speedtype", &l.speedType},
                              {"tileset", &l.tileset},
                              {"w", &l.cellsWide},
                              {"h", &l.cellsHigh},
                              {"declaredcells", &l.declaredCells}})
        if (k == key) return Manifest_Signed(v, *field);
    for (auto [key, field] : {std::pair{"x", &l.x},
                              {"y", &l.y},
                              {"hspeed", &l.hspeed},
                              {"vspeed", &l.vspeed},
                              {"index", &l.imageIndex},
                              {"speed", &l.speed}})
        if (k == key) return Manifest_Float(v, *field);
    for (auto [key, field] : {std::pair{"visible", &l.visible},
                              {"bgvisible", &l.bgVisible},
                              {"foreground", &l.foreground},
                              {"htile", &l.tileH},
                              {"vtile", &l.tileV},
                              {"stretch", &l.stretch}})
        if (k == key) return Manifest_Flag(v, *field);
    return false;
}

// An instance of the last room: position, object (an index or a name), id, creation code
// and its keys.
bool Manifest_InstanceLine(TManifestState& s, TRoomDesc& room, const std::vector<std::string>& t)
{
    // The caller has checked that there are at least five tokens, so t[1] to t[4] can be read
    // without a test.
    TRoomInstanceDesc i;
    if (Manifest_IsName(t[3]))
        s.nameRefs.push_back(
            {TManifestState::TNameRef::InstanceObject, s.rooms.size() - 1, room.instances.size(), t[3]});
    else if (!Manifest_Signed(t[3], i.object))
        return false;
    if (!Manifest_Signed(t[1], i.x) || !Manifest_Signed(t[2], i.y) || !Manifest_Signed(t[4], i.id))
        return false;
    size_t from = 5;
    std::string code, preCode;
    // The creation code is optional and is told from a key by having no '='. In "instance 32 64
    // obj_a 100001 start xscale=2" the sixth token is the code and the keys begin at 6; without it
    // they begin at 5.
    if (t.size() > 5 && t[5].find('=') == std::string::npos) code = t[from++];
    const bool ok = Manifest_KeyValues(t, from, [&](const std::string& k, const std::string& v) {
        if (k == "precode") return preCode = v, true;
        if (k == "xscale") return Manifest_Float(v, i.xscale);
        if (k == "yscale") return Manifest_Float(v, i.yscale);
        if (k == "speed") return Manifest_Float(v, i.imageSpeed);
        if (k == "angle") return Manifest_Float(v, i.angle);
        if (k == "index") return Manifest_Signed(v, i.imageIndex);
        int32_t colour = 0;
        // Signed values are tried first, so -1 gives 0xFFFFFFFF. Values above 0x7FFFFFFF do not
        // fit there and are caught by the unsigned attempt below.
        if (k == "colour" && Manifest_Signed(v, colour)) return i.colour = uint32_t(colour), true;
        uint64_t big = 0;
        if (k == "colour" && Manifest_Number(v, big) && big <= 0xFFFFFFFFu)
            return i.colour = uint32_t(big), true;
        return false;
    });
    // The instance and its two code texts are pushed together, empty texts included, so that the
    // same index reaches all three when the codes are resolved.
    room.instances.push_back(i);
    s.instanceCodes.back().push_back(code);
    s.instancePreCodes.back().push_back(preCode);
    return ok;
}

// A sprite element on the last layer of the last room.
bool Manifest_LayerSpriteLine(TRoomDesc& room, const std::vector<std::string>& t)
{
    // Layer sprites go on the layer declared last, so a layer line has to come first.
    if (room.layers.empty()) return false;
    TRoomLayerSpriteDesc sp;
    // "-" stands for no name, since a positional token cannot simply be left out.
    sp.name = t[1] == "-" ? std::string() : t[1];
    if (!Manifest_Signed(t[2], sp.sprite) || !Manifest_Signed(t[3], sp.x) || !Manifest_Signed(t[4], sp.y))
        return false;
    const bool ok = Manifest_KeyValues(t, 5, [&](const std::string& k, const std::string& v) {
        if (k == "xscale") return Manifest_Float(v, sp.xscale);
        if (k == "yscale") return Manifest_Float(v, sp.yscale);
        if (k == "speed") return Manifest_Float(v, sp.speed);
        if (k == "index") return Manifest_Float(v, sp.imageIndex);
        if (k == "angle") return Manifest_Float(v, sp.angle);
        if (k == "speedtype") return Manifest_Signed(v, sp.speedType);
        if (k == "colour") return Manifest_Colour(v, sp.colour);
        return false;
    });
    room.layers.back().sprites.push_back(sp);
    return ok;
}

// A tile of the last room, or of its last layer ("layertile").
bool Manifest_TileLine(TRoomDesc& room, const std::vector<std::string>& t)
{
    const std::string& d = t[0];
    // Tested before the fields are read, because the push at the end takes back() of the layers
    // for this directive.
    if (d == "layertile" && room.layers.empty()) return false;
    TRoomTileDesc tile;
    int32_t* const fields[] = {&tile.x,     &tile.y,      &tile.background, &tile.left, &tile.top,
                               &tile.width, &tile.height, &tile.depth,      &tile.id};
    // Token 0 is the directive, so field f is read from token f + 1; the nine fields use tokens 1
    // to 9 and the keys start at 10. RoomLine has checked that the ten are there.
    for (size_t f = 0; f < std::size(fields); ++f)
        if (!Manifest_Signed(t[f + 1], *fields[f])) return false;
    const bool ok = Manifest_KeyValues(t, 10, [&](const std::string& k, const std::string& v) {
        if (k == "xscale") return Manifest_Float(v, tile.xscale);
        if (k == "yscale") return Manifest_Float(v, tile.yscale);
        uint64_t colour = 0;
        if (k == "colour" && Manifest_Number(v, colour) && colour <= 0xFFFFFFFFu)
            return tile.colour = uint32_t(colour), true;
        return false;
    });
    (d == "tile" ? room.tiles : room.layers.back().tiles).push_back(tile);
    return ok;
}

bool Manifest_RoomLine(TManifestState& s, const std::vector<std::string>& t)
{
    const std::string& d = t[0];
    if (d == "room" && t.size() >= 2) {
        s.Use(DataFile_Tag("ROOM"));
        TRoomDesc r;
        r.name = t[1];
        std::string code;
        const bool ok = Manifest_KeyValues(t, 2, [&](const std::string& k, const std::string& v) {
            return Manifest_RoomKey(r, code, k, v);
        });
        // The room is added even when a key failed; the false result then ends the whole read. Its
        // code text and its two instance lists are added with it to keep the four vectors in step.
        s.rooms.push_back(r);
        s.roomCodes.push_back(code);
        s.instanceCodes.emplace_back();
        s.instancePreCodes.emplace_back();
        return ok;
    }
    // The remaining directives all describe the last room, so without one they are refused.
    if (s.rooms.empty()) return false;
    TRoomDesc& room = s.rooms.back();
    int32_t n = 0;
    if ((d == "view" || d == "background") && t.size() >= 2) {
        // Checked here because n indexes the room's views or backgrounds directly: 0 to 7 pass, 8
        // does not.
        if (!Manifest_Signed(t[1], n) || n < 0 || n >= 8) return false;
        if (d == "view")
            return Manifest_KeyValues(t, 2, [&](const std::string& k, const std::string& v) {
                if (k == "object" && Manifest_IsName(v)) {
                    // The view number is kept as the second index, so that the object's index can
                    // be put into this view once the objects are known.
                    s.nameRefs.push_back(
                        {TManifestState::TNameRef::ViewObject, s.rooms.size() - 1, size_t(n), v});
                    return true;
                }
                return Manifest_ViewKey(room.views[n], k, v);
            });
        return Manifest_KeyValues(
            t, 2, [&](auto& k, auto& v) { return Manifest_BackgroundKey(room.backgrounds[n], k, v); });
    }
    if (d == "instance" && t.size() >= 5) return Manifest_InstanceLine(s, room, t);
    if (d == "layer" && t.size() >= 2) {
        TRoomLayerDesc l;
        l.name = t[1] == "-" ? std::string() : t[1];
        const bool ok =
            Manifest_KeyValues(t, 2, [&](auto& k, auto& v) { return Manifest_LayerKey(l, k, v); });
        // The layer becomes the last one, which layersprite and layertile lines then add to.
        room.layers.push_back(l);
        return ok;
    }
    if (d == "layersprite" && t.size() >= 5) return Manifest_LayerSpriteLine(room, t);
    if ((d == "tile" || d == "layertile") && t.size() >= 10) return Manifest_TileLine(room, t);
    return false;
}

// Turns the collected names into indexes once the tables are complete, which is what permits
// references to later lines. It must run before objects and rooms are written or handed over; an
// unknown name stops the build with a message naming it.
bool Manifest_ResolveNames(TManifestState& s, std::string& why)
{
    std::map<std::string, int32_t> objects, sprites;
    // emplace keeps the entry already there, so if two objects share a name, references go to the
    // first one.
    for (size_t i = 0; i < s.objects.size(); ++i) objects.emplace(s.objects[i].name, int32_t(i));
    for (size_t i = 0; i < s.assets.sprites.size(); ++i)
        if (!s.assets.sprites[i].empty) sprites.emplace(s.assets.sprites[i].name, int32_t(i));
    using R = TManifestState::TNameRef;
    for (const R& r : s.nameRefs) {
        // Sprite and Mask look in the sprites; the other four kinds refer to objects.
        const bool sprite = r.field == R::Sprite || r.field == R::Mask;
        const auto& table = sprite ? sprites : objects;
        const auto found = table.find(r.name);
        if (found == table.end()) {
            why = std::string(sprite ? "no sprite named " : "no object named ") + r.name;
            return false;
        }
        const int32_t v = found->second;
        switch (r.field) {
            case R::Parent:
                s.objects[r.a].parent = v;
                break;
            case R::Sprite:
                s.objects[r.a].sprite = uint32_t(v);
                break;
            case R::Mask:
                s.objects[r.a].mask = v;
                break;
            case R::EventSubtype:
                s.objects[r.a].events[r.b].subtype = v;
                break;
            case R::InstanceObject:
                s.rooms[r.a].instances[r.b].object = v;
                break;
            case R::ViewObject:
                s.rooms[r.a].views[r.b].object = v;
                break;
        }
    }
    return true;
}

bool Manifest_WriteChunks(TManifestState& s, std::string& why)
{
    // Packed images go after the hand-given entries and textures, before any chunk refers to them.
    if (!DataFile_PlacePackedImages(s.packed, s.assets, s.pages, s.textures, why)) return false;
    // Runs after the images are placed and before the loop below, which writes the indexes filled
    // in here.
    if (!Manifest_ResolveNames(s, why)) return false;
    // Pages of packed images need their chunks; where no line placed them they go last.
    if (!s.packed.items.empty())
        for (uint32_t t : {DataFile_Tag("TPAG"), DataFile_Tag("TXTR")}) s.Use(t);
    // The compiled code's chunks go where a "chunk" line put them, else after everything else.
    if (s.hasCompiled || s.hasBytecode)
        for (uint32_t t : {DataFile_Tag("CODE"), DataFile_Tag("VARI"), DataFile_Tag("FUNC")}) s.Use(t);
    // The first matching branch writes the chunk, so the order of the tests matters: raw bytes
    // beat generated contents, and the bytecode branches come before those of a compiled manifest.
    // DataFile_WriteAssetChunk does its writing inside the condition, which is why its branch has
    // no body. A tag without contents ends in the last branch and still gets a chunk.
    for (uint32_t tag : s.order) {
        if (s.raws.count(tag)) {
            const auto& bytes = s.raws[tag];
            s.file.Chunk(tag).Raw(bytes.data(), bytes.size());
        } else if (tag == s.gen8Tag) {
            // Unless given, the header's last ids are the highest the rooms use, as an authoring
            // tool writes them, so that ids handed out at run time are new.
            for (const TRoomDesc& room : s.rooms) {
                // The test for a positive id must come before the cast, since -1 would turn into
                // 4294967295 and win over real ids. The search starts from the value already in
                // the header description and can raise it but not lower it.
                for (const TRoomInstanceDesc& i : room.instances)
                    if (!s.lastInstanceGiven && i.id > 0 && uint32_t(i.id) > s.gen8.lastInstanceId)
                        s.gen8.lastInstanceId = uint32_t(i.id);
                for (const TRoomTileDesc& t : room.tiles)
                    if (!s.lastTileGiven && t.id > 0 && uint32_t(t.id) > s.gen8.lastTileId)
                        s.gen8.lastTileId = uint32_t(t.id);
            }
            DataFile_WriteGEN8(s.file, s.gen8, tag);
        } else if (tag == DataFile_Tag("OPTN")) {
            DataFile_WriteOPTN(s.file, s.optn);
        } else if (tag == DataFile_Tag("LANG")) {
            DataFile_WriteLANG(s.file, s.lang);
        } else if (tag == DataFile_Tag("GLOB") || tag == DataFile_Tag("QBEN")) {
            DataFile_WriteCodeList(s.file, tag, s.lists[tag]);
        } else if (tag == DataFile_Tag("CODE") && s.hasBytecode) {
            DataFile_WriteBytecodeCODE(s.file, s.program, s.gen8.bv);
        } else if (tag == DataFile_Tag("VARI") && s.hasBytecode) {
            DataFile_WriteBytecodeVARI(s.file, s.program, s.gen8.bv);
        } else if (tag == DataFile_Tag("FUNC") && s.hasBytecode) {
            DataFile_WriteBytecodeFUNC(s.file, s.program, s.funcRefs, s.gen8.bv);
        } else if (tag == DataFile_Tag("CODE") && !s.compiled.functions.empty()) {
            std::vector<std::string> names;
            // Just the names are needed for this chunk, in the order the compiled manifest lists
            // them.
            for (const auto& f : s.compiled.functions) names.push_back(f.first);
            DataFile_WriteCODE(s.file, names, s.gen8.bv);
        } else if (tag == DataFile_Tag("VARI") && !s.compiled.variables.empty()) {
            DataFile_WriteVARI(s.file, s.compiled.variables, s.gen8.bv);
        } else if (tag == DataFile_Tag("FUNC") && !s.funcRefs.empty()) {
            DataFile_WriteFUNC(s.file, s.funcRefs, s.gen8.bv);
        } else if (tag == DataFile_Tag("SCPT")) {
            // Scripts with a code name are looked up now, when the compiled or bytecode line has
            // been read wherever it stood. Those given a number have an empty name and keep it.
            for (size_t i = 0; i < s.scripts.size(); ++i)
                if (!s.scriptCodes[i].empty()) s.scripts[i].codeIndex = s.CodeIndexOf(s.scriptCodes[i]);
            DataFile_WriteSCPT(s.file, s.scripts);
        } else if (tag == DataFile_Tag("OBJT")) {
            // Walks objects and eventCodes with the same pair of indexes, depending on the line
            // handlers having filled them in step.
            for (size_t o = 0; o < s.objects.size(); ++o)
                for (size_t e = 0; e < s.objects[o].events.size(); ++e)
                    s.objects[o].events[e].codeIndex = Manifest_ResolveCode(s, s.eventCodes[o][e]);
            DataFile_WriteOBJT(s.file, s.objects, s.gen8.bv);
        } else if (tag == DataFile_Tag("ROOM")) {
            for (size_t r = 0; r < s.rooms.size(); ++r) {
                // The room's own code and both codes of its instances go through the same
                // resolver, so a missing one ends up as -1. The results stay in the state, where
                // the debug file's names are later drawn from them.
                s.rooms[r].creationCode = Manifest_ResolveCode(s, s.roomCodes[r]);
                for (size_t i = 0; i < s.rooms[r].instances.size(); ++i) {
                    s.rooms[r].instances[i].creationCode = Manifest_ResolveCode(s, s.instanceCodes[r][i]);
                    s.rooms[r].instances[i].preCreationCode =
                        Manifest_ResolveCode(s, s.instancePreCodes[r][i]);
                }
            }
            DataFile_WriteROOM(s.file, s.rooms, s.gen8.bv);
        } else if (DataFile_WriteAssetChunk(
                       s.file, tag, s.assets, s.gen8.bv, s.gen8.majorVersion >= 2, s.pages.size(),
                       [&](const std::string& code) { return Manifest_ResolveCode(s, code); })) {
        } else if (tag == DataFile_Tag("TPAG")) {
            DataFile_WriteTPAG(s.file, s.pages);
        } else if (tag == DataFile_Tag("TXTR")) {
            DataFile_WriteTXTR(s.file, s.textures, s.gen8.majorVersion >= 2);
        } else if (tag == DataFile_Tag("EXTN") && !s.extensions.empty()) {
            DataFile_WriteEXTN(s.file, s.extensions);
        } else if (tag == DataFile_Tag("SHDR") && !s.shaders.empty()) {
            DataFile_WriteSHDR(s.file, s.shaders);
        } else if (tag == DataFile_Tag("EMBI") && !s.embedded.empty()) {
            DataFile_WriteEMBI(s.file, s.embedded);
        } else {
            DataFile_WriteEmpty(s.file, tag);
        }
    }
    return true;
}
// Replaces every ${NAME} by its value; false, naming it, for a name without one.
bool Manifest_Expand(const TManifestState& s, std::string& line, std::string& why)
{
    // Takes "w=${W}" with W set to 640: at is 2, end is 5, the name is W, and the four characters
    // from 2 become 640.
    for (size_t at = line.find("${"); at != std::string::npos; at = line.find("${", at)) {
        const size_t end = line.find('}', at);
        // Without a closing brace the name is left empty, and the lookup below decides.
        const std::string name = end == std::string::npos ? std::string() : line.substr(at + 2, end - at - 2);
        const auto found = s.values.find(name);
        if (found == s.values.end()) {
            why = "no value for ${" + name + "}";
            return false;
        }
        line.replace(at, end - at + 1, found->second);
        // Moving past the inserted text means that a value is not expanded again: one that
        // contains ${X} keeps it literally, and a value naming itself cannot loop for ever.
        at += found->second.size();
    }
    return true;
}

// Reads one text, either the manifest or an included file, and stops at the first bad line.
// baseDir is what relative paths in this text start from, and where is put before the messages to
// name an included file; it is empty for the manifest itself.
bool Manifest_Lines(TManifestState& s, const std::string& text, const std::string& baseDir,
                    const std::string& where, std::string& why)
{
    std::stringstream in(text);
    std::string line;
    // Blank and comment lines are counted too, so the number matches what an editor shows.
    for (int number = 1; std::getline(in, line); ++number) {
        std::string expandWhy;
        // Expansion comes before splitting. A value with blanks therefore becomes several tokens
        // unless the line quotes it, and a ${NAME} in a comment line needs a value as well.
        if (!Manifest_Expand(s, line, expandWhy)) {
            why = where + "line " + std::to_string(number) + ": " + expandWhy;
            return false;
        }
        const auto tokens = Manifest_Tokens(line);
        if (tokens.empty() || tokens[0][0] == '#') continue;
        // Handlers leave details in s.error. Clearing it for a new line keeps an older message
        // from being attached to this one.
        s.error.clear();
        if (!Manifest_Line(s, tokens, baseDir)) {
            // An included file's failure already names its own line.
            if (tokens[0] == "include" && !s.error.empty()) {
                why = where + "line " + std::to_string(number) + ": " + s.error;
                return false;
            }
            why = where + "line " + std::to_string(number) + ": cannot read \"" + line + "\"";
            if (!s.error.empty()) why += " (" + s.error + ")";
            return false;
        }
    }
    return true;
}

// "a/b.txt" gives "a" and a bare file name gives ".". For "/b.txt" the result is empty, which
// still works because callers join with "/" and so get a path from the root.
std::string Manifest_Folder(const std::string& path)
{
    const size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? "." : path.substr(0, slash);
}

bool Manifest_Include(TManifestState& s, const std::string& path)
{
    // The depth is 0 for the manifest itself, so eight nested levels are allowed and the ninth
    // fails. This also ends a file that includes itself.
    if (s.includeDepth >= 8) {
        s.error = "includes nested too deep";
        return false;
    }
    std::string text;
    if (!DataFile_ReadInput(path, text)) {
        s.error = "cannot read " + path;
        return false;
    }
    ++s.includeDepth;
    std::string why;
    // Reads into the same state, so chunk order, the last object and the last room carry on across
    // the file boundary. Relative paths inside the included text start from its own folder.
    const bool ok = Manifest_Lines(s, text, Manifest_Folder(path), path + ": ", why);
    // Lowered again whether or not the read worked, so includes that follow one another do not add
    // up.
    --s.includeDepth;
    if (!ok) s.error = why;
    return ok;
}

bool Manifest_Shader(TManifestState& s, const std::vector<std::string>& t, const std::string& baseDir)
{
    s.Use(DataFile_Tag("SHDR"));
    TShaderDesc shader;
    shader.name = t[1];
    std::string paths[2];
    // The lambda just collects the paths; the files are read afterwards, so the order of the keys
    // on the line does not matter.
    const bool ok = Manifest_KeyValues(t, 2, [&](const std::string& k, const std::string& v) {
        int32_t n = 0;
        if (k == "vertex") return paths[0] = v, true;
        if (k == "pixel") return paths[1] = v, true;
        if (k == "type" && Manifest_Signed(v, n)) return shader.type = uint32_t(n), true;
        return false;
    });
    // Both stages are required.
    if (!ok || paths[0].empty() || paths[1].empty()) return false;
    // Stage 0 is the vertex source and stage 1 the pixel source. The attributes found in the
    // vertex source are kept, while those reported for the pixel source are dropped.
    for (int stage = 0; stage < 2; ++stage) {
        std::vector<uint8_t> source;
        if (!DataFile_ReadInput(paths[stage][0] == '/' ? paths[stage] : baseDir + "/" + paths[stage],
                                source)) {
            s.error = "cannot read " + paths[stage];
            return false;
        }
        TShaderBlobDesc blob;
        std::vector<std::string> attributes;
        if (!DataFile_ShaderBlobFromSource(std::string(source.begin(), source.end()), stage == 0, blob,
                                           attributes, s.error))
            return false;
        (stage == 0 ? shader.vertex : shader.pixel) = DataFile_MakeShaderBlob(blob);
        if (stage == 0) shader.attributes = attributes;
    }
    s.shaders.push_back(std::move(shader));
    return true;
}
bool Manifest_Extension(TManifestState& s, const std::vector<std::string>& t)
{
    s.Use(DataFile_Tag("EXTN"));
    const std::string& d = t[0];
    if (d == "extension") {
        TExtensionDesc e;
        e.name = t[1];
        // Pushed before its keys are read, which is why the lambda writes through back().
        s.extensions.push_back(e);
        return Manifest_KeyValues(t, 2, [&](const std::string& k, const std::string& v) {
            if (k == "second") return s.extensions.back().second = v, true;
            if (k == "third") return s.extensions.back().third = v, true;
            return false;
        });
    }
    if (s.extensions.empty()) return false;
    // Files belong to the last extension and functions to the last file, so the lines must come in
    // that order; the two checks around this refuse a line without an owner. The reference stays
    // valid because no extension is added after this point.
    auto& files = s.extensions.back().files;
    if (d == "extfile") {
        TExtensionFileDesc f;
        f.fileName = t[1];
        files.push_back(f);
        return Manifest_KeyValues(t, 2, [&](const std::string& k, const std::string& v) {
            if (k == "init") return files.back().init = v, true;
            if (k == "final") return files.back().final = v, true;
            if (k == "kind") return Manifest_Signed(v, files.back().kind);
            return false;
        });
    }
    if (files.empty()) return false;
    TExtensionFunctionDesc fn;
    // The external name starts out equal to the function's own name, and the external key replaces
    // it if given.
    fn.name = fn.external = t[1];
    bool idGiven = false;
    const bool ok = Manifest_KeyValues(t, 2, [&](const std::string& k, const std::string& v) {
        if (k == "external") return fn.external = v, true;
        // Noted so that a function without an id can be refused at the end: there is no default to
        // fall back on.
        if (k == "id") return idGiven = true, Manifest_Signed(v, fn.id);
        if (k == "kind") return Manifest_Signed(v, fn.kind);
        if (k == "return") return Manifest_Signed(v, fn.returnType);
        if (k == "args") {
            std::vector<uint32_t> list;
            // "args=" with nothing after it means a function without arguments; "args=1,2" gives
            // two.
            if (!v.empty() && !Manifest_List(v, list)) return false;
            fn.arguments.assign(list.begin(), list.end());
            return true;
        }
        return false;
    });
    files.back().functions.push_back(fn);
    return ok && idGiven;
}
}  // namespace

// The order of the steps is fixed: read the lines, write the chunks, build the bytes, then edit
// them. On failure why tells the reason, and out may already hold a partly finished file, so a
// caller should not use it.
bool DataFile_BuildFromManifest(const std::string& text, const std::string& baseDir,
                                std::vector<uint8_t>& out, std::string& why,
                                const std::map<std::string, std::string>& values,
                                std::vector<uint8_t>* debugFile)
{
    TManifestState s;
    s.values = values;
    if (!Manifest_Lines(s, text, baseDir, "", why)) return false;
    if (!Manifest_WriteChunks(s, why)) return false;
    if (!s.file.Build(out, why)) return false;
    // Works on the finished bytes, so it must follow Build. It also comes before the patches, so
    // that bytes given by hand have the last word.
    if (s.hasBytecode && !DataFile_PatchBytecodeStrings(s.file, s.program, s.gen8.bv, out, why)) return false;
    for (const auto& [at, bytes] : s.patches) {
        // A patch may end exactly at the end of the file but not beyond: with 100 bytes, two bytes
        // at 98 fit and three do not. The appended bytes are not there yet, so a patch cannot
        // reach them.
        if (at + bytes.size() > out.size()) {
            why = "a patch lies past the end of the file";
            return false;
        }
        std::copy(bytes.begin(), bytes.end(), out.begin() + long(at));
    }
    out.insert(out.end(), s.appended.begin(), s.appended.end());
    // Applied after the append and so able to cut appended bytes off: 100 built bytes, 4 appended
    // and a truncate to 102 leave two of the four. A length beyond the end changes nothing.
    if (s.truncateTo >= 0 && size_t(s.truncateTo) < out.size()) out.resize(size_t(s.truncateTo));
    // Without a bytecode line there is no program to describe, and the caller's debugFile is left
    // untouched.
    if (debugFile && s.hasBytecode) {
        // The rooms' instances with creation code are named for the debugger by their ids.
        std::vector<std::pair<int32_t, std::string>> names;
        for (const TRoomDesc& room : s.rooms)
            for (const TRoomInstanceDesc& i : room.instances)
                if (i.creationCode >= 0) names.emplace_back(i.id, "inst_" + std::to_string(i.id));
        DataFile_BuildDebugFile(s.program, names, *debugFile);
    }
    return true;
}

namespace {
bool Manifest_ReadFile(const std::string& manifestPath, std::string& text, std::string& why)
{
    // Goes through DataFile_ReadInput so that the manifest itself is noted as an input, along with
    // the files it leads to.
    if (DataFile_ReadInput(manifestPath, text)) return true;
    why = "cannot read " + manifestPath;
    return false;
}
}  // namespace

bool DataFile_BuildManifestFile(const std::string& manifestPath, std::vector<uint8_t>& out, std::string& why,
                                const std::map<std::string, std::string>& values,
                                std::vector<uint8_t>* debugFile)
{
    std::string text;
    // The manifest is not built unless it could be read, and relative paths in it start from its
    // own folder rather than the working directory.
    return Manifest_ReadFile(manifestPath, text, why) &&
           DataFile_BuildFromManifest(text, Manifest_Folder(manifestPath), out, why, values, debugFile);
}

bool DataFile_ReadManifestContents(const std::string& manifestPath, TManifestContents& out, std::string& why,
                                   const std::map<std::string, std::string>& values)
{
    std::string text;
    if (!Manifest_ReadFile(manifestPath, text, why)) return false;
    TManifestState s;
    s.values = values;
    // The same reading, placing and resolving as for a build, in the same order, but no chunks are
    // written. Asset names have become indexes by the end.
    if (!Manifest_Lines(s, text, Manifest_Folder(manifestPath), "", why) ||
        !DataFile_PlacePackedImages(s.packed, s.assets, s.pages, s.textures, why, false) ||
        !Manifest_ResolveNames(s, why))
        return false;
    // Nothing is stored in out before this point, so it is unchanged when an earlier step fails.
    // The codes of events and rooms are handed over as the texts the manifest gave, because they
    // are resolved just when chunks are written. The larger parts are moved, as the state ends
    // here.
    out.gen8 = s.gen8;
    out.optn = s.optn;
    out.objects = std::move(s.objects);
    out.eventCodes = std::move(s.eventCodes);
    out.rooms = std::move(s.rooms);
    out.roomCodes = std::move(s.roomCodes);
    out.assets = std::move(s.assets);
    out.shaders = std::move(s.shaders);
    out.extensions = std::move(s.extensions);
    out.scripts = std::move(s.scripts);
    out.compiled = std::move(s.compiled);
    return true;
}
