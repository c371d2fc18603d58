#pragma once

#include "Files/Code/Code_Value.h"

#include <cstddef>
#include <cstdint>

// Small text types of the object runtime: the UTF-16 copy of a string that String objects
// keep, and the text helpers of the String and regular-expression members.

// An object a pointer value may own (flags bit 3): releasing the value deletes it.
class COwnedObject : public IValueOwned
{
public:
    ~COwnedObject() override = default;
};

// The UTF-16 units of a UTF-8 text up to its first NUL; no terminator is kept.
class C_UTF16String : public COwnedObject
{
public:
    explicit C_UTF16String(const char* text);
    ~C_UTF16String() override;
    C_UTF16String(const C_UTF16String&) = delete;
    C_UTF16String& operator=(const C_UTF16String&) = delete;

    // The first position p >= start where search occurs, or -1; an empty search answers
    // min(start, length).
    int32_t IndexOf(const C_UTF16String& search, int32_t start) const;
    int32_t Length() const { return m_length; }
    const uint16_t* Units() const { return m_units; }

private:
    uint16_t* m_units = nullptr;  // engine allocator block; null when empty
    int32_t m_length = 0;
};

// The next code point; the cursor moves past it. A bad or cut-short sequence reads as U+FFFD
// and the cursor never passes the terminator.
uint32_t JS_DecodeUtf8(const char** cursor);

// What JS_MatchAt answers for a match: the byte position after it.
struct TJSMatchRecord
{
    int32_t m_end;
    int32_t m_reserved;
};
// A new record (the caller deletes it) when text holds literal at byte position; else null.
TJSMatchRecord* JS_MatchAt(const char* text, int32_t position, const char* literal);

// Appends to a NUL-terminated text in a buffer of size bytes, cutting what does not fit.
// They answer 2, and the text's length + 1.
int TextBuffer_AppendChar(char* buffer, size_t size, char c);
int TextBuffer_Append(char* buffer, size_t size, const char* text);
