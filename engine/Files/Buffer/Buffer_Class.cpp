#include "Files/Buffer/Buffer_Class.h"

#include "Files/Code/Code_Convert.h"
#include "Files/Code/Code_Value.h"
#include "Files/Function/Function_Math.h"

#include <cmath>
#include <cstring>

namespace {
template <typename T>
T BufferClass_Load(const uint8_t* raw)
{
    T v;
    std::memcpy(&v, raw, sizeof v);
    return v;
}

// IEEE half precision, rounded to nearest even; overflow gives infinity, NaN stays NaN.
uint16_t BufferClass_ToHalf(float f)
{
    uint32_t bits;
    std::memcpy(&bits, &f, 4);
    const uint16_t sign = uint16_t((bits >> 16) & 0x8000u);
    const uint32_t exponent = (bits >> 23) & 0xFFu;
    uint32_t mantissa = bits & 0x7FFFFFu;
    if (exponent == 0xFF) return uint16_t(sign | 0x7C00u | (mantissa ? 0x200u : 0));
    const int e = int(exponent) - 127 + 15;
    if (e >= 31) return uint16_t(sign | 0x7C00u);
    if (e <= 0) {
        if (e < -10) return sign;
        mantissa |= 0x800000u;
        const int shift = 14 - e;
        uint32_t half = mantissa >> shift;
        const uint32_t rest = mantissa & ((1u << shift) - 1);
        const uint32_t midpoint = 1u << (shift - 1);
        if (rest > midpoint || (rest == midpoint && (half & 1))) ++half;
        return uint16_t(sign | half);
    }
    uint32_t half = (uint32_t(e) << 10) | (mantissa >> 13);
    const uint32_t rest = mantissa & 0x1FFFu;
    if (rest > 0x1000u || (rest == 0x1000u && (half & 1))) ++half;  // may carry into infinity
    return uint16_t(sign | half);
}

float BufferClass_FromHalf(uint16_t h)
{
    const uint32_t sign = uint32_t(h & 0x8000u) << 16;
    const uint32_t exponent = (h >> 10) & 0x1Fu;
    const uint32_t mantissa = h & 0x3FFu;
    if (exponent == 0) {
        const float value = std::ldexp(float(mantissa), -24);
        return sign ? -value : value;
    }
    uint32_t bits;
    if (exponent == 31) bits = sign | 0x7F800000u | (mantissa << 13);
    else bits = sign | ((exponent - 15 + 127) << 23) | (mantissa << 13);
    float f;
    std::memcpy(&f, &bits, 4);
    return f;
}

void BufferClass_SetReal(RValue* out, double d)
{
    out->m_real = d;
    out->m_flags = 0;
    out->m_kind = VALUE_REAL;
}
}  // namespace

CBuffer::CBuffer(const uint8_t* data, size_t size) : m_data(data, data + size) {}

size_t Buffer_TypeSize(int type)
{
    switch (type) {
        case BUFFER_U8:
        case BUFFER_S8:
        case BUFFER_BOOL:
            return 1;
        case BUFFER_U16:
        case BUFFER_S16:
        case BUFFER_F16:
            return 2;
        case BUFFER_U32:
        case BUFFER_S32:
        case BUFFER_F32:
            return 4;
        case BUFFER_F64:
        case BUFFER_U64:
            return 8;
        default:
            return 0;
    }
}

void CBuffer::Put(const void* bytes, size_t n)
{
    if (m_data.size() < m_pos + n) m_data.resize(m_pos + n);
    std::memcpy(m_data.data() + m_pos, bytes, n);
    m_pos += n;
}

bool CBuffer::Take(void* bytes, size_t n)
{
    if (Remaining() < n) return false;
    std::memcpy(bytes, m_data.data() + m_pos, n);
    m_pos += n;
    return true;
}

