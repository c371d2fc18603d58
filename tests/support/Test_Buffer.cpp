#include "support/Test_Buffer.h"

#include "Files/Code/Code_Convert.h"
#include "Files/Code/Code_Value.h"

#include <cstring>

namespace {
template <typename T>
void TestBuffer_Put(std::vector<uint8_t>& bytes, T v)
{
    uint8_t raw[sizeof v];
    std::memcpy(raw, &v, sizeof v);
    bytes.insert(bytes.end(), raw, raw + sizeof v);
}
}  // namespace

void CTestBuffer::Write(int type, const RValue* value)
{
    switch (type) {
        case BUFFER_S16:
            TestBuffer_Put<int16_t>(m_bytes, static_cast<int16_t>(RValue_ToInt64(value)));
            break;
        case BUFFER_S32:
            TestBuffer_Put<int32_t>(m_bytes, static_cast<int32_t>(RValue_ToInt64(value)));
            break;
        case BUFFER_F64:
            TestBuffer_Put<double>(m_bytes, RValue_ToReal(value));
            break;
        case BUFFER_U64:
            TestBuffer_Put<int64_t>(m_bytes, RValue_ToInt64(value));
            break;
        default:
            break;
    }
}

bool CTestBuffer::Read(int type, RValue* out)
{
    const size_t n = type == BUFFER_S16 ? 2 : type == BUFFER_S32 ? 4 : 8;
    RValue_Free(out);
    out->m_flags = 0;
    if (Remaining() < n) {
        out->m_kind = VALUE_UNDEFINED;
        return false;
    }
    if (type == BUFFER_S16) {
        int16_t v;
        std::memcpy(&v, &m_bytes[m_pos], 2);
        out->m_real = v;
        out->m_kind = VALUE_REAL;
    } else if (type == BUFFER_S32) {
        int32_t v;
        std::memcpy(&v, &m_bytes[m_pos], 4);
        out->m_real = v;
        out->m_kind = VALUE_REAL;
    } else if (type == BUFFER_F64) {
        std::memcpy(&out->m_real, &m_bytes[m_pos], 8);
        out->m_kind = VALUE_REAL;
    } else {
        std::memcpy(&out->m_i64, &m_bytes[m_pos], 8);
        out->m_kind = VALUE_INT64;
    }
    m_pos += n;
    return true;
}

void CTestBuffer::WriteString(const char* text)
{
    m_bytes.insert(m_bytes.end(), text, text + std::strlen(text) + 1);
}

char* CTestBuffer::ReadString()
{
    const void* nul = std::memchr(m_bytes.data() + m_pos, 0, Remaining());
    if (!nul) return nullptr;
    char* text = VM_StrDup(reinterpret_cast<const char*>(m_bytes.data() + m_pos));
    m_pos = static_cast<size_t>(static_cast<const uint8_t*>(nul) - m_bytes.data()) + 1;
    return text;
}
