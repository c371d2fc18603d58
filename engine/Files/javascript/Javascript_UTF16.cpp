/*
 * Converts UTF-8 text to UTF-16 units, searches those units, matches a literal at a byte position
 * and appends text to fixed-size buffers. C_UTF16String decodes its text twice, first to size one
 * block and then to fill it, and IndexOf compares such blocks. JS_MatchAt and the TextBuffer
 * functions work on plain bytes, so their positions and lengths are not UTF-16 indexes.
 */
#include "Files/javascript/Javascript_UTF16.h"

#include "Files/Support/Support_UTF8.h"
#include "Platform/MemoryManager.h"

#include <algorithm>
#include <cstring>

uint32_t JS_DecodeUtf8(const char** cursor)
{
    return UTF8_DecodeChar(cursor);
}

C_UTF16String::C_UTF16String(const char* text)
{
    int32_t count = 0;
    for (const char* p = text ? text : ""; *p;) count += UTF8_DecodeChar(&p) > 0xFFFF ? 2 : 1;
    m_length = count;
    if (count == 0) return;
    m_units = static_cast<uint16_t*>(MemoryManager::Alloc(size_t(count) * 2, __FILE__, __LINE__, true));
    int32_t i = 0;
    for (const char* p = text; *p;) {
        const uint32_t c = UTF8_DecodeChar(&p);
        if (c <= 0xFFFF) {
            m_units[i++] = uint16_t(c);
        } else {
            // For U+1F600, c - 0x10000 is 0xF600, giving the pair 0xD83D, 0xDE00. The low half
            // needs no subtraction because 0x10000 has its low ten bits clear.
            m_units[i++] = uint16_t(0xD800 | (((c - 0x10000) >> 10) & 0x3FF));
            m_units[i++] = uint16_t(0xDC00 | (c & 0x3FF));
        }
    }
}

C_UTF16String::~C_UTF16String()
{
    MemoryManager::Free(m_units);
}

int32_t C_UTF16String::IndexOf(const C_UTF16String& s, int32_t start) const
{
    if (start < 0) start = 0;
    // Must precede the range check below, since an empty search also matches at the very end.
    if (s.m_length == 0) return std::min(start, m_length);
    if (start >= m_length) return -1;
    for (int32_t p = start; p + s.m_length <= m_length; ++p)
        if (std::memcmp(m_units + p, s.m_units, size_t(s.m_length) * 2) == 0) return p;
    return -1;
}

TJSMatchRecord* JS_MatchAt(const char* text, int32_t position, const char* literal)
{
    if (!text || !literal || position < 0) return nullptr;
    const size_t n = std::strlen(text), m = std::strlen(literal);
    if (n < size_t(position) + m) return nullptr;
    if (std::memcmp(text + position, literal, m) != 0) return nullptr;
    return new TJSMatchRecord{position + int32_t(m), 0};
}

int TextBuffer_AppendChar(char* buffer, size_t size, char c)
{
    const char one[2] = {c, 0};
    TextBuffer_Append(buffer, size, one);
    return 2;
}

int TextBuffer_Append(char* buffer, size_t size, const char* text)
{
    const size_t n = text ? std::strlen(text) : 0;
    if (!buffer || size == 0) return int(n + 1);
    // Scanning at most size - 1 bytes keeps room from underflowing, even without a terminator.
    // With size 8 holding "hello", appending "abc" copies "ab" and returns 4.
    const size_t used = strnlen(buffer, size - 1);
    // Mended: the buffer's size bounds the copy; what does not fit is cut.
    const size_t room = size - 1 - used;
    const size_t take = std::min(n, room);
    if (take) std::memcpy(buffer + used, text, take);
    buffer[used + take] = 0;
    return int(n + 1);
}