void CBuffer::Write(int type, const RValue* value)
{
    switch (type) {
        case BUFFER_U8:
        case BUFFER_S8: {
            const uint8_t v = uint8_t(RValue_ToInt64(value));
            Put(&v, 1);
            break;
        }
        case BUFFER_U16:
        case BUFFER_S16: {
            const uint16_t v = uint16_t(RValue_ToInt64(value));
            Put(&v, 2);
            break;
        }
        case BUFFER_U32:
        case BUFFER_S32: {
            const uint32_t v = uint32_t(RValue_ToInt64(value));
            Put(&v, 4);
            break;
        }
        case BUFFER_U64: {
            const int64_t v = RValue_ToInt64(value);
            Put(&v, 8);
            break;
        }
        case BUFFER_F16: {
            const uint16_t v = BufferClass_ToHalf(float(RValue_ToReal(value)));
            Put(&v, 2);
            break;
        }
        case BUFFER_F32: {
            const float v = float(RValue_ToReal(value));
            Put(&v, 4);
            break;
        }
        case BUFFER_F64: {
            const double v = RValue_ToReal(value);
            Put(&v, 8);
            break;
        }
        case BUFFER_BOOL: {
            const uint8_t v = RValue_ToBool(value) ? 1 : 0;
            Put(&v, 1);
            break;
        }
        case BUFFER_STRING:
        case BUFFER_TEXT: {
            char* printed = nullptr;
            const char* text = value->Kind() == VALUE_STRING ? RValue_GetStringPtr(value) : nullptr;
            if (value->Kind() != VALUE_STRING) text = printed = Math_ValueToString(value);
            if (!text) text = "";
            Put(text, std::strlen(text) + (type == BUFFER_STRING ? 1 : 0));
            if (printed) VM_Free(printed);
            break;
        }
        default:
            break;
    }
}

bool CBuffer::Read(int type, RValue* out)
{
    RValue_Free(out);
    out->m_i64 = 0;
    out->m_flags = 0;
    out->m_kind = VALUE_UNDEFINED;
    if (type == BUFFER_STRING || type == BUFFER_TEXT) {
        const size_t left = Remaining();
        const uint8_t* at = m_data.data() + m_pos;
        const void* nul = left ? std::memchr(at, 0, left) : nullptr;
        if (!nul && type == BUFFER_STRING) return false;
        const size_t length = nul ? size_t(static_cast<const uint8_t*>(nul) - at) : left;
        if (length > size_t(INT32_MAX)) return false;
        RValue_CreateStringBytes(out, reinterpret_cast<const char*>(at), int32_t(length));
        m_pos += length + (nul ? 1 : 0);
        return true;
    }
    const size_t n = Buffer_TypeSize(type);
    if (n == 0 || Remaining() < n) return false;
    const uint8_t* raw = m_data.data() + m_pos;
    m_pos += n;
    switch (type) {
        case BUFFER_U8: BufferClass_SetReal(out, raw[0]); break;
        case BUFFER_S8: BufferClass_SetReal(out, int8_t(raw[0])); break;
        case BUFFER_U16: BufferClass_SetReal(out, BufferClass_Load<uint16_t>(raw)); break;
        case BUFFER_S16: BufferClass_SetReal(out, BufferClass_Load<int16_t>(raw)); break;
        case BUFFER_U32: BufferClass_SetReal(out, BufferClass_Load<uint32_t>(raw)); break;
        case BUFFER_S32: BufferClass_SetReal(out, BufferClass_Load<int32_t>(raw)); break;
        case BUFFER_F16: BufferClass_SetReal(out, BufferClass_FromHalf(BufferClass_Load<uint16_t>(raw))); break;
        case BUFFER_F32: BufferClass_SetReal(out, BufferClass_Load<float>(raw)); break;
        case BUFFER_F64: BufferClass_SetReal(out, BufferClass_Load<double>(raw)); break;
        case BUFFER_BOOL:
            BufferClass_SetReal(out, raw[0] ? 1.0 : 0.0);
            out->m_kind = VALUE_BOOL;
            break;
        case BUFFER_U64:
            out->m_i64 = BufferClass_Load<int64_t>(raw);
            out->m_kind = VALUE_INT64;
            break;
        default:
            break;
    }
    return true;
}

void CBuffer::WriteString(const char* text)
{
    if (!text) text = "";
    Put(text, std::strlen(text) + 1);
}

char* CBuffer::ReadString()
{
    const size_t left = Remaining();
    const uint8_t* at = m_data.data() + m_pos;
    const void* nul = left ? std::memchr(at, 0, left) : nullptr;
    if (!nul) return nullptr;
    char* text = VM_StrDup(reinterpret_cast<const char*>(at));
    m_pos = size_t(static_cast<const uint8_t*>(nul) - m_data.data()) + 1;
    return text;
}
