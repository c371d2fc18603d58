/*
 * Exercises CBuffer, a byte store whose reads and writes share one cursor, so a round trip writes,
 * seeks back to 0 and then reads in the order of the writes. A table drives the numeric types,
 * while separate tests cover byte order, the 64-bit, boolean and text types, and reads that run
 * past the data. Values travel in CValueHolder objects, whose kind is checked along with their
 * content.
 */
#include "Files/Buffer/Buffer_Class.h"

#include "Files/Buffer/Buffer_Typed.h"
#include "Files/Code/Code_Value.h"
#include "support/Test_Values.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

namespace {
// The value in written goes in as a real, and readBack is the exact double expected out again: 200
// as BUFFER_S8 gives 200 - 256 = -56. The size after that one write must equal bytes.
struct TypedCase
{
    const char* name;
    int type;
    double written;
    double readBack;
    size_t bytes;
};
// Integers wrap to their width, writes of reals truncate toward zero, floats round.
constexpr TypedCase kTypedCases[] = {
    {"u8 wraps", BUFFER_U8, 257, 1, 1},
    {"s8 negative", BUFFER_S8, -3, -3, 1},
    {"s8 wraps", BUFFER_S8, 200, -56, 1},
    {"u16", BUFFER_U16, 65535, 65535, 2},
    {"s16 wraps", BUFFER_S16, 40000, -25536, 2},
    {"u32 top value", BUFFER_U32, 4294967295.0, 4294967295.0, 4},
    {"s32 truncates toward zero", BUFFER_S32, -10.75, -10, 4},
    {"s32 truncates a positive real", BUFFER_S32, 10.75, 10, 4},
    {"f16 exact", BUFFER_F16, 1.5, 1.5, 2},
    {"f16 rounds", BUFFER_F16, 0.1, 0.0999755859375, 2},
    {"f16 overflow is infinity", BUFFER_F16, 70000, INFINITY, 2},
    {"f32 rounds", BUFFER_F32, 0.1, double(0.1f), 4},
    {"f64 exact", BUFFER_F64, 0.1, 0.1, 8},
};

TEST(BufferClass, TypedValuesRoundTrip)
{
    for (const TypedCase& c : kTypedCases) {
        SCOPED_TRACE(c.name);
        CBuffer buffer;
        buffer.Write(c.type, Test_Real(c.written).Get());
        EXPECT_EQ(buffer.Size(), c.bytes);
        buffer.Seek(0);
        CValueHolder out;
        ASSERT_TRUE(buffer.Read(c.type, out.Get()));
        ASSERT_EQ(out.Get()->Kind(), uint32_t(VALUE_REAL));
        EXPECT_EQ(out.Get()->m_real, c.readBack);
        EXPECT_EQ(buffer.Remaining(), 0u);
    }
}

TEST(BufferClass, LittleEndianAndOverwriteInPlace)
{
    CBuffer buffer;
    Buffer_WriteS32(&buffer, 0x01020304);
    Buffer_WriteS32(&buffer, 7);
    buffer.Seek(0);
    Buffer_WriteU32(&buffer, 0xAABBCCDD);
    // The second word is still 7: writing after a seek replaces four bytes and leaves the size at
    // 8.
    const uint8_t want[] = {0xDD, 0xCC, 0xBB, 0xAA, 7, 0, 0, 0};
    ASSERT_EQ(buffer.Size(), sizeof want);
    EXPECT_EQ(std::memcmp(buffer.Data(), want, sizeof want), 0);
}

TEST(BufferClass, OtherKindsOfValue)
{
    CBuffer buffer;
    buffer.Write(BUFFER_U64, Test_I64(-2).Get());
    buffer.Write(BUFFER_BOOL, Test_Real(5).Get());
    buffer.Write(BUFFER_STRING, Test_Str("hi").Get());
    buffer.Write(BUFFER_TEXT, Test_Str("end").Get());
    // "hi" takes 3 bytes with its NUL, "end" takes 3 without one.
    EXPECT_EQ(buffer.Size(), 8u + 1 + 3 + 3);
    buffer.Seek(0);
    CValueHolder v;
    ASSERT_TRUE(buffer.Read(BUFFER_U64, v.Get()));
    EXPECT_EQ(v.Get()->Kind(), uint32_t(VALUE_INT64));
    // The value comes back signed although the type is BUFFER_U64: the 64 bits are handed over in
    // an int64 value.
    EXPECT_EQ(v.Get()->m_i64, -2);
    ASSERT_TRUE(buffer.Read(BUFFER_BOOL, v.Get()));
    EXPECT_EQ(v.Get()->Kind(), uint32_t(VALUE_BOOL));
    EXPECT_EQ(v.Get()->m_real, 1.0);
    ASSERT_TRUE(buffer.Read(BUFFER_STRING, v.Get()));
    EXPECT_STREQ(RValue_GetStringPtr(v.Get()), "hi");
    // Text has no NUL of its own: it runs to the end of the data.
    ASSERT_TRUE(buffer.Read(BUFFER_TEXT, v.Get()));
    EXPECT_STREQ(RValue_GetStringPtr(v.Get()), "end");
}

TEST(BufferClass, ReadsPastTheEndFailWithoutMoving)
{
    const uint8_t bytes[] = {1, 2, 3, 'a', 'b'};
    CBuffer buffer(bytes, sizeof bytes);
    int32_t n = 99;
    float f = 5;
    buffer.Seek(1);
    // Four bytes from offset 1 end exactly at 5, the end of the data, so this read succeeds and
    // the float read after it finds nothing left.
    EXPECT_TRUE(Buffer_ReadS32(&buffer, &n));
    EXPECT_FALSE(Buffer_ReadF32(&buffer, &f));
    EXPECT_EQ(f, 5.0f);
    EXPECT_EQ(buffer.Tell(), 5u);
    // A string without its NUL is not there.
    buffer.Seek(3);
    EXPECT_EQ(buffer.ReadString(), nullptr);
    CValueHolder v;
    EXPECT_FALSE(buffer.Read(BUFFER_STRING, v.Get()));
    EXPECT_EQ(v.Get()->Kind(), uint32_t(VALUE_UNDEFINED));
    EXPECT_EQ(buffer.Tell(), 3u);
    // An unknown type number fails the read as well.
    EXPECT_FALSE(buffer.Read(99, v.Get()));
}

}  // namespace
