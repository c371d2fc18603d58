#pragma once

#include "Files/Code/Code_Value.h"

#include <cstddef>
#include <cstdint>
#include <cstring>

// Buffer value types of the typed reads and writes (the script's buffer_u8 and so on).
enum BufferType : int {
    BUFFER_U8 = 1,
    BUFFER_S8 = 2,
    BUFFER_U16 = 3,
    BUFFER_S16 = 4,
    BUFFER_U32 = 5,
    BUFFER_S32 = 6,
    BUFFER_F16 = 7,
    BUFFER_F32 = 8,
    BUFFER_F64 = 9,
    BUFFER_BOOL = 10,
    BUFFER_STRING = 11,
    BUFFER_U64 = 12,
    BUFFER_TEXT = 13,
};

// Buffer kinds (buffer_fixed ... buffer_vbuffer); a vertex-data buffer behaves as fixed.
enum BufferKind : int {
    BUFFER_FIXED = 0,
    BUFFER_GROW = 1,
    BUFFER_WRAP = 2,
    BUFFER_FAST = 3,
    BUFFER_VBUFFER = 4,
};

// The bytes of one value of a fixed-size type; 0 for the string types and unknown types.
int IBuffer_SizeOf(int type);
// IEEE binary16 conversions: ties round away from zero, results below the smallest normal
// are cut to whole subnormal steps, 65520 and above give infinity, a NaN gives 0x7E00.
uint16_t IBuffer_FloatToHalf(float f);
float IBuffer_HalfToFloat(uint16_t h);

// A block of bytes with a read/write position through which typed little-endian values are
// read and written. Offsets, sizes and the position count from the aligned data pointer.
// Results: 0 done, -1 bad type or argument, -2 no room or past the end, -4 a type a fast
// buffer does not take. Not locked: main thread, or a buffer no other thread sees.
class IBuffer
{
public:
    // No storage: size 0, alignment 1, kind grow.
    IBuffer();
    // size zeroed bytes; the alignment is the smallest power of two not below
    // (request mod 512), at least 1. A size that cannot be held leaves the buffer empty.
    IBuffer(int32_t size, int kind, int32_t alignment);
    // Wraps given memory as it stands; freed by the destructor only when owns is set (the
    // memory must then come from the engine allocator).
    IBuffer(void* data, int32_t size, int kind, int32_t alignment, bool owns);
    IBuffer(const IBuffer&) = delete;
    IBuffer& operator=(const IBuffer&) = delete;
    virtual ~IBuffer();

    // Aligns the position, then writes one value: 0, -1 or -2 (nothing written).
    virtual int Write(int type, const RValue* value);
    // Type 1 only (-4 otherwise): count bytes at the position, growing a grow buffer.
    virtual int WriteRaw(int type, const void* bytes, int32_t count);
    // Aligns the position, then reads one value into out (released first): 0, or -1
    // with out the real -3 past the end (the real 0 for an unknown type).
    virtual int Read(int type, RValue* out);
    // base 0 start, 1 relative, 2 end; the new position. Start and relative seeks may pass
    // the size (reads then fail, writes of a fixed buffer give -2).
    virtual int32_t Seek(int base, int32_t offset);
    // At offset, without alignment and without moving; a wrap buffer reads around its end.
    virtual void Peek(int32_t offset, int type, RValue* out);
    virtual void Poke(int32_t offset, int type, const RValue* value);
    // File, encoding, digest, compression and surface operations (Buffer_File.cpp).
    // SaveToFile writes the bytes as the save-area file name, whole or not at all; when it
    // cannot, "File <name> was not written: <reason>" goes to the debug console and it is false.
    virtual bool SaveToFile(const char* name, int32_t offset, int32_t count);
    virtual int LoadFromFile(const char* name, int32_t sourceOffset, int32_t count, int32_t destinationOffset);
    virtual void Base64Encode(RValue* out, int32_t offset, int32_t count);
    virtual int Base64Decode(const char* text, int32_t offset, int32_t count);
    virtual void Md5(RValue* out, int32_t offset, int32_t count);
    virtual void Sha1(RValue* out, int32_t offset, int32_t count);
    // A negative size is refused (false); so is one that cannot be held.
    virtual bool Resize(int32_t size);
    virtual void CopyTo(int32_t sourceOffset, int32_t count, IBuffer* destination, int32_t destinationOffset);
    virtual void Fill(int32_t offset, int32_t size, int type, const RValue* value, int32_t stride, bool zeroGaps);
    virtual void GetSurface(int surface, int mode, int32_t offset, int32_t rowGap);
    virtual void SetSurface(int surface, int32_t offset, int unused);
    // A new engine block the caller frees, or null.
    virtual uint8_t* Compress(int32_t offset, int32_t count, int32_t* outSize);
    virtual uint8_t* Decompress(int32_t* outSize);

