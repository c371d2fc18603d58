#include "Files/Support/Support_UTF8.h"

#include "Platform/MemoryManager.h"

#include <cctype>
#include <cstring>

namespace {
constexpr uint32_t kSupportUTF8_Replacement = 0xFFFD;

// Continuation bytes a lead byte announces; -1 for a byte that cannot start a sequence
// (a continuation byte, or 0xF8 up).
int SupportUTF8_Trail(unsigned char lead)
{
    if (lead < 0x80) return 0;
    if (lead < 0xC0) return -1;
    if (lead < 0xE0) return 1;
    if (lead < 0xF0) return 2;
    if (lead < 0xF8) return 3;
    return -1;
}

constexpr unsigned char kSupportUTF8_LeadMask[4] = {0x7F, 0x1F, 0x0F, 0x07};
}  // namespace

uint32_t UTF8_DecodeChar(const char** text)
{
    const unsigned char* p = reinterpret_cast<const unsigned char*>(*text);
    const unsigned char lead = *p;
    if (lead == 0) return 0;
    const int trail = SupportUTF8_Trail(lead);
    ++p;
    if (trail < 0) {
        *text = reinterpret_cast<const char*>(p);
        return kSupportUTF8_Replacement;
    }
    uint32_t cp = lead & kSupportUTF8_LeadMask[trail];
    // Each continuation byte is checked: a bad or cut-short sequence (the NUL included) reads
    // as U+FFFD, and the byte that broke it starts the next character.
    for (int i = 0; i < trail; ++i, ++p) {
        if ((*p & 0xC0) != 0x80) {
            *text = reinterpret_cast<const char*>(p);
            return kSupportUTF8_Replacement;
        }
        cp = (cp << 6) | (*p & 0x3Fu);
    }
    *text = reinterpret_cast<const char*>(p);
    // Overlong forms keep their value (they come out in the shortest form when rewritten).
    return cp > 0x10FFFF ? kSupportUTF8_Replacement : cp;
}

int UTF8_EncodedLength(uint32_t cp)
{
    if (cp < 0x80) return 1;
    if (cp < 0x800) return 2;
    if (cp < 0x10000) return 3;
    return 4;
}

void UTF8_EncodeChar(char** out, uint32_t cp)
{
    unsigned char* p = reinterpret_cast<unsigned char*>(*out);
    switch (UTF8_EncodedLength(cp)) {
        case 1:
            *p++ = static_cast<unsigned char>(cp);
            break;
        case 2:
            *p++ = static_cast<unsigned char>(0xC0 | ((cp >> 6) & 0x1F));
            *p++ = static_cast<unsigned char>(0x80 | (cp & 0x3F));
            break;
        case 3:
            *p++ = static_cast<unsigned char>(0xE0 | ((cp >> 12) & 0x0F));
            *p++ = static_cast<unsigned char>(0x80 | ((cp >> 6) & 0x3F));
            *p++ = static_cast<unsigned char>(0x80 | (cp & 0x3F));
            break;
        default:
            *p++ = static_cast<unsigned char>(0xF0 | ((cp >> 18) & 0x07));
            *p++ = static_cast<unsigned char>(0x80 | ((cp >> 12) & 0x3F));
            *p++ = static_cast<unsigned char>(0x80 | ((cp >> 6) & 0x3F));
            *p++ = static_cast<unsigned char>(0x80 | (cp & 0x3F));
            break;
    }
    *out = reinterpret_cast<char*>(p);
}

int32_t UTF8_Length(const char* text)
{
    if (!text) return 0;
    int32_t n = 0;
    while (*text) {
        UTF8_DecodeChar(&text);
        ++n;
    }
    return n;
}

uint32_t UTF8_FirstCodePoint(const char* text)
{
    if (!text) return 0;
    return UTF8_DecodeChar(&text);
}

const char* UTF8_Skip(const char* text, int32_t index)
{
    for (int32_t i = 0; i < index && *text; ++i) UTF8_DecodeChar(&text);
    return text;
}

int32_t UTF8_CompareN(const char* a, const char* b, int32_t n)
{
    if (n <= 0) return 0;
    int32_t done = 0;
    uint32_t ca = 0;
    uint32_t cb = 0;
    while (*a && *b && done < n) {
        ca = UTF8_DecodeChar(&a);
        cb = UTF8_DecodeChar(&b);
        if (ca != cb) return static_cast<int32_t>(ca - cb);
        ++done;
    }
    if (done == n) return 0;
    ca = *a ? UTF8_DecodeChar(&a) : 0;
    cb = *b ? UTF8_DecodeChar(&b) : 0;
    return static_cast<int32_t>(ca - cb);
}

