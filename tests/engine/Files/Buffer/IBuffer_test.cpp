#include "Files/Buffer/IBuffer.h"

#include "Files/Buffer/Buffer_Class.h"
#include "Files/Buffer/Buffer_Typed.h"
#include "support/Test_Buffer.h"
#include "support/Test_Values.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <utility>
#include <vector>

namespace {
std::vector<uint8_t> IBufferTest_Block(const IBuffer& b)
{
    return std::vector<uint8_t>(b.Data(), b.Data() + b.Size());
}

int IBufferTest_Write(IBuffer& b, int type, double v)
{
    return b.Write(type, Test_Real(v).Get());
}

struct TypedCase
{
    const char* name;
    int type;
    double written;
    uint32_t kind;
    double readBack;
    int bytes;
};
// Integers wrap to their width and read back as int32 (u32 and u64 as int64), floats as reals.
constexpr TypedCase kTypedCases[] = {
    {"u8 wraps", BUFFER_U8, 257, VALUE_INT32, 1, 1},
    {"s8 wraps", BUFFER_S8, 200, VALUE_INT32, -56, 1},
    {"u16", BUFFER_U16, 65535, VALUE_INT32, 65535, 2},
    {"s16 wraps", BUFFER_S16, 40000, VALUE_INT32, -25536, 2},
    {"u32 top value", BUFFER_U32, 4294967295.0, VALUE_INT64, 4294967295.0, 4},
    {"s32 truncates toward zero", BUFFER_S32, -10.75, VALUE_INT32, -10, 4},
    {"f16 rounds", BUFFER_F16, 0.1, VALUE_REAL, 0.0999755859375, 2},
    {"f32 rounds", BUFFER_F32, 0.1, VALUE_REAL, double(0.1f), 4},
    {"f64 exact", BUFFER_F64, 0.1, VALUE_REAL, 0.1, 8},
    {"bool", BUFFER_BOOL, 5, VALUE_INT32, 1, 1},
    {"u64", BUFFER_U64, -2, VALUE_INT64, -2, 8},
};

TEST(IBuffer, TypedValuesRoundTrip)
{
    for (const TypedCase& c : kTypedCases) {
        SCOPED_TRACE(c.name);
        Buffer_Standard b(16, BUFFER_FIXED, 1);
        ASSERT_EQ(IBufferTest_Write(b, c.type, c.written), 0);
        EXPECT_EQ(b.Tell(), c.bytes);
        EXPECT_EQ(b.UsedSize(), c.bytes);
        b.Seek(0, 0);
        CValueHolder out;
        ASSERT_EQ(b.Read(c.type, out.Get()), 0);
        ASSERT_EQ(out.Get()->Kind(), c.kind);
        const double got = c.kind == VALUE_REAL    ? out.Get()->m_real
                           : c.kind == VALUE_INT32 ? out.Get()->m_i32
                                                   : double(out.Get()->m_i64);
        EXPECT_EQ(got, c.readBack);
    }
}

TEST(IBuffer, HalfFloats)
{
    struct HalfCase
    {
        double value;
        uint16_t bits;
    };
    const HalfCase cases[] = {
        {1.0, 0x3C00},
        {65504, 0x7BFF},
        {65520, 0x7C00},
        {70000, 0x7C00},
        {-70000, 0xFC00},
        {1.00048828125, 0x3C01},  // a tie goes away from zero
        {-1.00048828125, 0xBC01},
        {5.9604644775390625e-8, 0x0001},  // the smallest subnormal
        {8.940696716308594e-8, 0x0001},   // 1.5 subnormal steps are cut, not rounded
        {INFINITY, 0x7C00},
        {-INFINITY, 0xFC00},
        {NAN, 0x7E00},
    };
    for (const HalfCase& c : cases) {
        SCOPED_TRACE(c.value);
        EXPECT_EQ(IBuffer_FloatToHalf(float(c.value)), c.bits);
    }
    EXPECT_EQ(IBuffer_HalfToFloat(0x0001), 5.9604644775390625e-8f);
    EXPECT_TRUE(std::isnan(IBuffer_HalfToFloat(0x7E00)));
}

TEST(IBuffer, AlignmentRequestsTakenModulo512)
{
    const std::pair<int, int> cases[] = {{1, 1}, {3, 4}, {4, 4}, {600, 128}, {512, 1}, {1024, 1}, {511, 512}};
    for (auto [request, want] : cases) {
        Buffer_Standard b(8, BUFFER_FIXED, request);
        EXPECT_EQ(b.Alignment(), want) << request;
        EXPECT_EQ(reinterpret_cast<uintptr_t>(b.Data()) % uintptr_t(want), 0u);
    }
    // With alignment 4 two u8 writes land at offsets 0 and 4.
    Buffer_Standard b(8, BUFFER_FIXED, 4);
    IBufferTest_Write(b, BUFFER_U8, 1);
    IBufferTest_Write(b, BUFFER_U8, 2);
    EXPECT_EQ(IBufferTest_Block(b), (std::vector<uint8_t>{1, 0, 0, 0, 2, 0, 0, 0}));
}

TEST(IBuffer, FixedRefusesAndGrowDoubles)
{
    Buffer_Standard fixed(4, BUFFER_FIXED, 1);
    EXPECT_EQ(IBufferTest_Write(fixed, BUFFER_U32, 7), 0);
    EXPECT_EQ(IBufferTest_Write(fixed, BUFFER_U8, 1), -2);
    fixed.Seek(0, 3);
    EXPECT_EQ(IBufferTest_Write(fixed, BUFFER_U16, 0xFFFF), -2);  // nothing of it is written
    EXPECT_EQ(fixed.Data()[3], 0);
    Buffer_Standard grow(4, BUFFER_GROW, 1);
    for (int i = 0; i < 5; ++i) EXPECT_EQ(IBufferTest_Write(grow, BUFFER_U8, i), 0);
    EXPECT_EQ(grow.Size(), 8);
    EXPECT_EQ(grow.UsedSize(), 5);
    EXPECT_EQ(IBufferTest_Write(grow, 14, 1), -1);
    EXPECT_EQ(IBufferTest_Write(grow, 0, 1), -1);
}

TEST(IBuffer, EmptyGrowAndWrapBuffersDoNotLoop)
{
    Buffer_Standard grow(0, BUFFER_GROW, 1);
    EXPECT_EQ(IBufferTest_Write(grow, BUFFER_U8, 9), 0);
    EXPECT_EQ(grow.Size(), 1);
    EXPECT_EQ(IBufferTest_Write(grow, BUFFER_F64, 1), 0);
    EXPECT_EQ(grow.Size(), 16);
    Buffer_Standard wrap(0, BUFFER_WRAP, 4);
    EXPECT_EQ(IBufferTest_Write(wrap, BUFFER_U8, 1), -2);
    CValueHolder v;
    EXPECT_EQ(wrap.Read(BUFFER_U8, v.Get()), -1);
    EXPECT_EQ(v.Get()->m_real, -3);
    EXPECT_EQ(wrap.Seek(1, -5), 0);
    wrap.Peek(3, BUFFER_U8, v.Get());
    wrap.Poke(3, BUFFER_U8, Test_Real(1).Get());
    wrap.Fill(0, 10, BUFFER_U8, Test_Real(1).Get(), -1, true);
    EXPECT_EQ(wrap.ReadBlock(&v, 1, 4), 0);
}

TEST(IBuffer, WrapBaseKeepsTheStreamAligned)
{
    Buffer_Standard b(6, BUFFER_WRAP, 4);
    IBufferTest_Write(b, BUFFER_U32, 0x11111111);
    EXPECT_EQ(IBufferTest_Write(b, BUFFER_U32, 0x22222222), 0);  // runs over the end to 0
    EXPECT_EQ(b.WrapBase(), 2);
    EXPECT_EQ(b.Tell(), 2);
    IBufferTest_Write(b, BUFFER_U8, 0x33);  // the next aligned position is 2
    EXPECT_EQ(IBufferTest_Block(b), (std::vector<uint8_t>{0x22, 0x22, 0x33, 0x11, 0x22, 0x22}));
    // A u16 at the last byte of a wrap buffer combines the last and the first byte.
    b.Poke(5, BUFFER_U16, Test_Real(0xBBAA).Get());
    CValueHolder v;
    b.Peek(5, BUFFER_U16, v.Get());
    EXPECT_EQ(v.Get()->m_i32, 0xBBAA);
    EXPECT_EQ(b.Data()[0], 0xBB);
    b.Peek(11, BUFFER_U8, v.Get());  // offsets are reduced into the block
    EXPECT_EQ(v.Get()->m_i32, 0xAA);
}

TEST(IBuffer, ReadsPastTheEnd)
{
    Buffer_Standard fixed(4, BUFFER_FIXED, 1);
    fixed.Seek(0, 3);
    CValueHolder v;
    EXPECT_EQ(fixed.Read(BUFFER_U16, v.Get()), -1);
    EXPECT_EQ(v.Get()->Kind(), uint32_t(VALUE_REAL));
    EXPECT_EQ(v.Get()->m_real, -3);
    Buffer_Standard wrap(4, BUFFER_WRAP, 1);
    wrap.Poke(0, BUFFER_U8, Test_Real(2).Get());
    wrap.Poke(3, BUFFER_U8, Test_Real(1).Get());
    wrap.Seek(0, 3);
    EXPECT_EQ(wrap.Read(BUFFER_U16, v.Get()), 0);
    EXPECT_EQ(v.Get()->m_i32, 0x0201);
    Buffer_Fast fast(1, BUFFER_FAST, 1);
    EXPECT_EQ(IBufferTest_Write(fast, BUFFER_U8, 7), 0);
    EXPECT_EQ(fast.Read(BUFFER_U8, v.Get()), -2);  // no -3 mark from a fast buffer
    EXPECT_EQ(v.Get()->m_real, 0);
    EXPECT_EQ(IBufferTest_Write(fast, BUFFER_U16, 7), -4);
    fast.Seek(0, 0);
    EXPECT_EQ(fast.Read(BUFFER_U8, v.Get()), 0);
    EXPECT_EQ(v.Get()->Kind(), uint32_t(VALUE_REAL));
    EXPECT_EQ(v.Get()->m_real, 7);
}

TEST(IBuffer, SeeksMayPassTheSize)
{
    Buffer_Standard b(8, BUFFER_FIXED, 1);
    EXPECT_EQ(b.Seek(2, 3), 5);
    EXPECT_EQ(b.Seek(2, -4), 8);  // a negative end offset counts as 0
    EXPECT_EQ(b.Seek(0, 20), 20);
    EXPECT_EQ(b.Seek(1, 5), 25);
    EXPECT_EQ(b.Seek(1, -30), 0);
    EXPECT_EQ(b.Seek(7, 3), 0);  // an unknown base changes nothing
    b.Seek(0, 20);
    EXPECT_EQ(IBufferTest_Write(b, BUFFER_U8, 1), -2);
    Buffer_Standard grow(8, BUFFER_GROW, 1);
    grow.Seek(0, 20);
    EXPECT_EQ(IBufferTest_Write(grow, BUFFER_U8, 1), 0);
    EXPECT_EQ(grow.Size(), 32);
    // A wrap buffer folds relative seeks around its size, moving the wrap base each lap.
    Buffer_Standard wrap(6, BUFFER_WRAP, 4);
    EXPECT_EQ(wrap.Seek(1, 7), 1);
    EXPECT_EQ(wrap.WrapBase(), 2);
    EXPECT_EQ(wrap.Seek(1, -2), 5);
    EXPECT_EQ(wrap.WrapBase(), 0);
}

TEST(IBuffer, StringsAndText)
{
    Buffer_Standard b(16, BUFFER_FIXED, 1);
    b.Write(BUFFER_STRING, Test_Str("abc").Get());
    EXPECT_EQ(b.Tell(), 4);
    b.Write(BUFFER_TEXT, Test_Str("abc").Get());
    EXPECT_EQ(b.Tell(), 7);
    b.Seek(0, 0);
    CValueHolder v;
    ASSERT_EQ(b.Read(BUFFER_STRING, v.Get()), 0);
    EXPECT_STREQ(RValue_GetStringPtr(v.Get()), "abc");
    ASSERT_EQ(b.Read(BUFFER_TEXT, v.Get()), 0);
    EXPECT_STREQ(RValue_GetStringPtr(v.Get()), "abc");
    // Text at the very end stops at the end of the block.
    Buffer_Standard end(3, BUFFER_FIXED, 1);
    end.Write(BUFFER_TEXT, Test_Str("xyz").Get());
    end.Seek(0, 0);
    ASSERT_EQ(end.Read(BUFFER_TEXT, v.Get()), 0);
    EXPECT_STREQ(RValue_GetStringPtr(v.Get()), "xyz");
    EXPECT_EQ(end.ReadString(), nullptr);
}

TEST(IBuffer, ResizeCopyAndFill)
{
    Buffer_Standard b(4, BUFFER_FIXED, 1);
    b.Fill(0, -1, BUFFER_U8, Test_Real(7).Get(), -1, true);
    EXPECT_EQ(IBufferTest_Block(b), (std::vector<uint8_t>{7, 7, 7, 7}));
    b.Seek(0, 3);
    ASSERT_TRUE(b.Resize(2));
    EXPECT_EQ(b.Tell(), 0);  // the position was past the new size
    EXPECT_EQ(b.UsedSize(), 2);
    EXPECT_FALSE(b.Resize(-1));
    ASSERT_TRUE(b.Resize(6));
    EXPECT_EQ(IBufferTest_Block(b), (std::vector<uint8_t>{7, 7, 0, 0, 0, 0}));
    // Fill with alignment 4: copies at aligned offsets, the gaps zeroed.
    Buffer_Standard a(12, BUFFER_FIXED, 4);
    a.Poke(1, BUFFER_U8, Test_Real(5).Get());
    a.Fill(0, -1, BUFFER_U8, Test_Real(9).Get(), -1, true);
    EXPECT_EQ(IBufferTest_Block(a), (std::vector<uint8_t>{9, 0, 0, 0, 9, 0, 0, 0, 9, 0, 0, 0}));
    // Copies into a grow buffer grow it; into a fixed one they are clipped.
    CTestBuffer grow;
    b.CopyTo(0, -1, &grow, 3);
    EXPECT_EQ(grow.Size(), 9);
    EXPECT_EQ(grow.Bytes(), (std::vector<uint8_t>{0, 0, 0, 7, 7, 0, 0, 0, 0}));
    Buffer_Standard small(3, BUFFER_FIXED, 1);
    b.CopyTo(0, -1, &small, 1);
    EXPECT_EQ(IBufferTest_Block(small), (std::vector<uint8_t>{0, 7, 7}));
    // A wrapping destination: the copy runs on at the start.
    Buffer_Standard ring(4, BUFFER_WRAP, 1);
    const uint8_t src[] = {1, 2, 3};
    EXPECT_EQ(Buffer_CopyFromMemory(&ring, src, 3, 0, -1, 3, false, true, false), 2);
    EXPECT_EQ(IBufferTest_Block(ring), (std::vector<uint8_t>{2, 3, 0, 1}));
    EXPECT_EQ(Buffer_CopyFromMemory(&small, src, 0, 0, -1, 0, false, false, false), -1);
    uint8_t plain[2] = {};
    EXPECT_EQ(Buffer_CopyMemoryToMemory(plain, 2, src, 3, 1, -1, 0, false, false), 2);
    EXPECT_EQ(plain[1], 3);
}

TEST(IBuffer, BlocksAndData)
{
    CTestBuffer b;
    const uint8_t bytes[] = {1, 2, 3, 4, 5};
    EXPECT_EQ(b.WriteBlock(bytes, 1, 5), 5);
    EXPECT_EQ(b.UsedSize(), 5);
    b.Seek(0, 1);
    uint8_t out[8] = {};
    EXPECT_EQ(b.ReadBlock(out, 2, 4), 7);  // clipped to the end of the block
    EXPECT_EQ(out[0], 2);
    uint8_t* data = nullptr;
    int32_t n = 0;
    ASSERT_TRUE(b.GetData(&data, &n, 3, 100, false));
    ASSERT_EQ(n, 2);
    EXPECT_EQ(data[0], 4);
    VM_Free(data);
    // The used part, not the whole block: a buffer nothing was written to gives nothing.
    Buffer_Standard empty(8, BUFFER_FIXED, 1);
    ASSERT_TRUE(empty.GetData(&data, &n, 0, -1, false));
    EXPECT_EQ(n, 0);
    EXPECT_EQ(data, nullptr);
}

TEST(IBuffer, TypedHelpersTakeEveryIntegerKind)
{
    CTestBuffer b;
    Buffer_WriteS32(&b, -5);
    Buffer_WriteU32(&b, 0xFFFFFFFFu);
    Buffer_WriteF32(&b, 2.5f);
    b.Seek(0, 0);
    int32_t s = 0;
    uint32_t u = 0;
    float f = 0;
    EXPECT_TRUE(Buffer_ReadS32(&b, &s));
    EXPECT_TRUE(Buffer_ReadU32(&b, &u));
    EXPECT_TRUE(Buffer_ReadF32(&b, &f));
    EXPECT_EQ(s, -5);
    EXPECT_EQ(u, 0xFFFFFFFFu);
    EXPECT_EQ(f, 2.5f);
    EXPECT_EQ(b.Remaining(), 0u);
    EXPECT_EQ(b.Bytes(),
              (std::vector<uint8_t>{0xFB, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 0x20, 0x40}));
}
}  // namespace

