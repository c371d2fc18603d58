#pragma once

#include "Platform/Hash.h"

#include <cstdint>

struct RValue;
class MemoryStream;
class ZVObjectBase;

// Slot storage shared by the data-structure classes: arrays of owned values from the
// engine allocator. Fresh slots are zero bytes, which read as the real 0.

// Resizes to newCount slots: kept slots keep their values, fresh ones are the real 0;
// slots beyond a smaller size must have been released by the caller.
void DS_ResizeSlots(RValue*& items, int32_t oldCount, int32_t newCount);
// Releases slots from .. to - 1 (each becomes undefined).
void DS_ReleaseSlots(RValue* items, int32_t from, int32_t to);
// Releases every slot and frees the storage.
void DS_FreeSlots(RValue*& items, int32_t count);
// The value with both nesting marks cleared.
void DS_StripMarks(RValue* value);

void DS_MarkValues(const RValue* items, int32_t count, void* marker, int generation);
void DS_CollectValues(const RValue* items, int32_t count, CPointerArray<ZVObjectBase>* list);

// Value records of the text forms. Modes of the reader: 0 current, 1 legacy (every record
// is {kind, double, string} and reads as the string), 2 the first versions.
constexpr int kDSReadCurrent = 0;
constexpr int kDSReadLegacy = 1;
constexpr int kDSReadFirst = 2;
void DS_WriteValue(MemoryStream* stream, const RValue* value);
// value must be a live value (its content is released first).
void DS_ReadValue(RValue* value, MemoryStream* stream, int mode);
// Whether a count read from a text may be believed: not negative, and not so much larger
// than the bytes left that a damaged text could make the reader allocate without end.
bool DS_TextCountOk(int64_t count, const MemoryStream* stream);
// The stream's bytes as the hex text of a write built-in (a new engine block).
char* DS_StreamText(const MemoryStream* stream);
