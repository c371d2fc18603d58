/*
 * Covers function objects: calling native ones, wrapping builtin variables as accessors, and
 * constructing from script functions. The native callbacks leave what they received in file-level
 * variables, which the tests read after the call. Native calls go through JS_CallFunction or
 * JS_CallValue, while accessor routines are reached by an ordinary get or put on the object that
 * holds them. Constructing ties a function's prototype slot to the new object, and the instance
 * check relies on that link.
 */
#include "Files/javascript/Javascript.h"

#include "support/Test_Objects.h"
#include "support/Test_Values.h"

#include <gtest/gtest.h>

namespace {
class JavascriptFunction : public testing::Test
{
protected:
    CObjectWorld m_world{true};
    void SetUp() override { JS_InitStandardObjects(); }
};

ZVObjectBase* JSFunctionTest_seenSelf = nullptr;
// Starts at -1 so that a native that was never called cannot pass for one called with no
// arguments.
int JSFunctionTest_seenArgc = -1;
void JSFunctionTest_Native(RValue& result, CInstance* self, CInstance*, int argc, RValue*)
{
    // Self arrives typed as an instance although the caller passed a plain object, so it is cast
    // back for the comparison.
    JSFunctionTest_seenSelf = reinterpret_cast<ZVObjectBase*>(self);
    JSFunctionTest_seenArgc = argc;
    RValue_SetReal(&result, 42);
}

bool JSFunctionTest_Getter(CInstance*, int32_t, RValue* out)
{
    RValue_SetReal(out, 7);
    return true;
}
double JSFunctionTest_written = 0;
bool JSFunctionTest_Setter(CInstance*, int32_t, RValue* value)
{
    JSFunctionTest_written = value->m_real;
    return true;
}
}  // namespace

TEST_F(JavascriptFunction, CallsOfNativesAndValuesThatAreNoFunctions)
{
    CScriptRef* f = JS_NewNativeFunction(JSFunctionTest_Native, 2);
    EXPECT_STREQ(f->m_className, "Function");
    EXPECT_EQ(f->m_prototype, g_JSFunctionPrototype);
    RValue length;
    JS_GetOwnProperty(f, &length, "length");
    EXPECT_EQ(length.m_real, 2.0);
    // No attribute bits: the length can be neither written, listed nor reconfigured.
    EXPECT_EQ(length.m_flags, 0u);

    ZVObjectBase* caller = JS_NewOrdinaryObject();
    ZVObjectBase* bound = JS_NewOrdinaryObject();
    // Both a bound self and a caller are supplied below, so the recorded self shows which of them
    // is used.
    JS_MakeObjectValue(&f->m_boundSelf, bound);
    CValueHolder result;
    // The function declares two parameters and gets none, so a recorded count of 0 rules out
    // padding.
    EXPECT_EQ(JS_CallFunction(caller, result.Get(), f, 0, nullptr), kJSDone);
    EXPECT_EQ(JSFunctionTest_seenSelf, bound) << "a bound self wins over the caller's";
    EXPECT_EQ(JSFunctionTest_seenArgc, 0) << "natives are not padded";
    EXPECT_EQ(result.Get()->m_real, 42.0);

    CValueHolder none;
    // Calling a number, or an object that is no function, reports failure through the status.
    EXPECT_EQ(JS_CallValue(caller, none.Get(), Test_Real(1).Get(), 0, nullptr), kJSFailed);
    RValue plain;
    JS_MakeObjectValue(&plain, JS_NewOrdinaryObject());
    EXPECT_EQ(JS_CallValue(caller, none.Get(), &plain, 0, nullptr), kJSFailed);
    EXPECT_FALSE(JS_IsCallable(&plain));
    EXPECT_FALSE(JS_IsCallable(Test_Unset().Get()));

    ZVObjectBase* target = JS_NewOrdinaryObject();
    JS_AddNativeMember(target, "m", JSFunctionTest_Native, 1, kJSWritable | kJSConfigurable);
    RValue m;
    JS_GetOwnProperty(target, &m, "m");
    EXPECT_TRUE(JS_IsCallable(&m));
    // The attributes given when the member was added come back with its value.
    EXPECT_EQ(m.m_flags, kJSWritable | kJSConfigurable);
}

