/*
 * Checks how script variables are read, written, named and deleted through numeric ids. An id from
 * kVariableUserBase up stands for a slot in an instance, the globals or a scope object, and a
 * lower id goes to the getter and setter of a built-in variable. The fixture swaps in small
 * built-in tables, and a prepared room supplies instances in different states, so that each target
 * can be compared with the exact set of instances it reaches. The later tests cover the name
 * lists, the local names loaded from a file image and the flag table.
 */
#include "Files/Code/Code_Variable.h"

#include "Files/Code/Code_Function.h"
#include "Files/Code/Code_GC.h"
#include "Files/Code/Code_Object.h"
#include "Files/Object/Instance_Class.h"
#include "Main/Quillborn_Settings.h"
#include "Files/Variable/Variable_BuiltIn.h"
#include "Files/Object/Object_Class.h"
#include "Files/Room/Room_Class.h"
#include "support/Test_Objects.h"
#include "support/Test_Values.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {
double VariableAccessTest_stored = 0;
// Adds the index to the stored number, so a read shows which index arrived: stored 1 with index 3
// reads 4, and kArrayNoIndex adds 0.
bool VariableAccessTest_Get(CInstance*, int32_t index, RValue* out)
{
    RValue_SetReal(out, VariableAccessTest_stored + (index == kArrayNoIndex ? 0 : index));
    return true;
}
bool VariableAccessTest_Set(CInstance*, int32_t, RValue* value)
{
    VariableAccessTest_stored = value->m_real;
    return true;
}
void VariableAccessTest_Fn(RValue& result, CInstance*, CInstance*, int, RValue*)
{
    RValue_SetReal(&result, 1);
}

// A built-in variable table of two entries and a built-in function table of one, replaced
// for the test and restored afterwards.
class VariableAccess : public ::testing::Test
{
protected:
    void SetUp() override
    {
        Variable_BuiltIn_Free();
        Variable_BuiltIn_Add("tvar", VariableAccessTest_Get, VariableAccessTest_Set);
        Variable_BuiltIn_Add("tread", VariableAccessTest_Get, nullptr);
        // These globals belong to the function table, not to the variable table rebuilt above.
        // Setting them aside and starting from null lets the registration below build a new table,
        // in which test_function gets id 0.
        m_table = g_builtinTable;
        m_count = g_builtinCount;
        m_capacity = g_builtinCapacity;
        g_builtinTable = nullptr;
        g_builtinCount = g_builtinCapacity = 0;
        Code_Function_Register("test_function", VariableAccessTest_Fn, 0, 0);
        m_newFormats = g_loader.newFormats;
        g_loader.newFormats = true;
    }
    void TearDown() override
    {
        // Has to run before the saved pointers are put back, or it would free the saved table
        // instead of the test's. The built-in variables are not saved; Variable_BuiltIn_Init
        // builds them anew.
        Code_Function_Free();
        g_builtinTable = m_table;
        g_builtinCount = m_count;
        g_builtinCapacity = m_capacity;
        Variable_BuiltIn_Free();
        Variable_BuiltIn_Init();
        g_loader.newFormats = m_newFormats;
    }
    BuiltinFunctionEntry* m_table = nullptr;
    int32_t m_count = 0, m_capacity = 0;
    bool m_newFormats = false;
};

