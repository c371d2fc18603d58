/*
 * Computes MD5 digests piece by piece. The start state is loaded first, whole 64-byte blocks are
 * then mixed into it while any remainder waits in the context, and the final step feeds its
 * padding through the same update path before writing out the digest. The bit count doubles as the
 * fill position of the waiting block, so a context must be initialised before use and again before
 * another message. The one-call helpers run that sequence on a local context.
 */
#include "Files/Support/Support_MD5.h"

#include <cstring>

namespace {
// n must stay within 1 to 31: 0 would shift right by 32, which is undefined for a 32-bit value.
// The shift table holds 4 to 23.
uint32_t MD5_Rotl(uint32_t x, int n)
{
    return (x << n) | (x >> (32 - n));
}

// Built byte by byte, so neither host byte order nor alignment of p matters: 01 02 03 04 gives
// 0x04030201.
uint32_t MD5_LoadLE(const uint8_t* p)
{
    return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
}

void MD5_StoreLE(uint8_t* p, uint32_t v)
{
    p[0] = static_cast<uint8_t>(v);
    p[1] = static_cast<uint8_t>(v >> 8);
    p[2] = static_cast<uint8_t>(v >> 16);
    p[3] = static_cast<uint8_t>(v >> 24);
}

// Per-step shift amounts, four per round.
constexpr int kMD5_Shifts[4][4] = {{7, 12, 17, 22}, {5, 9, 14, 20}, {4, 11, 16, 23}, {6, 10, 15, 21}};

// The additive constants: floor(|sin(i + 1)| x 2^32) for step i.
constexpr uint32_t kMD5_Sines[64] = {
    0xd76aa478, 0xe8c7b756, 0x242070db, 0xc1bdceee, 0xf57c0faf, 0x4787c62a, 0xa8304613, 0xfd469501,
    0x698098d8, 0x8b44f7af, 0xffff5bb1, 0x895cd7be, 0x6b901122, 0xfd987193, 0xa679438e, 0x49b40821,
    0xf61e2562, 0xc040b340, 0x265e5a51, 0xe9b6c7aa, 0xd62f105d, 0x02441453, 0xd8a1e681, 0xe7d3fbc8,
    0x21e1cde6, 0xc33707d6, 0xf4d50d87, 0x455a14ed, 0xa9e3e905, 0xfcefa3f8, 0x676f02d9, 0x8d2a4c8a,
    0xfffa3942, 0x8771f681, 0x6d9d6122, 0xfde5380c, 0xa4beea44, 0x4bdecfa9, 0xf6bb4b60, 0xbebfbc70,
    0x289b7ec6, 0xeaa127fa, 0xd4ef3085, 0x04881d05, 0xd9d4d039, 0xe6db99e5, 0x1fa27cf8, 0xc4ac5665,
    0xf4292244, 0x432aff97, 0xab9423a7, 0xfc93a039, 0x655b59c3, 0x8f0ccc92, 0xffeff47d, 0x85845dd1,
    0x6fa87e4f, 0xfe2ce6e0, 0xa3014314, 0x4e0811a1, 0xf7537e82, 0xbd3af235, 0x2ad7d2bb, 0xeb86d391,
};

constexpr char kMD5_Hex[] = "0123456789abcdef";
}  // namespace

MD5Context* MD5_Init(MD5Context* context)
{
    if (!context) return context;
    std::memset(context, 0, sizeof(*context));
    context->state[0] = 0x67452301u;
    context->state[1] = 0xefcdab89u;
    context->state[2] = 0x98badcfeu;
    context->state[3] = 0x10325476u;
    return context;
}

void MD5_Transform(uint32_t state[4], const uint8_t block[64])
{
    uint32_t x[16];
    for (int i = 0; i < 16; ++i) x[i] = MD5_LoadLE(block + 4 * i);
    uint32_t a = state[0], b = state[1], c = state[2], d = state[3];
    for (int i = 0; i < 64; ++i) {
        const int round = i / 16;
        uint32_t f;
        int k;
        switch (round) {
            case 0:
                f = (b & c) | (~b & d);
                k = i;
                break;
            case 1:
                f = (b & d) | (c & ~d);
                // The index steps through the block by 5 from word 1 (1, 6, 11, 0, ...), so a
                // round still uses each of the 16 words once.
                k = (5 * i + 1) & 15;
                break;
            case 2:
                f = b ^ c ^ d;
                k = (3 * i + 5) & 15;
                break;
            default:
                f = c ^ (b | ~d);
                k = (7 * i) & 15;
                break;
        }
        // The sums wrap modulo 2^32, which the algorithm relies on, so these must stay unsigned.
        const uint32_t next = b + MD5_Rotl(a + f + kMD5_Sines[i] + x[k], kMD5_Shifts[round][i & 3]);
        a = d;
        d = c;
        c = b;
        b = next;
    }
    state[0] += a;
    state[1] += b;
    state[2] += c;
    state[3] += d;
}

void MD5_Update(MD5Context* context, const void* data, size_t count)
{
    if (!context || !data || count == 0) return;
    // Read before the new length is stored, since the old bit count tells how many bytes are
    // already waiting.
    size_t used = (context->bits[0] >> 3) & 63;
    // The length is kept modulo 2^64 bits, as the padding records it.
    const uint64_t bits = ((uint64_t(context->bits[1]) << 32) | context->bits[0]) + uint64_t(count) * 8;
    context->bits[0] = static_cast<uint32_t>(bits);
    context->bits[1] = static_cast<uint32_t>(bits >> 32);

    const uint8_t* p = static_cast<const uint8_t*>(data);
    if (used) {
        // With 60 bytes waiting and 10 arriving, 4 complete the block and the other 6 end up at
        // the start of the buffer.
        const size_t take = count < 64 - used ? count : 64 - used;
        std::memcpy(context->in + used, p, take);
        p += take;
        count -= take;
        used += take;
        if (used < 64) return;
        MD5_Transform(context->state, context->in);
    }
    for (; count >= 64; p += 64, count -= 64) MD5_Transform(context->state, p);
    if (count) std::memcpy(context->in, p, count);
}

void MD5_Final(MD5Context* context)
{
    if (!context) return;
    uint8_t length[8];
    // The length is saved before padding, because the padding goes through MD5_Update and raises
    // the bit count too.
    MD5_StoreLE(length, context->bits[0]);
    MD5_StoreLE(length + 4, context->bits[1]);
    const size_t used = (context->bits[0] >> 3) & 63;
    uint8_t pad[72] = {0x80};
    // Padding stops 8 bytes short of a block end: 3 bytes in use take 53, while 60 take 60 and
    // spill into a second block. At least the 0x80 byte is added, and at most 64 bytes.
    MD5_Update(context, pad, used < 56 ? 56 - used : 120 - used);
    MD5_Update(context, length, 8);
    for (int i = 0; i < 4; ++i) MD5_StoreLE(context->digest + 4 * i, context->state[i]);
}

std::string MD5_DigestText(const MD5Context& context)
{
    std::string text(32, '0');
    for (int i = 0; i < 16; ++i) {
        text[2 * i] = kMD5_Hex[context.digest[i] >> 4];
        text[2 * i + 1] = kMD5_Hex[context.digest[i] & 15];
    }
    return text;
}

std::string MD5_HexDigest(const void* data, size_t count)
{
    MD5Context context;
    MD5_Init(&context);
    MD5_Update(&context, data, count);
    MD5_Final(&context);
    return MD5_DigestText(context);
}

std::string MD5_HexDigestOfString(const char* text)
{
    return MD5_HexDigest(text, text ? std::strlen(text) : 0);
}
