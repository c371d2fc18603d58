/*
 * Lays out the chunks of a data file field by field through the chunk writer that the file object
 * hands out for a tag. Field order and padding are the format here, so a field added, dropped or
 * moved shifts what comes after it. Where a chunk has an offset table, the offsets are either
 * computed before the records are written, as for texture pages, or reserved and patched once the
 * position is known, as for textures. The raw image makers use a chunk writer of their own and
 * return its bytes, which can serve as a texture's data.
 */
#include "datafile/DataFile_Chunks.h"

void DataFile_WriteGEN8(CDataFileWriter& file, const TGen8Desc& d, uint32_t tag)
{
    CChunkWriter& c = file.Chunk(tag);
    c.U8(d.debuggerOff);
    // Must stay the second byte of the payload: the disassembler takes bv from there.
    c.U8(d.bv);
    c.U16(0);
    c.U32(0);
    c.String(d.configName);
    c.U32(d.lastInstanceId);
    c.U32(d.lastTileId);
    c.U32(d.gameId);
    if (d.bv <= 7) {
        // Older headers end early: the room order count stands at 0x24, inside the kept bytes.
        c.PadTo(0x24);
    } else {
        c.Zeros(16);
        c.String(d.gameName);
        c.I32(d.majorVersion);
        c.Zeros(12);
        c.U32(d.windowWidth);
        c.U32(d.windowHeight);
        c.U32(d.infoFlags);
        c.U32(0);
        c.Zeros(16 + 8);
        // Each step adds a field behind the earlier ones, so the tests are cumulative: bv 12
        // writes the display name, the zero 64-bit word and the used features, then goes straight
        // on to the room count.
        if (d.bv >= 10) c.String(d.displayName);
        if (d.bv >= 11) c.U64(0);
        if (d.bv >= 12) c.U64(d.usedFeatures);
        if (d.bv >= 13) c.U32(d.steamAppId);
        if (d.bv >= 14) c.U32(6502);
    }
    c.U32(uint32_t(d.roomOrder.size()));
    for (uint32_t room : d.roomOrder) c.U32(room);
    // Both conditions must hold; a bv 15 file with major version 1 ends with its room list.
    if (d.bv >= 14 && d.majorVersion >= 2) {
        c.Zeros(40);
        c.F32(d.gameSpeed);
    }
    // Old headers still need the 16 bytes behind the game id to be present.
    if (d.bv <= 7) c.PadTo(0x28);
}

void DataFile_WriteOPTN(CDataFileWriter& file, const TOptnDesc& d)
{
    CChunkWriter& c = file.Chunk(DataFile_Tag("OPTN"));
    // Turns one flag into a whole field of 0 or 1: with flags at 1 << 4, bit(4) is 1 and bit(2) is
    // 0.
    auto bit = [&](int b) { return uint32_t((d.flags >> b) & 1); };
    if (d.newLayout) {
        c.I32(-1);
        c.I32(d.layoutVersion);
        c.U64(d.flags);
        c.I32(0);
        c.U32(d.windowColour);
        c.I32(d.colourDepth);
        c.I32(d.resolution);
        c.I32(d.refresh);
        // Keeps the constant count at a fixed place, 0x3c here and 0x8c in the old layout.
        c.PadTo(0x3c);
    } else {
        c.PadTo(0x08);
        // Each flag of this layout has its own fixed offset, and the padding between fills the
        // fields that have no source in the description.
        c.U32(bit(2));
        c.PadTo(0x10);
        c.U32(bit(4));
        c.PadTo(0x20);
        c.U32(d.windowColour);
        c.U32(bit(7));
        c.I32(d.colourDepth);
        c.I32(d.resolution);
        c.I32(d.refresh);
        c.PadTo(0x3c);
        c.U32(bit(9));
        c.PadTo(0x58);
        c.U32(bit(15));
        c.PadTo(0x80);
        c.U32(bit(21));
        c.PadTo(0x8c);
    }
    c.U32(uint32_t(d.constants.size()));
    for (const auto& [name, value] : d.constants) {
        c.String(name);
        c.String(value);
    }
}

void DataFile_WriteLANG(CDataFileWriter& file, const TLangDesc& d)
{
    CChunkWriter& c = file.Chunk(DataFile_Tag("LANG"));
    c.U32(1);
    c.U32(uint32_t(d.languages.size()));
    c.U32(uint32_t(d.keys.size()));
    for (const auto& key : d.keys) c.String(key);
    for (const auto& lang : d.languages) {
        c.String(lang.name);
        c.String(lang.region);
        // Runs over the keys, not the texts, so that each language takes up the same number of
        // strings. With three keys and one text, two empty strings follow; texts beyond the last
        // key are dropped.
        for (size_t i = 0; i < d.keys.size(); ++i)
            c.String(i < lang.texts.size() ? lang.texts[i] : std::string());
    }
}

