/*
 * Turns the asset lines of a text manifest into the binary chunks of a data file. Parsing comes
 * first: DataFile_AssetLine fills a TAssetManifest, and point, glyph and moment lines add to the
 * last path, font or timeline, so line order matters. Later DataFile_WriteAssetChunk picks the
 * writer for a tag. The writers share one scheme: a count and a row of zero offsets go out first,
 * then a record's offset is patched in just before its body is written. An entry left at zero
 * still holds its index, so references by index stay right.
 */
#include "datafile/DataFile_Assets.h"

#include "datafile/DataFile_Inputs.h"
#include "Files/Animation/Skel_Scramble.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <sstream>

namespace {
// {count, count offsets} with the offsets reserved (0 until patched); answers where they are.
std::vector<size_t> DataFileAssets_List(CChunkWriter& c, size_t count)
{
    c.U32(uint32_t(count));
    std::vector<size_t> slots;
    for (size_t i = 0; i < count; ++i) slots.push_back(c.ReserveU32());
    return slots;
}

// A texture-page entry by index, or 0 for none.
void DataFileAssets_PageRef(CChunkWriter& c, int32_t page, size_t pageCount)
{
    if (page < 0 || size_t(page) >= pageCount) {
        c.U32(0);
        return;
    }
    // The place is worked out from the index alone: a count word, one offset per entry, then 22
    // bytes an entry. With 3 entries, page 2 is at 4 + 12 + 44 = 60. This holds only while TPAG
    // keeps its entries in index order with nothing between them.
    c.ChunkOffset(DataFile_Tag("TPAG"), uint32_t(4 + 4 * pageCount + 22 * size_t(page)));
}
}  // namespace

// A record can end in several ways. Plain sprites and extended ones of kind 0 go on to frames and
// masks; kinds 1 and 2 write their own data and stop, so no masks are written for them.
void DataFile_WriteSPRT(CDataFileWriter& file, const std::vector<TSpriteDesc>& sprites, bool version2,
                        size_t pageCount)
{
    CChunkWriter& c = file.Chunk(DataFile_Tag("SPRT"));
    const std::vector<size_t> slots = DataFileAssets_List(c, sprites.size());
    for (size_t i = 0; i < sprites.size(); ++i) {
        const TSpriteDesc& s = sprites[i];
        // Skipping leaves the slot at 0 but uses up the index, so later sprites keep their
        // numbers.
        if (s.empty) continue;
        // Pos() is the record's start only until the name is written, so the patch must come
        // first.
        c.PatchLocalOffset(slots[i], uint32_t(c.Pos()));
        c.String(s.name);
        // The box goes out as left, right, bottom, top, unlike the left, top, right, bottom of the
        // manifest's bbox key.
        for (int32_t v : {s.width, s.height, s.bboxLeft, s.bboxRight, s.bboxBottom, s.bboxTop}) c.I32(v);
        c.U32(s.transparent);
        c.U32(s.smooth);
        c.U32(s.preload);
        for (int32_t v : {s.bboxMode, s.collisionKind, s.xorigin, s.yorigin}) c.I32(v);
        if (s.extended) {
            c.I32(-1);
            c.I32(1);  // record version
            c.I32(s.kind);
            if (version2) {
                c.F32(s.speed);
                c.I32(s.speedType);
            }
            if (s.kind == 1) {
                c.I32(s.vectorVersion);
                if (s.vectorVersion >= 8) {
                    c.I32(int32_t(s.frames.size()));
                    for (int32_t page : s.frames) DataFileAssets_PageRef(c, page, pageCount);
                }
                if (!s.vector.empty()) c.Raw(s.vector.data(), s.vector.size());
                continue;
            }
            if (s.kind == 2) {
                DataFile_WriteSkeleton(c, s.skeleton);
                continue;
            }
            if (s.kind != 0) continue;
        } else {
            c.I32(int32_t(s.frames.size()));
        }
        // Version-2 files carry the count again wherever the record has none yet.
        const bool countWord = version2 && (s.extended || s.frames.empty());
        // With version2 set, a plain sprite of two frames has written its 2 above and gets no
        // second count, while one without frames gets 0 twice. An extended sprite of kind 0 gets
        // its first count here.
        if (countWord) c.I32(int32_t(s.frames.size()));
        if (countWord || !s.extended)
            for (int32_t page : s.frames) DataFileAssets_PageRef(c, page, pageCount);
        // Given bits can raise the mask count but not lower it: masks=3 with one maskbits key
        // writes the given mask and two clear ones.
        const int32_t masks = std::max(s.masks, int32_t(s.maskBits.size()));
        // Rows are rounded up to whole bytes: a sprite 17 wide and 10 high takes 3 bytes a row and
        // 30 a mask.
        const size_t maskBytes = size_t(s.height) * size_t((s.width + 7) / 8);
        c.I32(masks);
        for (int32_t m = 0; m < masks; ++m) {
            std::vector<uint8_t> bits =
                size_t(m) < s.maskBits.size() ? s.maskBits[size_t(m)] : std::vector<uint8_t>();
            // resize works both ways: short masks are padded with 0 and long ones cut, so what
            // follows stays where a reader going by width and height looks for it.
            bits.resize(maskBytes, 0);
            c.Raw(bits.data(), bits.size());
        }
    }
}

