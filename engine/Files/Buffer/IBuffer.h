#pragma once

#include <cstddef>
#include <cstdint>

struct RValue;

// Buffer value types of the typed reads and writes.
enum BufferType : int {
    BUFFER_U8 = 1,
    BUFFER_S8 = 2,
    BUFFER_U16 = 3,
    BUFFER_S16 = 4,
    BUFFER_U32 = 5,
    BUFFER_S32 = 6,
    BUFFER_F16 = 7,
    BUFFER_F32 = 8,
    BUFFER_F64 = 9,
    BUFFER_BOOL = 10,
    BUFFER_STRING = 11,
    BUFFER_U64 = 12,
    BUFFER_TEXT = 13,
};

// An engine binary buffer as the value layer and the saved records use it.
class IBuffer
{
public:
    virtual ~IBuffer() = default;
    // Writes value converted to the type at the position and advances it.
    virtual void Write(int type, const RValue* value) = 0;
    // Reads one value of the type at the position (integers and floats as reals, 64-bit
    // integers as int64 values) and advances; false, with out undefined, past the end.
    virtual bool Read(int type, RValue* out) = 0;
    // The text and its NUL, as BUFFER_STRING.
    virtual void WriteString(const char* text) = 0;
    // A new engine block with the NUL-terminated text at the position; null past the end.
    virtual char* ReadString() = 0;
    // Bytes between the position and the end of the data.
    virtual size_t Remaining() const = 0;
};
