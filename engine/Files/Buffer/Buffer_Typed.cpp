/*
 * Passes typed numbers on to IBuffer's own methods and turns their result codes, where 0 is
 * success, into a bool.
 */
#include "Files/Buffer/Buffer_Typed.h"

#include "Files/Buffer/IBuffer.h"

void Buffer_WriteS32(IBuffer* buffer, int32_t value)
{
    buffer->WriteS32(value);
}

void Buffer_WriteU32(IBuffer* buffer, uint32_t value)
{
    buffer->WriteU32(value);
}

void Buffer_WriteF32(IBuffer* buffer, float value)
{
    buffer->WriteF32(value);
}

bool Buffer_ReadS32(IBuffer* buffer, int32_t* out)
{
    // Reading into a local keeps a failed read from reaching out. The other two readers do the
    // same.
    int32_t v = 0;
    if (buffer->ReadS32(v) != 0) return false;
    *out = v;
    return true;
}

bool Buffer_ReadU32(IBuffer* buffer, uint32_t* out)
{
    uint32_t v = 0;
    if (buffer->ReadU32(v) != 0) return false;
    *out = v;
    return true;
}

bool Buffer_ReadF32(IBuffer* buffer, float* out)
{
    float v = 0;
    if (buffer->ReadF32(v) != 0) return false;
    *out = v;
    return true;
}
