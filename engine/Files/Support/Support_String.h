#pragma once

#include <cstdint>
#include <string>

// The text routines behind the string built-ins. Positions count code points from 1; texts
// are NUL-terminated UTF-8 and never null.

// count code points from index (index below 1 counts as 1, count below 0 as 0).
std::string String_Copy(const char* text, int32_t index, int32_t count);
std::string String_Delete(const char* text, int32_t index, int32_t count);
// text with sub inserted before code point index (clamped to the text).
std::string String_Insert(const char* sub, const char* text, int32_t index);
// 1-based code-point position of the first occurrence, 0 when none or either is empty.
int32_t String_Pos(const char* sub, const char* text);
// Occurrences tried at every byte, overlapping ones included; an empty sub gives the byte length.
int32_t String_Count(const char* sub, const char* text);
std::string String_Replace(const char* text, const char* sub, const char* with, bool all);
std::string String_Repeat(const char* text, int32_t count);
// Case mapping through a fixed UTF-8 locale, whatever the process or user locale.
std::string String_CaseMap(const char* text, bool upper);
// Keeps ASCII letters (letters), digits (digits) or both.
std::string String_Filter(const char* text, bool letters, bool digits);
// Fixed-point text: width total + decimals (+ 1 for the point when decimals > 0).
std::string String_Format(double value, int32_t total, int32_t decimals);
// Every '#' not preceded by a backslash becomes CR LF.
std::string String_HashToNewline(const char* text);
// The code point at the 1-based position (0 and 1 both name the first); -1 past the end.
int64_t String_OrdAt(const char* text, int32_t position);
// The byte at the 1-based position; the last byte at or past the end; 0 for an empty text.
int32_t String_ByteAt(const char* text, int32_t position);