// Versions 0 and 1 put the page's byte count, width and height before the texts. Version 2 puts
// the page count there and gives each page its own width, height and byte count, in that order,
// after the texts.
void DataFile_WriteSkeleton(CChunkWriter& c, const TSkeletonDesc& k)
{
    // Scrambling works in place, so it is done on copies and the descriptor keeps its own texts.
    std::string json = k.json, atlas = k.atlas;
    SkeletonSprite_Scramble(reinterpret_cast<uint8_t*>(json.data()), json.size());
    SkeletonSprite_Scramble(reinterpret_cast<uint8_t*>(atlas.data()), atlas.size());
    c.I32(k.version);
    c.U32(uint32_t(json.size()));
    c.U32(uint32_t(atlas.size()));
    if (k.version <= 1) {
        static const TSkeletonDesc::TPage kNone;
        const TSkeletonDesc::TPage& page = k.pages.empty() ? kNone : k.pages.front();
        c.U32(uint32_t(page.bytes.size()));
        c.U32(page.width);
        c.U32(page.height);
        c.Raw(json.data(), json.size());
        c.Raw(atlas.data(), atlas.size());
        c.Raw(page.bytes.data(), page.bytes.size());
        return;
    }
    if (k.version != 2) return;  // a version the runner does not read: its words only
    c.U32(uint32_t(k.pages.size()));
    c.Raw(json.data(), json.size());
    c.Raw(atlas.data(), atlas.size());
    for (const TSkeletonDesc::TPage& page : k.pages) {
        c.U32(page.width);
        c.U32(page.height);
        c.U32(uint32_t(page.bytes.size()));
        c.Raw(page.bytes.data(), page.bytes.size());
    }
}

// Fills out step by step, so after a failure it may hold the texts or some of the pages. why then
// names the file that could not be read.
bool DataFile_ReadSkeletonFiles(const std::string& jsonPath, const std::string& pages, TSkeletonDesc& out,
                                std::string& why)
{
    const auto read = [&why](const std::string& path, std::string& text) {
        if (DataFile_ReadInput(path, text)) return true;
        why = "cannot read " + path;
        return false;
    };
    // A dot counts as an extension only after the last slash: art.v2/hero has none and stays
    // whole, while art/hero.json gives the stem art/hero and the folder art/.
    const size_t dot = jsonPath.rfind('.');
    const size_t slash = jsonPath.rfind('/');
    const std::string stem = dot == std::string::npos || (slash != std::string::npos && dot < slash)
                                 ? jsonPath
                                 : jsonPath.substr(0, dot);
    const std::string folder = slash == std::string::npos ? std::string() : jsonPath.substr(0, slash + 1);
    if (!read(jsonPath, out.json) || !read(stem + ".atlas", out.atlas)) return false;
    std::vector<std::string> names;
    std::stringstream list(pages);
    // Empty names are skipped, so a.png,,b.png gives two pages. The .png fallback below depends on
    // pages being empty, not on names: a lone comma gives no pages at all.
    for (std::string name; std::getline(list, name, ',');)
        if (!name.empty()) names.push_back(folder + name);
    if (pages.empty()) names.push_back(stem + ".png");
    out.pages.clear();
    for (const std::string& name : names) {
        std::string bytes;
        if (!read(name, bytes)) return false;
        TSkeletonDesc::TPage page;
        page.bytes.assign(bytes.begin(), bytes.end());
        // The size from the PNG header: width and height big-endian at bytes 16 and 20.
        if (bytes.size() >= 24) {
            // A PNG starts with an 8-byte signature, then the IHDR chunk's 4-byte length and
            // 4-byte type, which puts its first field at 16. Bytes 00 00 01 00 give 256. A file
            // under 24 bytes keeps width and height 0 and is still added.
            const auto* b = reinterpret_cast<const uint8_t*>(bytes.data());
            page.width = uint32_t(b[16]) << 24 | uint32_t(b[17]) << 16 | uint32_t(b[18]) << 8 | b[19];
            page.height = uint32_t(b[20]) << 24 | uint32_t(b[21]) << 16 | uint32_t(b[22]) << 8 | b[23];
        }
        out.pages.push_back(std::move(page));
    }
    return true;
}

