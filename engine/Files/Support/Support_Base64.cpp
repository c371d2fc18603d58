#include "Files/Support/Support_Base64.h"

#include <cstring>
#include <limits>

namespace {
constexpr char kBase64_Alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// The 6-bit value of an alphabet character, or -1 for '=', the zero byte and anything else.
int Base64_Value(unsigned char c)
{
    if (c >= 'A' && c <= 'Z') return c - 'A';
    if (c >= 'a' && c <= 'z') return c - 'a' + 26;
    if (c >= '0' && c <= '9') return c - '0' + 52;
    if (c == '+') return 62;
    if (c == '/') return 63;
    return -1;
}
}  // namespace

int64_t Base64_EncodedSize(int32_t count)
{
    if (count <= 0) return 1;
    return 4 * ((static_cast<int64_t>(count) + 2) / 3) + 1;
}

void Base64_Encode(const void* source, int32_t count, char* destination)
{
    if (!destination) return;
    char* out = destination;
    if (source && count > 0) {
        const unsigned char* in = static_cast<const unsigned char*>(source);
        int32_t i = 0;
        for (; count - i >= 3; i += 3) {
            const uint32_t v = (uint32_t(in[i]) << 16) | (uint32_t(in[i + 1]) << 8) | in[i + 2];
            *out++ = kBase64_Alphabet[(v >> 18) & 63];
            *out++ = kBase64_Alphabet[(v >> 12) & 63];
            *out++ = kBase64_Alphabet[(v >> 6) & 63];
            *out++ = kBase64_Alphabet[v & 63];
        }
        const int32_t left = count - i;
        if (left > 0) {
            const uint32_t v = (uint32_t(in[i]) << 16) | (left == 2 ? uint32_t(in[i + 1]) << 8 : 0u);
            *out++ = kBase64_Alphabet[(v >> 18) & 63];
            *out++ = kBase64_Alphabet[(v >> 12) & 63];
            *out++ = left == 2 ? kBase64_Alphabet[(v >> 6) & 63] : '=';
            *out++ = '=';
        }
    }
    *out = '\0';
}

std::string Base64_EncodeToString(const void* source, int32_t count)
{
    std::string text(static_cast<size_t>(Base64_EncodedSize(source ? count : 0)), '\0');
    Base64_Encode(source, count, text.data());
    text.pop_back();
    return text;
}

void Base64_Decode(const char* text, int32_t capacity, void* destination, bool terminate)
{
    if (!destination || capacity <= 0) return;
    unsigned char* out = static_cast<unsigned char*>(destination);
    // Data bytes go below room; with terminate the last byte of the destination is never
    // used for data, and the zero byte only goes in while the write position is before it.
    const int32_t room = terminate ? capacity - 1 : capacity;
    int32_t w = 0;
    if (text) {
        const unsigned char* p = reinterpret_cast<const unsigned char*>(text);
        uint32_t group = 0;
        int have = 0;
        for (; w < room; ++p) {
            const int v = Base64_Value(*p);
            if (v < 0) break;
            group = (group << 6) | static_cast<uint32_t>(v);
            if (++have < 4) continue;
            const unsigned char bytes[3] = {static_cast<unsigned char>(group >> 16),
                                            static_cast<unsigned char>(group >> 8),
                                            static_cast<unsigned char>(group)};
            for (int k = 0; k < 3 && w < room; ++k) out[w++] = bytes[k];
            group = 0;
            have = 0;
        }
        // An unfinished group is completed with zero characters; its first have - 1 bytes count.
        if (have > 1 && w < room) {
            group <<= 6 * (4 - have);
            const unsigned char bytes[2] = {static_cast<unsigned char>(group >> 16),
                                            static_cast<unsigned char>(group >> 8)};
            for (int k = 0; k < have - 1 && w < room; ++k) out[w++] = bytes[k];
        }
    }
    if (terminate && w < capacity - 1) out[w] = '\0';
}

int32_t Base64_DecodedLength(const char* text)
{
    if (!text) return 0;
    const size_t length = std::strlen(text);
    if (length == 0) return 0;
    // The start of the last group of four; only the characters after its first one are
    // looked at, up to the end, a '=' or a character outside the alphabet.
    const size_t last = (length + 3) / 4 * 4 - 4;
    size_t tail = 0;
    for (size_t i = last + 1; i < length && Base64_Value(static_cast<unsigned char>(text[i])) >= 0; ++i)
        ++tail;
    const uint64_t total = static_cast<uint64_t>(last / 4) * 3 + tail;
    // A text too long for the result answers less than its full length; the decoder is
    // still bounded by the capacity it is given.
    if (total > static_cast<uint64_t>(std::numeric_limits<int32_t>::max()))
        return std::numeric_limits<int32_t>::max();
    return static_cast<int32_t>(total);
}
