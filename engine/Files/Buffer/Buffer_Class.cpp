/*
 * Byte-only storage for the fast buffer, where each access is checked against m_size and a refused
 * one leaves the position alone.
 */
#include "Files/Buffer/Buffer_Class.h"

#include "Files/Code/Code_Args.h"

Buffer_Standard::~Buffer_Standard() = default;

Buffer_Fast::~Buffer_Fast() = default;

int Buffer_Fast::Write(int type, const RValue* value)
{
    if (type != BUFFER_U8) return -4;
    if (m_position < 0 || m_position >= m_size || !value) return -2;
    // Only the low eight bits are kept: 300 is stored as 44.
    m_data[m_position] = uint8_t(Arg_GetInt32(value, 0));
    MarkUsed(int64_t(m_position) + 1);
    ++m_position;
    return 0;
}

int Buffer_Fast::Read(int type, RValue* out)
{
    // Set before the checks, so a refused read still leaves a real 0 in out.
    RValue_SetReal(out, 0);
    if (type != BUFFER_U8) return -4;
    if (m_position < 0 || m_position >= m_size) return -2;
    out->m_real = m_data[m_position++];
    return 0;
}

void Buffer_Fast::Peek(int32_t offset, int type, RValue* out)
{
    RValue_SetReal(out, type == BUFFER_U8 && offset >= 0 && offset < m_size ? m_data[offset] : 0);
}

void Buffer_Fast::Poke(int32_t offset, int type, const RValue* value)
{
    if (type != BUFFER_U8 || offset < 0 || offset >= m_size || !value) return;
    MarkUsed(int64_t(offset) + 1);
    m_data[offset] = uint8_t(Arg_GetInt32(value, 0));
}
