#include "Files/Buffer/Buffer_Typed.h"

#include "Files/Buffer/IBuffer.h"
#include "Files/Code/Code_Value.h"

#include <cmath>

namespace {
void BufferTyped_Write(IBuffer* buffer, int type, double d)
{
    RValue v;
    v.m_real = d;
    v.m_flags = 0;
    v.m_kind = VALUE_REAL;
    buffer->Write(type, &v);
}

// Integers read back as int32 or int64 values, floats as reals: all are taken.
bool BufferTyped_Read(IBuffer* buffer, int type, double* out)
{
    RValue v;
    RValue_InitUnset(&v);
    bool ok = buffer->Read(type, &v) == 0;
    if (ok) {
        switch (v.Kind()) {
            case VALUE_REAL: *out = v.m_real; break;
            case VALUE_INT32: *out = v.m_i32; break;
            case VALUE_INT64: *out = double(v.m_i64); break;
            default: ok = false; break;
        }
    }
    RValue_Free(&v);
    return ok;
}
}  // namespace

void Buffer_WriteS32(IBuffer* buffer, int32_t value)
{
    BufferTyped_Write(buffer, BUFFER_S32, value);
}

void Buffer_WriteU32(IBuffer* buffer, uint32_t value)
{
    BufferTyped_Write(buffer, BUFFER_U32, value);
}

void Buffer_WriteF32(IBuffer* buffer, float value)
{
    BufferTyped_Write(buffer, BUFFER_F32, value);
}

bool Buffer_ReadS32(IBuffer* buffer, int32_t* out)
{
    double d = 0;
    if (!BufferTyped_Read(buffer, BUFFER_S32, &d) || !(d >= INT32_MIN && d <= INT32_MAX)) return false;
    *out = int32_t(d);
    return true;
}

bool Buffer_ReadU32(IBuffer* buffer, uint32_t* out)
{
    double d = 0;
    if (!BufferTyped_Read(buffer, BUFFER_U32, &d) || !(d >= 0 && d <= UINT32_MAX)) return false;
    *out = uint32_t(d);
    return true;
}

bool Buffer_ReadF32(IBuffer* buffer, float* out)
{
    double d = 0;
    if (!BufferTyped_Read(buffer, BUFFER_F32, &d)) return false;
    *out = float(d);
    return true;
}
