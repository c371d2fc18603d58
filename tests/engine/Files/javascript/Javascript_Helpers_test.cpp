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