// Objects 0 "obj_parent", 1 "obj_child" (child of 0), 2 "obj_other"; instances by role in a
// running room (the changed one on the object-change list, the pending one on the activation
// list).
struct TVariableRoom
{
    CInstance *child, *parent, *deactivated, *destroyed;
    std::unique_ptr<CInstance> changed, pending;
    TVariableRoom()
    {
        Object_Add("obj_parent", kObjectNoParent);
        Object_Add("obj_child", 0);
        Object_Add("obj_other", kObjectNoParent);
        g_roomOrder = {g_rooms.Add(std::make_unique<CRoom>(), "room")};
        Game_Start();
        CRoom* room = Room_Current();
        // The room gives out ids in creation order: child 100001, parent 100002, deactivated
        // 100003, destroyed 100004. The tests use these numbers as targets and expect child to be
        // met before parent, so the order matters.
        child = room->CreateInstance(0, 0, 1);
        parent = room->CreateInstance(0, 0, 0);
        deactivated = room->CreateInstance(0, 0, 2);
        deactivated->m_instanceFlags = kInstanceFlagDeactivated;
        destroyed = room->CreateInstance(0, 0, 1);
        destroyed->m_instanceFlags = kInstanceFlagDestroyed;
        // The final false keeps these two out of their objects' instance lists, so a target finds
        // them through the room's change lists alone.
        changed = std::make_unique<CInstance>(0.0f, 0.0f, 100005, 1, false);
        pending = std::make_unique<CInstance>(0.0f, 0.0f, 100006, 0, false);
        Room_AddObjectChange(changed.get());
        Room_AddActivationChange(pending.get());
    }
    ~TVariableRoom()
    {
        // Members are destroyed after this body, so these two are released by hand while the room
        // and the objects still exist.
        changed.reset();
        pending.reset();
        Room_FreeAll();
        Object_FreeAll();
    }
    std::vector<CInstance*> All() const
    {
        return {child, parent, deactivated, destroyed, changed.get(), pending.get()};
    }
    // Which instances hold value in slot, as a string of role letters.
    std::string Holders(int32_t slot, double value) const
    {
        // One letter for each entry of All(), in the same order, so a new role has to be added in
        // both places.
        static const char kLetters[] = "cpadxn";
        std::string out;
        const std::vector<CInstance*> all = All();
        for (size_t i = 0; i < all.size(); ++i) {
            RValue* v = all[i]->FindMapNode(slot);
            if (v && v->Kind() == VALUE_REAL && v->m_real == value) out += kLetters[i];
        }
        return out;
    }
};
}  // namespace

TEST_F(VariableAccess, OneInstanceBySlotAndByBuiltinId)
{
    CObjectWorld world(false);
    CInstance self(0, 0, 100001, 0, false);
    const int32_t tvar = Variable_BuiltIn_Find("tvar"), tread = Variable_BuiltIn_Find("tread");
    struct Row
    {
        const char* name;
        int32_t id;
        int32_t index;
        double value;
        bool setResult;
        bool getResult;
        double got;
    };
    // The rows run in order on one instance and one stored number. The indexed write stores 1 and
    // reads 1 + 3 = 4; the refused write after it leaves that 1 alone, which is what tread then
    // reads.
    const Row rows[] = {
        {"user variable", 100003, kArrayNoIndex, 4.5, true, true, 4.5},
        {"user variable element", 100004, 2, 7, true, true, 7},
        {"settable built-in", tvar, kArrayNoIndex, 9, true, true, 9},
        {"built-in with an index", tvar, 3, 1, true, true, 4},
        {"read-only built-in refuses writes", tread, kArrayNoIndex, 5, false, true, 1},
        {"unknown built-in id", 9000, kArrayNoIndex, 5, false, false, 0},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        CValueHolder v = Test_Real(r.value);
        EXPECT_EQ(Variable_SetValue_Direct(&self, r.id, r.index, v.Get()), r.setResult);
        CValueHolder out;
        EXPECT_EQ(Variable_GetValue_Direct(&self, r.id, r.index, out.Get()), r.getResult);
        if (r.getResult)
            EXPECT_EQ(out.Get()->m_real, r.got);
        else
            EXPECT_EQ(out.Get()->Kind(), uint32_t(VALUE_UNSET));
    }
    CValueHolder out;
    EXPECT_FALSE(Variable_GetValue_Direct(&self, 100004, 40, out.Get())) << "element out of range";
}

TEST_F(VariableAccess, AnInstanceWithoutSlotsHasNoUserVariables)
{
    CObjectWorld world(false, 16, 0);
    CInstance bare(0, 0, 100001, 0, false);
    ASSERT_EQ(bare.m_slotCount, 0);
    CValueHolder v = Test_Real(3);
    // The write reports success although there is nowhere to store the value, whereas the read
    // fails and replaces the 8 with an unset value.
    EXPECT_TRUE(Variable_SetValue_Direct(&bare, 100001, kArrayNoIndex, v.Get()));
    CValueHolder out = Test_Real(8);
    EXPECT_FALSE(Variable_GetValue_Direct(&bare, 100001, kArrayNoIndex, out.Get()));
    EXPECT_EQ(out.Get()->Kind(), uint32_t(VALUE_UNSET));
    EXPECT_EQ(bare.m_variables, nullptr) << "the write stored nothing";
}

