// Arbitrary bytes as buffer data: inflated, decoded as Base64, read back as typed values from
// every kind of buffer and copied around the end of a wrap buffer. Nothing may crash, leak or
// touch memory outside a buffer, and whatever inflates must compress and inflate again to the
// same bytes.
#include "Files/Buffer/Buffer_Class.h"
#include "Files/Code/Code_Error.h"
#include "Files/Code/Code_Value.h"
#include "Platform/MemoryManager.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {
void FuzzBufferData_Trap(const char*, bool) {}

void FuzzBufferData_Inflate(const uint8_t* data, int32_t size)
{
    auto* copy = static_cast<uint8_t*>(MemoryManager::Alloc(size_t(size), __FILE__, __LINE__, false));
    std::memcpy(copy, data, size_t(size));
    Buffer_Standard packed(copy, size, BUFFER_FIXED, 1, true);
    packed.MarkUsed(size);
    int32_t n = 0;
    uint8_t* out = packed.Decompress(&n);
    if (!out) return;
    Buffer_Standard plain(out, n, BUFFER_FIXED, 1, true);
    plain.MarkUsed(n);
    int32_t again = 0;
    uint8_t* repacked = plain.Compress(0, -1, &again);
    if (n > 0 && !repacked) std::abort();
    if (!repacked) return;
    Buffer_Standard second(repacked, again, BUFFER_FIXED, 1, true);
    second.MarkUsed(again);
    int32_t m = 0;
    uint8_t* back = second.Decompress(&m);
    if (!back || m != n || std::memcmp(back, out, size_t(n)) != 0) std::abort();
    MemoryManager::Free(back);
}

// Reads typed values chosen by the data itself from a buffer of the given kind holding it.
void FuzzBufferData_Reads(const uint8_t* data, int32_t size, int kind, int alignment)
{
    Buffer_Standard b(size, kind, alignment);
    b.WriteBlock(data, 1, size);
    b.Seek(0, 0);
    RValue v;
    RValue_InitUnset(&v);
    for (int32_t i = 0; i < size && i < 256; ++i) {
        const int type = data[i] % 15;
        if (data[i] & 0x80)
            b.Peek(int32_t(data[i]) - 100, type, &v);
        else
            b.Read(type, &v);
    }
    RValue_Free(&v);
    Buffer_Standard ring(7, BUFFER_WRAP, 4);
    b.CopyTo(int32_t(data[0]) - 128, size * 2, &ring, int32_t(data[size - 1]) - 128);
    CValueHolder fill;
    RValue_SetReal(fill.Get(), data[0]);
    ring.Fill(data[0], size, 1 + data[size - 1] % 13, fill.Get(), int32_t(data[0] % 9) - 4, true);
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool ready = [] {
        Error_SetTrap(FuzzBufferData_Trap);
        return true;
    }();
    (void)ready;
    if (size == 0 || size > (1 << 20)) return 0;
    const int32_t n = int32_t(size);
    FuzzBufferData_Inflate(data, n);
    std::string text(reinterpret_cast<const char*>(data), size);
    Buffer_Standard decoded(0, BUFFER_GROW, 1);
    decoded.Base64Decode(text.c_str(), int32_t(data[0]) - 128, -1);
    for (int kind : {BUFFER_FIXED, BUFFER_GROW, BUFFER_WRAP})
        FuzzBufferData_Reads(data, n, kind, 1 << (data[0] % 5));
    return 0;
}
