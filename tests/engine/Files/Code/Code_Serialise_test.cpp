/*
 * Writes values to a binary buffer and reads them back, checking that kinds and contents survive.
 * Writing and reading share one position, so the buffer is rewound with Seek in between. The later
 * tests feed the reader damaged or endlessly nested data, which it must refuse by returning false.
 */
#include "Files/Code/Code_Value.h"

#include "support/Test_Buffer.h"
#include "support/Test_Values.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

TEST(ValueBinary, NestedArrayRoundTrips)
{
    CValueHolder inner = Test_Array({{Test_Str("deep"), Test_I64(-(1LL << 50))}});
    CValueHolder a = Test_Array({{Test_Str("s"), Test_Real(2.5), Test_I32(-3)}, {inner, Test_Bool(1)}});
    // A third, empty row must come back empty.
    RefArray_GrowRows(a.Get()->m_arr, 3);
    CTestBuffer buffer;
    RValue::WriteToBuffer(a.Get(), &buffer);
    buffer.Seek(0, 0);
    CValueHolder back;
    ASSERT_TRUE(RValue::ReadFromBuffer(back.Get(), &buffer));
    // Nothing may be left over, or a value stored after this one would be read from the wrong
    // place.
    EXPECT_EQ(buffer.Remaining(), 0u);
    EXPECT_EQ(Test_Print(back.Get()), Test_Print(a.Get()));
    EXPECT_EQ(back.Get()->m_arr->m_rowCount, 3);
    // The owner must be the new holder's value, not the one that was written.
    EXPECT_EQ(back.Get()->m_arr->m_owner, back.Get());
    // The kinds are checked because equal text does not prove them: an int32 -3 and a real -3
    // print alike.
    EXPECT_EQ(Array_ElementPtr(back.Get(), 1)->Kind(), VALUE_REAL);
    EXPECT_EQ(Array_ElementPtr(back.Get(), 2)->Kind(), VALUE_INT32);
}

TEST(ValueBinary, ObjectsAndPointers)
{
    CValueHolder object;
    VM_NewObjectValue(object.Get());
    CTestBuffer buffer;
    RValue::WriteToBuffer(object.Get(), &buffer);
    EXPECT_EQ(buffer.UsedSize(), 4);  // the kind word only
    buffer.Seek(0, 0);
    CValueHolder back;
    ASSERT_TRUE(RValue::ReadFromBuffer(back.Get(), &buffer));
    EXPECT_EQ(back.Get()->Kind(), VALUE_OBJECT);
    // The object itself is not stored, so it comes back as a null object.
    EXPECT_EQ(back.Get()->m_obj, nullptr);

    RValue p;
    p.m_ptr = reinterpret_cast<void*>(static_cast<uintptr_t>(0x7F0012345678ULL));
    p.m_flags = 0;
    p.m_kind = VALUE_PTR;
    CTestBuffer pb;
    RValue::WriteToBuffer(&p, &pb);
    pb.Seek(0, 0);
    RValue q;
    ASSERT_TRUE(RValue::ReadFromBuffer(&q, &pb));
    EXPECT_EQ(q.m_ptr, p.m_ptr);  // all 64 bits come back
}

TEST(ValueBinary, DamagedDataIsRefused)
{
    CValueHolder a = Test_Array({{Test_Str("x"), Test_Real(1)}});
    CTestBuffer good;
    RValue::WriteToBuffer(a.Get(), &good);

    struct Damage
    {
        const char* name;
        size_t offset;  // where a 32-bit word is overwritten (or the data cut)
        int32_t word;   // the new word; 0 with cut
        bool cut;
    };
    // An array starts with its kind word at 0, the row count at 4 and the first row's length at 8.
    // The first cell's kind word is at 12, so a cut at 16 leaves a string without its contents.
    const Damage damages[] = {
        {"negative row count", 4, -1, false},
        {"row count past the data", 4, 0x7FFFFFFF, false},
        {"row length past the data", 8, 1000000, false},
        {"cut inside the string", 16, 0, true},
        {"cut before the last real", 19, 0, true},
    };
    for (const Damage& d : damages) {
        SCOPED_TRACE(d.name);
        std::vector<uint8_t> bytes = good.Bytes();
        if (d.cut)
            bytes.resize(d.offset);
        else
            std::memcpy(&bytes[d.offset], &d.word, 4);
        CTestBuffer bad(bytes.data(), bytes.size());
        CValueHolder back;
        EXPECT_FALSE(RValue::ReadFromBuffer(back.Get(), &bad));
        // A refused read leaves an undefined value, not a half-built array.
        EXPECT_EQ(back.Get()->Kind(), VALUE_UNDEFINED);
    }
}

TEST(ValueBinary, DeepNestingIsRefusedWithoutRecursingForever)
{
    CTestBuffer buffer;
    for (int i = 0; i < 100000; ++i) {
        // An array of one row with one cell, and that cell is the next triple, so the data nests
        // 100000 levels deep.
        const int32_t words[] = {VALUE_ARRAY, 1, 1};
        buffer.WriteBlock(words, 4, 3);
    }
    buffer.Seek(0, 0);
    CValueHolder back;
    EXPECT_FALSE(RValue::ReadFromBuffer(back.Get(), &buffer));
}
