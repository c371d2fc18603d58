/*
 * Drives the script-side array routines directly from C++: construction, length changes, element
 * writes and the two sort comparators. The fixture builds a fresh object world and installs the
 * standard objects before each test, which the array calls rely on. Elements are reached through
 * the store behind the array object, so the tests look at JS_ElementStore's result instead of the
 * array itself. Construction can throw, so it runs inside a context with a hooked handler, and the
 * outcome comes back as a flag beside the value.
 */
#include "Files/javascript/Javascript.h"

#include "Files/Code/Code_VMSupport.h"
#include "support/Test_Objects.h"
#include "support/Test_Values.h"

#include <gtest/gtest.h>

#include <vector>

namespace {
class JavascriptArray : public testing::Test
{
protected:
    CObjectWorld m_world{true};
    void SetUp() override { JS_InitStandardObjects(); }
};

// Constructs with the arguments; unset when the constructor threw (the throw is caught here).
CValueHolder JSArrayTest_Construct(std::vector<CValueHolder> args, bool* threw)
{
    // The constructor takes one plain array of values, so the holders' contents are laid side by
    // side here. args lives until the function returns and so outlasts the call.
    std::vector<RValue> raw;
    for (CValueHolder& a : args) raw.push_back(*a.Get());
    // The handler record is hooked while this context is open, and the same context is asked below
    // whether it handles a throw.
    CVMContextScope context;
    RValue ignored;
    RValue_InitUnset(&ignored);
    // A catch target of 1 and no finally target, which -1 stands for.
    RValue targets[2] = {Test_Real(1).Get()[0], Test_Real(-1).Get()[0]};
    JS_TryHookBuiltin(ignored, nullptr, nullptr, 2, targets);
    CValueHolder result;
    JS_ArrayConstruct(*result.Get(), nullptr, nullptr, int(raw.size()), raw.data());
    CValueHolder caught;
    *threw = JS_ResumeAtHandler(context.Get(), caught.Get());
    if (*threw) JS_FinishCatchBuiltin(ignored, nullptr, nullptr, 0, nullptr);
    return result;
}

uint32_t JSArrayTest_Length(const CValueHolder& a)
{
    return JS_StoreLength(JS_ElementStore(a.Get()->m_obj));
}
}  // namespace

TEST_F(JavascriptArray, ConstructorArgumentsDecideTheLength)
{
    bool threw = false;
    // A single number is a length, so 3 gives three holes, while a single string or several
    // arguments become the elements themselves. The 64-bit integer 5 counts as a number too.
    CValueHolder three = JSArrayTest_Construct({Test_Real(3)}, &threw);
    ASSERT_FALSE(threw);
    EXPECT_EQ(JSArrayTest_Length(three), 3u);
    EXPECT_EQ(JS_StoreElement(JS_ElementStore(three.Get()->m_obj), 0)->Kind(), uint32_t(VALUE_UNSET))
        << "a hole";
    EXPECT_EQ(JSArrayTest_Length(JSArrayTest_Construct({Test_Str("x")}, &threw)), 1u);
    EXPECT_EQ(JSArrayTest_Length(JSArrayTest_Construct({Test_Real(1), Test_Real(2)}, &threw)), 2u);
    EXPECT_EQ(JSArrayTest_Length(JSArrayTest_Construct({Test_I64(5)}, &threw)), 5u);
    EXPECT_EQ(JSArrayTest_Length(JSArrayTest_Construct({}, &threw)), 0u);
    // A negative, a fraction and 2^32, which is one more than a 32-bit length can hold. Each must
    // throw and leave the result unset.
    for (double bad : {-1.0, 1.5, 4294967296.0}) {
        SCOPED_TRACE(bad);
        CValueHolder none = JSArrayTest_Construct({Test_Real(bad)}, &threw);
        EXPECT_TRUE(threw);
        EXPECT_EQ(none.Get()->Kind(), uint32_t(VALUE_UNSET));
    }
    CValueHolder is;
    RValue arg = *three.Get();
    Array_isArray(*is.Get(), nullptr, nullptr, 1, &arg);
    EXPECT_EQ(is.Get()->m_real, 1.0);
    Array_isArray(*is.Get(), nullptr, nullptr, 0, nullptr);
    EXPECT_EQ(is.Get()->m_real, 0.0);
}

