/*
 * Holds a block of bytes that scripts read and write as typed values, raw blocks or text, in
 * fixed, growing or wrapping kinds. A typed write tries StoreReal, then aligns the position,
 * encodes the value to its stored bytes and hands them to WriteEncoded, which decides between
 * plain copy, growth and going around the end; a typed read mirrors this with LoadValue, alignment
 * and Decode. Position, size, used size and wrap base are shared by these paths, while Peek, Poke,
 * Fill and the copies take their own offsets and leave the position to the sequential calls.
 * Resize moves the data to a new block, so a data pointer taken before growth must be fetched
 * again. The free functions at the end clip or wrap both sides of a copy before moving its bytes
 * in pieces.
 */
#include "Files/Buffer/IBuffer.h"

#include "Files/Code/Code_Args.h"
#include "Platform/MemoryManager.h"

#include <cmath>
#include <cstring>

namespace {
constexpr const char* kIBuffer_Source = "Files/Buffer/IBuffer";
// size + alignment must fit the int32 allocated size.
constexpr int64_t kIBuffer_MaxSize = INT32_MAX - 1024;

// C++ gives a remainder the sign of a, so a negative one is moved up by n: -3 with n = 10 gives 7.
// For n above zero the result lies in 0..n-1; n must not be zero.
int64_t IBuffer_Mod(int64_t a, int64_t n)
{
    const int64_t r = a % n;
    return r < 0 ? r + n : r;
}

// Callers add in 64 bits and narrow here, so a sum past INT32_MAX stops there instead of turning
// negative.
int32_t IBuffer_ClampPosition(int64_t p)
{
    return p < 0 ? 0 : p > INT32_MAX ? INT32_MAX : int32_t(p);
}

// The smallest power of two not below request % 512, so between 1 and 512: 5 gives 8, 300 gives
// 512, and 512 itself gives 1, as do zero and negative requests. The address and position masks
// depend on the power of two, and kIBuffer_MaxSize leaves room for the largest result.
int32_t IBuffer_RoundAlignment(int32_t request)
{
    const int32_t a = request % 512;
    int32_t p = 1;
    while (p < a) p <<= 1;
    return p;
}

// Overwrites the fields without releasing what was there, so out must be fresh or already freed.
void IBuffer_SetRealRaw(RValue* out, double d)
{
    out->m_real = d;
    out->m_flags = 0;
    out->m_kind = VALUE_REAL;
}

// One value in its stored form: up to 8 staged bytes, or a string's text.
struct IBuffer_Encoded
{
    uint8_t staging[8];
    // Points either into this object's own staging or at text owned by the value. A copied
    // IBuffer_Encoded would still point into the first one's staging, and the value must outlive
    // the bytes.
    const uint8_t* bytes = nullptr;
    int32_t length = 0;
};

template <typename T>
void IBuffer_Stage(IBuffer_Encoded& e, T v)
{
    // T may have at most 8 bytes; they are stored in the machine's own byte order.
    std::memcpy(e.staging, &v, sizeof v);
    e.bytes = e.staging;
    e.length = int32_t(sizeof v);
}

// The getters' conversions, with the common case of a real in range done here: the same
// result as the getter gives, without the call.
inline int32_t IBuffer_Int32(const RValue* v)
{
    // The bounds lie just inside the int64 range (about 9.22e18), so the cast is defined; a NaN
    // fails both tests and goes to the getter. The low 32 bits are then kept: 4294967297.0 gives
    // 1.
    if (v->Kind() == VALUE_REAL && v->m_real > -9.2e18 && v->m_real < 9.2e18)
        return int32_t(uint32_t(uint64_t(int64_t(v->m_real))));
    return Arg_GetInt32(v, 0);
}
inline uint32_t IBuffer_UInt32(const RValue* v)
{
    // Going through int64 first lets a negative real keep its bit pattern: -1.0 gives 0xFFFFFFFF,
    // where a direct cast to unsigned would be undefined.
    if (v->Kind() == VALUE_REAL && v->m_real > -9.2e18 && v->m_real < 9.2e18)
        return uint32_t(uint64_t(int64_t(v->m_real)));
    return Arg_GetUInt32(v, 0);
}

// The stored form of value as type: false for an unknown type or a string without text.
bool IBuffer_Encode(int type, const RValue* value, IBuffer_Encoded& e)
{
    // A number is read as the value reads it; other kinds go through the getter's report.
    const auto real = [value] { return value->IsNumber() ? value->Real() : Arg_GetReal(value, 0); };
    switch (type) {
        case BUFFER_U8:
        case BUFFER_S8:
            // Signed and unsigned bytes differ only when read back; the low 8 bits are stored for
            // both, so 300 becomes 44 and -1 becomes 255.
            IBuffer_Stage(e, uint8_t(IBuffer_Int32(value)));
            return true;
        case BUFFER_U16:
            IBuffer_Stage(e, uint16_t(IBuffer_UInt32(value)));
            return true;
        case BUFFER_S16:
            IBuffer_Stage(e, uint16_t(uint32_t(IBuffer_Int32(value))));
            return true;
        case BUFFER_U32:
            IBuffer_Stage(e, IBuffer_UInt32(value));
            return true;
        case BUFFER_S32:
            IBuffer_Stage(e, IBuffer_Int32(value));
            return true;
        case BUFFER_F16:
            IBuffer_Stage(e, IBuffer_FloatToHalf(float(real())));
            return true;
        case BUFFER_F32:
            IBuffer_Stage(e, float(real()));
            return true;
        case BUFFER_F64:
            IBuffer_Stage(e, real());
            return true;
        case BUFFER_BOOL:
            // One byte of exactly 0 or 1, whatever number the value held.
            IBuffer_Stage(e, uint8_t(Arg_GetBool(value, 0) ? 1 : 0));
            return true;
        case BUFFER_U64:
            IBuffer_Stage(e, Arg_GetInt64(value, 0));
            return true;
        case BUFFER_STRING:
        case BUFFER_TEXT: {
            // The text is borrowed, not copied, so nothing needs freeing after the write.
            const char* text =
                value->Kind() == VALUE_STRING ? RValue_GetStringPtr(value) : Arg_GetString(value, 0);
            if (!text) return false;
            // The string type stores its terminator and the text type does not: "abc" takes 4
            // bytes as a string and 3 as text.
            const size_t n = std::strlen(text) + (type == BUFFER_STRING ? 1 : 0);
            // Checked before the narrowing below, which an int32 length could not survive for huge
            // text.
            if (n > size_t(kIBuffer_MaxSize)) return false;
            e.bytes = reinterpret_cast<const uint8_t*>(text);
            e.length = int32_t(n);
            return true;
        }
        default:
            return false;
    }
}

// Reads n bytes from a block of size bytes starting at offset (inside it), around its end.
void IBuffer_GetAround(const uint8_t* data, int64_t size, int64_t offset, uint8_t* out, int64_t n)
{
    // The size must be above zero, or no piece would advance the loop. With size 10, offset 8 and
    // n = 5, the first piece is 2 bytes and the second 3 bytes from the start; an n above the size
    // repeats the block.
    while (n > 0) {
        const int64_t piece = n < size - offset ? n : size - offset;
        std::memcpy(out, data + offset, size_t(piece));
        out += piece;
        n -= piece;
        offset = 0;
    }
}
}  // namespace

