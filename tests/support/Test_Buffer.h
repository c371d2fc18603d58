#pragma once

#include "Files/Buffer/Buffer_Class.h"

#include <cstddef>
#include <cstdint>
#include <vector>

// A grow buffer of alignment 1, the kind the saved records and the value binary form write
// into, with test conveniences.
class CTestBuffer : public Buffer_Standard
{
public:
    CTestBuffer() : Buffer_Standard(0, BUFFER_GROW, 1) {}
    // A buffer holding exactly a copy of the bytes, positioned at the start.
    CTestBuffer(const uint8_t* data, size_t size);
    // The used part: every byte written so far.
    std::vector<uint8_t> Bytes() const { return std::vector<uint8_t>(Data(), Data() + UsedSize()); }
};
