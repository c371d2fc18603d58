#pragma once

#include "Files/Buffer/IBuffer.h"

#include <cstdint>
#include <vector>

// A growable little-endian byte buffer for tests of the value binary form.
class CTestBuffer : public IBuffer
{
public:
    void Write(int type, const RValue* value) override;
    bool Read(int type, RValue* out) override;
    void WriteString(const char* text) override;
    char* ReadString() override;
    size_t Remaining() const override { return m_bytes.size() - m_pos; }

    void Rewind() { m_pos = 0; }
    std::vector<uint8_t> m_bytes;
    size_t m_pos = 0;
};