TEST_F(JavascriptArray, HugeLengthsStaySparse)
{
    CValueHolder a;
    JS_NewArray(a.Get(), 0);
    ZVObjectBase* store = JS_ElementStore(a.Get()->m_obj);
    // 4e9 still fits in 32 bits, but the slot capacity must stay at or below 1 << 22 (4194304), so
    // the length alone may not reserve room for each index.
    JS_Put(a.Get()->m_obj, Test_Real(4e9).Get(), "length", false);
    EXPECT_EQ(JS_StoreLength(store), 4000000000u);
    EXPECT_LE(store->m_slotCapacity, 1u << 22);
    // This is the last index below the length, so writing it must leave the length at 4000000000.
    JS_ArraySetElement(store, 3999999999u, Test_Real(9).Get());
    EXPECT_EQ(JS_StoreElement(store, 3999999999u)->m_real, 9.0);
    EXPECT_EQ(JS_StoreLength(store), 4000000000u);
    // Shrinking drops the sparse element too.
    JS_Put(a.Get()->m_obj, Test_Real(10).Get(), "length", false);
    // The length goes back up so that the old index is in range again. An element that had
    // survived the cut to 10 would show up here.
    JS_Put(a.Get()->m_obj, Test_Real(4e9).Get(), "length", false);
    EXPECT_EQ(JS_StoreElement(store, 3999999999u)->Kind(), uint32_t(VALUE_UNSET));
}

TEST_F(JavascriptArray, AnElementCopiedToAnIndexThatGrowsTheStoreKeepsItsValue)
{
    CValueHolder a;
    JS_NewArray(a.Get(), 0);
    ZVObjectBase* store = JS_ElementStore(a.Get()->m_obj);
    JS_ArraySetElement(store, 0, Test_Str("kept").Get());
    const uint32_t capacity = store->m_slotCapacity;
    // The value handed over is the store's own slot, which the growth moves.
    JS_ArraySetElement(store, capacity + 100, &store->m_slots[0]);
    ASSERT_GT(store->m_slotCapacity, capacity);
    EXPECT_STREQ(RValue_GetStringPtr(JS_StoreElement(store, capacity + 100)), "kept");
    EXPECT_STREQ(RValue_GetStringPtr(JS_StoreElement(store, 0)), "kept");
}

TEST_F(JavascriptArray, Comparators)
{
    // As numbers 10 is greater than 9, but as text "10" comes first because '1' is below '9'.
    EXPECT_EQ(JS_SortCompareDefault(Test_Real(10).Get(), Test_Real(9).Get()), -1) << "text order";
    EXPECT_EQ(JS_SortCompareDefault(Test_Undef().Get(), Test_Real(9).Get()), 1);
    EXPECT_EQ(JS_SortCompareDefault(Test_Real(9).Get(), Test_Undef().Get()), -1);
    // Undefined sorts after everything else, and two undefined values also give 1, not 0.
    EXPECT_EQ(JS_SortCompareDefault(Test_Undef().Get(), Test_Undef().Get()), 1);
    EXPECT_EQ(JS_SortCompareDefault(Test_Str("a").Get(), Test_Str("a").Get()), 0);
    // The first argument is a number where a function belongs, which gives -5, a result distinct
    // from the ordinary -1, 0 and 1.
    EXPECT_EQ(JS_SortCompareWith(Test_Real(1).Get(), Test_Real(1).Get(), Test_Real(2).Get()), -5);
    // Static, because a lambda that becomes a plain function pointer cannot capture a local.
    static double answer = 0;
    CScriptRef* f = JS_NewNativeFunction(
        [](RValue& r, CInstance*, CInstance*, int, RValue*) { RValue_SetReal(&r, answer); }, 2);
    RValue fv;
    JS_MakeObjectValue(&fv, f);
    // The answer loses its fraction before its sign is taken: 0.5 and -0.9 both become 0 and mean
    // equal, while -3 gives -1 and 7 gives 1.
    for (const auto& c : {std::pair{-3.0, -1}, {0.5, 0}, {-0.9, 0}, {7.0, 1}}) {
        answer = c.first;
        EXPECT_EQ(JS_SortCompareWith(&fv, Test_Real(1).Get(), Test_Real(2).Get()), c.second) << c.first;
    }
}
