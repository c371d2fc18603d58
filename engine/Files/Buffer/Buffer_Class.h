#pragma once

#include "Files/Buffer/IBuffer.h"

// The buffer of kinds fixed, grow, wrap and vbuffer: IBuffer's behaviour as it stands.
class Buffer_Standard : public IBuffer
{
public:
    using IBuffer::IBuffer;
    ~Buffer_Standard() override;
};

// The byte-only buffer: u8 values alone, with no alignment, wrapping or growth.
class Buffer_Fast : public IBuffer
{
public:
    using IBuffer::IBuffer;
    ~Buffer_Fast() override;
    // -4 for any type but u8; -2 at or past the end.
    int Write(int type, const RValue* value) override;
    // -4 for any type but u8; -2 with the real 0 at or past the end.
    int Read(int type, RValue* out) override;
    // The byte as a real inside the buffer, else the real 0.
    void Peek(int32_t offset, int type, RValue* out) override;
    void Poke(int32_t offset, int type, const RValue* value) override;
};