// Zero stands for a type without a fixed size, the two text types included, as well as for an
// unknown one; Read and Peek branch on it.
int IBuffer_SizeOf(int type)
{
    switch (type) {
        case BUFFER_U8:
        case BUFFER_S8:
        case BUFFER_BOOL:
            return 1;
        case BUFFER_U16:
        case BUFFER_S16:
        case BUFFER_F16:
            return 2;
        case BUFFER_U32:
        case BUFFER_S32:
        case BUFFER_F32:
            return 4;
        case BUFFER_F64:
        case BUFFER_U64:
            return 8;
        default:
            return 0;
    }
}

uint16_t IBuffer_FloatToHalf(float f)
{
    uint32_t bits;
    std::memcpy(&bits, &f, 4);
    // The float's sign bit 31 lands on the half's sign bit 15.
    const uint16_t sign = uint16_t((bits >> 16) & 0x8000u);
    const uint32_t exponent = (bits >> 23) & 0xFFu;
    const uint32_t mantissa = bits & 0x7FFFFFu;
    // A NaN becomes one quiet NaN with its sign kept and its payload dropped; infinity stays
    // infinity.
    if (exponent == 0xFF) return uint16_t(sign | (mantissa ? 0x7E00u : 0x7C00u));
    // The largest finite half is 65504. Leaving here also keeps e at 30 or below, so the shifted
    // exponent cannot run into the sign bit.
    if ((bits & 0x7FFFFFFFu) >= 0x477FF000u) return uint16_t(sign | 0x7C00u);  // 65520 and above
    // Moves the exponent from the float's bias of 127 to the half's 15: 1.0 has 127, giving e = 15
    // and the half 0x3C00.
    const int e = int(exponent) - 127 + 15;
    if (e <= 0) {
        // Below the smallest normal half: whole subnormal steps, the rest dropped.
        if (e < -10) return sign;
        // Puts the implied leading one back and shifts it to units of 2^-24. For 2^-24 itself e is
        // -9, so 0x800000 >> 23 gives 1. The return for smaller values also bounds the shift at
        // 24.
        return uint16_t(sign | ((mantissa | 0x800000u) >> (14 - e)));
    }
    // Adding the highest dropped bit rounds ties away from zero; a carry moves the exponent.
    const uint32_t half = ((uint32_t(e) << 10) | (mantissa >> 13)) + ((mantissa >> 12) & 1u);
    return uint16_t(sign | half);
}

float IBuffer_HalfToFloat(uint16_t h)
{
    const uint32_t sign = uint32_t(h & 0x8000u) << 16;
    const uint32_t exponent = (h >> 10) & 0x1Fu;
    const uint32_t mantissa = h & 0x3FFu;
    if (exponent == 0) {
        // Zero and subnormal halves have no implied one: the value is the mantissa times 2^-24,
        // which a float holds exactly. Negating the float keeps a negative zero negative.
        const float value = std::ldexp(float(mantissa), -24);
        return sign ? -value : value;
    }
    uint32_t bits;
    if (exponent == 31)
        bits = sign | 0x7F800000u | (mantissa << 13);
    else
        bits = sign | ((exponent - 15 + 127) << 23) | (mantissa << 13);
    float f;
    // The bits are copied rather than cast through a pointer, which the aliasing rules would not
    // allow.
    std::memcpy(&f, &bits, 4);
    return f;
}

