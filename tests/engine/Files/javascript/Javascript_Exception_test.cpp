/*
 * Follows an exception from the throw through the search for a handler to the end of the catch or
 * finally block. Each context scope stands for a running script and a hooked record holds its
 * catch and finally targets. The test plays the interpreter's part by asking the contexts,
 * innermost first, whether they resume. A context that does gets its m_pc set to the target,
 * unwinding stops, and the exception stays pending until the catch is finished. Without a handler
 * the throw ends in a fatal error, which a recorder captures.
 */
#include "Files/javascript/Javascript.h"

#include "Files/Code/Code_VMSupport.h"
#include "support/Test_Objects.h"
#include "support/Test_Values.h"

#include <gtest/gtest.h>

namespace {
class JavascriptException : public testing::Test
{
protected:
    CObjectWorld m_world{true};
    // Result slot for builtins whose result no test looks at.
    RValue m_ignored;
    void SetUp() override
    {
        JS_InitStandardObjects();
        RValue_InitUnset(&m_ignored);
    }
    // Adds a record to the context opened last; -1 means that the record has no target of that
    // sort.
    void Hook(double catchTarget, double finallyTarget)
    {
        RValue targets[2] = {Test_Real(catchTarget).Get()[0], Test_Real(finallyTarget).Get()[0]};
        JS_TryHookBuiltin(m_ignored, nullptr, nullptr, 2, targets);
    }
    void Throw(const char* text)
    {
        CValueHolder v = Test_Str(text);
        JS_ThrowBuiltin(m_ignored, nullptr, nullptr, 1, v.Get());
    }
};

std::string JSExceptionTest_Field(const RValue* error, const char* name)
{
    CValueHolder v;
    JS_Get(error->m_obj, v.Get(), name);
    // The pointer may be null, and a std::string must not be built from null, so null reads as
    // empty text. A field that is no string gives a marker that no expected text matches.
    const char* t = RValue_GetStringPtr(v.Get());
    return v.Get()->Kind() == VALUE_STRING ? (t ? t : "") : "<not a string>";
}
}  // namespace

TEST_F(JavascriptException, ErrorObjectsCarryMessageNameAndAnEmptyCallstack)
{
    CValueHolder e;
    CValueHolder x = Test_Str("x");
    JS_ErrorConstruct(*e.Get(), nullptr, nullptr, 1, x.Get());
    EXPECT_STREQ(e.Get()->m_obj->m_className, "Error");
    EXPECT_EQ(e.Get()->m_obj->m_prototype, JS_ErrorPrototype(JS_ERROR));
    EXPECT_EQ(JSExceptionTest_Field(e.Get(), "message"), "x");
    EXPECT_EQ(JSExceptionTest_Field(e.Get(), "name"), "Error");
    EXPECT_EQ(JSExceptionTest_Field(e.Get(), "callstack"), "");
    CValueHolder t;
    // With no argument the message is an empty string, not a missing field.
    JS_TypeErrorConstruct(*t.Get(), nullptr, nullptr, 0, nullptr);
    EXPECT_EQ(JSExceptionTest_Field(t.Get(), "message"), "");
    EXPECT_EQ(JSExceptionTest_Field(t.Get(), "name"), "TypeError");
    EXPECT_EQ(t.Get()->m_obj->m_prototype, JS_ErrorPrototype(JS_TYPE_ERROR));
    // Slot 0 holds an object whose constructor is the error.
    const RValue& holder = t.Get()->m_obj->m_slots[0];
    CValueHolder ctor;
    JS_Get(holder.m_obj, ctor.Get(), "constructor");
    EXPECT_EQ(ctor.Get()->m_obj, t.Get()->m_obj);
}

TEST_F(JavascriptException, TheSearchSkipsRecordsWithoutTargetsAndContextsWithoutRecords)
{
    // Only outer can catch, at 7: middle has a record whose targets are both -1 and inner has no
    // record, so both must decline.
    CVMContextScope outer;
    Hook(7, -1);
    CVMContextScope middle;
    Hook(-1, -1);
    CVMContextScope inner;
    Throw("up");
    EXPECT_TRUE(JS_IsUnwinding());
    CValueHolder e;
    EXPECT_FALSE(JS_ResumeAtHandler(inner.Get(), e.Get()));
    EXPECT_FALSE(JS_ResumeAtHandler(middle.Get(), e.Get()));
    ASSERT_TRUE(JS_ResumeAtHandler(outer.Get(), e.Get()));
    EXPECT_EQ(outer.Get()->m_pc, 7);
    EXPECT_STREQ(RValue_GetStringPtr(e.Get()), "up");
    // Two separate states: unwinding ends once a handler is found, while the exception stays
    // pending until the catch block is finished.
    EXPECT_FALSE(JS_IsUnwinding());
    EXPECT_TRUE(JS_IsExceptionPending());
    JS_FinishCatchBuiltin(m_ignored, nullptr, nullptr, 0, nullptr);
    EXPECT_FALSE(JS_IsExceptionPending());
}

TEST_F(JavascriptException, AFinallyOnlyRecordRunsItsBlockAndThrowsAgainAtItsEnd)
{
    CVMContextScope outer;
    Hook(3, -1);
    CVMContextScope inner;
    // No catch target, only a finally block at 12, so resuming inner must move its m_pc there.
    Hook(-1, 12);
    Throw("again");
    CValueHolder e;
    ASSERT_TRUE(JS_ResumeAtHandler(inner.Get(), e.Get()));
    EXPECT_EQ(inner.Get()->m_pc, 12);
    // The record goes before the block ends, because the throw at the end has to reach outer's
    // handler at 3 and not come back to this block.
    JS_TryUnhookBuiltin(m_ignored, nullptr, nullptr, 0, nullptr);
    // The finally block ends with the exception still pending: it goes on outward.
    CValueHolder result;
    JS_FinishFinallyBuiltin(*result.Get(), nullptr, nullptr, 0, nullptr);
    EXPECT_STREQ(RValue_GetStringPtr(result.Get()), "again");
    CValueHolder e2;
    ASSERT_TRUE(JS_ResumeAtHandler(outer.Get(), e2.Get()));
    EXPECT_EQ(outer.Get()->m_pc, 3);
    JS_FinishCatchBuiltin(m_ignored, nullptr, nullptr, 0, nullptr);
    // Without a pending exception the end of a finally block does nothing.
    CValueHolder none;
    JS_FinishFinallyBuiltin(*none.Get(), nullptr, nullptr, 0, nullptr);
    EXPECT_EQ(none.Get()->Kind(), uint32_t(VALUE_UNSET));
    EXPECT_FALSE(JS_IsUnwinding());
}

TEST_F(JavascriptException, NoHandlerIsAFatalErrorWithTheExceptionsText)
{
    // No context is opened here, so the search finds no record. The recorder keeps the fatal
    // error's text for the checks.
    CErrorRecorder errors;
    Throw("lost");
    EXPECT_EQ(errors.Text(), "Unable to find a handler for exception lost\nNO CALLSTACK\n");
    EXPECT_FALSE(JS_IsUnwinding());
    // Emptied so that the count below covers the second throw alone.
    errors.Clear();
    JS_ThrowNoMessage(m_ignored, nullptr, nullptr, 0, nullptr);
    ASSERT_EQ(errors.Texts().size(), 1u);
    // An error object owns a "callstack" text, shown in place of NO CALLSTACK.
    EXPECT_EQ(errors.Texts()[0].find("NO CALLSTACK"), std::string::npos);
}
