#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

// Writes game data files: a "FORM" container of chunks. Each chunk is filled by its own
// chunk writer (DataFile_Chunks.h); offsets that depend on where things land in the file
// (string references, offsets inside a chunk or into another chunk) are recorded while
// writing and patched when the file is built.

constexpr uint32_t DataFile_Tag(const char (&t)[5])
{
    return uint32_t(uint8_t(t[0])) | (uint32_t(uint8_t(t[1])) << 8) | (uint32_t(uint8_t(t[2])) << 16) |
           (uint32_t(uint8_t(t[3])) << 24);
}
// A tag from text of exactly four characters; false otherwise.
bool DataFile_TagFromText(const std::string& text, uint32_t& tag);

class CChunkWriter
{
public:
    explicit CChunkWriter(uint32_t tag) : m_tag(tag) {}

    uint32_t Tag() const { return m_tag; }
    size_t Pos() const { return m_bytes.size(); }
    const std::vector<uint8_t>& Bytes() const { return m_bytes; }

    void U8(uint8_t v) { m_bytes.push_back(v); }
    void U16(uint16_t v);
    void U32(uint32_t v);
    void I32(int32_t v) { U32(uint32_t(v)); }
    void U64(uint64_t v);  // low half first
    void F32(float v);
    void Raw(const void* data, size_t n);
    void Zeros(size_t n) { m_bytes.insert(m_bytes.end(), n, 0); }
    // Pads with zero bytes up to a payload position (no-op when already past it).
    void PadTo(size_t pos)
    {
        if (pos > m_bytes.size()) Zeros(pos - m_bytes.size());
    }

    // A u32 string reference: the file offset of the text's first byte, with its length in the 4
    // bytes before it. The text is stored once in the string chunk. Empty texts are still stored.
    void String(const std::string& text);
    // A u32 file offset of a position in this chunk's payload (which may not be written yet).
    void LocalOffset(uint32_t payloadPos);
    // A u32 file offset of a position in another chunk's payload.
    void ChunkOffset(uint32_t tag, uint32_t payloadPos);
    // Reserves a u32 to be filled later with PatchU32 / PatchLocalOffset.
    size_t ReserveU32();
    void PatchU32(size_t at, uint32_t v);
    void PatchLocalOffset(size_t at, uint32_t payloadPos);

private:
    friend class CDataFileWriter;
    enum class FixKind { String, Local, Chunk };
    struct TFixup
    {
        size_t at;
        FixKind kind;
        uint32_t value;  // payload position, or string index
        uint32_t tag;
        std::string text;
    };

    uint32_t m_tag;
    std::vector<uint8_t> m_bytes;
    std::vector<TFixup> m_fixups;
};

class CDataFileWriter
{
public:
    // Appends a chunk in file order; a tag that was added before returns that chunk.
    CChunkWriter& Chunk(uint32_t tag);
    CChunkWriter* Find(uint32_t tag);

    // Builds the whole file. The string chunk ("STRG") holds every referenced text; it is placed
    // where it was added, or at the end when no chunk added it. Fails on a dangling chunk offset.
    bool Build(std::vector<uint8_t>& out, std::string& why);
    // After Build: the file offset of a chunk's payload, or 0 when absent.
    uint32_t PayloadOffset(uint32_t tag) const;
    // After Build: the file offset of the first byte of a stored text, or 0.
    uint32_t StringOffset(const std::string& text) const;
    // Stores a text in the string chunk that no chunk refers to by offset (bytecode names its
    // texts by their index in the table).
    void KeepText(const std::string& text) { m_keptTexts.push_back(text); }
    // After Build: the index of a stored text in the string chunk, or -1.
    int32_t StringIndex(const std::string& text) const;

private:
    std::vector<std::unique_ptr<CChunkWriter>> m_chunks;
    std::map<uint32_t, uint32_t> m_payloadOffsets;
    std::map<std::string, uint32_t> m_stringOffsets;
    std::vector<std::string> m_keptTexts;
    std::map<std::string, uint32_t> m_stringIndex;
};

bool DataFile_WriteFile(const std::string& path, const std::vector<uint8_t>& bytes, std::string& why);