void DataFile_WriteBGND(CDataFileWriter& file, const std::vector<TBackgroundDesc>& backgrounds,
                        size_t pageCount)
{
    CChunkWriter& c = file.Chunk(DataFile_Tag("BGND"));
    const std::vector<size_t> slots = DataFileAssets_List(c, backgrounds.size());
    for (size_t i = 0; i < backgrounds.size(); ++i) {
        const TBackgroundDesc& b = backgrounds[i];
        if (b.empty) continue;
        c.PatchLocalOffset(slots[i], uint32_t(c.Pos()));
        c.String(b.name);
        c.U32(b.transparent);
        c.U32(b.smooth);
        c.U32(b.preload);
        DataFileAssets_PageRef(c, b.page, pageCount);
        c.I32(b.tileVersion);
        // Version 0 or 1 ends the record here, so any tile fields given in the manifest are left
        // out.
        if (b.tileVersion <= 1) continue;
        for (int32_t v :
             {b.tileWidth, b.tileHeight, b.borderX, b.borderY, b.columns, b.framesPerTile, b.tileCount})
            c.I32(v);
        c.U32(0);  // not read
        // The 64-bit time is split into two words, low half first: 0x100000002 goes out as 2, then
        // 1.
        c.U32(uint32_t(uint64_t(b.frameTime)));
        c.U32(uint32_t(uint64_t(b.frameTime) >> 32));
        // The table's length comes from the counts, not from the given list: 4 tiles of 2 frames
        // give 8 entries, padded with 0 or cut to fit. A negative count is taken as 0, so it
        // cannot turn into a huge size.
        const size_t entries = size_t(std::max(b.tileCount, 0)) * size_t(std::max(b.framesPerTile, 0));
        for (size_t e = 0; e < entries; ++e) c.I32(e < b.tileFrames.size() ? b.tileFrames[e] : 0);
    }
}

void DataFile_WritePATH(CDataFileWriter& file, const std::vector<TPathDesc>& paths)
{
    CChunkWriter& c = file.Chunk(DataFile_Tag("PATH"));
    const std::vector<size_t> slots = DataFileAssets_List(c, paths.size());
    for (size_t i = 0; i < paths.size(); ++i) {
        const TPathDesc& p = paths[i];
        if (p.empty) continue;
        c.PatchLocalOffset(slots[i], uint32_t(c.Pos()));
        c.String(p.name);
        c.I32(p.kind);
        c.U32(p.closed);
        c.I32(p.precision);
        // Points have a fixed size of three floats and sit in the record itself without an offset
        // list, so 5 points take 60 bytes after this count.
        c.U32(uint32_t(p.points.size()));
        for (const TPathPointDesc& point : p.points) {
            c.F32(point.x);
            c.F32(point.y);
            c.F32(point.speed);
        }
    }
}

void DataFile_WriteFONT(CDataFileWriter& file, const std::vector<TFontDesc>& fonts, uint32_t bv,
                        size_t pageCount)
{
    CChunkWriter& c = file.Chunk(DataFile_Tag("FONT"));
    const std::vector<size_t> slots = DataFileAssets_List(c, fonts.size());
    for (size_t i = 0; i < fonts.size(); ++i) {
        const TFontDesc& f = fonts[i];
        if (f.empty) continue;
        c.PatchLocalOffset(slots[i], uint32_t(c.Pos()));
        c.String(f.name);
        c.String(f.face);
        if (bv >= 17) {
            // Adding the top bit flips the float's sign: 12 is 0x41400000 and is stored as
            // 0xC1400000, which is -12. Files below bv 17 hold a whole number in this place, so
            // 12.5 becomes 12 there.
            uint32_t bits = 0;
            std::memcpy(&bits, &f.size, 4);
            c.U32(bits + 0x80000000u);
        } else {
            c.I32(int32_t(f.size));
        }
        c.U32(f.bold);
        c.U32(f.italic);
        // Three fields share one word: first in the low 16 bits, charset in the next 8, antialias
        // in the top 8. The defaults 32, 0 and 1 give 0x01000020.
        c.U32(uint32_t(f.first) | (uint32_t(f.charset) << 16) | (uint32_t(f.antialias) << 24));
        c.I32(f.last);
        DataFileAssets_PageRef(c, f.page, pageCount);
        c.F32(f.xscale);
        c.F32(f.yscale);
        if (bv >= 17) c.I32(f.ascender);
        // A second offset list, nested in the font record. Glyphs vary in length with their
        // kerning pairs, so their places cannot be worked out from an index.
        const std::vector<size_t> glyphs = DataFileAssets_List(c, f.glyphs.size());
        for (size_t g = 0; g < f.glyphs.size(); ++g) {
            const TFontGlyphDesc& glyph = f.glyphs[g];
            c.PatchLocalOffset(glyphs[g], uint32_t(c.Pos()));
            c.U16(glyph.character);
            for (int16_t v : {glyph.x, glyph.y, glyph.w, glyph.h, glyph.shift, glyph.offset})
                c.U16(uint16_t(v));
            c.U16(uint16_t(glyph.kerning.size()));
            for (const auto& [other, amount] : glyph.kerning) {
                c.U16(other);
                c.U16(uint16_t(amount));
            }
        }
    }
}