TEST_F(VariableAccess, WritesByTargetReachEveryInstanceTheTargetNames)
{
    CObjectWorld world(false);
    TVariableRoom room;
    CErrorRecorder errors;
    struct Row
    {
        const char* name;
        int32_t target;
        bool result;
        const char* holders;  // c child, p parent, a deactivated, d destroyed, x changed, n pending
        const char* error;
    };
    // Target 0 reaches c through its descendant object and picks up x and n from the change lists,
    // which kTargetAll leaves out. No row reaches a or d. Target -1 fails without a message,
    // unlike a target that matches no instance.
    const Row rows[] = {
        {"every active instance", kTargetAll, true, "cp", ""},
        {"an object with its descendants and the pending lists", 0, true, "cpxn", ""},
        {"a child object", 1, true, "cx", ""},
        {"an object whose instances are deactivated", 2, false, "",
         "Unable to find any instance for object index '2' name 'obj_other'"},
        {"no such object", 7, false, "", "Unable to find any instance for object index '7' name '(null)'"},
        {"an instance id", 100001, true, "c", ""},
        {"a destroyed instance", 100004, false, "", "Unable to find any instance for object index '100004'"},
        {"self is no target here", -1, false, "", ""},
    };
    int32_t slot = 0;
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        errors.Clear();
        // A fresh slot whose number is also the value keeps the rows apart: the third row writes 3
        // into slot 3, so Holders cannot count an earlier row's write.
        ++slot;
        CValueHolder v = Test_Real(slot);
        EXPECT_EQ(Variable_SetValue(r.target, kVariableUserBase + slot, kArrayNoIndex, v.Get()), r.result);
        EXPECT_EQ(room.Holders(slot, slot), r.holders);
        EXPECT_EQ(errors.Text(), r.error);
    }

    // The slot accessors match the extra lists exactly and never write pending instances.
    const struct
    {
        int32_t target;
        const char* holders;
    } slotRows[] = {{0, "cp"}, {1, "cx"}, {kTargetAll, "cp"}};
    // Target 0 misses x, which is of object 1, and n, which waits on the activation list. Target 1
    // finds c in the room and x by its exact object. The rows go on with slots 9 to 11.
    for (const auto& r : slotRows) {
        SCOPED_TRACE(r.target);
        ++slot;
        CValueHolder v = Test_Real(slot);
        EXPECT_TRUE(Variable_SetSlotValue(r.target, slot, kArrayNoIndex, v.Get()));
        EXPECT_EQ(room.Holders(slot, slot), r.holders);
    }
    CValueHolder v = Test_Real(1);
    EXPECT_FALSE(Variable_SetSlotValue(-7, 1, kArrayNoIndex, v.Get()));
    EXPECT_TRUE(Variable_SetSlotValue(2, 1, kArrayNoIndex, v.Get())) << "no instance is no failure";

    errors.Clear();
    // With c and p deactivated nobody is left for kTargetAll, as x and n do not count for it. The
    // message gives the target's number, -3, and no object name.
    room.child->m_instanceFlags = room.parent->m_instanceFlags = kInstanceFlagDeactivated;
    EXPECT_FALSE(Variable_SetValue(kTargetAll, kVariableUserBase, kArrayNoIndex, v.Get()));
    EXPECT_EQ(errors.Text(), "Unable to find any instance for object index '-3'");
}