namespace {
// One buffer of each kind, small enough that the values run into its end: the typed entries
// must leave exactly what Write and Read of a real leave, results included.
std::unique_ptr<IBuffer> IBufferTest_Make(int kind, int32_t size, int32_t alignment)
{
    if (kind == BUFFER_FAST) return std::make_unique<Buffer_Fast>(size, kind, alignment);
    return std::make_unique<Buffer_Standard>(size, kind, alignment);
}

TEST(IBuffer, TypedEntriesMatchScriptValueWritesAndReads)
{
    struct Case
    {
        const char* name;
        int kind;
        int32_t size, alignment;
    };
    const Case cases[] = {
        {"grow from one byte", BUFFER_GROW, 1, 1},   {"grow, aligned to 4", BUFFER_GROW, 3, 4},
        {"fixed, filling up", BUFFER_FIXED, 13, 1},  {"fixed, aligned to 8", BUFFER_FIXED, 21, 8},
        {"wrap around its end", BUFFER_WRAP, 11, 2}, {"vertex data", BUFFER_VBUFFER, 9, 4},
        {"byte-only kind", BUFFER_FAST, 7, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::unique_ptr<IBuffer> typed = IBufferTest_Make(c.kind, c.size, c.alignment);
        std::unique_ptr<IBuffer> plain = IBufferTest_Make(c.kind, c.size, c.alignment);
        for (int i = 0; i < 12; ++i) {
            SCOPED_TRACE(i);
            int got = 0, want = 0;
            switch (i % 4) {
                case 0:
                    got = typed->WriteU8(uint8_t(200 + i));
                    want = IBufferTest_Write(*plain, BUFFER_U8, 200 + i);
                    break;
                case 1:
                    got = typed->WriteS32(-70000 - i);
                    want = IBufferTest_Write(*plain, BUFFER_S32, -70000 - i);
                    break;
                case 2:
                    got = typed->WriteF32(0.1f * float(i));
                    want = IBufferTest_Write(*plain, BUFFER_F32, double(0.1f * float(i)));
                    break;
                default:
                    got = typed->WriteU32(0xFFFFFFF0u + uint32_t(i));
                    want = IBufferTest_Write(*plain, BUFFER_U32, double(0xFFFFFFF0u + uint32_t(i)));
                    break;
            }
            EXPECT_EQ(got, want);
            EXPECT_EQ(typed->Tell(), plain->Tell());
        }
        EXPECT_EQ(typed->Size(), plain->Size());
        EXPECT_EQ(typed->UsedSize(), plain->UsedSize());
        EXPECT_EQ(typed->WrapBase(), plain->WrapBase());
        EXPECT_EQ(IBufferTest_Block(*typed), IBufferTest_Block(*plain));

        typed->Seek(0, 0);
        plain->Seek(0, 0);
        for (int i = 0; i < 14; ++i) {
            SCOPED_TRACE(i);
            CValueHolder v;
            double want = -1;
            int got = 0;
            double value = -1;
            const int type = i % 2 == 0 ? BUFFER_U8 : BUFFER_F32;
            if (type == BUFFER_U8) {
                uint8_t u = 77;
                got = typed->ReadU8(u);
                value = got == 0 ? u : 77;
            } else {
                float f = 77;
                got = typed->ReadF32(f);
                value = got == 0 ? double(f) : 77;
            }
            const int result = plain->Read(type, v.Get());
            EXPECT_EQ(got, result);
            if (result == 0)
                want = v.Get()->Kind() == VALUE_REAL ? v.Get()->m_real : double(v.Get()->m_i32);
            else
                want = 77;  // a failed typed read leaves its output alone
            // Bit for bit: bytes of an integer may read back as a NaN float.
            uint64_t gotBits = 0, wantBits = 0;
            std::memcpy(&gotBits, &value, 8);
            std::memcpy(&wantBits, &want, 8);
            EXPECT_EQ(gotBits, wantBits) << value << " against " << want;
            EXPECT_EQ(typed->Tell(), plain->Tell());
        }
    }
}
// buffer_write and buffer_read take values through WriteValue and ReadValue, which store and
// load the common cases themselves. A wrap buffer never takes that path, so a wrap buffer
// that never reaches its end is the reference: every type (and types that are none), reals
// at and past the integer range, NaNs, infinities and values of other kinds must leave the
// same results, bytes, positions and used sizes, and read back the same values.
TEST(IBuffer, ScriptValueFastPathsMatchTheGeneralPath)
{
    CErrorRecorder errors;  // a string is no bool: both paths report it alike
    const double reals[] = {0,
                            255.9,
                            -0.5,
                            -1,
                            65536.25,
                            3e9,
                            -3e9,
                            1e19,
                            -1e19,
                            9223372036854775807.0,
                            -9223372036854775808.0,
                            INFINITY,
                            -INFINITY,
                            NAN,
                            0.1,
                            70000};
    std::vector<CValueHolder> values;
    for (double d : reals) values.push_back(Test_Real(d));
    values.push_back(Test_I32(-7));
    values.push_back(Test_I64(int64_t(1) << 40));
    values.push_back(Test_Bool(1));
    values.push_back(Test_Str("12"));
    const int types[] = {
        -1,         0,          BUFFER_U8,  BUFFER_S8,   BUFFER_U16,    BUFFER_S16, BUFFER_U32,  BUFFER_S32,
        BUFFER_F16, BUFFER_F32, BUFFER_F64, BUFFER_BOOL, BUFFER_STRING, BUFFER_U64, BUFFER_TEXT, 14};
    for (int kind : {BUFFER_FIXED, BUFFER_GROW, BUFFER_VBUFFER}) {
        for (int32_t alignment : {1, 4}) {
            SCOPED_TRACE(testing::Message() << "kind " << kind << ", alignment " << alignment);
            // Room for every write: 16 types of at most 8 bytes (strings of 3), aligned.
            Buffer_Standard fast(4096, kind, alignment), reference(4096, BUFFER_WRAP, alignment);
            for (int type : types) {
                for (const CValueHolder& v : values) {
                    SCOPED_TRACE(testing::Message() << "type " << type << ", value " << Test_Print(v.Get()));
                    EXPECT_EQ(fast.WriteValue(type, v.Get()), reference.Write(type, v.Get()));
                    ASSERT_EQ(fast.Tell(), reference.Tell());
                    EXPECT_EQ(fast.UsedSize(), reference.UsedSize());
                }
            }
            EXPECT_EQ(IBufferTest_Block(fast), IBufferTest_Block(reference));
            fast.Seek(0, 0);
            reference.Seek(0, 0);
            for (int type : types) {
                for (size_t i = 0; i < values.size(); ++i) {
                    SCOPED_TRACE(testing::Message() << "type " << type << ", value " << i);
                    CValueHolder got = Test_Real(7), want = Test_Real(7);
                    EXPECT_EQ(fast.ReadValue(type, got.Get()), reference.Read(type, want.Get()));
                    ASSERT_EQ(fast.Tell(), reference.Tell());
                    EXPECT_EQ(got.Get()->Kind(), want.Get()->Kind());
                    EXPECT_EQ(Test_Print(got.Get()), Test_Print(want.Get()));
                }
            }
        }
    }
    // Past the end the general path answers, as a fixed buffer's Write and Read would.
    Buffer_Standard full(2, BUFFER_FIXED, 1);
    EXPECT_EQ(full.WriteValue(BUFFER_U16, Test_Real(1).Get()), 0);
    EXPECT_EQ(full.WriteValue(BUFFER_U8, Test_Real(1).Get()), -2);
    CValueHolder past = Test_Real(0);
    EXPECT_EQ(full.ReadValue(BUFFER_U8, past.Get()), -1);
    EXPECT_EQ(past.Get()->m_real, -3);
    // A byte-only buffer keeps its own rules.
    Buffer_Fast bytes(2, BUFFER_FAST, 1);
    EXPECT_EQ(bytes.WriteValue(BUFFER_F32, Test_Real(1).Get()), -4);
    EXPECT_EQ(bytes.WriteValue(BUFFER_U8, Test_Real(300).Get()), 0);
    bytes.Seek(0, 0);
    CValueHolder byte = Test_Real(0);
    EXPECT_EQ(bytes.ReadValue(BUFFER_U8, byte.Get()), 0);
    EXPECT_EQ(byte.Get()->Kind(), VALUE_REAL);
    EXPECT_EQ(byte.Get()->m_real, 44);
}
}  // namespace
