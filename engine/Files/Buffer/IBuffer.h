#pragma once

#include "Files/Code/Code_Value.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#if defined(__x86_64__)
#include <emmintrin.h>
#endif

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
// The same as a table by type (1 to 13).
inline constexpr int8_t kIBuffer_TypeSizes[14] = {0, 1, 1, 2, 2, 4, 4, 2, 4, 8, 1, 0, 8, 0};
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
    virtual int LoadFromFile(const char* name, int32_t sourceOffset, int32_t count,
                             int32_t destinationOffset);
    virtual void Base64Encode(RValue* out, int32_t offset, int32_t count);
    virtual int Base64Decode(const char* text, int32_t offset, int32_t count);
    virtual void Md5(RValue* out, int32_t offset, int32_t count);
    virtual void Sha1(RValue* out, int32_t offset, int32_t count);
    // A negative size is refused (false); so is one that cannot be held.
    virtual bool Resize(int32_t size);
    virtual void CopyTo(int32_t sourceOffset, int32_t count, IBuffer* destination, int32_t destinationOffset);
    virtual void Fill(int32_t offset, int32_t size, int type, const RValue* value, int32_t stride,
                      bool zeroGaps);
    virtual void GetSurface(int surface, int mode, int32_t offset, int32_t rowGap);
    virtual void SetSurface(int surface, int32_t offset, int unused);
    // A new engine block the caller frees, or null.
    virtual uint8_t* Compress(int32_t offset, int32_t count, int32_t* outSize);
    virtual uint8_t* Decompress(int32_t* outSize);

    // Write and Read as buffer_write and buffer_read call them: a real written as a
    // fixed-size type, or a fixed-size type read, at the aligned position of a fixed, grow or
    // vertex buffer where the value fits is done here with one bounds check and one store;
    // everything else (growth, wrapping, the byte-only kind, strings, other value kinds) is
    // Write's or Read's. The same results, bytes, position and used size either way.
    // ReadValue's out holds a value with nothing to release (a number, undefined): unlike
    // Read it does not look, as a look at a value just stored can cost more than the read.
    [[gnu::always_inline]] int WriteValue(int type, const RValue* value)
    {
        if (value && value->Kind() == VALUE_REAL && StoreReal(type, value->m_real)) [[likely]]
            return 0;
        return Write(type, value);
    }
    [[gnu::always_inline]] int ReadValue(int type, RValue* out)
    {
        if (LoadValue(type, out)) [[likely]]
            return 0;
        return Read(type, out);
    }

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
    // The size, and the end of what the inline paths may touch: the size for the kinds whose
    // values lie at the aligned position (fixed, grow, vertex), -1 for the others, so that one
    // comparison settles both the kind and the room.
    void SetSize(int32_t size)
    {
        m_size = size;
        m_inlineEnd = InlineTyped() ? size : -1;
    }
    // The position rounded up to the alignment, where the inline paths put the next value.
    int64_t AlignedPosition() const
    {
        int64_t at = m_position;
        // Byte buffers skip the rounding: it would lengthen the chain from one value to the next.
        if (const int64_t a = m_alignment; a > 1) [[unlikely]]
            at = (at + a - 1) & ~(a - 1);
        return at;
    }
    // The aligned position for the next value when n bytes fit there, else -1.
    int64_t InlineSlot(int64_t n) const
    {
        const int64_t at = AlignedPosition();
        return at + n <= m_inlineEnd ? at : -1;
    }
    template <typename T>
    int WriteInline(int type, T v)
    {
        const int64_t at = InlineSlot(int64_t(sizeof v));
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
        const int64_t at = InlineSlot(int64_t(sizeof out));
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
    // The bytes an inline value of a type takes; the string types and type 0 take more than
    // any buffer holds, so that they never fit.
    static constexpr int32_t kNoSlot = INT32_MAX;
    static constexpr int32_t kSlotSizes[14] = {kNoSlot, 1, 1, 2, 2, 4, 4, 2, 4, 8, 1, kNoSlot, 8, kNoSlot};
    // The integer getters' truncation of a real: toward zero, and the smallest int64 outside
    // the range and for a NaN, as the x86 conversion gives it.
    static int64_t TruncReal(double d)
    {
#if defined(__x86_64__)
        return _mm_cvttsd_si64(_mm_set_sd(d));
#else
        return d > -9223372036854775808.0 && d < 9223372036854775808.0 ? int64_t(d) : INT64_MIN;
#endif
    }
    template <typename T>
    static void Store(uint8_t* dst, T v)
    {
        std::memcpy(dst, &v, sizeof v);
    }
    // WriteValue's and ReadValue's common case: false (nothing done) when Write or Read
    // must decide.
    [[gnu::always_inline]] bool StoreReal(int type, double d)
    {
        if (unsigned(type) >= 14u) return false;
        const int64_t n = kSlotSizes[type];
        const int64_t at = AlignedPosition();
        if (at + n > m_inlineEnd) return false;
        uint8_t* const dst = m_data + at;
        const int32_t end = int32_t(at + n), used = m_usedSize;
        switch (type) {
            case 0:
            case BUFFER_STRING:
            case BUFFER_TEXT:
                return false;
            case BUFFER_U8:
            case BUFFER_S8:
                *dst = uint8_t(TruncReal(d));
                break;
            case BUFFER_U16:
            case BUFFER_S16:
                Store(dst, uint16_t(TruncReal(d)));
                break;
            case BUFFER_U32:
            case BUFFER_S32:
                Store(dst, uint32_t(TruncReal(d)));
                break;
            case BUFFER_U64:
                Store(dst, TruncReal(d));
                break;
            case BUFFER_F16:
                Store(dst, IBuffer_FloatToHalf(float(d)));
                break;
            case BUFFER_F32:
                Store(dst, float(d));
                break;
            case BUFFER_F64:
                Store(dst, d);
                break;
            case BUFFER_BOOL:
                *dst = d > 0.5 ? 1 : 0;
                break;
            // Every number below 14 has a case, so the type is tested only once.
            default:
                return false;
        }
        m_position = end;
        m_usedSize = end > used ? end : used;
        return true;
    }
    [[gnu::always_inline]] bool LoadValue(int type, RValue* out)
    {
        if (unsigned(type) >= 14u) return false;
        const int64_t n = kSlotSizes[type];
        const int64_t at = AlignedPosition();
        if (at + n > m_inlineEnd) return false;
        Decode(type, m_data + at, out);
        m_position = int32_t(at + n);
        return true;
    }
    // The value of a fixed-size type's bytes (int32 for the small integers and bool, int64
    // for u32 and u64, a real for the floats). An int32 goes in as one store of the whole
    // payload, its upper half clear as a fresh int32 has it: a reader of all eight bytes then
    // takes them straight from the store.
    [[gnu::always_inline]] static void Decode(int type, const uint8_t* raw, RValue* out)
    {
        switch (type) {
            case BUFFER_U8:
            case BUFFER_BOOL:
                SetInt32(out, raw[0]);
                break;
            case BUFFER_S8:
                SetInt32(out, int8_t(raw[0]));
                break;
            case BUFFER_U16:
                SetInt32(out, Load<uint16_t>(raw));
                break;
            case BUFFER_S16:
                SetInt32(out, Load<int16_t>(raw));
                break;
            case BUFFER_S32:
                SetInt32(out, Load<int32_t>(raw));
                break;
            case BUFFER_U32:
                SetInt64(out, Load<uint32_t>(raw));
                break;
            case BUFFER_U64:
                SetInt64(out, Load<int64_t>(raw));
                break;
            case BUFFER_F16:
                SetReal(out, IBuffer_HalfToFloat(Load<uint16_t>(raw)));
                break;
            case BUFFER_F32:
                SetReal(out, Load<float>(raw));
                break;
            case BUFFER_F64:
                SetReal(out, Load<double>(raw));
                break;
            case 0:
            case BUFFER_STRING:
            case BUFFER_TEXT:
            default:
                SetReal(out, 0);
                break;
        }
    }
    static void SetInt32(RValue* out, int32_t v)
    {
        out->m_i64 = int64_t(uint64_t(uint32_t(v)));
        out->m_flags = 0;
        out->m_kind = VALUE_INT32;
    }
    static void SetInt64(RValue* out, int64_t v)
    {
        out->m_i64 = v;
        out->m_flags = 0;
        out->m_kind = VALUE_INT64;
    }
    static void SetReal(RValue* out, double v)
    {
        out->m_real = v;
        out->m_flags = 0;
        out->m_kind = VALUE_REAL;
    }
    template <typename T>
    static T Load(const uint8_t* raw)
    {
        T v;
        std::memcpy(&v, raw, sizeof v);
        return v;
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
    int32_t m_inlineEnd = -1;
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