// ---- construction ----

IBuffer::IBuffer()
{
    // The destructor frees m_scratch, so it must hold a plain real from the start.
    IBuffer_SetRealRaw(&m_scratch, 0);
}

IBuffer::IBuffer(int32_t size, int kind, int32_t alignment) : m_kind(kind)
{
    IBuffer_SetRealRaw(&m_scratch, 0);
    // Must come before Allocate, which adds the alignment to the requested size and rounds the
    // data address with it.
    m_alignment = IBuffer_RoundAlignment(alignment);
    Allocate(size < 0 ? 0 : size);
}

// Takes the block as it stands: the data address is not aligned, only later positions are. With
// owns set, the block is released through MemoryManager::Free and so must have come from that
// allocator; without it, the block must outlive its use here.
IBuffer::IBuffer(void* data, int32_t size, int kind, int32_t alignment, bool owns)
    : m_raw(static_cast<uint8_t*>(data)),
      m_allocated(data && size > 0 ? size : 0),
      m_data(static_cast<uint8_t*>(data)),
      m_kind(kind),
      m_owns(owns)
{
    SetSize(data && size > 0 ? size : 0);
    IBuffer_SetRealRaw(&m_scratch, 0);
    m_alignment = IBuffer_RoundAlignment(alignment);
}

IBuffer::~IBuffer()
{
    FreeStorage();
    RValue_Free(&m_scratch);
}

bool IBuffer::Allocate(int32_t size)
{
    if (size < 0 || int64_t(size) > kIBuffer_MaxSize) return false;
    // One extra alignment leaves room to move the data start up by at most m_alignment - 1 bytes,
    // and keeps the request above zero for an empty buffer.
    const int32_t allocated = size + m_alignment;
    auto* raw =
        static_cast<uint8_t*>(MemoryManager::Alloc(size_t(allocated), kIBuffer_Source, __LINE__, true));
    if (!raw) return false;
    // The old block goes only once the new one exists, so a failed allocation leaves the buffer as
    // it was. Contents are not carried over; Resize does that.
    FreeStorage();
    m_raw = raw;
    m_allocated = allocated;
    const uintptr_t a = uintptr_t(m_alignment);
    // Rounds up to a multiple of the alignment: with 16, an address ending in 0x05 moves to the
    // next one ending in 0x10.
    m_data = reinterpret_cast<uint8_t*>((reinterpret_cast<uintptr_t>(raw) + a - 1) & ~(a - 1));
    SetSize(size);
    m_owns = true;
    return true;
}

void IBuffer::FreeStorage()
{
    // A block that is not owned is merely forgotten. m_raw is the pointer to free, since m_data
    // may lie past the start of the allocation.
    if (m_owns && m_raw) MemoryManager::Free(m_raw);
    m_raw = m_data = nullptr;
    m_allocated = 0;
    SetSize(0);
}

// ---- positions ----

void IBuffer::WrapPosition()
{
    if (m_kind != BUFFER_WRAP || m_size <= 0 || m_position < m_size) return;
    const int64_t laps = m_position / m_size;
    m_position = int32_t(m_position - laps * m_size);
    // The wrap base is the bytes of the finished laps, modulo the alignment, so alignment runs on
    // as if the buffer had no end. With size 10 and alignment 8, position 23 becomes 3 after two
    // laps, and a base of 0 becomes 20 % 8 = 4.
    m_wrapBase = int32_t((m_wrapBase + laps * int64_t(m_size)) % m_alignment);
}

void IBuffer::AlignPosition()
{
    if (m_alignment > 1) {
        // The alignment is a power of two.
        const int64_t a = m_alignment;
        // Rounds the position counted over the laps, then takes the base off again. In a 10-byte
        // wrap buffer with alignment 8, one lap gives base 2; position 3 counts as 5, rounds to 8
        // and becomes 6, which is overall byte 16.
        const int64_t p = ((int64_t(m_position) + m_wrapBase + a - 1) & ~(a - 1)) - m_wrapBase;
        m_position = IBuffer_ClampPosition(p);
    }
    // Rounding up may have moved the position to or past the end.
    if (m_kind == BUFFER_WRAP) WrapPosition();
}

// Leaves the kind to its callers, which test for a growing buffer first. A size of 10 that must
// hold 25 doubles to 40.
bool IBuffer::GrowToHold(int64_t need)
{
    if (need <= m_size) return true;
    if (need > kIBuffer_MaxSize) return false;
    // Growth starts from one byte, so an empty buffer grows too.
    int64_t size = m_size > 0 ? m_size : 1;
    while (size < need) size *= 2;
    // Near the limit doubling would overshoot although the need itself still fits, so the exact
    // size is taken.
    if (size > kIBuffer_MaxSize) size = need;
    return Resize(int32_t(size));
}