TEST_F(VariableAccess, ReadsByTargetTakeTheFirstInstanceAndFlagAMissingOne)
{
    CObjectWorld world(false);
    TVariableRoom room;
    int n = 0;
    for (CInstance* i : room.All()) RValue_SetReal(i->GetSlot(5), ++n);  // c=1 p=2 a=3 d=4 x=5 n=6
    const struct
    {
        int32_t target;
        bool found;
        double value;
    } rows[] = {{kTargetAll, true, 1}, {0, true, 1},       {2, false, 0},
                {100002, true, 2},     {100004, false, 0}, {-2, false, 0}};
    for (const auto& r : rows) {
        SCOPED_TRACE(r.target);
        CValueHolder out;
        EXPECT_EQ(Variable_GetValue(r.target, kVariableUserBase + 5, kArrayNoIndex, out.Get()), r.found);
        // The flag describes the latest read in both directions: the row for 100002 follows the
        // failing target 2 and has to clear what that row set.
        EXPECT_EQ(g_variableNoInstance, !r.found);
        if (r.found) EXPECT_EQ(out.Get()->m_real, r.value);
        // The text shows that a failed slot read leaves the destination as it was.
        CValueHolder bySlot = Test_Str("untouched");
        EXPECT_EQ(Variable_GetSlotValue(r.target, 5, kArrayNoIndex, bySlot.Get()), r.found);
        if (r.found)
            EXPECT_EQ(bySlot.Get()->m_real, r.value);
        else
            EXPECT_EQ(Test_Print(bySlot.Get()), "untouched");
    }
    // Only the pending instance is of object 0 outside the room: the slot read matches exactly.
    room.child->m_instanceFlags = room.parent->m_instanceFlags = kInstanceFlagDestroyed;
    CValueHolder out;
    // x holds 5 but is of object 1, so the slot read goes on to n and its 6. Slot reads do look at
    // the activation list that slot writes pass over.
    EXPECT_TRUE(Variable_GetSlotValue(0, 5, kArrayNoIndex, out.Get()));
    EXPECT_EQ(out.Get()->m_real, 6);
    EXPECT_TRUE(Variable_GetValue(0, kVariableUserBase + 5, kArrayNoIndex, out.Get()));
    EXPECT_EQ(out.Get()->m_real, 5) << "by id the changed child instance comes first";
}

TEST_F(VariableAccess, TargetObjectNames)
{
    CObjectWorld world(false);
    TVariableRoom room;
    // Target 2 gets its name although its one instance is deactivated, so an object index needs no
    // active instance. An instance id does need a live one: 100004 is destroyed and gives no name.
    const struct
    {
        int32_t target;
        const char* name;
    } rows[] = {{kTargetAll, "obj_child"},    {2, "obj_other"},
                {9, "<unknown_object>"},      {100002, "obj_parent"},
                {100004, "<unknown_object>"}, {-1, "<unknown_object>"}};
    for (const auto& r : rows) {
        SCOPED_TRACE(r.target);
        EXPECT_STREQ(Variable_GetTargetObjectName(r.target), r.name);
    }
    room.child->m_instanceFlags = room.parent->m_instanceFlags = kInstanceFlagDeactivated;
    // Cleared first, so that the check below shows this call setting it.
    g_variableNoInstance = false;
    EXPECT_STREQ(Variable_GetTargetObjectName(kTargetAll), "<unknown_object>");
    EXPECT_TRUE(g_variableNoInstance);
}

TEST_F(VariableAccess, GlobalsKeepFlagsAndAFunctionNameReadsAsAFunction)
{
    CObjectWorld world(true);
    CValueHolder v = Test_Real(2);
    Variable_SetGlobal(kVariableUserBase + 1, kArrayNoIndex, v.Get());
    // The pointer is kept across the next global write, which therefore has to change the value
    // inside the slot and not move the slot.
    RValue* slot = world.Globals()->GetSlot(1);
    EXPECT_EQ(slot->m_flags, kVariableCreatedFlags) << "a write that creates the variable";
    slot->m_flags = 2;
    Variable_SetGlobal(kVariableUserBase + 1, kArrayNoIndex, v.Get());
    EXPECT_EQ(slot->m_flags, 2u) << "a later write keeps the flags";
    Variable_SetGlobal(kVariableUserBase + 2, 3, v.Get());
    CValueHolder out;
    EXPECT_TRUE(Variable_GetGlobal(kVariableUserBase + 2, 3, out.Get()));
    EXPECT_EQ(out.Get()->m_real, 2);
    EXPECT_EQ(ContextStack_Count(), 0);

    // Gives slot 4 the name of a registered function without writing a value. The read then yields
    // a reference to that function, with id 0 as the sole entry of the table, while slot 5 with
    // its plain name stays unset.
    EXPECT_EQ(Variable_FindOrAddId("test_function", kScopeGlobal, 4), kVariableUserBase + 4);
    CValueHolder fn;
    EXPECT_TRUE(Variable_GetGlobal(kVariableUserBase + 4, kArrayNoIndex, fn.Get()));
    ASSERT_EQ(fn.Get()->Kind(), uint32_t(VALUE_OBJECT));
    auto* ref = static_cast<CScriptRef*>(fn.Get()->m_obj);
    EXPECT_EQ(ref->m_objectKind, int32_t(OBJECT_KIND_SCRIPTREF));
    EXPECT_EQ(ref->m_native, VariableAccessTest_Fn);
    EXPECT_EQ(ref->m_functionId, 0);

    EXPECT_EQ(Variable_FindOrAddId("plain_name", kScopeGlobal, 5), kVariableUserBase + 5);
    CValueHolder plain;
    Variable_GetGlobal(kVariableUserBase + 5, kArrayNoIndex, plain.Get());
    EXPECT_EQ(plain.Get()->Kind(), uint32_t(VALUE_UNSET));
}

