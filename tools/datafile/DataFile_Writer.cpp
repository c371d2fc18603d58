/*
 * Collects chunk contents in memory and joins them into one file image with absolute offsets
 * filled in. While a chunk is being written its final place is unknown, so each reference leaves a
 * zero word and a fixup saying what belongs there. Build then remakes the string chunk, fixes
 * every chunk's place, patches the words and copies the chunks out. The offset and index lookups
 * read maps that Build fills, so they are of use only after it.
 */
#include "datafile/DataFile_Writer.h"

#include <cstdio>
#include <cstring>

// The first character goes in the low byte, so U32 writes the tag out as readable text. On false,
// tag is unchanged.
bool DataFile_TagFromText(const std::string& text, uint32_t& tag)
{
    if (text.size() != 4) return false;
    tag = 0;
    for (int i = 0; i < 4; ++i) tag |= uint32_t(uint8_t(text[i])) << (8 * i);
    return true;
}

void CChunkWriter::U16(uint16_t v)
{
    U8(uint8_t(v));
    U8(uint8_t(v >> 8));
}

void CChunkWriter::U32(uint32_t v)
{
    for (int i = 0; i < 4; ++i) U8(uint8_t(v >> (8 * i)));
}

void CChunkWriter::U64(uint64_t v)
{
    U32(uint32_t(v));
    U32(uint32_t(v >> 32));
}

void CChunkWriter::F32(float v)
{
    uint32_t bits;
    std::memcpy(&bits, &v, 4);
    U32(bits);
}

// Copies the bytes; data must not point into this chunk's own m_bytes, which may move as it grows.
void CChunkWriter::Raw(const void* data, size_t n)
{
    const auto* p = static_cast<const uint8_t*>(data);
    m_bytes.insert(m_bytes.end(), p, p + n);
}

void CChunkWriter::String(const std::string& text)
{
    // The position must be taken before the placeholder is written, or the patch would land four
    // bytes late.
    m_fixups.push_back({Pos(), FixKind::String, 0, 0, text});
    U32(0);
}

void CChunkWriter::LocalOffset(uint32_t payloadPos)
{
    m_fixups.push_back({Pos(), FixKind::Local, payloadPos, 0, {}});
    U32(0);
}

void CChunkWriter::ChunkOffset(uint32_t tag, uint32_t payloadPos)
{
    m_fixups.push_back({Pos(), FixKind::Chunk, payloadPos, tag, {}});
    U32(0);
}

size_t CChunkWriter::ReserveU32()
{
    const size_t at = Pos();
    U32(0);
    return at;
}

void CChunkWriter::PatchU32(size_t at, uint32_t v)
{
    // Overwrites only: at() throws if the four bytes have not been written yet.
    for (int i = 0; i < 4; ++i) m_bytes.at(at + i) = uint8_t(v >> (8 * i));
}

void CChunkWriter::PatchLocalOffset(size_t at, uint32_t payloadPos)
{
    m_fixups.push_back({at, FixKind::Local, payloadPos, 0, {}});
}

CChunkWriter& CDataFileWriter::Chunk(uint32_t tag)
{
    if (CChunkWriter* found = Find(tag)) return *found;
    // Chunks are held by pointer, so references returned earlier stay valid as the list grows.
    m_chunks.push_back(std::make_unique<CChunkWriter>(tag));
    return *m_chunks.back();
}

CChunkWriter* CDataFileWriter::Find(uint32_t tag)
{
    for (auto& c : m_chunks)
        if (c->Tag() == tag) return c.get();
    return nullptr;
}

uint32_t CDataFileWriter::PayloadOffset(uint32_t tag) const
{
    auto it = m_payloadOffsets.find(tag);
    // Zero cannot be a real payload offset, since the first payload starts at 16.
    return it == m_payloadOffsets.end() ? 0 : it->second;
}

uint32_t CDataFileWriter::StringOffset(const std::string& text) const
{
    auto it = m_stringOffsets.find(text);
    return it == m_stringOffsets.end() ? 0 : it->second;
}

int32_t CDataFileWriter::StringIndex(const std::string& text) const
{
    auto it = m_stringIndex.find(text);
    return it == m_stringIndex.end() ? -1 : int32_t(it->second);
}