// Base 0 counts from the start, 1 from the current position and 2 backwards from the end; another
// base leaves the position alone.
int32_t IBuffer::Seek(int base, int32_t offset)
{
    switch (base) {
        case 0:
            m_wrapBase = 0;
            // There is no upper limit: a growing buffer's next write makes room up to here, with
            // the skipped bytes zeroed by Resize.
            m_position = offset < 0 ? 0 : offset;
            break;
        case 1:
            if (m_kind == BUFFER_WRAP) {
                if (m_size <= 0) {
                    m_position = 0;
                    break;
                }
                // Position 3 moved by -15 in 10 bytes gives p = -12, so laps is -2 and the
                // position 8. The division rounds away from zero for negative p, while exactly -10
                // is one lap back to 0.
                const int64_t p = int64_t(m_position) + offset;
                // Each lap backwards or forwards shifts the wrap base by the size.
                const int64_t laps = p < 0 ? -((-p + m_size - 1) / m_size) : p / m_size;
                m_position = int32_t(p - laps * m_size);
                // Backward laps can make the sum negative, which a plain remainder would leave
                // negative: -20 with alignment 8 must give 4.
                m_wrapBase = int32_t(IBuffer_Mod(m_wrapBase + laps * int64_t(m_size), m_alignment));
            } else {
                m_position = IBuffer_ClampPosition(int64_t(m_position) + offset);
            }
            break;
        case 2: {
            m_wrapBase = 0;
            const int32_t back = offset < 0 ? 0 : offset;
            // An offset of 3 in 10 bytes gives 7; one larger than the size stops at the start, and
            // a negative one means the end.
            m_position = m_size - (back < m_size ? back : m_size);
            break;
        }
        default:
            break;
    }
    return m_position;
}

// ---- typed access ----

void IBuffer::PutAround(int64_t offset, const uint8_t* bytes, int64_t n)
{
    // The offset must lie inside a buffer that is not empty, or a piece would have no length and
    // the loop would not end. Input longer than the buffer overwrites its own earlier bytes.
    while (n > 0) {
        const int64_t piece = n < m_size - offset ? n : m_size - offset;
        std::memcpy(m_data + offset, bytes, size_t(piece));
        MarkUsed(offset + piece);
        bytes += piece;
        n -= piece;
        offset = 0;
    }
}

int IBuffer::WriteEncoded(const uint8_t* bytes, int32_t n)
{
    if (m_position >= m_size && m_kind != BUFFER_GROW) return -2;
    // Summed in 64 bits, as position plus length can pass INT32_MAX.
    const int64_t end = int64_t(m_position) + n;
    if (end > m_size) {
        if (m_kind == BUFFER_GROW) {
            // Growth may replace m_data, so the copy below must come after it and use the member
            // again.
            if (!GrowToHold(end)) return -2;
        } else if (m_kind == BUFFER_WRAP) {
            // Byte by byte around the end; each lap moves the wrap base.
            for (int32_t i = 0; i < n; ++i) {
                m_data[m_position++] = bytes[i];
                if (m_position >= m_size) {
                    m_position = 0;
                    m_wrapBase = (m_wrapBase + m_size) % m_alignment;
                }
            }
            MarkUsed(m_position);
            return 0;
        } else {
            // A fixed buffer takes the whole value or none of it, and the position stays.
            return -2;
        }
    }
    if (n > 0) std::memcpy(m_data + m_position, bytes, size_t(n));
    m_position = int32_t(end);
    MarkUsed(m_position);
    return 0;
}

// Gives 0 when stored, -2 when there is no room and -1 for a missing value or one that cannot be
// encoded.
int IBuffer::Write(int type, const RValue* value)
{
    if (value && value->Kind() == VALUE_REAL && StoreReal(type, value->m_real)) return 0;
    // Alignment happens before the checks, so a write that is then refused may still have moved
    // the position.
    if (m_alignment > 1 || m_kind == BUFFER_WRAP) AlignPosition();
    if (m_kind == BUFFER_WRAP && m_size <= 0) return -2;
    // Tested before encoding, so that a value with nowhere to go never reaches a getter and its
    // error report.
    if (m_position >= m_size && m_kind != BUFFER_GROW) return -2;
    IBuffer_Encoded e;
    if (!value || !IBuffer_Encode(type, value, e)) return -1;
    return WriteEncoded(e.bytes, e.length);
}

int IBuffer::WriteTypedSlow(int type, double d)
{
    // A plain real owns nothing, so this temporary needs no RValue_Free.
    RValue v;
    IBuffer_SetRealRaw(&v, d);
    return Write(type, &v);
}

int IBuffer::ReadTypedSlow(int type, double& out)
{
    RValue v;
    IBuffer_SetRealRaw(&v, 0);
    const int r = Read(type, &v);
    // out is written only on success; callers must look at the result before using it.
    if (r == 0) {
        switch (v.Kind()) {
            case VALUE_REAL:
                out = v.m_real;
                break;
            case VALUE_INT32:
                out = v.m_i32;
                break;
            case VALUE_INT64:
                out = double(v.m_i64);
                break;
            default:
                // A text result has no number here and gives 0; the value itself is released
                // below.
                out = 0;
                break;
        }
    }
    RValue_Free(&v);
    return r;
}

