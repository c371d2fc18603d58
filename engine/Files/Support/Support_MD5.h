#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// The MD5 message digest over a caller's context: MD5_Init, any number of MD5_Update calls,
// then MD5_Final, which leaves the 16 digest bytes in the context.
struct MD5Context
{
    uint32_t bits[2];    // message length in bits, low word first
    uint32_t state[4];   // A, B, C, D
    uint8_t in[64];      // the block being filled; bits[0] / 8 mod 64 bytes are in use
    uint8_t digest[16];  // set by MD5_Final
};

MD5Context* MD5_Init(MD5Context* context);
// Appends count bytes; a missing context or data, or a count of 0, does nothing.
void MD5_Update(MD5Context* context, const void* data, size_t count);
// Pads, appends the bit length and stores A, B, C, D (each little-endian) in digest.
void MD5_Final(MD5Context* context);
// The four rounds over one 64-byte block.
void MD5_Transform(uint32_t state[4], const uint8_t block[64]);

// The digest of a finished context as 32 lower-case hexadecimal digits.
std::string MD5_DigestText(const MD5Context& context);
// The digest of count bytes, and of a zero-terminated text without its terminator (a
// missing text counts as empty), as 32 lower-case hexadecimal digits.
std::string MD5_HexDigest(const void* data, size_t count);
std::string MD5_HexDigestOfString(const char* text);