void DataFile_WriteTMLN(CDataFileWriter& file, const std::vector<TTimeLineDesc>& timelines)
{
    CChunkWriter& c = file.Chunk(DataFile_Tag("TMLN"));
    const std::vector<size_t> slots = DataFileAssets_List(c, timelines.size());
    for (size_t i = 0; i < timelines.size(); ++i) {
        const TTimeLineDesc& t = timelines[i];
        if (t.empty) continue;
        c.PatchLocalOffset(slots[i], uint32_t(c.Pos()));
        c.String(t.name);
        c.U32(uint32_t(t.moments.size()));
        // Two passes are needed: the step and offset pairs must lie side by side, so the bodies
        // wait until all pairs are out, with their slots kept in moment order.
        std::vector<size_t> bodies;
        for (const TMomentDesc& m : t.moments) {
            c.I32(m.step);
            bodies.push_back(c.ReserveU32());
        }
        // Each body is an event's {action count, action record offset}; the record holds the
        // code index at +32, as object events do.
        for (size_t m = 0; m < t.moments.size(); ++m) {
            // Without code the body offset stays 0, but the step is already listed.
            if (t.moments[m].codeIndex < 0) continue;
            c.PatchLocalOffset(bodies[m], uint32_t(c.Pos()));
            c.U32(1);
            // Pos() is read before this word is written, so adding its 4 bytes points just past
            // it, to the action record that starts with the zeros.
            c.LocalOffset(uint32_t(c.Pos() + 4));
            c.Zeros(32);
            c.I32(t.moments[m].codeIndex);
        }
    }
}

void DataFile_WriteSOND(CDataFileWriter& file, const std::vector<TSoundDesc>& sounds)
{
    CChunkWriter& c = file.Chunk(DataFile_Tag("SOND"));
    const std::vector<size_t> slots = DataFileAssets_List(c, sounds.size());
    for (size_t i = 0; i < sounds.size(); ++i) {
        const TSoundDesc& s = sounds[i];
        if (s.empty) continue;
        c.PatchLocalOffset(slots[i], uint32_t(c.Pos()));
        c.String(s.name);
        c.I32(s.kind);
        c.String(s.extension);
        c.String(s.fileName);
        c.I32(s.effects);
        c.F32(s.volume);
        c.F32(s.pan);
        c.I32(s.preload);
        c.I32(s.wave);
    }
}

void DataFile_WriteAGRP(CDataFileWriter& file, const std::vector<std::string>& groups)
{
    CChunkWriter& c = file.Chunk(DataFile_Tag("AGRP"));
    const std::vector<size_t> slots = DataFileAssets_List(c, groups.size());
    for (size_t i = 0; i < groups.size(); ++i) {
        // Unlike an empty asset in the other lists, a "-" group still has a record: its offset is
        // set and leads to a zero name word, rather than being 0 itself.
        c.PatchLocalOffset(slots[i], uint32_t(c.Pos()));
        if (groups[i] == "-")
            c.U32(0);
        else
            c.String(groups[i]);
    }
}

void DataFile_WriteAUDO(CDataFileWriter& file, const std::vector<std::vector<uint8_t>>& waves)
{
    CChunkWriter& c = file.Chunk(DataFile_Tag("AUDO"));
    const std::vector<size_t> slots = DataFileAssets_List(c, waves.size());
    for (size_t i = 0; i < waves.size(); ++i) {
        if (waves[i].empty()) continue;
        c.PatchLocalOffset(slots[i], uint32_t(c.Pos()));
        c.U32(uint32_t(waves[i].size()));
        c.Raw(waves[i].data(), waves[i].size());
    }
}