// Copies bytes at the exact position, without alignment and without going around the end. Types
// other than BUFFER_U8 give -4, while null bytes or a count of zero or less succeed with nothing
// done.
int IBuffer::WriteRaw(int type, const void* bytes, int32_t count)
{
    if (type != BUFFER_U8) return -4;
    if (!bytes || count <= 0) return 0;
    const int64_t end = int64_t(m_position) + count;
    if (end > m_size) {
        if (m_kind != BUFFER_GROW || end > kIBuffer_MaxSize) return -2;
        const int64_t twice = int64_t(m_size) * 2;
        // Doubles once if that is enough, else takes the exact end: from 10 bytes, an end of 15
        // gives 20 and an end of 25 gives 25.
        const int64_t size = twice > end && twice <= kIBuffer_MaxSize ? twice : end;
        if (!Resize(int32_t(size))) return -2;
    }
    std::memcpy(m_data + m_position, bytes, size_t(count));
    m_position = int32_t(end);
    MarkUsed(end);
    return 0;
}

int IBuffer::Read(int type, RValue* out)
{
    // out must already be a valid value, since its old resource is released before the read.
    if (out->OwnsResource()) RValue_Free(out);
    IBuffer_SetRealRaw(out, 0);
    if (LoadValue(type, out)) return 0;
    if (m_alignment > 1 || m_kind == BUFFER_WRAP) AlignPosition();
    if (m_position >= m_size) {
        // A read past the end gives both signals: the result -1, and -3 as the value.
        IBuffer_SetRealRaw(out, -3);
        return -1;
    }
    if (type == BUFFER_STRING || type == BUFFER_TEXT) {
        const uint8_t* at = m_data + m_position;
        const size_t left = size_t(m_size - m_position);
        const void* nul = std::memchr(at, 0, left);
        // Without a null byte the text runs to the end of the buffer. It stops there in a wrap
        // buffer too, unlike the numeric types below.
        const size_t length = nul ? size_t(static_cast<const uint8_t*>(nul) - at) : left;
        RValue_CreateStringBytes(out, reinterpret_cast<const char*>(at), int32_t(length));
        // Steps over the terminator as well: "abc" read at 4 leaves the position at 8.
        m_position = IBuffer_ClampPosition(int64_t(m_position) + int64_t(length) + 1);
        return 0;
    }
    const int n = IBuffer_SizeOf(type);
    if (n == 0) return -1;
    if (int64_t(m_position) + n > m_size) {
        if (m_kind != BUFFER_WRAP) {
            IBuffer_SetRealRaw(out, -3);
            return -1;
        }
        // Eight bytes hold the largest fixed-size type. A value split by the end is gathered here
        // first, because Decode needs its bytes in one run.
        uint8_t raw[8];
        for (int i = 0; i < n; ++i) {
            raw[i] = m_data[m_position++];
            if (m_position >= m_size) {
                m_position = 0;
                m_wrapBase = (m_wrapBase + m_size) % m_alignment;
            }
        }
        IBuffer::Decode(type, raw, out);
        return 0;
    }
    IBuffer::Decode(type, m_data + m_position, out);
    m_position += n;
    return 0;
}

void IBuffer::Peek(int32_t offset, int type, RValue* out)
{
    // Out-of-range offsets leave out as the caller set it, while a type without a fixed size sets
    // it to 0.
    if (offset < 0) return;
    const int n = IBuffer_SizeOf(type);
    if (n == 0) {
        RValue_SetReal(out, 0);
        return;
    }
    uint8_t raw[8];
    if (m_kind == BUFFER_WRAP) {
        if (m_size <= 0) return;
        IBuffer_GetAround(m_data, m_size, offset % m_size, raw, n);
    } else {
        if (int64_t(offset) + n > m_size) return;
        std::memcpy(raw, m_data + offset, size_t(n));
    }
    // Released only once the bytes have been fetched, so the early returns keep the old value.
    RValue_Free(out);
    IBuffer::Decode(type, raw, out);
}

void IBuffer::Poke(int32_t offset, int type, const RValue* value)
{
    // Poke does not align, grow or move the position, so even a growing buffer ignores a value
    // that would pass its size.
    if (offset < 0 || type < BUFFER_U8 || type > BUFFER_TEXT || !value) return;
    IBuffer_Encoded e;
    if (!IBuffer_Encode(type, value, e)) return;
    if (m_kind == BUFFER_WRAP) {
        if (m_size <= 0) return;
        PutAround(offset % m_size, e.bytes, e.length);
        return;
    }
    if (int64_t(offset) + e.length > m_size) return;
    std::memcpy(m_data + offset, e.bytes, size_t(e.length));
    MarkUsed(int64_t(offset) + e.length);
}

// ---- storage ----

