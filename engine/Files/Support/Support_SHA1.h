#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// The SHA-1 message digest over a caller's context: SHA1_Reset, any number of SHA1_Input
// calls, then SHA1_Result; the digest is the five words of intermediate_hash, H0 first.
struct SHA1Context
{
    uint32_t intermediate_hash[5];  // H0..H4
    uint32_t length_low;            // message length in bits, low and high words
    uint32_t length_high;
    int16_t message_block_index;  // next free byte of message_block
    uint8_t message_block[64];
    uint8_t computed;   // SHA1_Result has padded the message
    uint8_t corrupted;  // input after the result, or a length past 2^64 bits
};

SHA1Context* SHA1_Reset(SHA1Context* context);
// Appends count bytes; a missing context or data, or a count of 0, does nothing. Input after
// SHA1_Result, or into a corrupted context, sets the corrupted flag and is ignored.
void SHA1_Input(SHA1Context* context, const void* data, size_t count);
// Pads the message the first time it is called; later calls change nothing. False when the
// context is corrupted (or missing), else true.
bool SHA1_Result(SHA1Context* context);
// Compresses the full message block into the intermediate hash and empties the block.
void SHA1_ProcessBlock(SHA1Context* context);
// The 0x80 byte, zeros and the 64-bit big-endian bit length, in one or two blocks.
void SHA1_PadMessage(SHA1Context* context);

// The digest of a finished context as 40 lower-case hexadecimal digits (each word "%08x").
std::string SHA1_DigestText(const SHA1Context& context);
// The digest as its 20 bytes, each word most significant byte first.
void SHA1_DigestBytes(const SHA1Context& context, uint8_t out[20]);
// The digest of count bytes, and of a zero-terminated text without its terminator (a
// missing text counts as empty), as 40 lower-case hexadecimal digits.
std::string SHA1_HexDigest(const void* data, size_t count);
std::string SHA1_HexDigestOfString(const char* text);
