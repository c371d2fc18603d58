#pragma once

#include <cstdint>

class IBuffer;

// Typed writes and reads of plain numbers through any engine buffer, as the saved records
// use them. A read answers false (out unchanged) when the value is not all there or is not a
// number of that type. Integers may come back as int32, int64 or real values.
void Buffer_WriteS32(IBuffer* buffer, int32_t value);
void Buffer_WriteU32(IBuffer* buffer, uint32_t value);
void Buffer_WriteF32(IBuffer* buffer, float value);
bool Buffer_ReadS32(IBuffer* buffer, int32_t* out);
bool Buffer_ReadU32(IBuffer* buffer, uint32_t* out);
bool Buffer_ReadF32(IBuffer* buffer, float* out);