int32_t UTF8_CompareNoCase(const char* a, const char* b)
{
    while (*a && *b) {
        const uint32_t ca = UTF8_DecodeChar(&a);
        const uint32_t cb = UTF8_DecodeChar(&b);
        const uint32_t la = ca < 0x80 ? static_cast<uint32_t>(std::tolower(static_cast<int>(ca))) : ca;
        const uint32_t lb = cb < 0x80 ? static_cast<uint32_t>(std::tolower(static_cast<int>(cb))) : cb;
        if (la != lb) return static_cast<int32_t>(ca - cb);
    }
    const uint32_t ca = *a ? UTF8_FirstCodePoint(a) : 0;
    const uint32_t cb = *b ? UTF8_FirstCodePoint(b) : 0;
    return static_cast<int32_t>(ca - cb);
}

const char* UTF8_FindString(const char* text, const char* needle)
{
    if (!text || !*text || !needle) return nullptr;
    return std::strstr(text, needle);
}

const char* UTF8_FindLastOfEither(const char* text, uint32_t c1, uint32_t c2)
{
    if (!text) return nullptr;
    const char* found = nullptr;
    while (*text) {
        const char* at = text;
        const uint32_t cp = UTF8_DecodeChar(&text);
        if (cp == c1 || cp == c2) found = at;
    }
    return found;
}

void UTF8_DeleteChars(char** place, int32_t position, int32_t count)
{
    char* text = *place;
    if (!text || count <= 0) return;
    const int32_t n = UTF8_Length(text);
    const int32_t start = position - 1;
    if (start < 0 || start >= n) return;
    if (count > n - start) count = n - start;
    const int32_t end = start + count;
    const char* read = text;
    char* write = nullptr;
    for (int32_t i = 0; i < end; ++i) {
        if (i == start) write = const_cast<char*>(read);
        UTF8_DecodeChar(&read);
    }
    // Each code point is rewritten in its shortest form; a bad sequence, whose U+FFFD could
    // be longer than its source bytes, is moved as it stands. The write position so stays
    // behind the read position.
    for (int32_t i = end; i < n; ++i) {
        const char* from = read;
        const uint32_t cp = UTF8_DecodeChar(&read);
        const int32_t source = int32_t(read - from);
        if (UTF8_EncodedLength(cp) > source) {
            std::memmove(write, from, size_t(source));
            write += source;
        } else {
            UTF8_EncodeChar(&write, cp);
        }
    }
    *write = 0;
}

char* Common_WideToNarrow(const uint16_t* wide)
{
    size_t n = 0;
    if (wide) {
        while (wide[n]) ++n;
    }
    char* out =
        static_cast<char*>(MemoryManager::Alloc(n + 1, "Files/Support/Support_UTF8", __LINE__, false));
    for (size_t i = 0; i < n; ++i) out[i] = static_cast<char>(wide[i] & 0xFF);
    out[n] = 0;
    return out;
}

char* StringBuilder::Reserve(int32_t n)
{
    if (m_capacity - m_length - 1 < n) {
        int32_t grown = m_capacity > 0 ? m_capacity * 3 / 2 : n * 3 / 2;
        if (grown - m_length - 1 < n) grown = (m_length + n) * 3 / 2 + 1;
        char* block = static_cast<char*>(
            MemoryManager::Alloc(static_cast<size_t>(grown), "Files/Support/Support_UTF8", __LINE__, false));
        if (m_text) std::memcpy(block, m_text, static_cast<size_t>(m_length));
        block[m_length] = 0;
        MemoryManager::Free(m_text);
        m_text = block;
        m_capacity = grown;
    }
    return m_text + m_length;
}

void StringBuilder::Append(const char* bytes, int32_t n)
{
    char* at = Reserve(n);
    std::memcpy(at, bytes, static_cast<size_t>(n));
    m_length += n;
    m_text[m_length] = 0;
}

void StringBuilder::Append(const char* text)
{
    if (!text) return;
    Append(text, static_cast<int32_t>(std::strlen(text)));
}

void StringBuilder::AppendChar(uint32_t cp)
{
    char* at = Reserve(4);
    UTF8_EncodeChar(&at, cp);
    m_length = static_cast<int32_t>(at - m_text);
    m_text[m_length] = 0;
}

void StringBuilder_Free(StringBuilder* builder)
{
    MemoryManager::Free(builder->m_text);
    builder->m_text = nullptr;
    builder->m_capacity = 0;
    builder->m_length = 0;
}
