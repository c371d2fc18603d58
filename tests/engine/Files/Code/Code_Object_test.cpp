/*
 * Pins down how script objects store variables, get recycled and are disposed. Variables live
 * either in a map of value nodes or in a slot array, as chosen at allocation, and GetSlot hides
 * the difference. Freeing a plain object may call its dispose method, returns its value nodes and
 * puts the object on a free list from which the next allocation takes it. The last tests cover the
 * context stack and function objects, which follow rules of their own.
 */
#include "Files/Code/Code_Object.h"

#include "Files/Code/Code_GC.h"
#include "Files/Code/Code_Variable.h"
#include "support/Test_Objects.h"
#include "support/Test_Values.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {
// Collects the objects in the order their dispose method ran. It outlives a single test, so tests
// clear it first.
std::vector<ZVObjectBase*> ObjectTest_disposed;
void ObjectTest_Dispose(RValue&, CInstance* self, CInstance*, int, RValue*)
{
    // The object being disposed arrives in the self parameter under an instance type, so it is
    // cast back to be compared with the original pointer.
    ObjectTest_disposed.push_back(reinterpret_cast<ZVObjectBase*>(self));
}

// A callable "dispose" property on object.
void ObjectTest_GiveDispose(ZVObjectBase* object)
{
    CScriptRef* method = CScriptRef_Alloc();
    method->m_native = ObjectTest_Dispose;
    object->AddObject("dispose", method, 0);
}
}  // namespace

// The third argument of the allocation is false, so no slot array is made even though a count of 4
// is given.
TEST(ScriptObject, WithoutSlotsEveryVariableLivesInTheMapWithTheInitialKind)
{
    CObjectWorld world(false);
    ZVObjectBase* o = ZVObjectBase_Alloc(4, VALUE_REAL, false);
    EXPECT_EQ(o->m_slots, nullptr);
    // FindMapNode only looks, while GetSlot creates the missing node. This check therefore has to
    // come before the first GetSlot.
    EXPECT_EQ(o->FindMapNode(7), nullptr);
    RValue* v = o->GetSlot(7);
    EXPECT_EQ(v->Kind(), uint32_t(VALUE_REAL));
    EXPECT_EQ(v->m_real, 0.0);
    EXPECT_EQ(o->FindMapNode(7), v);
    EXPECT_EQ(o->GetSlot(7), v) << "a second read finds the same node";
    EXPECT_EQ(o->m_variables->Count(), 1);
    EXPECT_EQ(o->m_objectKind, int32_t(OBJECT_KIND_PLAIN));
    EXPECT_TRUE(o->IsExtensible());
    EXPECT_GE(o->m_gcSlot, 0);
}

TEST(ScriptObject, SlotArrayHoldsVariableIByIndexAndGrowsPastItsEnd)
{
    CObjectWorld world(false);
    ZVObjectBase* o = ZVObjectBase_Alloc(3, VALUE_UNDEFINED, true);
    ASSERT_NE(o->m_slots, nullptr);
    EXPECT_EQ(o->m_slotCapacity, 3u);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(o->GetSlot(i), &o->m_slots[i]);
        EXPECT_EQ(o->m_slots[i].Kind(), uint32_t(VALUE_UNDEFINED));
    }
    RValue_AssignString(o->GetSlot(1), "kept");
    // Index 9 needs ten entries, so the capacity goes from 3 to exactly 10. Growing may move the
    // array, which is why slot 1 is fetched again below and no earlier pointer is used.
    RValue* far = o->GetSlot(9);  // mended: past the array it grows instead of overrunning
    EXPECT_EQ(o->m_slotCapacity, 10u);
    EXPECT_EQ(far, &o->m_slots[9]);
    EXPECT_EQ(far->Kind(), uint32_t(VALUE_UNDEFINED));
    EXPECT_EQ(Test_Print(o->GetSlot(1)), "kept");
    EXPECT_EQ(o->m_variables, nullptr);
}