void DataFile_WriteCodeList(CDataFileWriter& file, uint32_t tag, const std::vector<uint32_t>& codeIndices)
{
    CChunkWriter& c = file.Chunk(tag);
    c.U32(uint32_t(codeIndices.size()));
    for (uint32_t code : codeIndices) c.U32(code);
}

void DataFile_WriteTPAG(CDataFileWriter& file, const std::vector<TTexturePageDesc>& pages)
{
    CChunkWriter& c = file.Chunk(DataFile_Tag("TPAG"));
    c.U32(uint32_t(pages.size()));
    // The records start right behind the offset table. With Pos() at 4 and three pages, first is
    // 16 and the 22-byte records stand at 16, 38 and 60.
    const uint32_t first = uint32_t(c.Pos() + 4 * pages.size());
    for (size_t i = 0; i < pages.size(); ++i) c.LocalOffset(first + uint32_t(22 * i));
    for (const auto& p : pages) {
        for (int16_t v : {p.srcX, p.srcY, p.srcW, p.srcH, p.targetX, p.targetY, p.targetW, p.targetH,
                          p.boundW, p.boundH, p.texture})
            c.U16(uint16_t(v));
    }
}

void DataFile_WriteTXTR(CDataFileWriter& file, const std::vector<TTextureDesc>& textures, bool version2)
{
    CChunkWriter& c = file.Chunk(DataFile_Tag("TXTR"));
    c.U32(uint32_t(textures.size()));
    const size_t table = c.Pos();
    // The table is filled in as each record's position becomes known, since a record has one more
    // word when version2 is set.
    c.Zeros(4 * textures.size());
    std::vector<size_t> dataFields;
    for (size_t i = 0; i < textures.size(); ++i) {
        c.PatchLocalOffset(table + 4 * i, uint32_t(c.Pos()));
        c.U32(textures[i].flags);
        if (version2) c.U32(textures[i].extra);
        // Remembers where the data offset belongs, because the image bytes come only after the
        // last record.
        dataFields.push_back(c.ReserveU32());
    }
    for (size_t i = 0; i < textures.size(); ++i) {
        // Leaves the reserved offset field unpatched for a texture without data.
        if (textures[i].data.empty()) continue;
        c.PatchLocalOffset(dataFields[i], uint32_t(c.Pos()));
        c.Raw(textures[i].data.data(), textures[i].data.size());
    }
}

std::vector<uint8_t> DataFile_MakeRawImage(uint32_t width, uint32_t height, uint32_t colour)
{
    CChunkWriter c(0);
    c.U32(0x20574152);  // "RAW "
    c.U32(width);
    c.U32(height);
    c.U32(0);  // 32-bit pixels
    // The product is taken in 64 bits: 65536 x 65536 would wrap to 0 in 32 bits and write no
    // pixels.
    for (uint64_t i = 0; i < uint64_t(width) * height; ++i) c.U32(colour);
    return c.Bytes();
}

std::vector<uint8_t> DataFile_MakeRawImage(uint32_t width, uint32_t height,
                                           const std::vector<uint32_t>& pixels)
{
    CChunkWriter c(0);
    c.U32(0x20574152);  // "RAW "
    c.U32(width);
    c.U32(height);
    c.U32(0);  // 32-bit pixels
    for (uint32_t p : pixels) c.U32(p);
    return c.Bytes();
}

void DataFile_WriteEmpty(CDataFileWriter& file, uint32_t tag)
{
    // Asking for the chunk is what creates it, so this comes before the branches, one of which
    // adds nothing.
    CChunkWriter& c = file.Chunk(tag);
    if (tag == DataFile_Tag("EMBI") || tag == DataFile_Tag("TGIN")) {
        c.U32(1);  // version
        c.U32(0);
    } else if (tag == DataFile_Tag("LANG")) {
        c.U32(1);
        c.U32(0);
        c.U32(0);
    } else if (tag == DataFile_Tag("DAFL") || tag == DataFile_Tag("HELP") || tag == DataFile_Tag("RASP") ||
               tag == DataFile_Tag("PSPS") || tag == DataFile_Tag("STAT") || tag == DataFile_Tag("VARI") ||
               tag == DataFile_Tag("FUNC") || tag == DataFile_Tag("STRG")) {
        // Left at length 0: the runner skips such chunks without calling a reader.
    } else {
        c.U32(0);  // a chunk list with no entries
    }
}

const std::vector<std::string>& DataFile_KnownTags()
{
    // Built on the first call and kept, so the returned reference stays valid.
    static const std::vector<std::string> tags = {"GEN8", "OPTN", "LANG", "EXTN", "SOND", "AGRP", "SPRT",
                                                  "BGND", "PATH", "SCPT", "GLOB", "QBEN", "SHDR", "FONT",
                                                  "TMLN", "OBJT", "ROOM", "DAFL", "EMBI", "TPAG", "TGIN",
                                                  "CODE", "VARI", "FUNC", "STRG", "TXTR", "AUDO"};
    return tags;
}
