#pragma once

#include "Files/Buffer/IBuffer.h"

#include <cstddef>
#include <cstdint>
#include <vector>

// A growable little-endian byte buffer: writes at the position overwrite or extend the data,
// reads at the position never pass the end of the data.
class CBuffer : public IBuffer
{
public:
    CBuffer() = default;
    // A buffer holding a copy of the bytes, positioned at the start.
    CBuffer(const uint8_t* data, size_t size);

    // Every type from BUFFER_U8 to BUFFER_TEXT: integers wrap to their width, floats round to
    // their precision, booleans store 0 or 1, BUFFER_STRING the text and its NUL and
    // BUFFER_TEXT the text alone. An unknown type writes nothing.
    void Write(int type, const RValue* value) override;
    // Integers and floats read as reals, BUFFER_U64 as an int64 value, BUFFER_BOOL as a bool,
    // BUFFER_STRING and BUFFER_TEXT as a string up to the next NUL (BUFFER_TEXT: or the end).
    // False, with out undefined and the position unchanged, when the value is not all there.
    bool Read(int type, RValue* out) override;
    void WriteString(const char* text) override;
    char* ReadString() override;
    size_t Remaining() const override { return m_pos < m_data.size() ? m_data.size() - m_pos : 0; }

    const uint8_t* Data() const { return m_data.data(); }
    size_t Size() const { return m_data.size(); }
    size_t Tell() const { return m_pos; }
    // Moves the position; a position past the end is clamped to the end.
    void Seek(size_t position) { m_pos = position < m_data.size() ? position : m_data.size(); }

private:
    void Put(const void* bytes, size_t n);
    bool Take(void* bytes, size_t n);

    std::vector<uint8_t> m_data;
    size_t m_pos = 0;
};

// Bytes of one value of a fixed-size type; 0 for the string types and unknown types.
size_t Buffer_TypeSize(int type);