bool CDataFileWriter::Build(std::vector<uint8_t>& out, std::string& why)
{
    const uint32_t strgTag = DataFile_Tag("STRG");
    // Gather the texts in first-use order.
    std::vector<std::string> texts;
    // Maps each text to its place in texts; emplace succeeds only on first sight, so duplicates
    // share one entry.
    std::map<std::string, uint32_t> index;
    for (auto& c : m_chunks)
        for (auto& f : c->m_fixups)
            if (f.kind == CChunkWriter::FixKind::String &&
                index.emplace(f.text, uint32_t(texts.size())).second)
                texts.push_back(f.text);
    for (const std::string& kept : m_keptTexts)
        if (index.emplace(kept, uint32_t(texts.size())).second) texts.push_back(kept);
    m_stringIndex = index;
    CChunkWriter* strg = Find(strgTag);
    // Must come before the layout, so that the new chunk gets an offset too.
    if (!strg && !texts.empty()) strg = &Chunk(strgTag);
    // The string chunk's own content is made here; anything written into it before is replaced.
    std::vector<uint32_t> recordPos;
    if (strg) {
        strg->m_bytes.clear();
        strg->m_fixups.clear();
        strg->U32(uint32_t(texts.size()));
        const size_t table = strg->Pos();
        strg->Zeros(4 * texts.size());
        for (size_t i = 0; i < texts.size(); ++i) {
            // Position of the record's length word. For "ab" and "c" the count and table take 12
            // bytes, so the records start at 12 and 12 + 4 + 2 + 1 = 19.
            recordPos.push_back(uint32_t(strg->Pos()));
            strg->PatchLocalOffset(table + 4 * i, uint32_t(strg->Pos()));
            strg->U32(uint32_t(texts[i].size()));
            strg->Raw(texts[i].data(), texts[i].size());
            strg->U8(0);
        }
    }
    // Lay out the chunks.
    m_payloadOffsets.clear();
    // Starts after the FORM tag and size. A first chunk of 10 bytes has its payload at 16, and the
    // next payload is at 34. The sum is 64-bit so that the check below can see an overflow.
    uint64_t pos = 8;
    for (auto& c : m_chunks) {
        m_payloadOffsets[c->Tag()] = uint32_t(pos + 8);
        pos += 8 + c->m_bytes.size();
    }
    if (pos > 0xffffffffu) {
        why = "the data file would be larger than 4 GiB";
        return false;
    }
    m_stringOffsets.clear();
    for (size_t i = 0; i < texts.size(); ++i)
        m_stringOffsets[texts[i]] = m_payloadOffsets[strgTag] + recordPos[i] + 4;
    // Patch and emit.
    out.clear();
    out.reserve(size_t(pos));
    CChunkWriter head(0);
    head.Raw("FORM", 4);
    head.U32(uint32_t(pos - 8));
    out = head.m_bytes;
    for (auto& c : m_chunks) {
        for (auto& f : c->m_fixups) {
            uint32_t value = 0;
            switch (f.kind) {
                case CChunkWriter::FixKind::String:
                    value = m_stringOffsets[f.text];
                    break;
                case CChunkWriter::FixKind::Local:
                    value = m_payloadOffsets[c->Tag()] + f.value;
                    break;
                case CChunkWriter::FixKind::Chunk:
                    // Checked first because operator[] would quietly add a zero offset for a
                    // missing tag.
                    if (!m_payloadOffsets.count(f.tag)) {
                        why = "a chunk offset names a chunk that is not in the file";
                        return false;
                    }
                    value = m_payloadOffsets[f.tag] + f.value;
                    break;
            }
            // Patching replaces bytes without changing the size, so the layout above still holds;
            // it must precede the copy into out.
            c->PatchU32(f.at, value);
        }
        CChunkWriter header(0);
        header.U32(c->Tag());
        header.U32(uint32_t(c->m_bytes.size()));
        out.insert(out.end(), header.m_bytes.begin(), header.m_bytes.end());
        out.insert(out.end(), c->m_bytes.begin(), c->m_bytes.end());
    }
    return true;
}

bool DataFile_WriteFile(const std::string& path, const std::vector<uint8_t>& bytes, std::string& why)
{
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) {
        why = "cannot open " + path + " for writing";
        return false;
    }
    const bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    // fclose comes first so the file is closed even after a short write, and because buffered data
    // may only fail to reach the disk at that point.
    if (std::fclose(f) != 0 || !ok) {
        why = "cannot write " + path;
        return false;
    }
    return true;
}