namespace {
// Accepts signed and unsigned 32-bit values: 0xFFFFFFFF passes and becomes -1. Base 0 reads a 0x
// prefix as hexadecimal and a leading 0 as octal, so 010 is 8. A number too big for 64 bits is
// clamped by strtoll and then fails the range test. On failure out is untouched.
bool DataFileAssets_Int(const std::string& text, int32_t& out)
{
    if (text.empty()) return false;
    char* end = nullptr;
    const long long v = std::strtoll(text.c_str(), &end, 0);
    if (*end != 0 || v < INT32_MIN || v > int64_t(UINT32_MAX)) return false;
    out = int32_t(v);
    return true;
}

// Unlike the integer version, this can change out and still fail, since the result is stored
// before the rest of the text is checked: 2.5x stores 2.5 and returns false.
bool DataFileAssets_Float(const std::string& text, float& out)
{
    if (text.empty()) return false;
    char* end = nullptr;
    out = std::strtof(text.c_str(), &end);
    return *end == 0;
}

// An empty text gives an empty list and succeeds. getline drops an empty last item, so "1,2," is
// two numbers, but "1,,2" is refused at the gap.
bool DataFileAssets_Ints(const std::string& text, std::vector<int32_t>& out)
{
    out.clear();
    std::stringstream in(text);
    std::string item;
    while (std::getline(in, item, ',')) {
        int32_t v = 0;
        if (!DataFileAssets_Int(item, v)) return false;
        out.push_back(v);
    }
    return true;
}

// Applies every key=value token from index from; false on a token without '=' or a refused one.
template <typename Apply>
bool DataFileAssets_Keys(const std::vector<std::string>& t, size_t from, Apply apply)
{
    // Only the first = splits, so a value may hold others. Work stops at the first refusal, and
    // keys already applied stay in the record.
    for (size_t i = from; i < t.size(); ++i) {
        const size_t eq = t[i].find('=');
        if (eq == std::string::npos || !apply(t[i].substr(0, eq), t[i].substr(eq + 1))) return false;
    }
    return true;
}

bool DataFileAssets_SpriteKey(TSpriteDesc& s, const std::string& k, const std::string& v)
{
    if (k == "frames") return DataFileAssets_Ints(v, s.frames);
    if (k == "maskbits") {
        // Hexadecimal pairs; each key gives the next mask.
        std::vector<uint8_t> bits;
        // Cut to two characters, so that strtoul reads one byte at a time: ff80 becomes 0xFF,
        // 0x80. An odd last digit is left over by the loop and refused below it.
        for (size_t i = 0; i + 1 < v.size(); i += 2) {
            char* end = nullptr;
            const std::string pair = v.substr(i, 2);
            bits.push_back(uint8_t(std::strtoul(pair.c_str(), &end, 16)));
            if (*end != 0) return false;
        }
        if (v.size() % 2 != 0) return false;
        s.maskBits.push_back(std::move(bits));
        return true;
    }
    if (k == "speed") return DataFileAssets_Float(v, s.speed);
    if (k == "bbox") {
        std::vector<int32_t> box;
        if (!DataFileAssets_Ints(v, box) || box.size() != 4) return false;
        s.bboxLeft = box[0], s.bboxTop = box[1], s.bboxRight = box[2], s.bboxBottom = box[3];
        return true;
    }
    // The keys below take one integer, so it is parsed before the name is looked at. Keys with
    // another kind of value must be handled above this point.
    int32_t n = 0;
    if (!DataFileAssets_Int(v, n)) return false;
    if (k == "width")
        s.width = n;
    else if (k == "height")
        s.height = n;
    else if (k == "xorigin")
        s.xorigin = n;
    else if (k == "yorigin")
        s.yorigin = n;
    else if (k == "mode")
        s.bboxMode = n;
    else if (k == "collision")
        s.collisionKind = n;
    else if (k == "transparent")
        s.transparent = n != 0;
    else if (k == "smooth")
        s.smooth = n != 0;
    else if (k == "preload")
        s.preload = n != 0;
    else if (k == "extended")
        s.extended = n != 0;
    else if (k == "kind")
        s.kind = n;
    else if (k == "speedtype")
        s.speedType = n;
    else if (k == "masks")
        s.masks = n;
    else if (k == "vectorversion")
        s.vectorVersion = n;
    else if (k == "skelversion")
        s.skeleton.version = n;
    else
        return false;
    return true;
}

// A ".zvs" file as a kind-1 sprite's vector data.
bool DataFileAssets_VectorFile(const std::string& path, TSpriteDesc& s)
{
    return DataFile_ReadInput(path, s.vector);
}

bool DataFileAssets_BackgroundKey(TBackgroundDesc& b, const std::string& k, const std::string& v)
{
    if (k == "table") return DataFileAssets_Ints(v, b.tileFrames);
    // Parsed here because the field has 64 bits and DataFileAssets_Int stops at 32. The emptiness
    // test is needed because strtoll leaves end at the terminator of an empty text, which would
    // look like success.
    if (k == "frametime") {
        char* end = nullptr;
        b.frameTime = std::strtoll(v.c_str(), &end, 0);
        return !v.empty() && *end == 0;
    }
    int32_t n = 0;
    if (!DataFileAssets_Int(v, n)) return false;
    if (k == "transparent")
        b.transparent = n != 0;
    else if (k == "smooth")
        b.smooth = n != 0;
    else if (k == "preload")
        b.preload = n != 0;
    else if (k == "tpag")
        b.page = n;
    else if (k == "tilever")
        b.tileVersion = n;
    else if (k == "tilew")
        b.tileWidth = n;
    else if (k == "tileh")
        b.tileHeight = n;
    else if (k == "borderx")
        b.borderX = n;
    else if (k == "bordery")
        b.borderY = n;
    else if (k == "columns")
        b.columns = n;
    else if (k == "frames")
        b.framesPerTile = n;
    else if (k == "count")
        b.tileCount = n;
    else
        return false;
    return true;
}

bool DataFileAssets_FontKey(TFontDesc& f, const std::string& k, const std::string& v)
{
    if (k == "face") {
        f.face = v;
        return true;
    }
    if (k == "size") return DataFileAssets_Float(v, f.size);
    if (k == "xscale") return DataFileAssets_Float(v, f.xscale);
    if (k == "yscale") return DataFileAssets_Float(v, f.yscale);
    // first must fit 16 bits, and charset and aa 8, as the casts below keep only the low bits:
    // charset=256 becomes 0.
    int32_t n = 0;
    if (!DataFileAssets_Int(v, n)) return false;
    if (k == "bold")
        f.bold = n != 0;
    else if (k == "italic")
        f.italic = n != 0;
    else if (k == "first")
        f.first = uint16_t(n);
    else if (k == "last")
        f.last = n;
    else if (k == "charset")
        f.charset = uint8_t(n);
    else if (k == "aa")
        f.antialias = uint8_t(n);
    else if (k == "page")
        f.page = n;
    else if (k == "ascender")
        f.ascender = n;
    else
        return false;
    return true;
}

bool DataFileAssets_SoundKey(TSoundDesc& s, const std::string& k, const std::string& v)
{
    if (k == "ext")
        s.extension = v;
    else if (k == "file")
        s.fileName = v;
    else if (k == "volume")
        return DataFileAssets_Float(v, s.volume);
    else if (k == "pan")
        return DataFileAssets_Float(v, s.pan);
    else {
        int32_t n = 0;
        if (!DataFileAssets_Int(v, n)) return false;
        if (k == "kind")
            s.kind = n;
        else if (k == "effects")
            s.effects = n;
        else if (k == "preload" || k == "group")
            s.preload = n;  // one field: the group index, or the legacy preload flag
        else if (k == "wave")
            s.wave = n;
        else
            return false;
    }
    return true;
}

bool DataFileAssets_Glyph(TFontDesc& f, const std::vector<std::string>& t)
{
    if (t.size() < 8) return false;
    int32_t v[7];
    for (int i = 0; i < 7; ++i)
        if (!DataFileAssets_Int(t[size_t(i) + 1], v[i])) return false;
    TFontGlyphDesc g;
    g.character = uint16_t(v[0]);
    g.x = int16_t(v[1]), g.y = int16_t(v[2]), g.w = int16_t(v[3]), g.h = int16_t(v[4]);
    g.shift = int16_t(v[5]), g.offset = int16_t(v[6]);
    // kern=CHAR:AMOUNT,...
    const bool ok = DataFileAssets_Keys(t, 8, [&](const std::string& k, const std::string& value) {
        if (k != "kern") return false;
        std::stringstream in(value);
        std::string pair;
        // 65:-1,66:2 adds two pairs, and a further kern key adds to them rather than replacing
        // them.
        while (std::getline(in, pair, ',')) {
            const size_t colon = pair.find(':');
            int32_t c = 0, amount = 0;
            if (colon == std::string::npos || !DataFileAssets_Int(pair.substr(0, colon), c) ||
                !DataFileAssets_Int(pair.substr(colon + 1), amount))
                return false;
            g.kerning.emplace_back(uint16_t(c), int16_t(amount));
        }
        return true;
    });
    // The glyph is added even when a key was refused; the false result is what reports the line.
    f.glyphs.push_back(g);
    return ok;
}

bool DataFileAssets_Wave(TAssetManifest& a, const std::vector<std::string>& t, const std::string& baseDir)
{
    std::vector<uint8_t> bytes;
    // rfind from position 0 is a prefix test. A relative path is taken from baseDir, while one
    // starting with / is used as it is.
    if (t.size() == 2 && t[1].rfind("file=", 0) == 0) {
        const std::string path = t[1].substr(5);
        if (!DataFile_ReadInput(!path.empty() && path[0] == '/' ? path : baseDir + "/" + path, bytes))
            return false;
    } else if (t.size() == 2 && t[1] != "-") {
        if (t[1].size() % 2) return false;
        for (size_t i = 0; i < t[1].size(); i += 2) {
            char* end = nullptr;
            const std::string pair = t[1].substr(i, 2);
            bytes.push_back(uint8_t(std::strtoul(pair.c_str(), &end, 16)));
            if (*end != 0) return false;
        }
    } else if (t.size() != 2) {
        return false;
    }
    // A lone - reaches this point with no bytes, which adds an empty wave and keeps the numbering
    // of those after it.
    a.waves.push_back(std::move(bytes));
    return true;
}
// A sprite record, with its vector data or skeleton files when it names them.
bool DataFileAssets_SpriteLine(TAssetManifest& a, const std::vector<std::string>& t,
                               const std::string& baseDir)
{
    TSpriteDesc s;
    s.name = t[1];
    s.empty = t[1] == "-";
    // The paths are only noted while keys are read, because skelpages may follow skeleton on the
    // line. The files are read once the keys are done.
    std::string skeleton, pages;
    const bool ok = DataFileAssets_Keys(t, 2, [&](const auto& k, const auto& v) {
        if (k == "vector")
            return DataFileAssets_VectorFile(!v.empty() && v[0] == '/' ? v : baseDir + "/" + v, s);
        if (k == "skeleton") return !(skeleton = v).empty();
        if (k == "skelpages") return !(pages = v).empty();
        return DataFileAssets_SpriteKey(s, k, v);
    });
    // Reading fills the texts and pages but leaves skeleton.version alone, so a skelversion key
    // keeps its effect.
    std::string why;
    const bool skeletonRead =
        skeleton.empty() ||
        DataFile_ReadSkeletonFiles(skeleton[0] == '/' ? skeleton : baseDir + "/" + skeleton, pages,
                                   s.skeleton, why);
    a.sprites.push_back(s);
    return ok && skeletonRead;
}

// A path record (its points follow on "point" lines).
bool DataFileAssets_PathLine(TAssetManifest& a, const std::vector<std::string>& t)
{
    TPathDesc p;
    p.name = t[1];
    p.empty = t[1] == "-";
    const bool ok = DataFileAssets_Keys(t, 2, [&](const std::string& k, const std::string& v) {
        int32_t n = 0;
        if (!DataFileAssets_Int(v, n)) return false;
        if (k == "kind")
            p.kind = n;
        else if (k == "closed")
            p.closed = n != 0;
        else if (k == "precision")
            p.precision = n;
        else
            return false;
        return true;
    });
    a.paths.push_back(p);
    return ok;
}

bool DataFileAssets_SoundLine(TAssetManifest& a, const std::vector<std::string>& t)
{
    TSoundDesc s;
    s.name = t[1];
    // Set before the keys are applied, so file= can replace it. With no file key, a sound named
    // hit gets hit.wav.
    s.fileName = t[1] + s.extension;
    s.empty = t[1] == "-";
    const bool ok = DataFileAssets_Keys(
        t, 2, [&](const auto& k, const auto& v) { return DataFileAssets_SoundKey(s, k, v); });
    a.sounds.push_back(s);
    return ok;
}
}  // namespace

