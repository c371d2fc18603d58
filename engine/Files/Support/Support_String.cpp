#include "Files/Support/Support_String.h"

#include "Files/Support/Support_UTF8.h"

#include <clocale>
#include <cstdio>
#include <cstring>
#include <cwctype>

namespace {
// Bounds for script-given widths: past them the text would only be padding.
constexpr int32_t kSupportString_MaxField = 4096;

const char* SupportString_At(const char* text, int32_t index)
{
    return UTF8_Skip(text, index < 0 ? 0 : index);
}

// The byte offset of the first code-point-aligned occurrence of sub at or after from.
const char* SupportString_Find(const char* from, const char* sub)
{
    const int32_t n = UTF8_Length(sub);
    if (n == 0) return nullptr;
    for (const char* p = from; *p; UTF8_DecodeChar(&p)) {
        if (UTF8_CompareN(p, sub, n) == 0) return p;
    }
    return nullptr;
}

// The fixed locale for case mapping: C.UTF-8 when the system has it (made once).
locale_t SupportString_CaseLocale()
{
    static const locale_t loc = newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(nullptr));
    return loc;
}

uint32_t SupportString_MapChar(uint32_t cp, bool upper)
{
    // Code points beyond 16 bits pass through unchanged.
    if (cp > 0xFFFF) return cp;
    const locale_t loc = SupportString_CaseLocale();
    const wint_t w = static_cast<wint_t>(cp);
    if (!loc) {
        if (upper) return (cp >= 'a' && cp <= 'z') ? cp - 32 : cp;
        return (cp >= 'A' && cp <= 'Z') ? cp + 32 : cp;
    }
    if (upper) return iswlower_l(w, loc) ? static_cast<uint32_t>(towupper_l(w, loc)) & 0xFFFF : cp;
    return iswupper_l(w, loc) ? static_cast<uint32_t>(towlower_l(w, loc)) & 0xFFFF : cp;
}

void SupportString_AppendChar(std::string& out, uint32_t cp)
{
    char bytes[4];
    char* p = bytes;
    UTF8_EncodeChar(&p, cp);
    out.append(bytes, static_cast<size_t>(p - bytes));
}
}  // namespace

std::string String_Copy(const char* text, int32_t index, int32_t count)
{
    if (count < 0) count = 0;
    if (index < 1) index = 1;
    const char* from = SupportString_At(text, index - 1);
    const char* to = UTF8_Skip(from, count);
    return std::string(from, static_cast<size_t>(to - from));
}

std::string String_Delete(const char* text, int32_t index, int32_t count)
{
    std::string copy(text);
    char* p = copy.data();
    UTF8_DeleteChars(&p, index, count);
    return std::string(p);
}

std::string String_Insert(const char* sub, const char* text, int32_t index)
{
    const int32_t n = UTF8_Length(text);
    int32_t at = index - 1;
    if (at < 0) at = 0;
    if (at > n) at = n;
    const char* split = UTF8_Skip(text, at);
    std::string out(text, static_cast<size_t>(split - text));
    out += sub;
    out += split;
    return out;
}

int32_t String_Pos(const char* sub, const char* text)
{
    if (!*sub || !*text) return 0;
    const int32_t n = UTF8_Length(sub);
    int32_t position = 0;
    for (const char* p = text; *p; UTF8_DecodeChar(&p), ++position) {
        if (UTF8_CompareN(p, sub, n) == 0) return position + 1;
    }
    return 0;
}

int32_t String_Count(const char* sub, const char* text)
{
    const size_t length = std::strlen(text);
    const size_t n = std::strlen(sub);
    if (n == 0) return static_cast<int32_t>(length);
    int32_t count = 0;
    for (size_t i = 0; i + n <= length; ++i) {
        if (std::memcmp(text + i, sub, n) == 0) ++count;
    }
    return count;
}

std::string String_Replace(const char* text, const char* sub, const char* with, bool all)
{
    if (!*sub || !*text) return text;
    std::string out;
    const size_t n = std::strlen(sub);
    const char* rest = text;
    while (const char* hit = SupportString_Find(rest, sub)) {
        out.append(rest, static_cast<size_t>(hit - rest));
        out += with;
        rest = hit + n;
        if (!all) break;
    }
    out += rest;
    return out;
}

std::string String_Repeat(const char* text, int32_t count)
{
    std::string out;
    if (count <= 0) return out;
    const size_t n = std::strlen(text);
    out.reserve(n * static_cast<size_t>(count));
    for (int32_t i = 0; i < count; ++i) out.append(text, n);
    return out;
}

std::string String_CaseMap(const char* text, bool upper)
{
    std::string out;
    for (const char* p = text; *p;)
        SupportString_AppendChar(out, SupportString_MapChar(UTF8_DecodeChar(&p), upper));
    return out;
}

std::string String_Filter(const char* text, bool letters, bool digits)
{
    std::string out;
    for (const char* p = text; *p; ++p) {
        const char c = *p;
        const bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
        const bool digit = c >= '0' && c <= '9';
        if ((letters && letter) || (digits && digit)) out += c;
    }
    return out;
}

std::string String_Format(double value, int32_t total, int32_t decimals)
{
    if (total < 0) total = 0;
    if (decimals < 0) decimals = 0;
    if (total > kSupportString_MaxField) total = kSupportString_MaxField;
    if (decimals > kSupportString_MaxField) decimals = kSupportString_MaxField;
    const int width = total + decimals + (decimals > 0 ? 1 : 0);
    // The C locale for this thread during the print: a decimal point whatever the process
    // locale is set to.
    static const locale_t cLocale = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
    const locale_t previous = cLocale ? uselocale(cLocale) : static_cast<locale_t>(nullptr);
    std::string out;
    const int n = std::snprintf(nullptr, 0, "%*.*f", width, decimals, value);
    if (n > 0) {
        out.assign(static_cast<size_t>(n) + 1, '\0');
        std::snprintf(out.data(), out.size(), "%*.*f", width, decimals, value);
        out.resize(static_cast<size_t>(n));
    }
    if (previous) uselocale(previous);
    return out;
}

std::string String_HashToNewline(const char* text)
{
    std::string out;
    uint32_t previous = 0;
    for (const char* p = text; *p;) {
        const uint32_t cp = UTF8_DecodeChar(&p);
        if (cp == '#' && previous != '\\')
            out += "\r\n";
        else
            SupportString_AppendChar(out, cp);
        previous = cp;
    }
    return out;
}

int64_t String_OrdAt(const char* text, int32_t position)
{
    const char* at = SupportString_At(text, position - 1);
    if (!*at) return -1;
    return UTF8_DecodeChar(&at);
}

int32_t String_ByteAt(const char* text, int32_t position)
{
    const int32_t length = static_cast<int32_t>(std::strlen(text));
    if (length == 0) return 0;
    int32_t index = position - 1;
    if (index < 0) index = 0;
    if (index >= length) index = length - 1;
    return static_cast<unsigned char>(text[index]);
}
