#include "Files/javascript/Javascript_Std.h"

#include "Files/Code/Code_Variable.h"
#include "Files/javascript/Javascript.h"
#include "support/Test_Objects.h"
#include "support/Test_Values.h"

#include <gtest/gtest.h>

#include <string>

namespace {
class JavascriptStrings : public testing::Test
{
protected:
    CObjectWorld m_world{true};
    void SetUp() override { JS_InitStandardObjects(); }
};

std::string JSStdTextTest_Text(const RValue* v)
{
    const char* t = v->Kind() == VALUE_STRING ? RValue_GetStringPtr(v) : nullptr;
    return t ? t : "<not a string>";
}
}  // namespace

// Mended: a String object made one property name per character (100,000 characters took
// seconds). Its indices are answered from the text and listed by the property walk, with no
// name of their own.
TEST_F(JavascriptStrings, AStringObjectAnswersItsIndicesFromItsText)
{
    std::string text(123457, 'a');
    text.back() = 'z';
    CValueHolder arg = Test_Str(text.c_str());
    RValue made;
    RValue_InitUnset(&made);
    JS_StringConstruct(made, nullptr, nullptr, 1, arg.Get());
    CValueHolder held = CValueHolder::Adopt(made);
    ASSERT_EQ(made.Kind(), VALUE_OBJECT);
    ZVObjectBase* o = made.m_obj;
    EXPECT_LT(Variable_FindIdForObject(o, "123456"), 0);

    RValue last;
    JS_Get(o, &last, "123456");
    EXPECT_EQ(JSStdTextTest_Text(&last), "z");
    RValue_Free(&last);
    RValue own;
    JS_GetOwnProperty(o, &own, "0");
    EXPECT_EQ(JSStdTextTest_Text(&own), "a");
    EXPECT_EQ(own.m_flags, kJSEnumerable);  // read-only and not configurable
    RValue_Free(&own);
    for (const char* absent : {"123457", "01", "-1"}) {
        SCOPED_TRACE(absent);
        JS_GetOwnProperty(o, &own, absent);
        EXPECT_TRUE(own.Kind() == VALUE_UNSET || own.Kind() == VALUE_UNDEFINED);
        RValue_Free(&own);
    }

    // The walk lists every index first, in order, then the one enumerable named property
    // ("length" and the internal slots are not enumerable).
    JS_SetNamed(o, "extra", Test_Real(1).Get(), kJSAllAttributes);
    CPropertyIterator it(o, kJSEnumerable);
    RValue name;
    int32_t count = 0;
    bool inOrder = true;
    while (it.Next(&name)) {
        const std::string n = JSStdTextTest_Text(&name);
        if (count < 123457) inOrder = inOrder && n == std::to_string(count);
        ++count;
        RValue_Free(&name);
    }
    EXPECT_TRUE(inOrder);
    EXPECT_EQ(count, 123458);
}
