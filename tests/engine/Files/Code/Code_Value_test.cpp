/*
 * Checks who owns a script value's payload when the value is assigned, copied, freed or given a
 * string or object. The tests watch reference counts, a delete counter and raw payload bytes, so a
 * missing or doubled reference shows up as a wrong number. String and pointer payloads in a bare
 * RValue are freed by hand, while those in a CValueHolder are left to the holder.
 */
#include "Files/Code/Code_Value.h"

#include "support/Test_Values.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {
struct CountedPointee : IValueOwned
{
    explicit CountedPointee(int* deletes) : m_deletes(deletes) {}
    ~CountedPointee() override { ++*m_deletes; }
    int* m_deletes;
};
}  // namespace

TEST(ValueAssign, SelfAssignmentChangesNothing)
{
    CValueHolder s = Test_Str("abc");
    RefString* record = s.Get()->m_str;
    RValue::Assign(s.Get(), s.Get());
    EXPECT_EQ(s.Get()->m_str, record);
    EXPECT_EQ(record->m_count.load(), 1);
    EXPECT_STREQ(RValue_GetStringPtr(s.Get()), "abc");
}

TEST(ValueAssign, ArrayVariableTakesItsOwnElement)
{
    // a = a[0] where a holds the only reference and a[0] is a string held only by the array.
    CValueHolder a = Test_Array({{Test_Str("only")}});
    RValue* element = Array_ElementPtr(a.Get(), 0);
    ASSERT_NE(element, nullptr);
    // The new reference has to be taken before the old array is released: freeing the array first
    // would destroy the string that element points at. The count ends at 1 because the array's own
    // reference goes with the array.
    RValue::Assign(a.Get(), element);
    EXPECT_EQ(a.Get()->Kind(), VALUE_STRING);
    EXPECT_STREQ(RValue_GetStringPtr(a.Get()), "only");
    EXPECT_EQ(a.Get()->m_str->m_count.load(), 1);
}

TEST(ValueAssign, ArrayToTheVariableHoldingItStaysAlive)
{
    CValueHolder a = Test_Array({{Test_Real(1)}});
    RefArray* record = a.Get()->m_arr;
    CValueHolder b(*a.Get());
    ASSERT_EQ(record->m_count.load(), 2);
    RValue::Assign(b.Get(), a.Get());
    EXPECT_EQ(b.Get()->m_arr, record);
    EXPECT_EQ(record->m_count.load(), 2);
}

TEST(ValueFree, PtrOwnsItsPointeeOnlyWithFlagBit3)
{
    int deletes = 0;
    CountedPointee* p = new CountedPointee(&deletes);
    RValue v;
    v.m_ptr = p;
    v.m_flags = 0;
    v.m_kind = VALUE_PTR;
    RValue_Free(&v);
    EXPECT_EQ(deletes, 0);
    // The free above cleared the payload, so the pointer is set again. The kind is not, so this
    // part relies on RValue_Free leaving VALUE_PTR in place.
    v.m_ptr = p;
    v.m_flags = kValueFlagOwnsPointee;
    RValue_Free(&v);
    EXPECT_EQ(deletes, 1);
    RValue_Free(&v);  // the payload was cleared: no second delete
    EXPECT_EQ(deletes, 1);
}

TEST(ValueCopy, PayloadlessKindsLeaveTheDestinationBytes)
{
    for (uint32_t kind : {VALUE_VEC3, VALUE_NULL, VALUE_UNDEFINED}) {
        SCOPED_TRACE(kind);
        RValue src;
        src.m_i64 = 0x1111;
        src.m_flags = 0;
        src.m_kind = kind;
        RValue dst;
        // Two different patterns tell a skipped payload from a copied one: 0x2222 must survive and
        // 0x1111 must not arrive.
        dst.m_i64 = 0x2222;
        RValue::InitCopy(&dst, &src);
        EXPECT_EQ(dst.m_i64, 0x2222);
        EXPECT_EQ(dst.m_kind, kind);
    }
}

TEST(ValueString, CreateAssignAndHeldRecords)
{
    RValue v;
    v.m_flags = 77;
    RValue_CreateString(&v, nullptr);
    EXPECT_EQ(v.m_kind, VALUE_STRING);
    EXPECT_EQ(v.m_flags, 77u);  // construction leaves the flags
    EXPECT_EQ(RValue_GetStringPtr(&v), nullptr);
    // A null text still gets a record, of length 0; just the text pointer is null.
    EXPECT_EQ(v.m_str->m_length, 0);
    RValue_AssignString(&v, "xy");
    EXPECT_EQ(v.m_flags, 0u);
    EXPECT_STREQ(RValue_GetStringPtr(&v), "xy");
    RValue_Free(&v);

    // An engine-held record: each value adds a reference; it is freed once, at zero.
    RefString* held = RefString::CreateFromText("last error");
    CValueHolder a;
    RValue_SetFromHeldString(a.Get(), held);
    EXPECT_EQ(held->m_count.load(), 2);
    RefString::Dec(held);  // the holder lets go
    EXPECT_EQ(held->m_count.load(), 1);
    EXPECT_STREQ(RValue_GetStringPtr(a.Get()), "last error");
}

TEST(ValueString, StringPtrOfOtherKindsIsNull)
{
    CValueHolder r = Test_Real(1);
    EXPECT_EQ(RValue_GetStringPtr(r.Get()), nullptr);
}

TEST(ValueObject, NewObjectAndScriptRefValues)
{
    CValueHolder o, m;
    VM_NewObjectValue(o.Get());
    VM_NewScriptRefValue(m.Get());
    EXPECT_EQ(o.Get()->Kind(), VALUE_OBJECT);
    EXPECT_NE(o.Get()->m_obj, nullptr);
    EXPECT_EQ(m.Get()->Kind(), VALUE_OBJECT);
}