// Adds one property of each kind, reads them back by name, then covers overwriting and a closed
// object. The flag values 1 to 7 differ so that a mix-up between properties would show.
TEST(ScriptObject, NamedPropertiesStoreKindPayloadAndFlags)
{
    CObjectWorld world(true);
    ZVObjectBase* o = ZVObjectBase_Alloc();
    ZVObjectBase* child = ZVObjectBase_Alloc();
    CValueHolder text = Test_Str("copied");
    int marker = 0;
    o->AddString("s", "hello", 1);
    o->AddReal("r", 2.5, 2);
    o->AddInt("i", 7, 3);
    o->AddBool("b", true, 4);
    // The ownership bit is dropped on storing, so the flags read back as plain 5. marker is a
    // local variable and must not be released by the object.
    o->AddPtr("p", &marker, 5 | kValueFlagOwnsPointee);
    o->AddObject("o", child, 6);
    o->AddRValue("v", text.Get(), 7);

    struct Row
    {
        const char* name;
        uint32_t kind;
        uint32_t flags;
        std::string printed;
    };
    // An integer is stored as a real, hence VALUE_REAL for i, though it prints as 7 without
    // decimals. An empty text skips the print check.
    const Row rows[] = {
        {"s", VALUE_STRING, 1, "hello"},  {"r", VALUE_REAL, 2, "2.50"}, {"i", VALUE_REAL, 3, "7"},
        {"b", VALUE_BOOL, 4, "1"},        {"p", VALUE_PTR, 5, ""},      {"o", VALUE_OBJECT, 6, ""},
        {"v", VALUE_STRING, 7, "copied"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        ASSERT_TRUE(o->HasVarByName(r.name));
        RValue* v = o->FindVarByName(r.name);
        ASSERT_NE(v, nullptr);
        EXPECT_EQ(v->Kind(), r.kind);
        EXPECT_EQ(v->m_flags, r.flags) << "a pointer is never owned";
        if (!r.printed.empty()) EXPECT_EQ(Test_Print(v), r.printed);
    }
    EXPECT_EQ(o->FindVarByName("p")->m_ptr, &marker);
    EXPECT_EQ(o->FindVarByName("o")->m_obj, child);
    EXPECT_EQ(o->GetOrAddVarByName("s"), o->FindVarByName("s"));
    EXPECT_EQ(o->FindVarByName("never_named_anywhere"), nullptr);
    EXPECT_FALSE(o->HasVarByName("never_named_anywhere"));

    o->AddReal("s", 1, 0);  // the old string is released, not leaked
    EXPECT_EQ(o->FindVarByName("s")->Kind(), uint32_t(VALUE_REAL));

    // Clearing the flag blocks more than new names: the write to the existing r is ignored too,
    // and it keeps 2.5.
    o->m_flags &= ~kObjectFlagExtensible;
    o->AddReal("late", 1, 0);
    o->AddString("r", "ignored", 0);
    EXPECT_FALSE(o->HasVarByName("late"));
    EXPECT_EQ(o->FindVarByName("r")->m_real, 2.5);
}

// a is freed before b, so the next allocation returns b and the one after it a. Contents such as
// the class name and the map are cleared on release, but the flags word is carried over to the
// next user.
TEST(ScriptObject, FreedObjectsAreReusedLastInFirstOut)
{
    CObjectWorld world(false);
    ZVObjectBase* a = ZVObjectBase_Alloc(2, VALUE_UNSET, false);
    ZVObjectBase* b = ZVObjectBase_Alloc(2, VALUE_UNSET, false);
    a->AddString("name", "a", 0);
    a->m_className = "Locals";
    // Changed on purpose before the release, so that the reuse of a below can show that the flag
    // survives.
    a->m_flags &= ~kObjectFlagExtensible;
    const int32_t registered = GC_RegisteredCount();
    GC_FreeObject(a, false);
    GC_FreeObject(b, false);
    EXPECT_EQ(GC_RegisteredCount(), registered - 2);
    EXPECT_EQ(a->m_gcSlot, -1);
    EXPECT_EQ(a->m_className, nullptr);
    EXPECT_EQ(a->m_variables, nullptr);
    EXPECT_EQ(ZVObjectBase_FreeListCount(), 2);

    ZVObjectBase* first = ZVObjectBase_Alloc(6, VALUE_REAL, true);
    EXPECT_EQ(first, b);
    EXPECT_EQ(first->m_slotCapacity, 6u) << "a larger slot count grows the capacity";
    EXPECT_EQ(first->m_slots[5].Kind(), uint32_t(VALUE_REAL));
    ZVObjectBase* second = ZVObjectBase_Alloc(1, VALUE_UNSET, false);
    EXPECT_EQ(second, a);
    EXPECT_FALSE(second->IsExtensible()) << "the flags word is not reset on reuse";
    EXPECT_EQ(second->m_slotCount, 1);
    EXPECT_GE(second->m_gcSlot, 0);
    EXPECT_EQ(ZVObjectBase_FreeListCount(), 0);
}

// Five variables in the map take five value nodes. Freeing the object raises the recycled count by
// 5, and five variables in the next object bring it back to where it was without touching the
// pool.
TEST(ScriptObject, ValueNodesOfAFreedObjectAreRecycledBeforeThePoolIsUsed)
{
    CObjectWorld world(false);
    ZVObjectBase* o = ZVObjectBase_Alloc();
    for (int i = 0; i < 5; ++i) RValue_AssignString(o->GetSlot(i), "x");
    const TValueNodeStats before = ValueNode_Stats();
    GC_FreeObject(o, false);
    const TValueNodeStats freed = ValueNode_Stats();
    EXPECT_EQ(freed.recycled, before.recycled + 5);
    ZVObjectBase* again = ZVObjectBase_Alloc();
    for (int i = 0; i < 5; ++i) again->GetSlot(i);
    const TValueNodeStats after = ValueNode_Stats();
    EXPECT_EQ(after.recycled, before.recycled);
    EXPECT_EQ(after.poolInUse, before.poolInUse) << "no new pool cell while recycled nodes remain";
}

// The same dispose method is given to a plain object, a slotted one and a function object, and
// only the first may run it. The function is freed first, so that the free list count can show it
// was deleted and not kept.
TEST(ScriptObject, FreeingCallsDisposeOnlyOnPlainObjectsWithoutSlots)
{
    CObjectWorld world(false);
    ObjectTest_disposed.clear();
    ZVObjectBase* plain = ZVObjectBase_Alloc();
    ZVObjectBase* slotted = ZVObjectBase_Alloc(2, VALUE_UNSET, true);
    CScriptRef* function = CScriptRef_Alloc();
    ObjectTest_GiveDispose(plain);
    ObjectTest_GiveDispose(function);
    // A slot array object keeps "dispose" in a slot like any other variable.
    ObjectTest_GiveDispose(slotted);

    const int32_t onFreeList = ZVObjectBase_FreeListCount();
    GC_FreeObject(function, false);
    EXPECT_TRUE(ObjectTest_disposed.empty()) << "a function object is deleted without dispose";
    EXPECT_EQ(ZVObjectBase_FreeListCount(), onFreeList) << "and does not join the free list";
    GC_FreeObject(slotted, false);
    EXPECT_TRUE(ObjectTest_disposed.empty());
    GC_FreeObject(plain, false);
    ASSERT_EQ(ObjectTest_disposed.size(), 1u);
    EXPECT_EQ(ObjectTest_disposed[0], plain);

    // With dispose calls off (shutdown) nothing is called.
    ObjectTest_disposed.clear();
    ZVObjectBase* quiet = ZVObjectBase_Alloc();
    ObjectTest_GiveDispose(quiet);
    g_objectDisposeCalls = false;
    GC_FreeObject(quiet, false);
    // The switch is global, so it is turned on again for the tests that expect dispose calls.
    g_objectDisposeCalls = true;
    EXPECT_TRUE(ObjectTest_disposed.empty());
}

// derived has no dispose of its own, so the method found must come from base through m_prototype.
TEST(ScriptObject, PropertiesAreFoundThroughThePrototypeChain)
{
    CObjectWorld world(false);
    ObjectTest_disposed.clear();
    ZVObjectBase* base = ZVObjectBase_Alloc();
    ZVObjectBase* derived = ZVObjectBase_Alloc();
    ObjectTest_GiveDispose(base);
    derived->m_prototype = base;
    RValue dispose;
    ZVObjectBase_GetDisposeMethod(derived, &dispose);
    EXPECT_EQ(dispose.Kind(), uint32_t(VALUE_OBJECT));
    // The flag hides the method from the lookup. This is how the collector can free an object it
    // has already disposed without calling dispose twice.
    derived->m_flags |= kObjectFlagDisposed;
    RValue none;
    ZVObjectBase_GetDisposeMethod(derived, &none);
    EXPECT_EQ(none.Kind(), uint32_t(VALUE_UNSET)) << "once disposed, never again";
}

// With the second argument true, a small map is emptied but stays attached, so its pointer is
// unchanged. After 40 variables the map has grown, and it is freed instead of being kept.
TEST(ScriptObject, KeepSmallMapEmptiesTheMapForReuse)
{
    CObjectWorld world(false);
    ZVObjectBase* small = ZVObjectBase_Alloc();
    small->GetSlot(1);
    CHashMap<int32_t, RValue*>* map = small->m_variables;
    ZVObjectBase_ReleaseProperties(small, true, nullptr);
    EXPECT_EQ(small->m_variables, map);
    EXPECT_EQ(map->Count(), 0);

    ZVObjectBase* big = ZVObjectBase_Alloc();
    for (int i = 0; i < 40; ++i) big->GetSlot(i);
    ZVObjectBase_ReleaseProperties(big, true, nullptr);
    EXPECT_EQ(big->m_variables, nullptr) << "a grown map is freed";
}

// CContextScope pushes its object on construction and pops it on destruction, so nested scopes
// restore the outer object as they end. With the collector off a push does nothing, and the
// matching pop must cope with an empty stack.
TEST(ContextStack, PushesOnlyWhileTheCollectorIsOn)
{
    {
        CObjectWorld world(false);
        ZVObjectBase* o = ZVObjectBase_Alloc();
        ContextStack_Push(o);
        EXPECT_EQ(ContextStack_Top(), nullptr);
        ContextStack_Pop();  // an empty stack pops nothing
        EXPECT_EQ(ContextStack_Count(), 0);
    }
    CObjectWorld world(true);
    ZVObjectBase* outer = ZVObjectBase_Alloc();
    ZVObjectBase* inner = ZVObjectBase_Alloc();
    {
        CContextScope a(outer);
        EXPECT_EQ(ContextStack_Top(), outer);
        {
            CContextScope b(inner);
            EXPECT_EQ(ContextStack_Top(), inner);
            EXPECT_EQ(ContextStack_Count(), 2);
        }
        EXPECT_EQ(ContextStack_Top(), outer);
    }
    EXPECT_EQ(ContextStack_Top(), nullptr);
}

// VM_NewScriptRefValue wraps a fresh function object in a value. Scope, bound self, code and
// native pointer all start out empty, so whoever makes the value has to fill in what the function
// needs.
TEST(ScriptRef, AFunctionValueIsKindThreeWithUnsetScopeAndSelf)
{
    CObjectWorld world(true);
    RValue v;
    VM_NewScriptRefValue(&v);
    ASSERT_EQ(v.Kind(), uint32_t(VALUE_OBJECT));
    auto* ref = static_cast<CScriptRef*>(v.m_obj);
    EXPECT_EQ(ref->m_objectKind, int32_t(OBJECT_KIND_SCRIPTREF));
    EXPECT_EQ(ref->m_scope.Kind(), uint32_t(VALUE_UNSET));
    EXPECT_EQ(ref->m_boundSelf.Kind(), uint32_t(VALUE_UNSET));
    EXPECT_EQ(ref->m_code, nullptr);
    EXPECT_EQ(ref->m_native, nullptr);
    EXPECT_GE(ref->m_gcSlot, 0);
    // Registering has to widen the slot range of generation 0 far enough to include the new
    // object's slot.
    EXPECT_LE(GC_Generation(0).m_lowSlot, ref->m_gcSlot) << "its generation's range covers it";
    EXPECT_GE(GC_Generation(0).m_highSlot, ref->m_gcSlot);
}
