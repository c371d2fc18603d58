/*
 * Turns values into the link's little-endian bytes and reads request fields back out of a packet.
 * The writer's wider integer, float and pointer fields all go through U32, so the byte order is
 * settled there. On the reading side a failed check goes through Ok, which marks the request as
 * failed for good. Debug_WriteValue joins the writer to the shared set of sent addresses.
 */
#include "Files/Debug/Debug_Wire.h"

#include "Files/Code/Code_Value.h"

#include <cstring>

void CDebugWriter::U16(uint16_t v)
{
    m_out.push_back(uint8_t(v));
    m_out.push_back(uint8_t(v >> 8));
}

void CDebugWriter::U32(uint32_t v)
{
    const uint8_t b[4] = {uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), uint8_t(v >> 24)};
    m_out.insert(m_out.end(), b, b + 4);
}

void CDebugWriter::U64(uint64_t v)
{
    U32(uint32_t(v));
    U32(uint32_t(v >> 32));
}

void CDebugWriter::F32(float v)
{
    uint32_t bits;
    std::memcpy(&bits, &v, 4);
    U32(bits);
}

void CDebugWriter::F64(double v)
{
    uint64_t bits;
    std::memcpy(&bits, &v, 8);
    U64(bits);
}

void CDebugWriter::Raw(const void* bytes, size_t n)
{
    if (n == 0) return;
    const auto* p = static_cast<const uint8_t*>(bytes);
    m_out.insert(m_out.end(), p, p + n);
}

void CDebugWriter::String(const char* text)
{
    if (!text) text = "<null>";
    String(text, std::strlen(text));
}

void CDebugWriter::String(const char* text, size_t length)
{
    U32(uint32_t(length + 1));
    Raw(text, length);
    U8(0);
}

size_t CDebugWriter::Reserve32()
{
    const size_t at = m_out.size();
    U32(0);
    return at;
}

// Lowest byte first, as U32 writes it: 0x12345678 becomes 78 56 34 12. An offset whose four bytes
// are not all in the buffer is ignored.
void CDebugWriter::PatchU32(size_t at, uint32_t v)
{
    if (at + 4 > m_out.size()) return;
    for (int i = 0; i < 4; ++i) m_out[at + size_t(i)] = uint8_t(v >> (8 * i));
}

bool CDebugRequest::F64(double& v)
{
    uint64_t bits;
    if (!U64(bits)) return false;
    std::memcpy(&v, &bits, 8);
    return true;
}

bool CDebugRequest::String(std::string& out)
{
    uint32_t count = 0;
    if (!U32(count)) return false;
    // Checked before the buffer is made, so a count larger than the packet allocates nothing.
    if (count > kDebugMaxString || count > m_in.Remaining()) return Ok(false);
    std::string bytes(count, '\0');
    if (!Bytes(bytes.data(), count)) return false;
    out.assign(bytes.c_str());
    return true;
}

bool CDebugRequest::Count(uint32_t& n, size_t itemBytes)
{
    if (!U32(n)) return false;
    // Divides rather than multiplies, so a huge count cannot overflow: with 20 bytes left and
    // 8-byte items, 2 passes and 3 fails.
    if (itemBytes > 0 && n > m_in.Remaining() / itemBytes) return Ok(false);
    return true;
}

namespace {
size_t DebugWire_replyLimit = kDebugMaxReply;
}

void Debug_SetReplyLimitForTest(size_t bytes)
{
    DebugWire_replyLimit = bytes ? bytes : kDebugMaxReply;
}

size_t Debug_ReplyLimit()
{
    return DebugWire_replyLimit;
}

CDebugSentAddresses& Debug_SentAddresses()
{
    static CDebugSentAddresses sent;
    return sent;
}

void Debug_WriteValue(CDebugWriter& w, const RValue& value)
{
    w.U32(value.m_kind);
    // The top four bits are ignored for the choice, though the kind word above is sent whole.
    switch (value.m_kind & 0x0FFFFFFFu) {
        case VALUE_REAL:
        case VALUE_BOOL:
            w.F64(value.m_real);
            break;
        case VALUE_STRING:
            if (!value.m_str)
                w.String(nullptr);
            else if (value.m_str->m_text)
                w.String(value.m_str->m_text, size_t(value.m_str->m_length));
            else
                w.String("", 0);
            break;
        case VALUE_ARRAY:
        case VALUE_OBJECT:
            // Recorded here so that a later request may name this address; a VALUE_PTR address is
            // sent without being recorded.
            Debug_SentAddresses().Add(value.m_ptr);
            w.Pointer(value.m_ptr);
            break;
        case VALUE_PTR:
            w.Pointer(value.m_ptr);
            break;
        case VALUE_INT32:
            w.S32(value.m_i32);
            break;
        case VALUE_INT64:
            w.U64(uint64_t(value.m_i64));
            break;
        default:
            break;
    }
}