TEST_F(VariableAccess, TheScopeChainFindsTheFirstScopeThatHoldsAVariable)
{
    CObjectWorld world(true);
    ZVObjectBase* empty = ZVObjectBase_Alloc(0, VALUE_UNSET, false);  // no slots: skipped
    ZVObjectBase* inner = ZVObjectBase_Alloc();
    empty->m_outer = world.Globals();
    inner->m_outer = empty;
    // Chain walks start here and follow m_outer: inner, then empty, then the globals.
    g_innermostScope = inner;
    RValue_SetReal(world.Globals()->GetSlot(1), 10);
    // This 99 must not be found. empty has no slots to keep it, so the read below has to pass on
    // and return the 10 from the globals.
    RValue_SetReal(empty->GetSlot(1), 99);

    CValueHolder out;
    EXPECT_TRUE(Variable_GetInScopeChain(kVariableUserBase + 1, kArrayNoIndex, out.Get()));
    EXPECT_EQ(out.Get()->m_real, 10);
    EXPECT_FALSE(Variable_GetInScopeChain(kVariableUserBase + 2, kArrayNoIndex, out.Get()));
    EXPECT_EQ(out.Get()->Kind(), uint32_t(VALUE_UNSET));
    EXPECT_EQ(inner->FindMapNode(2), nullptr) << "a read makes no variable";

    CValueHolder v = Test_Real(5);
    Variable_SetInScopeChain(kVariableUserBase + 1, kArrayNoIndex, v.Get());
    EXPECT_EQ(world.Globals()->GetSlot(1)->m_real, 5) << "the holder is written";
    Variable_SetInScopeChain(kVariableUserBase + 2, kArrayNoIndex, v.Get());
    ASSERT_NE(inner->FindMapNode(2), nullptr) << "a new variable goes to the innermost scope";
    EXPECT_EQ(inner->FindMapNode(2)->m_flags, kVariableCreatedFlags);

    EXPECT_TRUE(Variable_DeleteInScopeChain(kVariableUserBase + 3, kArrayNoIndex)) << "nobody holds it";
    EXPECT_FALSE(Variable_DeleteInScopeChain(kVariableUserBase + 1, kArrayNoIndex)) << "flags lack bit 1";
    EXPECT_EQ(world.Globals()->GetSlot(1)->m_real, 5);
    // Deletion needs this flag. It makes the value unset but leaves the node in its slot, which is
    // why FindMapNode can still be dereferenced below.
    inner->FindMapNode(2)->m_flags = kVariableFlagDeletable;
    EXPECT_TRUE(Variable_DeleteInScopeChain(kVariableUserBase + 2, kArrayNoIndex));
    EXPECT_EQ(inner->FindMapNode(2)->Kind(), uint32_t(VALUE_UNSET));

    g_innermostScope = empty;
    Variable_SetInScopeChain(kVariableUserBase + 6, kArrayNoIndex, v.Get());
    EXPECT_EQ(empty->FindMapNode(6), nullptr) << "an innermost scope without slots takes nothing";
}

