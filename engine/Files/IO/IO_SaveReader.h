#pragma once

#include "Files/Buffer/Buffer_Typed.h"
#include "Files/Buffer/IBuffer.h"
#include "Files/Code/Code_Value.h"

#include <cstddef>
#include <cstdint>
#include <string>

// Reads a run of saved items; after the first item that is missing or out of range every
// later read does nothing, so a parser checks Ok() once per group.
class CSaveReader
{
public:
    explicit CSaveReader(IBuffer* buffer) : m_buffer(buffer) {}
    void S32(int32_t& v) { m_ok = m_ok && Buffer_ReadS32(m_buffer, &v); }
    void U32(uint32_t& v) { m_ok = m_ok && Buffer_ReadU32(m_buffer, &v); }
    void F32(float& v) { m_ok = m_ok && Buffer_ReadF32(m_buffer, &v); }
    void Flag(bool& v)
    {
        int32_t n = 0;
        S32(n);
        v = n != 0;
    }
    void Text(std::string& v)
    {
        if (!m_ok) return;
        char* text = m_buffer->ReadString();
        m_ok = text != nullptr;
        if (text) {
            v = text;
            VM_Free(text);
        }
    }
    // A count of items of at least itemBytes each: it must fit in the bytes left.
    void Count(int32_t& n, size_t itemBytes)
    {
        S32(n);
        m_ok = m_ok && n >= 0 && size_t(n) <= m_buffer->Remaining() / itemBytes;
    }
    bool Ok() const { return m_ok; }
    IBuffer* Buffer() const { return m_buffer; }

private:
    IBuffer* m_buffer;
    bool m_ok = true;
};
