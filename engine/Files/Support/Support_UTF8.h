#pragma once

#include <cstdint>

// UTF-8 helpers shared by the string built-ins, the file and path helpers and the text
// code. Texts are NUL-terminated, and no helper ever reads or steps past the NUL.

// The code point at *text; *text advances past it (never past the NUL). A bad sequence (a
// stray continuation byte, a lead byte without all its continuation bytes, a value past
// U+10FFFF) reads as U+FFFD; the byte that broke it is not consumed.
uint32_t UTF8_DecodeChar(const char** text);
// Writes 1 to 4 bytes (the shortest form; not range-checked) and advances *out.
void UTF8_EncodeChar(char** out, uint32_t codePoint);
// Bytes UTF8_EncodeChar writes for the code point.
int UTF8_EncodedLength(uint32_t codePoint);
// Code points before the NUL; 0 for null.
int32_t UTF8_Length(const char* text);
uint32_t UTF8_FirstCodePoint(const char* text);
// The address of code point index (counted from 0), or of the NUL when the text is shorter.
const char* UTF8_Skip(const char* text, int32_t index);
// 0 when the first n code points are equal, else the difference of the first differing
// code points (a text's end counts as 0); n of 0 gives 0.
int32_t UTF8_CompareN(const char* a, const char* b, int32_t n);
// As UTF8_CompareN over the whole texts, ASCII letters compared without case.
int32_t UTF8_CompareNoCase(const char* a, const char* b);
// The first occurrence of needle in text; null when none or when text is empty.
const char* UTF8_FindString(const char* text, const char* needle);
// The last code point equal to c1 or c2; null when none.
const char* UTF8_FindLastOfEither(const char* text, uint32_t c1, uint32_t c2);
// Removes count code points from position (counted from 1) in place; the text never grows.
// Nothing happens for a null text, count <= 0 or a position outside 1..length.
void UTF8_DeleteChars(char** text, int32_t position, int32_t count);
// A new engine block of the low byte of each UTF-16 unit (no character conversion).
char* Common_WideToNarrow(const uint16_t* wide);

// A growable text, zero-initialised in place: {text, capacity, length}; the text is an
// engine allocator block. The owner frees it with StringBuilder_Free.
struct StringBuilder
{
    char* m_text;
    int32_t m_capacity;
    int32_t m_length;

    // Room for n more bytes and the NUL; returns the write position. Grows by half.
    char* Reserve(int32_t n);
    void Append(const char* bytes, int32_t n);
    // A NUL-terminated text; null appends nothing.
    void Append(const char* text);
    void AppendChar(uint32_t codePoint);
};
void StringBuilder_Free(StringBuilder* builder);
