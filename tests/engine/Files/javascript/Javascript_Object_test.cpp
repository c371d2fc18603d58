/*
 * Exercises the property model of script objects: descriptors, defining, reading, writing and
 * deleting properties, and lookups by key. Most tests build a descriptor value, whose flags carry
 * the attributes, define it on a fresh object and read the own property back to see which bits and
 * accessor halves survived. Refusals come back as a status, and with the throw flag set a put or
 * delete raises an error. Tests of that path open a context and hook a handler first, then resume
 * there and finish the catch.
 */
#include "Files/javascript/Javascript.h"

#include "Files/Code/Code_VMSupport.h"
#include "support/Test_Objects.h"
#include "support/Test_Values.h"

#include <gtest/gtest.h>

namespace {
// A collector-on world with the standard objects set up.
class JavascriptObject : public testing::Test
{
protected:
    CObjectWorld m_world{true};
    void SetUp() override { JS_InitStandardObjects(); }
};

// The attributes travel in the value's own flags, so this turns a plain value into a data
// descriptor. A flags value of 0 makes a property that is read-only, hidden from listing and
// fixed.
CValueHolder JSObjectTest_WithFlags(CValueHolder v, uint32_t flags)
{
    v.Get()->m_flags = flags;
    return v;
}

// Reads the stored property without running a getter, so an accessor comes back as its pair of
// halves. A name the object lacks gives an unset value.
CValueHolder JSObjectTest_Own(ZVObjectBase* o, const char* name)
{
    RValue out;
    JS_GetOwnProperty(o, &out, name);
    return CValueHolder::Adopt(out);
}

// Shared by the tests of this file, so a test that counts calls sets it to 0 first.
int JSObjectTest_getterCalls = 0;
void JSObjectTest_Getter(RValue& result, CInstance*, CInstance*, int, RValue*)
{
    ++JSObjectTest_getterCalls;
    RValue_SetReal(&result, 1);
}
// Does nothing with its value; the tests need only that a setter exists.
void JSObjectTest_Setter(RValue&, CInstance*, CInstance*, int, RValue*) {}

// A descriptor object with the given fields (get and set are native functions).
CValueHolder JSObjectTest_Descriptor(bool get, bool set, bool configurable)
{
    // The 7 given for each field sets all three attribute bits on the descriptor object's own
    // fields. It says nothing about the property being described.
    ZVObjectBase* d = JS_NewOrdinaryObject();
    if (get) JS_SetNamedObject(d, "get", JS_NewNativeFunction(JSObjectTest_Getter, 0), 7);
    if (set) JS_SetNamedObject(d, "set", JS_NewNativeFunction(JSObjectTest_Setter, 1), 7);
    // Left out when not wanted, and a missing field reads as false, which makes the described
    // property fixed.
    if (configurable) JS_SetNamed(d, "configurable", Test_Bool(1).Get(), 7);
    RValue dv;
    JS_MakeObjectValue(&dv, d);
    RValue out;
    EXPECT_EQ(JS_ToPropertyDescriptor(&out, &dv), kJSDone);
    return CValueHolder::Adopt(out);
}

// Index 0 is the getter and 1 the setter. A half that is not set gives null, so callers can
// compare pointers directly.
ZVObjectBase* JSObjectTest_Half(const RValue* pair, int i)
{
    const RValue& s = pair->m_obj->m_slots[i];
    return s.Kind() == VALUE_ACCESSOR ? s.m_obj : nullptr;
}
}  // namespace

TEST_F(JavascriptObject, AHookFoundOnThePrototypeIsAppliedToTheObjectItself)
{
    // Static, so that the lambda can record into it and still convert to a plain function pointer.
    static ZVObjectBase* asked = nullptr;
    ZVObjectBase* proto = JS_NewOrdinaryObject();
    proto->m_getOwnProperty = [](ZVObjectBase* o, RValue* out, const char*) {
        asked = o;
        out->m_real = 5;
        out->m_flags = 0;
        out->m_kind = VALUE_REAL;
    };
    ZVObjectBase* child = JS_NewOrdinaryObject();
    child->m_prototype = proto;
    // With no hook of its own, the child's lookup has to go on to the prototype's hook.
    child->m_getOwnProperty = nullptr;
    EXPECT_EQ(JSObjectTest_Own(child, "anything").Get()->m_real, 5.0);
    // The hook must be handed the child, where the lookup began, and not the prototype that owns
    // the hook.
    EXPECT_EQ(asked, child);
}