    // Typed values for engine callers that know the type: the same bytes, position, used
    // size and results as Write and Read of a real with that type. Fixed, grow and vertex
    // buffers take a value that fits at the aligned position inline, with one bounds check;
    // anything else (growth, wrapping, the byte-only kind) goes through Write and Read.
    int WriteU8(uint8_t v) { return WriteInline(BUFFER_U8, v); }
    int WriteS32(int32_t v) { return WriteInline(BUFFER_S32, v); }
    int WriteU32(uint32_t v) { return WriteInline(BUFFER_U32, v); }
    int WriteF32(float v) { return WriteInline(BUFFER_F32, v); }
    int WriteF64(double v) { return WriteInline(BUFFER_F64, v); }
    // 0, or Read's failure (-1 past the end, -4 refused) with out unchanged.
    int ReadU8(uint8_t& out) { return ReadInline(BUFFER_U8, out); }
    int ReadS32(int32_t& out) { return ReadInline(BUFFER_S32, out); }
    int ReadU32(uint32_t& out) { return ReadInline(BUFFER_U32, out); }
    int ReadF32(float& out) { return ReadInline(BUFFER_F32, out); }
    int ReadF64(double& out) { return ReadInline(BUFFER_F64, out); }

    // Stream-style block access: the bytes moved.
    int32_t ReadBlock(void* destination, int32_t elementSize, int32_t count);
    int32_t WriteBlock(const void* source, int32_t elementSize, int32_t count);
    // A new engine block (caller frees; null for an empty region) with the region: with
    // wraps, from the whole block around its end; without, from the used part only.
    bool GetData(uint8_t** out, int32_t* outLength, int32_t offset, int32_t count, bool wraps);
    // A new engine block with the string read as type 11, or null past the end.
    char* ReadString();
    // Writes type 11; a null text writes an empty string.
    void WriteString(const char* text);
    // Copies from memory into the buffer at destinationOffset, growing a grow or empty
    // buffer, wrapping a wrap buffer: 1, or 0 for a null source.
    int CopyFromMemoryAt(const void* source, int32_t length, int32_t sourceOffset, int32_t count,
                         int32_t destinationOffset);