bool IBuffer::Resize(int32_t size)
{
    if (size < 0 || int64_t(size) > kIBuffer_MaxSize) return false;
    uint8_t* oldData = m_data;
    uint8_t* oldRaw = m_raw;
    const int32_t oldSize = m_size;
    const bool oldOwns = m_owns;
    const int32_t allocated = size + m_alignment;
    // Every byte is written once: the kept ones copied, the others (the alignment gap before
    // the data and the new room after the kept bytes) zeroed.
    auto* raw =
        static_cast<uint8_t*>(MemoryManager::Alloc(size_t(allocated), kIBuffer_Source, __LINE__, false));
    // Nothing has changed yet, so a failure leaves data, size and position intact.
    if (!raw) return false;
    const uintptr_t a = uintptr_t(m_alignment);
    uint8_t* data = reinterpret_cast<uint8_t*>((reinterpret_cast<uintptr_t>(raw) + a - 1) & ~(a - 1));
    const size_t kept = oldData ? size_t(oldSize < size ? oldSize : size) : 0;
    std::memset(raw, 0, size_t(data - raw));
    if (kept) std::memcpy(data, oldData, kept);
    // Clears to the end of the allocation, the spare alignment bytes included. Growing from 10 to
    // 20 with alignment 8 and a gap of 3, the 28 bytes are 3 zeroed, 10 copied and 15 zeroed.
    std::memset(data + kept, 0, size_t(raw + allocated - (data + kept)));
    // Only after the copy, which still reads the old block. A block that is not owned stays with
    // its owner, and the buffer owns its storage from here on.
    if (oldOwns && oldRaw) MemoryManager::Free(oldRaw);
    m_raw = raw;
    m_allocated = allocated;
    m_data = data;
    SetSize(size);
    m_owns = true;
    // A position the new size no longer contains restarts at 0, with the lap count cleared to
    // match.
    if (m_position >= size) {
        m_position = 0;
        m_wrapBase = 0;
    }
    if (m_usedSize > size) m_usedSize = size;
    MarkUsed(m_position);
    return true;
}

void IBuffer::CopyTo(int32_t sourceOffset, int32_t count, IBuffer* destination, int32_t destinationOffset)
{
    if (!destination) return;
    const bool growth = destination->Kind() == BUFFER_GROW || destination->Size() == 0;
    Buffer_CopyFromMemory(destination, m_data, m_size, sourceOffset, count, destinationOffset, growth,
                          destination->Kind() == BUFFER_WRAP, m_kind == BUFFER_WRAP);
}

void IBuffer::Fill(int32_t offset, int32_t size, int type, const RValue* value, int32_t stride, bool zeroGaps)
{
    if (m_size <= 0 || !value) return;
    IBuffer_Encoded e;
    // Empty text encodes to no bytes, and the loop below would then never advance.
    if (!IBuffer_Encode(type, value, e) || e.length <= 0) return;
    int64_t region = size < 0 ? m_size : size;
    int64_t start = offset;
    if (m_kind == BUFFER_WRAP) {
        start = IBuffer_Mod(offset, m_size);
    } else {
        if (offset < 0 || offset >= m_size) return;
        // A region running past the end is clipped, except in a wrap buffer, where it may cover
        // the buffer more than once.
        if (region > m_size - start) region = m_size - start;
    }
    static const uint8_t zeros[64] = {};
    auto lay = [&](int64_t at, const uint8_t* bytes, int64_t n, bool zero) {
        // at counts from the region's start; copies and gaps wrap around a wrap buffer's end.
        while (n > 0) {
            const int64_t piece = zero && n > int64_t(sizeof zeros) ? int64_t(sizeof zeros) : n;
            PutAround((start + at) % m_size, zero ? zeros : bytes, piece);
            at += piece;
            if (!zero) bytes += piece;
            n -= piece;
        }
    };
    // A stride shorter than the value cuts each copy to the stride, so that neighbours do not
    // overlap.
    const int64_t copy = stride > 0 && stride < e.length ? stride : e.length;
    int64_t at = 0;
    while (at < region) {
        int64_t next = at;
        if (stride <= 0) {
            const int64_t a = m_alignment;
            // With no stride, each copy starts at the next aligned offset of the buffer: one-byte
            // values with alignment 4 and start 0 go to 0, 4, 8.
            next = ((start + at + a - 1) / a) * a - start;
        }
        if (next > region) next = region;
        if (next > at && zeroGaps) lay(at, nullptr, next - at, true);
        at = next;
        // A last copy that does not fit whole is left out, though the gap before it has been
        // zeroed.
        if (region - at < copy) break;
        lay(at, e.bytes, copy, false);
        if (stride > 0) {
            // With stride 4, a one-byte value and a region of 10, copies land at 0, 4 and 8, and
            // the gaps are 1-3, 5-7 and just 9, cut at the region's end.
            const int64_t gapEnd = at + stride < region ? at + stride : region;
            if (zeroGaps && gapEnd > at + copy) lay(at + copy, nullptr, gapEnd - at - copy, true);
            at += stride;
        } else {
            at += copy;
        }
    }
}

// ---- blocks ----