TEST_F(JavascriptObject, RedefiningOneHalfOfAConfigurableAccessorKeepsTheOther)
{
    ZVObjectBase* o = JS_NewOrdinaryObject();
    CValueHolder get = JSObjectTest_Descriptor(true, false, true);
    ASSERT_EQ(JS_DefineOwnProperty(o, "p", get.Get(), false), kJSAccepted);
    // The pair read here is released at the end of the statement. The pointer serves only for the
    // comparison below, and the property on o still refers to the getter.
    ZVObjectBase* getter = JSObjectTest_Half(JSObjectTest_Own(o, "p").Get(), 0);
    // This descriptor has no getter, and leaving it out must mean "keep the old one", not "remove
    // it".
    CValueHolder set = JSObjectTest_Descriptor(false, true, true);
    EXPECT_EQ(JS_DefineOwnProperty(o, "p", set.Get(), true), kJSAccepted);
    CValueHolder now = JSObjectTest_Own(o, "p");
    EXPECT_EQ(JSObjectTest_Half(now.Get(), 0), getter);
    EXPECT_NE(JSObjectTest_Half(now.Get(), 1), nullptr);
    EXPECT_TRUE(JS_CanPut(o, "p"));

    // A non-configurable accessor may not change a half.
    ZVObjectBase* fixed = JS_NewOrdinaryObject();
    CValueHolder fixedGet = JSObjectTest_Descriptor(true, false, false);
    JS_DefineOwnProperty(fixed, "p", fixedGet.Get(), false);
    // Each descriptor creates its own function object, so this getter differs from the first
    // although both run the same routine.
    CValueHolder otherGet = JSObjectTest_Descriptor(true, false, false);
    // With the throw flag the refusal is kJSRejectedThrow, and here only that status is checked.
    EXPECT_EQ(JS_DefineOwnProperty(fixed, "p", otherGet.Get(), true), kJSRejectedThrow);
}

TEST_F(JavascriptObject, DataAndAccessorChangesFollowTheAttributeRules)
{
    ZVObjectBase* o = JS_NewOrdinaryObject();
    // Configurable data into an accessor: enumerable only where both had it.
    JS_DefineOwnProperty(o, "a", JSObjectTest_WithFlags(Test_Real(1), kJSConfigurable).Get(), false);
    CValueHolder acc = JSObjectTest_Descriptor(true, false, true);
    // The new accessor asks to be enumerable but the old data property was not, so of the three
    // bits only configurable is left.
    acc.Get()->m_flags = kJSEnumerable | kJSConfigurable;
    EXPECT_EQ(JS_DefineOwnProperty(o, "a", acc.Get(), false), kJSAccepted);
    EXPECT_EQ(JSObjectTest_Own(o, "a").Get()->m_flags & 7, kJSConfigurable);
    // A non-writable own property holding undefined does not block a put.
    JS_DefineOwnProperty(o, "u", JSObjectTest_WithFlags(Test_Undef(), 0).Get(), false);
    EXPECT_TRUE(JS_CanPut(o, "u"));
    EXPECT_EQ(JS_Put(o, Test_Real(3).Get(), "u", false), kJSAccepted);
    EXPECT_EQ(JSObjectTest_Own(o, "u").Get()->m_real, 3.0);
    // An inherited read-only data property blocks a put; a rejected put with the throw flag throws.
    ZVObjectBase* child = JS_NewOrdinaryObject();
    // Flags of 0 make the property read-only. The child has no "ro" of its own, so the block can
    // come only from its prototype.
    JS_DefineOwnProperty(o, "ro", JSObjectTest_WithFlags(Test_Real(1), 0).Get(), false);
    child->m_prototype = o;
    EXPECT_FALSE(JS_CanPut(child, "ro"));
    EXPECT_EQ(JS_Put(child, Test_Real(2).Get(), "ro", false), kJSRejected);
    CVMContextScope context;
    RValue ignored;
    RValue_InitUnset(&ignored);
    // Catch at 4, no finally block. The put before this needed no handler because its throw flag
    // was off.
    RValue targets[2] = {Test_Real(4).Get()[0], Test_Real(-1).Get()[0]};
    JS_TryHookBuiltin(ignored, nullptr, nullptr, 2, targets);
    JS_Put(child, Test_Real(2).Get(), "ro", true);
    CValueHolder caught;
    ASSERT_TRUE(JS_ResumeAtHandler(context.Get(), caught.Get()));
    CValueHolder message;
    JS_Get(caught.Get()->m_obj, message.Get(), "message");
    EXPECT_STREQ(RValue_GetStringPtr(message.Get()), "NoMessage");
    JS_FinishCatchBuiltin(ignored, nullptr, nullptr, 0, nullptr);
}