    uint8_t* Data() const { return m_data; }
    int32_t Size() const { return m_size; }
    int32_t UsedSize() const { return m_usedSize; }
    int32_t Alignment() const { return m_alignment; }
    int Kind() const { return m_kind; }
    int32_t Tell() const { return m_position; }
    int32_t WrapBase() const { return m_wrapBase; }
    // Raises the used size to end (never above the size).
    void MarkUsed(int64_t end)
    {
        if (end > m_usedSize) m_usedSize = int32_t(end < m_size ? end : m_size);
    }
    // Bytes written and not yet read: from the position to the end of the used part.
    size_t Remaining() const { return m_position < m_usedSize ? size_t(m_usedSize - m_position) : 0; }
    // Pending asynchronous loads; a buffer with a count above 0 is not deleted.
    int32_t m_refCount = 0;
    // Receives single values for the file layer's byte reads.
    RValue m_scratch;

protected:
    // Kinds whose typed values lie at the aligned position with no wrapping.
    bool InlineTyped() const { return unsigned(m_kind) <= unsigned(BUFFER_GROW) || m_kind == BUFFER_VBUFFER; }
    // The aligned position for the next value when n bytes fit there, else -1.
    int64_t InlineSlot(int64_t n) const
    {
        int64_t at = m_position;
        // Byte buffers skip the rounding: it would lengthen the chain from one value to the next.
        if (const int64_t a = m_alignment; a > 1) at = (at + a - 1) & ~(a - 1);
        return at + n <= m_size ? at : -1;
    }
    template <typename T>
    int WriteInline(int type, T v)
    {
        const int64_t at = InlineTyped() ? InlineSlot(int64_t(sizeof v)) : -1;
        if (at < 0) return WriteTypedSlow(type, double(v));
        // Every member is read before the bytes go in: a byte store may alias any of them,
        // which would make the compiler load them again after it.
        const int32_t end = int32_t(at + int64_t(sizeof v)), used = m_usedSize;
        std::memcpy(m_data + at, &v, sizeof v);
        m_position = end;
        m_usedSize = end > used ? end : used;
        return 0;
    }
    template <typename T>
    int ReadInline(int type, T& out)
    {
        const int64_t at = InlineTyped() ? InlineSlot(int64_t(sizeof out)) : -1;
        if (at < 0) {
            double d = 0;
            const int r = ReadTypedSlow(type, d);
            if (r == 0) out = T(d);
            return r;
        }
        std::memcpy(&out, m_data + at, sizeof out);
        m_position = int32_t(at + int64_t(sizeof out));
        return 0;
    }
    // Write and Read of a real, for the typed values' other cases.
    int WriteTypedSlow(int type, double d);
    int ReadTypedSlow(int type, double& out);

    // Allocates size + alignment zeroed bytes for size; false when they cannot be held.
    bool Allocate(int32_t size);
    void FreeStorage();
    // The alignment step before each typed value (wrap buffers fold the position back).
    void AlignPosition();
    // Folds a position at or past the end of a wrap buffer back, moving the wrap base.
    void WrapPosition();
    // The grow buffer's doubling until need bytes fit; false when they cannot.
    bool GrowToHold(int64_t need);
    // Lays n encoded bytes at the position (growing, wrapping or refusing as the kind says).
    int WriteEncoded(const uint8_t* bytes, int32_t n);
    // Copies n bytes at offset, around the end of a wrap buffer (offset inside the block).
    void PutAround(int64_t offset, const uint8_t* bytes, int64_t n);

    uint8_t* m_raw = nullptr;
    int32_t m_allocated = 0;
    uint8_t* m_data = nullptr;
    int32_t m_size = 0;
    int32_t m_alignment = 1;
    int m_kind = BUFFER_GROW;
    int32_t m_position = 0;
    int32_t m_usedSize = 0;
    int32_t m_wrapBase = 0;
    bool m_owns = true;
};

// Copies count bytes (-1: the source length) from source at sourceOffset into the buffer at
// destinationOffset: the end offset in the buffer, or -1. growth resizes a grow buffer to
// fit; each side wraps around its end when asked.
int32_t Buffer_CopyFromMemory(IBuffer* buffer, const void* source, int32_t sourceLength, int32_t sourceOffset,
                              int32_t count, int32_t destinationOffset, bool growth, bool destinationWraps,
                              bool sourceWraps);
// The same between two plain blocks (no growth): the end offset, or -1.
int32_t Buffer_CopyMemoryToMemory(void* destination, int32_t destinationLength, const void* source,
                                  int32_t sourceLength, int32_t sourceOffset, int32_t count,
                                  int32_t destinationOffset, bool destinationWraps, bool sourceWraps);