TEST_F(VariableAccess, NameTablesFromTheVariableChunk)
{
    CObjectWorld world(false, 8, 8);
    const int32_t tvar = Variable_BuiltIn_Find("tvar");
    ASSERT_EQ(Variable_FindOrAddId("score_g", kScopeGlobal, 3), kVariableUserBase + 3);
    ASSERT_EQ(Variable_FindOrAddId("hp", kScopeInstance, 2), kVariableUserBase + 2);
    struct Row
    {
        const char* name;
        int32_t scope, index, want;
    };
    // With kScopeGlobalOrInstance the name alone decides, and an unknown name gives -1. The other
    // scopes go by the index: 50 gives kVariableUserBase + 50 even past the instance list, while
    // -4 and 1 << 30 are refused for globals.
    const Row rows[] = {
        {"score_g", kScopeGlobalOrInstance, 0, kVariableUserBase + 3},
        {"hp", kScopeGlobalOrInstance, 0, kVariableUserBase + 2},
        {"tvar", kScopeGlobalOrInstance, 0, tvar},
        {"nowhere", kScopeGlobalOrInstance, 0, -1},
        {"bad", kScopeGlobal, -4, -1},
        {"huge", kScopeGlobal, 1 << 30, -1},
        {"past the list", kScopeInstance, 50, kVariableUserBase + 50},
        {"other scope", -2, 9, kVariableUserBase + 9},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        EXPECT_EQ(Variable_FindOrAddId(r.name, r.scope, r.index), r.want);
    }
    EXPECT_EQ(Variable_FindInstanceVarId("hp"), 2);
    EXPECT_EQ(Variable_FindInstanceVarId("past the list"), -1) << "not stored beyond the list";

    const struct
    {
        int32_t scope, id;
        const char* name;
    } names[] = {
        {kScopeGlobal, kVariableUserBase + 3, "score_g"},
        {kScopeGlobal, kVariableUserBase + 30, "<unknown variable>"},
        {kScopeInstance, kVariableUserBase + 2, "hp"},
        {-9, kVariableUserBase + 2, "hp"},
        {kScopeInstance, kVariableUserBase + 7, "<unknown variable>"},
        {-2, kVariableUserBase + 2, "<unknown variable>"},
        {kScopeInstance, tvar, "tvar"},
        {kScopeInstance, 400, "<unknown built-in variable>"},
    };
    for (const auto& n : names) {
        SCOPED_TRACE(n.name);
        EXPECT_STREQ(Variable_GetName(nullptr, n.scope, n.id), n.name);
    }
    EXPECT_EQ(Variable_FindIdByScope("hp", 1), kVariableUserBase + 2);
    EXPECT_EQ(Variable_FindIdByScope("hp", 0), -1);
    EXPECT_EQ(Variable_FindIdByScope("score_g", 3), kVariableUserBase + 3);
    EXPECT_EQ(Variable_FindIdByScope("tvar", 2), tvar);

    // Named properties: the globals object uses the global list while the collector is off.
    EXPECT_EQ(Variable_GetIdForObject(world.Globals(), "score_g"), 3);
    // Lookups through an object answer bare slot numbers, without kVariableUserBase. fresh joins
    // the global list here, so the later lookup through other, which goes by the instance names,
    // does not find it.
    const int32_t added = Variable_GetIdForObject(world.Globals(), "fresh");
    EXPECT_EQ(Variable_FindIdForObject(world.Globals(), "fresh"), added);
    ZVObjectBase* other = ZVObjectBase_Alloc();
    EXPECT_EQ(Variable_GetIdForObject(other, "hp"), 2);
    EXPECT_EQ(Variable_FindIdForObject(other, "fresh"), -1);

    // The list of the old formats.
    g_loader.newFormats = false;
    // A built-in name keeps its built-in id here too. Another name is added once, and asking again
    // gives the same id. TearDown puts newFormats back.
    EXPECT_EQ(Variable_FindOrAddGlobalName("tvar"), tvar);
    const int32_t id = Variable_FindOrAddGlobalName("old_name");
    EXPECT_GE(id, kVariableUserBase);
    EXPECT_EQ(Variable_FindOrAddGlobalName("old_name"), id);
    EXPECT_STREQ(Variable_GetName(nullptr, kScopeGlobal, id), "old_name");
    EXPECT_STREQ(Variable_GetName(nullptr, kScopeGlobal, id + 1), "<unknown variable>");
}