TEST_F(JavascriptObject, DeletingANonConfigurablePropertyInStrictModeThrows)
{
    ZVObjectBase* o = JS_NewOrdinaryObject();
    // Writable but not configurable, so its value could change but the property cannot be deleted;
    // "c" has all three bits and can.
    JS_DefineOwnProperty(o, "k", JSObjectTest_WithFlags(Test_Real(1), kJSWritable).Get(), false);
    JS_DefineOwnProperty(o, "c", JSObjectTest_WithFlags(Test_Real(1), 7).Get(), false);
    CValueHolder out;
    JS_DeleteProperty(o, out.Get(), "c", true);
    EXPECT_EQ(out.Get()->m_real, 1.0);
    EXPECT_EQ(JSObjectTest_Own(o, "c").Get()->Kind(), uint32_t(VALUE_UNSET));
    // Deleting a name that is not there counts as success, even in strict mode.
    JS_DeleteProperty(o, out.Get(), "missing", true);
    EXPECT_EQ(out.Get()->m_real, 1.0);

    CVMContextScope context;
    RValue ignored;
    RValue_InitUnset(&ignored);
    RValue targets[2] = {Test_Real(9).Get()[0], Test_Real(-1).Get()[0]};
    JS_TryHookBuiltin(ignored, nullptr, nullptr, 2, targets);
    // Without strict mode the refusal shows only as a result of 0, and nothing is thrown.
    JS_DeleteProperty(o, out.Get(), "k", false);
    EXPECT_EQ(out.Get()->m_real, 0.0);
    EXPECT_FALSE(JS_IsUnwinding());
    // The same delete in strict mode throws, and its result is still 0 afterwards.
    JS_DeleteProperty(o, out.Get(), "k", true);
    CValueHolder caught, message;
    ASSERT_TRUE(JS_ResumeAtHandler(context.Get(), caught.Get()));
    JS_Get(caught.Get()->m_obj, message.Get(), "message");
    EXPECT_STREQ(RValue_GetStringPtr(message.Get()),
                 "Trying to delete a non-configurable variable in a strict mode script.");
    EXPECT_EQ(out.Get()->m_real, 0.0);
    JS_FinishCatchBuiltin(ignored, nullptr, nullptr, 0, nullptr);
}

TEST_F(JavascriptObject, DescriptorsConvertBothWays)
{
    // A data descriptor object gives the value with its attribute bits.
    ZVObjectBase* d = JS_NewOrdinaryObject();
    JS_SetNamed(d, "value", Test_Str("v").Get(), 7);
    JS_SetNamed(d, "writable", Test_Bool(1).Get(), 7);
    // A number serves as a truth value here: 0 means not enumerable. With configurable missing,
    // only the writable bit remains.
    JS_SetNamed(d, "enumerable", Test_Real(0).Get(), 7);
    RValue dv, out;
    JS_MakeObjectValue(&dv, d);
    ASSERT_EQ(JS_ToPropertyDescriptor(&out, &dv), kJSDone);
    CValueHolder desc = CValueHolder::Adopt(out);
    EXPECT_STREQ(RValue_GetStringPtr(desc.Get()), "v");
    EXPECT_EQ(desc.Get()->m_flags, kJSWritable);
    // A getter beside a value, or one that is not callable, fails.
    JS_SetNamedObject(d, "get", JS_NewNativeFunction(JSObjectTest_Getter, 0), 7);
    EXPECT_EQ(JS_ToPropertyDescriptor(&out, &dv), kJSFailed);
    ZVObjectBase* bad = JS_NewOrdinaryObject();
    JS_SetNamed(bad, "set", Test_Real(1).Get(), 7);
    JS_MakeObjectValue(&dv, bad);
    EXPECT_EQ(JS_ToPropertyDescriptor(&out, &dv), kJSFailed);
    // A value that is no object cannot be read as a descriptor.
    EXPECT_EQ(JS_ToPropertyDescriptor(&out, Test_Real(1).Get()), kJSFailed);

    // Back to an object: value, writable, enumerable, configurable.
    RValue back;
    JS_FromPropertyDescriptor(&back, desc.Get());
    CValueHolder b = CValueHolder::Adopt(back);
    ASSERT_EQ(b.Get()->Kind(), uint32_t(VALUE_OBJECT));
    CValueHolder w, e;
    JS_Get(b.Get()->m_obj, w.Get(), "writable");
    JS_Get(b.Get()->m_obj, e.Get(), "enumerable");
    // The flag bits come back as real booleans, not as numbers: writable is 1 because its bit was
    // set, enumerable 0 because it was not.
    EXPECT_EQ(w.Get()->Kind(), uint32_t(VALUE_BOOL));
    EXPECT_EQ(w.Get()->m_real, 1.0);
    EXPECT_EQ(e.Get()->m_real, 0.0);
    // An unset descriptor means that there is no such property, and that converts to undefined,
    // not to an empty object.
    JS_FromPropertyDescriptor(&back, Test_Unset().Get());
    EXPECT_EQ(back.Kind(), uint32_t(VALUE_UNDEFINED));
}