TEST_F(JavascriptFunction, BuiltinVariableAccessorsHaveAHalfPerRoutine)
{
    // Slot 0 is the reading half and slot 1 the writing half; a missing routine leaves its slot
    // unset.
    ZVObjectBase* readOnly = JS_NewBuiltinVariableAccessor(JSFunctionTest_Getter, nullptr);
    EXPECT_EQ(readOnly->m_objectKind, int32_t(OBJECT_KIND_ACCESSOR));
    EXPECT_EQ(readOnly->m_slots[0].Kind(), uint32_t(VALUE_ACCESSOR));
    EXPECT_EQ(readOnly->m_slots[1].Kind(), uint32_t(VALUE_UNSET));
    ZVObjectBase* both = JS_NewBuiltinVariableAccessor(JSFunctionTest_Getter, JSFunctionTest_Setter);
    ASSERT_EQ(both->m_slots[1].Kind(), uint32_t(VALUE_ACCESSOR));
    RValue length;
    JS_GetOwnProperty(both->m_slots[1].m_obj, &length, "length");
    // The writing half is a function of one parameter, the new value.
    EXPECT_EQ(length.m_real, 1.0);

    // On an ordinary object the routines get the runner's dummy instance, never the object.
    ZVObjectBase* o = JS_NewOrdinaryObject();
    JS_SetNamedObject(o, "v", both, kJSEnumerable);
    CValueHolder v;
    EXPECT_EQ(JS_Get(o, v.Get(), "v"), kJSDone);
    EXPECT_EQ(v.Get()->m_real, 7.0);
    // The put runs the setter, so the 5 lands in the variable the routine writes.
    EXPECT_EQ(JS_Put(o, Test_Real(5).Get(), "v", false), kJSDone);
    EXPECT_EQ(JSFunctionTest_written, 5.0);
    JS_SetNamedObject(o, "r", readOnly, kJSEnumerable);
    // With no writing half the property cannot be assigned.
    EXPECT_FALSE(JS_CanPut(o, "r"));

    EXPECT_TRUE(JS_IsGlobalBuiltinVariableName("room_speed"));
    EXPECT_TRUE(JS_IsGlobalBuiltinVariableName("view_camera"));
    EXPECT_FALSE(JS_IsGlobalBuiltinVariableName("x"));
    EXPECT_FALSE(JS_IsGlobalBuiltinVariableName("Room_speed")) << "names compare byte for byte";
}

TEST_F(JavascriptFunction, ConstructingAScriptFunctionInheritsItsPrototypeSlot)
{
    CScriptRef* f = JS_NewScriptFunction(nullptr, 0);
    ASSERT_EQ(f->m_slots[0].Kind(), uint32_t(VALUE_OBJECT));
    // Slot 0 is where a script function keeps the object its instances will inherit from.
    ZVObjectBase* proto = f->m_slots[0].m_obj;
    EXPECT_STREQ(proto->m_className, "FunctionPrototype");
    CValueHolder made;
    // The function to construct from is passed as self. The static_cast first goes to the base
    // object, adjusting the address if needed, and the reinterpret_cast then changes only the
    // type.
    JS_ConstructScriptFunction(*made.Get(), reinterpret_cast<CInstance*>(static_cast<ZVObjectBase*>(f)),
                               nullptr, 0, nullptr);
    ASSERT_EQ(made.Get()->Kind(), uint32_t(VALUE_OBJECT));
    EXPECT_EQ(made.Get()->m_obj->m_prototype, proto);
    EXPECT_EQ(JS_HasInstance(f, made.Get()), 1);
    EXPECT_EQ(JS_HasInstance(f, Test_Real(1).Get()), 0);
    CValueHolder other;
    JS_MakeObjectValue(other.Get(), JS_NewOrdinaryObject());
    // An object made apart from the function does not have proto on its chain, so it is no
    // instance.
    EXPECT_EQ(JS_HasInstance(f, other.Get()), 0);
}