int32_t IBuffer::ReadBlock(void* destination, int32_t elementSize, int32_t count)
{
    // Multiplied in 64 bits so that the limit test sees the true product.
    const int64_t want = int64_t(elementSize) * count;
    if (!destination || elementSize <= 0 || count <= 0 || want > INT32_MAX) return 0;
    auto* out = static_cast<uint8_t*>(destination);
    if (m_kind == BUFFER_WRAP) {
        if (m_size <= 0) return 0;
        // Seek from the start may have left the position beyond the size, so it is reduced before
        // use.
        int64_t p = IBuffer_Mod(m_position, m_size);
        IBuffer_GetAround(m_data, m_size, p, out, want);
        m_position = int32_t((p + want) % m_size);
        return int32_t(want);
    }
    if (m_position < 0) m_position = 0;
    if (m_position >= m_size) return 0;
    // A short read is not an error: the result counts the bytes delivered, not the elements, and
    // may end inside an element.
    const int64_t n = want < m_size - m_position ? want : m_size - m_position;
    std::memcpy(out, m_data + m_position, size_t(n));
    m_position += int32_t(n);
    return int32_t(n);
}

int32_t IBuffer::WriteBlock(const void* source, int32_t elementSize, int32_t count)
{
    const int64_t want = int64_t(elementSize) * count;
    if (!source || elementSize <= 0 || count <= 0 || want > INT32_MAX) return 0;
    const auto* in = static_cast<const uint8_t*>(source);
    int64_t n = want;
    if (m_kind == BUFFER_GROW) {
        if (m_position < 0) m_position = 0;
        // Doubling, like the typed writes, so that a stream of appends costs linear time.
        if (m_position + n > m_size && !GrowToHold(m_position + n)) return 0;
    } else {
        if (m_size < 1) return 0;
        if (m_kind == BUFFER_WRAP) {
            const int64_t p = IBuffer_Mod(m_position, m_size);
            PutAround(p, in, n);
            m_position = int32_t((p + n) % m_size);
            return int32_t(n);
        }
        if (m_position < 0) m_position = 0;
        if (m_position >= m_size) return 0;
        // Unlike a typed write, a block is cut to the room left, and the result tells how many
        // bytes went in.
        if (n > m_size - m_position) n = m_size - m_position;
    }
    std::memcpy(m_data + m_position, in, size_t(n));
    m_position += int32_t(n);
    MarkUsed(m_position);
    return int32_t(n);
}

// Hands out a new block that the caller must free through MemoryManager. The result is true even
// with nothing to give or no memory, so callers must test the pointer.
bool IBuffer::GetData(uint8_t** out, int32_t* outLength, int32_t offset, int32_t count, bool wraps)
{
    *out = nullptr;
    *outLength = 0;
    int64_t start = 0;
    int64_t n = 0;
    if (wraps) {
        if (m_size <= 0) return true;
        start = IBuffer_Mod(offset, m_size);
        n = count < 0 ? m_size : count;
    } else {
        if (m_usedSize <= 0) return true;
        // Without wrapping, only the used part counts, and an offset past it falls back to its
        // last byte: with 10 bytes used, offset 50 gives start 9 and one byte.
        start = offset < 0 ? 0 : offset >= m_usedSize ? m_usedSize - 1 : offset;
        n = count < 0 ? m_usedSize : count;
        if (n > m_usedSize - start) n = m_usedSize - start;
    }
    if (n <= 0) return true;
    auto* block = static_cast<uint8_t*>(MemoryManager::Alloc(size_t(n), kIBuffer_Source, __LINE__, false));
    if (!block) return true;
    IBuffer_GetAround(m_data, m_size, start, block, n);
    *out = block;
    *outLength = int32_t(n);
    return true;
}

char* IBuffer::ReadString()
{
    RValue v;
    IBuffer_SetRealRaw(&v, 0);
    // The text is duplicated because the RValue_Free below releases the string it was read into; a
    // failed read gives null.
    char* text = Read(BUFFER_STRING, &v) == 0 ? VM_StrDup(RValue_GetStringPtr(&v)) : nullptr;
    RValue_Free(&v);
    return text;
}

void IBuffer::WriteString(const char* text)
{
    // A null text is stored as an empty string, which still writes its terminator.
    if (!text) text = "";
    AlignPosition();
    if (m_kind == BUFFER_WRAP && m_size <= 0) return;
    if (m_position >= m_size && m_kind != BUFFER_GROW) return;
    const size_t n = std::strlen(text) + 1;
    if (n > size_t(kIBuffer_MaxSize)) return;
    WriteEncoded(reinterpret_cast<const uint8_t*>(text), int32_t(n));
}

int IBuffer::CopyFromMemoryAt(const void* source, int32_t length, int32_t sourceOffset, int32_t count,
                              int32_t destinationOffset)
{
    if (!source) return 0;
    Buffer_CopyFromMemory(this, source, length, sourceOffset, count, destinationOffset,
                          m_kind == BUFFER_GROW || m_size == 0, m_kind == BUFFER_WRAP, false);
    // Tells only that there was a source; 1 comes back even when no byte fitted. The write
    // position is not used.
    return 1;
}

// ---- copies between memory and buffers ----