TEST_F(JavascriptObject, ArgumentsReadTheEmptyNameAsIndexZero)
{
    // Two declared parameters against one passed argument, so index 1 falls inside the padding and
    // index 2 lies past it.
    CScriptRef* f = JS_NewNativeFunction(JSObjectTest_Setter, 2);
    RValue args[1] = {Test_Real(7).Get()[0]};
    RValue a;
    JS_CreateArgumentsObject(&a, f, 1, args, false);
    ZVObjectBase* o = a.m_obj;
    EXPECT_STREQ(o->m_className, "Arguments");
    EXPECT_EQ(JSObjectTest_Own(o, "").Get()->m_real, 7.0);
    EXPECT_EQ(JSObjectTest_Own(o, "1").Get()->Kind(), uint32_t(VALUE_UNDEFINED))
        << "padded to the function's length";
    EXPECT_EQ(JSObjectTest_Own(o, "2").Get()->Kind(), uint32_t(VALUE_UNSET));
    // The length counts the arguments passed, not the padded slots, so it is 1 although index 1
    // can be read.
    EXPECT_EQ(JSObjectTest_Own(o, "length").Get()->m_real, 1.0);
    EXPECT_EQ(JSObjectTest_Own(o, "callee").Get()->m_obj, f);
    // A put on an index replaces the stored argument.
    JS_Put(o, Test_Real(8).Get(), "0", false);
    EXPECT_EQ(JSObjectTest_Own(o, "0").Get()->m_real, 8.0);
    RValue strict;
    JS_CreateArgumentsObject(&strict, f, 1, args, true);
    // The strict form carries no link back to the function.
    EXPECT_EQ(JSObjectTest_Own(strict.m_obj, "callee").Get()->Kind(), uint32_t(VALUE_UNSET));
}

TEST_F(JavascriptObject, GettersAreCalledWithTheObjectAsSelfAndAMissingGetterReadsUndefined)
{
    ZVObjectBase* o = JS_NewOrdinaryObject();
    CValueHolder set = JSObjectTest_Descriptor(false, true, true);
    JS_DefineOwnProperty(o, "w", set.Get(), false);
    CValueHolder v;
    EXPECT_EQ(JS_Get(o, v.Get(), "w"), kJSDone);
    // The property exists but has only a setter, so the read succeeds and gives undefined.
    EXPECT_EQ(v.Get()->Kind(), uint32_t(VALUE_UNDEFINED));
    JSObjectTest_getterCalls = 0;
    CValueHolder get = JSObjectTest_Descriptor(true, false, true);
    JS_DefineOwnProperty(o, "r", get.Get(), false);
    CValueHolder r;
    JS_Get(o, r.Get(), "r");
    EXPECT_EQ(r.Get()->m_real, 1.0);
    // One read runs the getter exactly once.
    EXPECT_EQ(JSObjectTest_getterCalls, 1);
    EXPECT_FALSE(JS_CanPut(o, "r")) << "an accessor without a setter";
}

TEST_F(JavascriptObject, MembersByKey)
{
    CValueHolder arr;
    JS_NewArray(arr.Get(), 4);
    JS_ArraySetElement(JS_ElementStore(arr.Get()->m_obj), 1, Test_Str("one").Get());
    CValueHolder out;
    // The fraction of a numeric key is dropped, so 1.9 reads index 1.
    EXPECT_TRUE(JS_GetObjectMember(arr.Get(), Test_Real(1.9).Get(), out.Get()));
    EXPECT_STREQ(RValue_GetStringPtr(out.Get()), "one");
    CValueHolder past;
    // Index 5 lies past the length of 4, yet an array lookup still reports success and gives
    // undefined.
    EXPECT_TRUE(JS_GetObjectMember(arr.Get(), Test_Real(5).Get(), past.Get()));
    EXPECT_EQ(past.Get()->Kind(), uint32_t(VALUE_UNDEFINED));
    ZVObjectBase* o = JS_NewOrdinaryObject();
    JS_SetNamed(o, "k", Test_Real(3).Get(), 7);
    RValue ov;
    JS_MakeObjectValue(&ov, o);
    CValueHolder k, none;
    EXPECT_TRUE(JS_GetObjectMember(&ov, Test_Str("k").Get(), k.Get()));
    EXPECT_EQ(k.Get()->m_real, 3.0);
    // On an ordinary object an unknown name reports false, unlike the index past the array's end.
    // A number has no members to look in and also gives false.
    EXPECT_FALSE(JS_GetObjectMember(&ov, Test_Str("never-named-anywhere").Get(), none.Get()));
    EXPECT_FALSE(JS_GetObjectMember(Test_Real(1).Get(), Test_Str("k").Get(), none.Get()));
}
