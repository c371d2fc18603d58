#pragma once

#include <cstdint>
#include <string>

// Base64 with the standard alphabet (A-Z, a-z, 0-9, '+', '/') and '=' padding. No line
// breaks are written, and none are skipped when reading: the decoder stops at the first
// '=' or at the first character outside the alphabet.

// Bytes a destination of Base64_Encode needs for count source bytes, its zero byte included.
int64_t Base64_EncodedSize(int32_t count);
// Writes 4 x ceil(count / 3) characters and a zero byte to destination, which must hold
// Base64_EncodedSize(count) bytes. A count of 0 or less, or a missing source, writes only the
// zero byte; a missing destination writes nothing.
void Base64_Encode(const void* source, int32_t count, char* destination);
// The encoding of count bytes as a string (empty for a count of 0 or less).
std::string Base64_EncodeToString(const void* source, int32_t count);

// Decodes the zero-terminated text into destination, never writing past capacity bytes.
// With terminate, at most capacity - 1 data bytes are stored and a zero byte follows them
// only while the write position is still before the last byte of the destination; without
// it, up to capacity bytes are stored and nothing else. A final group of 2 or 3 characters
// gives 1 or 2 bytes; a lone character gives none. A missing text decodes as empty.
void Base64_Decode(const char* text, int32_t capacity, void* destination, bool terminate);
// The number of bytes the text decodes to, judged from its length and its last group; it is
// never below what Base64_Decode produces, so it can size the destination. 0 for a missing
// or empty text.
int32_t Base64_DecodedLength(const char* text);