// t must hold at least the directive, since t[0] is read at once. tag is set as soon as a line is
// recognised, even if its values are then refused.
bool DataFile_AssetLine(TAssetManifest& a, const std::vector<std::string>& t, const std::string& baseDir,
                        uint32_t& tag, bool& handled)
{
    const std::string& d = t[0];
    handled = true;
    if (d == "sprite" && t.size() >= 2) {
        tag = DataFile_Tag("SPRT");
        return DataFileAssets_SpriteLine(a, t, baseDir);
    }
    if (d == "bgnd" && t.size() >= 2) {
        tag = DataFile_Tag("BGND");
        TBackgroundDesc b;
        b.name = t[1];
        b.empty = t[1] == "-";
        const bool ok = DataFileAssets_Keys(
            t, 2, [&](const auto& k, const auto& v) { return DataFileAssets_BackgroundKey(b, k, v); });
        a.backgrounds.push_back(b);
        return ok;
    }
    if (d == "path" && t.size() >= 2) {
        tag = DataFile_Tag("PATH");
        return DataFileAssets_PathLine(a, t);
    }
    // A point belongs to the last path, so one must exist before back() is called; glyph and
    // moment depend on the last font and timeline in the same way.
    if (d == "point" && t.size() == 4 && !a.paths.empty()) {
        tag = DataFile_Tag("PATH");
        TPathPointDesc point;
        if (!DataFileAssets_Float(t[1], point.x) || !DataFileAssets_Float(t[2], point.y) ||
            !DataFileAssets_Float(t[3], point.speed))
            return false;
        a.paths.back().points.push_back(point);
        return true;
    }
    if (d == "font" && t.size() >= 2) {
        tag = DataFile_Tag("FONT");
        TFontDesc f;
        f.name = t[1];
        f.empty = t[1] == "-";
        const bool ok = DataFileAssets_Keys(
            t, 2, [&](const auto& k, const auto& v) { return DataFileAssets_FontKey(f, k, v); });
        a.fonts.push_back(f);
        return ok;
    }
    if (d == "glyph" && !a.fonts.empty()) {
        tag = DataFile_Tag("FONT");
        return DataFileAssets_Glyph(a.fonts.back(), t);
    }
    if (d == "timeline" && t.size() == 2) {
        tag = DataFile_Tag("TMLN");
        TTimeLineDesc timeline;
        timeline.name = t[1];
        timeline.empty = t[1] == "-";
        a.timelines.push_back(timeline);
        // A row is added here for each timeline, even an empty one, so both lists share one index.
        a.momentCodes.emplace_back();
        return true;
    }
    if (d == "moment" && t.size() == 3 && !a.timelines.empty()) {
        tag = DataFile_Tag("TMLN");
        TMomentDesc m;
        // The step is checked before either list grows, so a moment and its code name stay paired.
        if (!DataFileAssets_Int(t[1], m.step)) return false;
        a.timelines.back().moments.push_back(m);
        a.momentCodes.back().push_back(t[2]);
        return true;
    }
    if (d == "sound" && t.size() >= 2) {
        tag = DataFile_Tag("SOND");
        return DataFileAssets_SoundLine(a, t);
    }
    if (d == "audiogroup" && t.size() == 2) {
        tag = DataFile_Tag("AGRP");
        a.audioGroups.push_back(t[1]);
        return true;
    }
    if (d == "wave") {
        tag = DataFile_Tag("AUDO");
        return DataFileAssets_Wave(a, t, baseDir);
    }
    // Other directives end here, and so do those that failed a token count or parent test above,
    // such as a point before any path. tag is then left as it was.
    handled = false;
    return false;
}

