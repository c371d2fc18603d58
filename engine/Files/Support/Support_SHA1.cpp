/*
 * Computes SHA-1 digests piece by piece. Input is copied into the context's block, which is
 * compressed into the five hash words whenever it fills; asking for the result pads the message
 * and compresses what remains. Reset must come first, and the digest is complete only after the
 * result step succeeds. The two flags guard that order: one stops the padding from running twice,
 * the other makes a spoilt context stay failed until it is reset.
 */
#include "Files/Support/Support_SHA1.h"

#include <cstring>

namespace {
uint32_t SHA1_Rotl(uint32_t x, int n)
{
    return (x << n) | (x >> (32 - n));
}

constexpr char kSHA1_Hex[] = "0123456789abcdef";
}  // namespace

SHA1Context* SHA1_Reset(SHA1Context* context)
{
    if (!context) return context;
    // Zeroing also empties the block and clears both flags, which is what makes a used context
    // ready for a new message.
    std::memset(context, 0, sizeof(*context));
    context->intermediate_hash[0] = 0x67452301u;
    context->intermediate_hash[1] = 0xEFCDAB89u;
    context->intermediate_hash[2] = 0x98BADCFEu;
    context->intermediate_hash[3] = 0x10325476u;
    context->intermediate_hash[4] = 0xC3D2E1F0u;
    return context;
}

void SHA1_ProcessBlock(SHA1Context* context)
{
    uint32_t w[80];
    const uint8_t* b = context->message_block;
    // Words are read most significant byte first, whatever the host's order: 61 62 63 80 becomes
    // 0x61626380.
    for (int t = 0; t < 16; ++t)
        w[t] = (uint32_t(b[4 * t]) << 24) | (uint32_t(b[4 * t + 1]) << 16) | (uint32_t(b[4 * t + 2]) << 8) |
               b[4 * t + 3];
    for (int t = 16; t < 80; ++t) w[t] = SHA1_Rotl(w[t - 3] ^ w[t - 8] ^ w[t - 14] ^ w[t - 16], 1);

    uint32_t* h = context->intermediate_hash;
    uint32_t a = h[0], bb = h[1], c = h[2], d = h[3], e = h[4];
    for (int t = 0; t < 80; ++t) {
        uint32_t f, k;
        if (t < 20) {
            f = (bb & c) | (~bb & d);
            k = 0x5A827999u;
        } else if (t < 40) {
            f = bb ^ c ^ d;
            k = 0x6ED9EBA1u;
        } else if (t < 60) {
            f = (bb & c) | (bb & d) | (c & d);
            k = 0x8F1BBCDCu;
        } else {
            f = bb ^ c ^ d;
            k = 0xCA62C1D6u;
        }
        const uint32_t temp = SHA1_Rotl(a, 5) + f + e + w[t] + k;
        e = d;
        d = c;
        c = SHA1_Rotl(bb, 30);
        bb = a;
        a = temp;
    }
    // The working values are added to the previous hash rather than replacing it, which chains
    // each block to those before it.
    h[0] += a;
    h[1] += bb;
    h[2] += c;
    h[3] += d;
    h[4] += e;
    context->message_block_index = 0;
}

void SHA1_Input(SHA1Context* context, const void* data, size_t count)
{
    if (!context || !data || count == 0) return;
    if (context->computed || context->corrupted) {
        context->corrupted = 1;
        return;
    }
    // A message of 2^64 bits or more has no length field: the context is spoilt, not wrapped.
    const uint64_t bits = (uint64_t(context->length_high) << 32) | context->length_low;
    // Dividing the remaining room by 8 avoids computing count * 8 first, which could itself
    // overflow and pass the test.
    if (count > (UINT64_MAX - bits) / 8) {
        context->corrupted = 1;
        return;
    }
    const uint64_t total = bits + uint64_t(count) * 8;
    context->length_low = static_cast<uint32_t>(total);
    context->length_high = static_cast<uint32_t>(total >> 32);

    const uint8_t* p = static_cast<const uint8_t*>(data);
    while (count > 0) {
        const size_t used = static_cast<size_t>(context->message_block_index);
        const size_t take = count < 64 - used ? count : 64 - used;
        std::memcpy(context->message_block + used, p, take);
        p += take;
        count -= take;
        context->message_block_index = static_cast<int16_t>(used + take);
        // A full block is compressed at once, so the index is 0 to 63 between calls and padding
        // has room for its first byte.
        if (context->message_block_index == 64) SHA1_ProcessBlock(context);
    }
}

void SHA1_PadMessage(SHA1Context* context)
{
    // A reference, not a copy: SHA1_ProcessBlock sets the index to 0, and the second zero fill
    // relies on seeing that.
    int16_t& i = context->message_block_index;
    context->message_block[i++] = 0x80;
    // Fewer than 8 bytes left for the length: finish this block and pad into another.
    if (i > 56) {
        while (i < 64) context->message_block[i++] = 0;
        SHA1_ProcessBlock(context);
    }
    while (i < 56) context->message_block[i++] = 0;
    // The length goes high word first into bytes 56 to 63. For a 3-byte message it is 24 bits, so
    // byte 63 is 0x18 and the others are 0. A 55-byte message still fits one block; 56 bytes need
    // two.
    for (int k = 0; k < 4; ++k) {
        context->message_block[56 + k] = static_cast<uint8_t>(context->length_high >> (24 - 8 * k));
        context->message_block[60 + k] = static_cast<uint8_t>(context->length_low >> (24 - 8 * k));
    }
    SHA1_ProcessBlock(context);
}

bool SHA1_Result(SHA1Context* context)
{
    if (!context || context->corrupted) return false;
    // Padding again would compress another block and change the finished hash, so repeated calls
    // skip it.
    if (!context->computed) {
        SHA1_PadMessage(context);
        // The block held message bytes; clear it, as nothing more may be added.
        std::memset(context->message_block, 0, sizeof(context->message_block));
        context->computed = 1;
    }
    return true;
}

std::string SHA1_DigestText(const SHA1Context& context)
{
    std::string text(40, '0');
    // Shifts run from 28 down to 0, so the highest four bits of a word come first and leading
    // zeros are kept.
    for (int w = 0; w < 5; ++w)
        for (int n = 0; n < 8; ++n)
            text[8 * w + n] = kSHA1_Hex[(context.intermediate_hash[w] >> (28 - 4 * n)) & 15];
    return text;
}

void SHA1_DigestBytes(const SHA1Context& context, uint8_t out[20])
{
    for (int w = 0; w < 5; ++w)
        for (int k = 0; k < 4; ++k)
            out[4 * w + k] = static_cast<uint8_t>(context.intermediate_hash[w] >> (24 - 8 * k));
}

std::string SHA1_HexDigest(const void* data, size_t count)
{
    SHA1Context context;
    SHA1_Reset(&context);
    SHA1_Input(&context, data, count);
    SHA1_Result(&context);
    return SHA1_DigestText(context);
}

std::string SHA1_HexDigestOfString(const char* text)
{
    return SHA1_HexDigest(text, text ? std::strlen(text) : 0);
}