TEST_F(VariableAccess, CodeLocalsAreReadFromTheImageWithEveryOffsetChecked)
{
    CObjectWorld world(true);
    // Names at 0 ("gml_Obj"), 8 ("qbs_Script_s"), 21 ("a"), 23 ("b"); the block at 28.
    std::vector<uint8_t> image;
    // Each text is copied up to its first NUL and the loop adds one NUL itself, so the one written
    // out in the first literal adds nothing: 7 characters and 1 NUL put the next name at 8.
    for (const char* s : {"gml_Obj\0", "qbs_Script_s", "a", "b"}) {
        image.insert(image.end(), s, s + std::strlen(s));
        image.push_back(0);
    }
    image.resize(28, 0);
    auto u32 = [&](uint32_t v) {
        for (int i = 0; i < 4; ++i) image.push_back(uint8_t(v >> (8 * i)));
    };
    // The block is little-endian: the entry count 2 at 28, then for each entry a name offset, a
    // local count and that many name offsets. The first entry starts at 32, the second at 48, and
    // the image ends at 60.
    u32(2);
    u32(0), u32(2), u32(21), u32(23);
    u32(8), u32(1), u32(23);
    std::string why;
    ASSERT_TRUE(Variable_LoadCodeLocals(image.data(), image.size(), 28, why)) << why;
    EXPECT_STREQ(Variable_GetName("gml_Obj", kScopeLocal, kVariableUserBase + 1), "b");
    EXPECT_STREQ(Variable_GetName("s", kScopeLocal, kVariableUserBase + 0), "b")
        << "through the script's code";
    EXPECT_STREQ(Variable_GetName("gml_Obj", kScopeLocal, kVariableUserBase + 2), "<unknown variable>");
    EXPECT_EQ(Variable_FindIdByScope("a", 2, "gml_Obj"), kVariableUserBase);

    struct Break
    {
        const char* name;
        size_t at;
        uint32_t value;
        // Not a length: 30 and 55 select the two special cases handled in the loop below.
        size_t cut;
    };
    // The patched positions are single fields of the block: 28 is the entry count, 32 the first
    // entry's name offset, 36 its local count and 40 its first local's name offset.
    const Break breaks[] = {
        {"block outside the file", 0, 0, 30},      {"count too large", 28, 0x10000000, 0},
        {"name offset past the end", 32, 5000, 0}, {"local count too large", 36, 0x00FFFFFF, 0},
        {"local name past the end", 40, 9999, 0},  {"name without its end", 0, 0, 55},
    };
    for (const Break& b : breaks) {
        SCOPED_TRACE(b.name);
        std::vector<uint8_t> broken = image;
        if (b.value)
            for (int i = 0; i < 4; ++i) broken[b.at + size_t(i)] = uint8_t(b.value >> (8 * i));
        size_t at = 28;
        // Puts the block at 61 in an image of 60 bytes, so not even the entry count can be read.
        if (b.cut == 30) at = broken.size() + 1;
        if (b.cut == 55) {
            // The last local's name offset points at the final byte, which is no NUL.
            broken.push_back('z');
            // The added byte makes 61, so the offset stored at 56 becomes 60. The name then starts
            // inside the image but has no end there, which a check of the start alone would miss.
            const uint32_t last = uint32_t(broken.size() - 1);
            for (int i = 0; i < 4; ++i) broken[56 + size_t(i)] = uint8_t(last >> (8 * i));
        }
        // Cleared so that a message left by the previous row cannot satisfy the check.
        why.clear();
        EXPECT_FALSE(Variable_LoadCodeLocals(broken.data(), broken.size(), at, why));
        EXPECT_NE(why.find("code locals"), std::string::npos) << why;
    }
}

TEST(VariableFlags, TheFlagTableReadsZeroOutsideItself)
{
    CObjectWorld world(false);
    // Entries are indexed by id minus kVariableUserBase, so 10000 of them cover kVariableUserBase
    // + 0 to + 9999, and + 10000 is the first id outside.
    Variable_ResetFlagTable(10000);
    EXPECT_EQ(Variable_FlagTableLength(), 10000);
    Variable_SetSlotFlag(kVariableUserBase + 5, 1);
    EXPECT_EQ(Variable_GetSlotFlag(kVariableUserBase + 5), 1);
    EXPECT_EQ(Variable_GetSlotFlag(kVariableUserBase + 6), 0);
    EXPECT_EQ(Variable_GetSlotFlag(kVariableUserBase - 1), 0);
    EXPECT_EQ(Variable_GetSlotFlag(kVariableUserBase + 10000), 0);
    Variable_SetSlotFlag(kVariableUserBase + 10000, 1);  // outside: ignored
    EXPECT_EQ(Variable_FlagTableLength(), 10000);
}