bool DataFile_WriteAssetChunk(CDataFileWriter& file, uint32_t tag, TAssetManifest& a, uint32_t bv,
                              bool version2, size_t pageCount,
                              const std::function<int32_t(const std::string&)>& code)
{
    if (tag == DataFile_Tag("SPRT")) {
        DataFile_WriteSPRT(file, a.sprites, version2, pageCount);
    } else if (tag == DataFile_Tag("BGND")) {
        DataFile_WriteBGND(file, a.backgrounds, pageCount);
    } else if (tag == DataFile_Tag("PATH")) {
        DataFile_WritePATH(file, a.paths);
    } else if (tag == DataFile_Tag("FONT")) {
        DataFile_WriteFONT(file, a.fonts, bv, pageCount);
    } else if (tag == DataFile_Tag("TMLN")) {
        // Code names become indexes only now, so moment lines can be parsed before the indexes are
        // available. A negative result leaves that moment without a body. The two lists must have
        // the same shape, which DataFile_AssetLine keeps by growing them together.
        for (size_t t = 0; t < a.timelines.size(); ++t)
            for (size_t m = 0; m < a.timelines[t].moments.size(); ++m)
                a.timelines[t].moments[m].codeIndex = code(a.momentCodes[t][m]);
        DataFile_WriteTMLN(file, a.timelines);
    } else if (tag == DataFile_Tag("SOND")) {
        DataFile_WriteSOND(file, a.sounds);
    } else if (tag == DataFile_Tag("AGRP")) {
        DataFile_WriteAGRP(file, a.audioGroups);
    } else if (tag == DataFile_Tag("AUDO")) {
        DataFile_WriteAUDO(file, a.waves);
    } else {
        return false;
    }
    return true;
}
