#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

// A bounds-checked little-endian reader over a block of bytes it does not own. Every read
// fails (returns false and leaves the output alone) rather than step past the end.
class CByteReader
{
public:
    CByteReader(const uint8_t* data, size_t size) : m_data(data), m_size(data ? size : 0) {}

    const uint8_t* Data() const { return m_data; }
    size_t Size() const { return m_size; }
    size_t Pos() const { return m_pos; }
    size_t Remaining() const { return m_size - m_pos; }
    bool Seek(size_t pos)
    {
        if (pos > m_size) return false;
        m_pos = pos;
        return true;
    }
    bool Skip(size_t n) { return n <= Remaining() ? (m_pos += n, true) : false; }

    bool ReadU8(uint8_t& out) { return ReadRaw(&out, 1); }
    bool ReadU16(uint16_t& out)
    {
        uint8_t b[2];
        if (!ReadRaw(b, 2)) return false;
        out = uint16_t(b[0] | (b[1] << 8));
        return true;
    }
    bool ReadU32(uint32_t& out)
    {
        if (Remaining() < 4) return false;
        out = DecodeU32(m_data + m_pos);
        m_pos += 4;
        return true;
    }
    // n words with one check of the bytes left: all of them are read, or none.
    bool ReadU32s(uint32_t* out, size_t n)
    {
        if (n > Remaining() / 4) return false;
        for (size_t i = 0; i < n; ++i, m_pos += 4) out[i] = DecodeU32(m_data + m_pos);
        return true;
    }
    bool ReadI32(int32_t& out)
    {
        uint32_t v;
        if (!ReadU32(v)) return false;
        out = int32_t(v);
        return true;
    }
    // 64-bit fields are stored as two 32-bit halves, low half first.
    bool ReadU64(uint64_t& out)
    {
        uint32_t lo, hi;
        if (!ReadU32(lo) || !ReadU32(hi)) return false;
        out = uint64_t(lo) | (uint64_t(hi) << 32);
        return true;
    }
    bool ReadF32(float& out)
    {
        uint32_t v;
        if (!ReadU32(v)) return false;
        std::memcpy(&out, &v, 4);
        return true;
    }
    // The little-endian word at b (four bytes the caller has checked).
    static uint32_t DecodeU32(const uint8_t* b)
    {
        return uint32_t(b[0]) | (uint32_t(b[1]) << 8) | (uint32_t(b[2]) << 16) | (uint32_t(b[3]) << 24);
    }

    bool ReadRaw(void* out, size_t n)
    {
        if (n > Remaining()) return false;
        if (n) std::memcpy(out, m_data + m_pos, n);
        m_pos += n;
        return true;
    }

    // Reads at an absolute position without moving.
    bool PeekU32At(size_t pos, uint32_t& out) const
    {
        CByteReader r(m_data, m_size);
        return r.Seek(pos) && r.ReadU32(out);
    }
    // The NUL-terminated text that starts at the absolute position pos, or null when pos or
    // the terminator lies outside the block. Does not move.
    const char* StringAt(size_t pos) const
    {
        if (pos >= m_size || !std::memchr(m_data + pos, 0, m_size - pos)) return nullptr;
        return reinterpret_cast<const char*>(m_data + pos);
    }

private:
    const uint8_t* m_data;
    size_t m_size;
    size_t m_pos = 0;
};
