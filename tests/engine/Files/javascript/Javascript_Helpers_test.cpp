#include "Files/javascript/Javascript.h"
#include "Files/javascript/Javascript_Std.h"

#include "Files/Code/Code_Function.h"
#include "Files/Code/Code_GC.h"
#include "harness/Harness_Call.h"
#include "support/Test_Objects.h"
#include "support/Test_Values.h"

#include <gtest/gtest.h>

namespace {
class JavascriptHelpers : public testing::Test
{
protected:
    static void SetUpTestSuite() { Harness_Start(); }
    CObjectWorld m_world{true};
    void SetUp() override { JS_InitStandardObjects(); }
};

CValueHolder JSHelpersTest_Call(const char* name, RValue* args, int argc)
{
    int32_t id = -1;
    EXPECT_TRUE(Code_Function_Find(name, &id)) << name;
    BuiltinFunctionEntry* entry = nullptr;
    TBuiltinFn fn = nullptr;
    int count = 0;
    Code_Function_GetEntry(id, &entry, &fn, &count);
    CValueHolder result;
    if (fn) fn(*result.Get(), nullptr, nullptr, argc, args);
    return result;
}
}  // namespace

// A for-in over a primitive walks an object made for the loop, which nothing else points at:
// the collector must not take it while the loop runs, and may once the loop is done.
TEST_F(JavascriptHelpers, TheObjectAForInLoopMadeStaysReachableUntilTheLoopEnds)
{
    RValue truth = *Test_Bool(true).Get();
    CValueHolder it = JSHelpersTest_Call("@@ForInIterator@@", &truth, 1);
    ASSERT_EQ(it.Get()->Kind(), uint32_t(VALUE_ITERATOR));
    ZVObjectBase* walked = JS_ForInIteratorObject(it.Get());
    ASSERT_NE(walked, nullptr);
    EXPECT_FALSE(GC_FullCollect(walked)) << "collectable while the loop runs";
    RValue handle = *it.Get();
    JSHelpersTest_Call("@@ForInIteratorGetNext@@", &handle, 1);
    JSHelpersTest_Call("@@ForInIteratorDelete@@", &handle, 1);
    EXPECT_TRUE(GC_FullCollect(walked)) << "still held after the loop";
}

namespace {
ZVObjectBase* JSHelpersTest_Grown = nullptr;
void JSHelpersTest_GrowingCompare(RValue& r, CInstance*, CInstance*, int argc, RValue* args)
{
    // Grows the array being sorted, which moves its slots, then compares as numbers.
    ZVObjectBase* store = JS_ElementStore(JSHelpersTest_Grown);
    JS_ArraySetElement(store, store->m_slotCapacity + 64, Test_Real(0).Get());
    RValue_SetReal(&r, argc >= 2 ? args[0].m_real - args[1].m_real : 0);
}
}  // namespace

// The sort orders its own copy of the dense elements: a comparator that grows the array, or a
// length past the dense part, can neither make it write to freed slots nor read past them.
TEST_F(JavascriptHelpers, SortingSurvivesAComparatorThatGrowsTheArrayAndALengthPastTheDenseSlots)
{
    CValueHolder a;
    JS_NewArray(a.Get(), 0);
    ZVObjectBase* store = JS_ElementStore(a.Get()->m_obj);
    const double items[] = {3, 1, 2};
    for (uint32_t i = 0; i < 3; ++i) JS_ArraySetElement(store, i, Test_Real(items[i]).Get());
    CValueHolder sort;
    JS_Get(a.Get()->m_obj, sort.Get(), "sort");
    ASSERT_EQ(sort.Get()->Kind(), uint32_t(VALUE_OBJECT));
    JSHelpersTest_Grown = a.Get()->m_obj;
    RValue arg;
    JS_MakeObjectValue(&arg, JS_NewNativeFunction(JSHelpersTest_GrowingCompare, 2));
    CValueHolder result;
    JS_CallFunction(a.Get()->m_obj, result.Get(), sort.Get()->m_obj, 1, &arg);
    store = JS_ElementStore(a.Get()->m_obj);
    EXPECT_EQ(JS_StoreElement(store, 0)->m_real, 1.0);
    EXPECT_EQ(JS_StoreElement(store, 1)->m_real, 2.0);
    EXPECT_EQ(JS_StoreElement(store, 2)->m_real, 3.0);

    // A length far past the dense part sorts what is there.
    JS_Put(a.Get()->m_obj, Test_Real(4e9).Get(), "length", false);
    CValueHolder again;
    JS_CallFunction(a.Get()->m_obj, again.Get(), sort.Get()->m_obj, 0, nullptr);
    EXPECT_EQ(JS_StoreLength(JS_ElementStore(a.Get()->m_obj)), 4000000000u);
}