namespace {
// The source side of a copy: the offset reduced or clamped, the count clipped; whether it
// still runs around the source's end.
void IBuffer_SourceRange(int64_t length, int64_t& offset, int64_t& count, bool& wraps)
{
    if (wraps) {
        offset = IBuffer_Mod(offset, length);
        // A run that fits after reduction no longer wraps: in 10 bytes, offset 13 with count 4
        // becomes offset 3. The clamp below then changes nothing.
        wraps = offset + count > length;
    }
    if (!wraps) {
        // An offset past the end means the last byte, so offset 50 with count 4 in 10 bytes copies
        // one byte from 9. The length must be above zero.
        offset = offset < 0 ? 0 : offset >= length ? length - 1 : offset;
        if (count > length - offset) count = length - offset;
    }
}

// Copies count bytes between two blocks, each side restarting at 0 at its end when it wraps;
// used (may be null) hears of every piece's end. The final destination offset.
int64_t IBuffer_CopyPieces(uint8_t* destination, int64_t destinationLength, int64_t destinationOffset,
                           const uint8_t* source, int64_t sourceLength, int64_t sourceOffset, int64_t count,
                           IBuffer* used)
{
    while (count > 0) {
        int64_t piece = count;
        // Each piece ends at the nearest of three limits: the count, the source's end and the
        // destination's end.
        if (piece > sourceLength - sourceOffset) piece = sourceLength - sourceOffset;
        if (piece > destinationLength - destinationOffset) piece = destinationLength - destinationOffset;
        // memmove, because source and destination may be the same block and overlap.
        std::memmove(destination + destinationOffset, source + sourceOffset, size_t(piece));
        if (used) used->MarkUsed(destinationOffset + piece);
        count -= piece;
        sourceOffset += piece;
        destinationOffset += piece;
        if (sourceOffset >= sourceLength) sourceOffset = 0;
        // Restarts only if bytes remain, so a copy ending exactly at the end returns the length,
        // not 0: offset 8 in 10 bytes gives 10 for count 2 and 3 for count 5.
        if (destinationOffset >= destinationLength && count > 0) destinationOffset = 0;
    }
    return destinationOffset;
}

// The destination side: -1 when nothing can go in, else the offset and count to copy.
bool IBuffer_DestinationRange(int64_t size, int64_t given, int64_t& offset, int64_t& count, bool& wraps)
{
    if (size < 1) return false;
    if (!wraps) {
        if (offset >= size) return false;
        if (count > size - offset) count = size - offset;
        return true;
    }
    // Starts from the offset as given, since the caller's clamped one has lost negative values: -3
    // in 10 bytes means 7.
    offset = IBuffer_Mod(given, size);
    wraps = offset + count > size;
    return true;
}
}  // namespace

int32_t Buffer_CopyFromMemory(IBuffer* buffer, const void* source, int32_t sourceLength, int32_t sourceOffset,
                              int32_t count, int32_t destinationOffset, bool growth, bool destinationWraps,
                              bool sourceWraps)
{
    if (!buffer || !source || sourceLength < 1) return -1;
    int64_t n = count < 0 ? sourceLength : count;
    int64_t from = sourceOffset;
    // The source is clipped first, so that growth below is sized by the bytes there really are.
    IBuffer_SourceRange(sourceLength, from, n, sourceWraps);
    int64_t to = destinationOffset < 0 ? 0 : destinationOffset;
    if (growth && buffer->Kind() == BUFFER_GROW) {
        // Grows to exactly the end of the copy, without doubling, and the new range then needs no
        // wrapping.
        if (to + n > buffer->Size() && (to + n > INT32_MAX || !buffer->Resize(int32_t(to + n)))) return -1;
        destinationWraps = false;
    } else if (!IBuffer_DestinationRange(buffer->Size(), destinationOffset, to, n, destinationWraps)) {
        return -1;
    }
    if (n <= 0) return int32_t(to);
    const auto* src = static_cast<const uint8_t*>(source);
    // Data and size are read here, after Resize may have replaced both.
    return int32_t(
        IBuffer_CopyPieces(buffer->Data(), buffer->Size(), to, src, sourceLength, from, n, buffer));
}

int32_t Buffer_CopyMemoryToMemory(void* destination, int32_t destinationLength, const void* source,
                                  int32_t sourceLength, int32_t sourceOffset, int32_t count,
                                  int32_t destinationOffset, bool destinationWraps, bool sourceWraps)
{
    if (!destination || !source || sourceLength < 1) return -1;
    int64_t n = count < 0 ? sourceLength : count;
    int64_t from = sourceOffset;
    IBuffer_SourceRange(sourceLength, from, n, sourceWraps);
    int64_t to = destinationOffset < 0 ? 0 : destinationOffset;
    // Memory cannot grow, so a destination without room at the offset gives -1; otherwise the
    // count is cut or the copy goes around, as asked.
    if (!IBuffer_DestinationRange(destinationLength, destinationOffset, to, n, destinationWraps)) return -1;
    if (n <= 0) return int32_t(to);
    // Null for the last argument: plain memory has no used size to keep.
    return int32_t(IBuffer_CopyPieces(static_cast<uint8_t*>(destination), destinationLength, to,
                                      static_cast<const uint8_t*>(source), sourceLength, from, n, nullptr));
}
