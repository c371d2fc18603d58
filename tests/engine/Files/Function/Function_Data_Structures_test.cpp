/*
 * Exercises the stacks, queues, lists, maps, grids and priority queues in two ways: through their
 * builtins by name, and through the direct entry points for the engine and compiled code. Each
 * kind lives in a global table indexed by id, so the fixture empties the tables around every test
 * and the ids can be predicted. Messages take two routes, the runtime error and the console, and a
 * recorder on each shows which one a call used. A global switch for argument checks decides
 * whether grid accesses out of bounds are reported, while the bounds hold either way. Containers
 * can own others through marked entries, so clearing one can destroy several.
 */
#include "Files/Function/Function_Data_Structures.h"

#include "Files/Code/Code_Error.h"
#include "Files/Code/Code_Function.h"
#include "Files/Support/Support_DS.h"
#include "Files/Support/Support_DS_Grid.h"
#include "Files/Support/Support_DS_List.h"
#include "Files/Support/Support_DS_Map.h"
#include "Files/Support/Support_DS_Stack.h"
#include "harness/Harness_Call.h"
#include "support/Test_Console.h"
#include "support/Test_Values.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {
// Starts the harness once with no error trap set, then gives each test empty tables and its own
// pair of recorders.
class DSBuiltins : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        Harness_Start();
        Error_SetTrap(nullptr);
    }
    // The ids are counted from an empty table: none an earlier test left behind.
    void SetUp() override { DS_FreeAll(); }
    // The argument check switch is global and one test turns it off. Turning it on here means that
    // test cannot affect the next one, wherever it stopped.
    void TearDown() override
    {
        DS_FreeAll();
        Code_Function_SetArgumentChecks(true);
    }
    // Runtime errors land here and console lines in m_console. Tests often check that one of them
    // stays empty, to prove which route a message took.
    CErrorRecorder m_errors;
    CConsoleRecorder m_console;
};

CValueHolder DSFnTest_Call(const char* name, std::initializer_list<CValueHolder> args)
{
    return Test_CallBuiltin(name, args);
}
// Ids come back from the builtins as reals, and the tables and entry points take 32-bit integers.
int32_t DSFnTest_Id(const CValueHolder& v)
{
    return static_cast<int32_t>(v.Get()->m_real);
}

// The family in registration order with the argument counts (-1: any number).
struct DSFnTest_Row
{
    const char* name;
    // A count of -1 marks the functions that take several values in one call, such as
    // ds_stack_push.
    int args;
};
const DSFnTest_Row kDSFnTest_Family[] = {
    {"ds_set_precision", 1},
    {"ds_exists", 2},
    {"ds_stack_create", 0},
    {"ds_stack_destroy", 1},
    {"ds_stack_clear", 1},
    {"ds_stack_copy", 2},
    {"ds_stack_size", 1},
    {"ds_stack_empty", 1},
    {"ds_stack_write", 1},
    {"ds_stack_read", 2},
    {"ds_stack_push", -1},
    {"ds_stack_pop", 1},
    {"ds_stack_top", 1},
    {"ds_queue_create", 0},
    {"ds_queue_destroy", 1},
    {"ds_queue_clear", 1},
    {"ds_queue_copy", 2},
    {"ds_queue_size", 1},
    {"ds_queue_empty", 1},
    {"ds_queue_write", 1},
    {"ds_queue_read", 2},
    {"ds_queue_enqueue", -1},
    {"ds_queue_dequeue", 1},
    {"ds_queue_head", 1},
    {"ds_queue_tail", 1},
    {"ds_list_create", 0},
    {"ds_list_destroy", 1},
    {"ds_list_clear", 1},
    {"ds_list_copy", 2},
    {"ds_list_size", 1},
    {"ds_list_empty", 1},
    {"ds_list_add", -1},
    {"ds_list_insert", 3},
    {"ds_list_replace", 3},
    {"ds_list_delete", 2},
    {"ds_list_find_index", 2},
    {"ds_list_find_value", 2},
    {"ds_list_mark_as_list", 2},
    {"ds_list_mark_as_map", 2},
    {"ds_list_sort", 2},
    {"ds_list_shuffle", 1},
    {"ds_list_write", 1},
    {"ds_list_read", 2},
    {"ds_list_set", 3},
    {"ds_list_set_post", 3},
    {"ds_list_set_pre", 3},
    {"ds_map_create", 0},
    {"ds_map_destroy", 1},
    {"ds_map_clear", 1},
    {"ds_map_copy", 2},
    {"ds_map_size", 1},
    {"ds_map_empty", 1},
    {"ds_map_add", 3},
    {"ds_map_set", 3},
    {"ds_map_set_post", 3},
    {"ds_map_set_pre", 3},
    {"ds_map_replace", 3},
    {"ds_map_add_list", 3},
    {"ds_map_add_map", 3},
    {"ds_map_replace_list", 3},
    {"ds_map_replace_map", 3},
    {"ds_map_delete", 2},
    {"ds_map_exists", 2},
    {"ds_map_find_value", 2},
    {"ds_map_find_first", 1},
    {"ds_map_find_last", 1},
    {"ds_map_find_next", 2},
    {"ds_map_find_previous", 2},
    {"ds_map_write", 1},
    {"ds_map_read", 2},
    {"ds_map_secure_save", 2},
    {"ds_map_secure_load", 1},
    {"ds_map_secure_save_buffer", 2},
    {"ds_map_secure_load_buffer", 1},
    {"ds_priority_create", 0},
    {"ds_priority_destroy", 1},
    {"ds_priority_clear", 1},
    {"ds_priority_copy", 2},
    {"ds_priority_size", 1},
    {"ds_priority_empty", 1},
    {"ds_priority_write", 1},
    {"ds_priority_read", 2},
    {"ds_priority_add", 3},
    {"ds_priority_change_priority", 3},
    {"ds_priority_find_priority", 2},
    {"ds_priority_delete_value", 2},
    {"ds_priority_delete_min", 1},
    {"ds_priority_find_min", 1},
    {"ds_priority_delete_max", 1},
    {"ds_priority_find_max", 1},
    {"ds_grid_create", 2},
    {"ds_grid_destroy", 1},
    {"ds_grid_copy", 2},
    {"ds_grid_resize", 3},
    {"ds_grid_width", 1},
    {"ds_grid_height", 1},
    {"ds_grid_clear", 2},
    {"ds_grid_set", 4},
    {"ds_grid_set_pre", 4},
    {"ds_grid_set_post", 4},
    {"ds_grid_add", 4},
    {"ds_grid_multiply", 4},
    {"ds_grid_set_region", 6},
    {"ds_grid_add_region", 6},
    {"ds_grid_multiply_region", 6},
    {"ds_grid_set_disk", 5},
    {"ds_grid_add_disk", 5},
    {"ds_grid_multiply_disk", 5},
    {"ds_grid_set_grid_region", 8},
    {"ds_grid_add_grid_region", 8},
    {"ds_grid_multiply_grid_region", 8},
    {"ds_grid_get", 3},
    {"ds_grid_get_sum", 5},
    {"ds_grid_get_max", 5},
    {"ds_grid_get_min", 5},
    {"ds_grid_get_mean", 5},
    {"ds_grid_get_disk_sum", 4},
    {"ds_grid_get_disk_max", 4},
    {"ds_grid_get_disk_min", 4},
    {"ds_grid_get_disk_mean", 4},
    {"ds_grid_value_exists", 6},
    {"ds_grid_value_x", 6},
    {"ds_grid_value_y", 6},
    {"ds_grid_value_disk_exists", 5},
    {"ds_grid_value_disk_x", 5},
    {"ds_grid_value_disk_y", 5},
    {"ds_grid_shuffle", 1},
    {"ds_grid_write", 1},
    {"ds_grid_read", 2},
    {"ds_grid_sort", 3},
};
}  // namespace

// Compares consecutive table entries from ds_set_precision onwards, so a function registered in
// the middle or out of order shows up as a run of mismatches from that row on.
TEST_F(DSBuiltins, RegisteredInFamilyOrder)
{
    int32_t first = -1;
    ASSERT_TRUE(Code_Function_Find("ds_set_precision", &first));
    const size_t n = sizeof kDSFnTest_Family / sizeof kDSFnTest_Family[0];
    // Keeps the loop inside the table when fewer entries follow the first one than the family has
    // rows.
    ASSERT_LE(static_cast<size_t>(first) + n, static_cast<size_t>(g_builtinCount));
    for (size_t i = 0; i < n; ++i) {
        const BuiltinFunctionEntry& e = g_builtinTable[static_cast<size_t>(first) + i];
        EXPECT_STREQ(e.m_name, kDSFnTest_Family[i].name);
        EXPECT_EQ(e.m_argCount, kDSFnTest_Family[i].args) << e.m_name;
    }
}

// Seventeen creations give ids 0 to 16, and the last one no longer fits in 16 slots, so the
// capacity goes to 32. Destroying id 3 leaves 16 queues. The next creation fills that gap, and the
// one after it goes on at 17.
TEST_F(DSBuiltins, TablesReuseTheLowestIdAndGrowBySixteen)
{
    std::vector<int32_t> ids;
    for (int i = 0; i < 17; ++i) ids.push_back(DSFnTest_Id(DSFnTest_Call("ds_queue_create", {})));
    EXPECT_EQ(ids[16], 16);
    EXPECT_EQ(g_dsQueues.capacity, 32);
    DSFnTest_Call("ds_queue_destroy", {Test_Real(3)});
    EXPECT_EQ(DS_CountQueues(), 16);
    EXPECT_EQ(DSFnTest_Id(DSFnTest_Call("ds_queue_create", {})), 3);
    EXPECT_EQ(DSFnTest_Id(DSFnTest_Call("ds_queue_create", {})), 17);
    int32_t count = 0;
    // The call returns the table's own array, not a copy, and writes the count through the
    // pointer: ids 0 to 17 make 18.
    EXPECT_EQ(DS_GetQueueTable(&count), g_dsQueues.items);
    EXPECT_EQ(count, 18);
}

TEST_F(DSBuiltins, ConsoleLinesOfListsAndGrids)
{
    const CValueHolder list = DSFnTest_Call("ds_list_create", {});
    // A negative index is stopped before it reaches the list: one console line, no runtime error,
    // and the list stays empty.
    DSFnTest_Call("ds_list_set", {list, Test_Real(-1), Test_Real(1)});
    EXPECT_EQ(m_console.Text(), "LIST " + std::to_string(DSFnTest_Id(list)) + " index is negative (-1)\n");
    EXPECT_EQ(Test_Print(DSFnTest_Call("ds_list_size", {list}).Get()), "0");
    EXPECT_EQ(m_errors.Text(), "");
    // The post and pre forms reach the class, which reports through the runtime error.
    EXPECT_EQ(DSFnTest_Call("ds_list_set_post", {list, Test_Real(-2), Test_Real(1)}).Get()->m_kind,
              VALUE_UNDEFINED);
    EXPECT_EQ(m_errors.Text(), "DS_LIST index is negative (-2)\n");
    m_console.Clear();
    // A 2 by 2 grid has valid coordinates 0 and 1 only, so the value 2 in the cases below is the
    // first one outside.
    const CValueHolder grid = DSFnTest_Call("ds_grid_create", {Test_Real(2), Test_Real(2)});
    const std::string id = std::to_string(DSFnTest_Id(grid));
    struct Case
    {
        const char* name;
        double x, y;
    };
    // The cases step outside in x, in y or in both, below zero as well as past the end, and cover
    // reading, setting and adding.
    for (const Case c :
         {Case{"ds_grid_get", 2, 0}, Case{"ds_grid_get", -1, 0}, Case{"ds_grid_set", 0, 5},
          Case{"ds_grid_add", 9, 9}, Case{"ds_grid_set_pre", 2, 2}, Case{"ds_grid_set_post", 0, -1}}) {
        SCOPED_TRACE(c.name);
        m_console.Clear();
        // The same four arguments go to every function. ds_grid_get is registered with three, so
        // the last value is of no use to it.
        const CValueHolder r = DSFnTest_Call(c.name, {grid, Test_Real(c.x), Test_Real(c.y), Test_Real(1)});
        EXPECT_EQ(r.Get()->m_kind, VALUE_UNDEFINED);
        char want[128];
        // One wording is expected for all the functions here, and it shows the requested cell
        // before the grid's size.
        std::snprintf(want, sizeof want, "Grid %s, index out of bounds writing [%d,%d] - size is [2,2]\n",
                      id.c_str(), static_cast<int>(c.x), static_cast<int>(c.y));
        EXPECT_EQ(m_console.Text(), want);
    }
    // The region from 0,0 to 1,1 covers all four cells. A sum of 0 shows that none of the refused
    // writes changed the grid.
    EXPECT_EQ(Test_Print(DSFnTest_Call("ds_grid_get_sum",
                                       {grid, Test_Real(0), Test_Real(0), Test_Real(1), Test_Real(1)})
                             .Get()),
              "0");
}

// Mended: the release-mode forms still refuse bad ids and cells, only without messages.
TEST_F(DSBuiltins, UncheckedGridAccessKeepsItsBounds)
{
    // Three wide and two high makes 2,1 the last valid cell, so x 3 and y 2 are each just one step
    // outside.
    const CValueHolder grid = DSFnTest_Call("ds_grid_create", {Test_Real(3), Test_Real(2)});
    DSFnTest_Call("ds_grid_set", {grid, Test_Real(2), Test_Real(1), Test_Str("corner")});
    // From here on wrong ids and cells must be refused silently. Reads give undefined and writes
    // do nothing, and both recorders are checked to be empty afterwards.
    Code_Function_SetArgumentChecks(false);
    EXPECT_EQ(Test_Print(DSFnTest_Call("ds_grid_get", {grid, Test_Real(2), Test_Real(1)}).Get()), "corner");
    DSFnTest_Call("ds_grid_set", {grid, Test_Real(0), Test_Real(0), Test_Real(4)});
    EXPECT_EQ(DSFnTest_Call("ds_grid_get", {grid, Test_Real(3), Test_Real(0)}).Get()->m_kind,
              VALUE_UNDEFINED);
    // No grid has id 99, and the lookup has to notice that even with the checks off.
    EXPECT_EQ(DSFnTest_Call("ds_grid_get", {Test_Real(99), Test_Real(0), Test_Real(0)}).Get()->m_kind,
              VALUE_UNDEFINED);
    DSFnTest_Call("ds_grid_set", {grid, Test_Real(0), Test_Real(2), Test_Real(9)});
    DSFnTest_Call("ds_grid_set", {Test_Real(99), Test_Real(0), Test_Real(0), Test_Real(9)});
    EXPECT_EQ(m_console.Text(), "");
    EXPECT_EQ(m_errors.Text(), "");
    // Compiled code's accessors follow the same switch.
    CValueHolder out;
    // Reads the 4 that ds_grid_set stored while the checks were off, so valid writes do work in
    // that mode.
    DS_CodeGridGet(out.Get(), DSFnTest_Id(grid), 0, 0);
    EXPECT_EQ(Test_Print(out.Get()), "4");
    DS_CodeGridGet(out.Get(), DSFnTest_Id(grid), 0, 7);
    EXPECT_EQ(out.Get()->m_kind, VALUE_UNDEFINED);
    // With the checks on again, the same accessor reports an outside cell on the console, here
    // with the word "reading".
    Code_Function_SetArgumentChecks(true);
    DS_CodeGridGet(out.Get(), DSFnTest_Id(grid), 5, 0);
    EXPECT_EQ(m_console.Text(), "Grid " + std::to_string(DSFnTest_Id(grid)) +
                                    ", index out of bounds reading [5,0] - size is [3,2]\n");
    DS_CodeGridSet(DSFnTest_Id(grid), 1, 1, Test_Str("code").Get());
    EXPECT_EQ(Test_Print(DSFnTest_Call("ds_grid_get", {grid, Test_Real(1), Test_Real(1)}).Get()), "code");
    // A bad id is reported as a runtime error, unlike a bad cell, which gives a console line.
    DS_CodeGridSet(-1, 0, 0, Test_Real(1).Get());
    EXPECT_EQ(m_errors.Text(), "Data structure with index does not exist.");
}

// Calls the C++ entry points directly instead of by name. They differ in how they report failure:
// some return false or null, some record an error, some do both.
TEST_F(DSBuiltins, EntryPointsForEngineAndCompiledCode)
{
    const int32_t list = DS_ListCreate();
    // 1 << 40 does not fit in 32 bits, and the item must keep the 64-bit integer kind instead of
    // turning into a real.
    DS_ListAddInt64(list, 1ll << 40);
    const int32_t map = static_cast<int32_t>(DS_MapCreate());
    // The entry holds the map's id as a real, with a mark bit added to its kind. The mark makes
    // the list the map's owner, so clearing the list destroys the map too.
    DS_ListAddMap(list, map);
    EXPECT_EQ(g_dsLists.Get(list)->GetItem(0)->m_kind, VALUE_INT64);
    EXPECT_EQ(g_dsLists.Get(list)->GetItem(1)->m_kind, VALUE_REAL | kDSMarkMap);
    DS_ListClear(list);
    EXPECT_EQ(g_dsMaps.Get(map), nullptr);

    const int32_t m = static_cast<int32_t>(DS_MapCreate());
    // Adding works once per key: the second call finds "k" already there and returns false. The
    // third fails because no map has that id, and it also records an error.
    EXPECT_TRUE(DS_CodeMapAdd(m, Test_Str("k").Get(), Test_Real(1).Get()));
    EXPECT_FALSE(DS_CodeMapAdd(m, Test_Str("k").Get(), Test_Real(2).Get()));
    EXPECT_FALSE(DS_CodeMapAdd(m + 50, Test_Str("k").Get(), Test_Real(2).Get()));
    EXPECT_EQ(m_errors.Text(), "Data structure with index " + std::to_string(m + 50) + ", does not exist");
    m_errors.Clear();
    EXPECT_TRUE(DS_ExtMapAddString(m, "s", "text"));
    EXPECT_TRUE(DS_ExtMapAddReal(m, "r", 2));
    // Returns false without a message. The error text checked further down holds only the one line
    // from DS_BuiltinMapAddReal.
    EXPECT_FALSE(DS_ExtMapAddReal(m + 50, "r", 2));
    DS_BuiltinMapAddInt(m, "i", 3);
    DS_BuiltinMapAddInt64(m, "l", 4);
    DS_BuiltinMapAddString(m, "t", "five");
    const int32_t nested = DS_ListCreate();
    DS_BuiltinMapAddList(m, "list", nested);
    // Seven entries: k, s, r, i, l, t and list.
    EXPECT_EQ(g_dsMaps.Get(m)->Size(), 7);
    EXPECT_EQ(g_dsMaps.Get(m)->Find(Test_Str("l").Get())->value.m_kind, VALUE_INT64);
    // Clearing follows the marked entry and destroys the nested list along with the map's
    // contents.
    DS_BuiltinMapClear(m);
    EXPECT_EQ(g_dsLists.Get(nested), nullptr);
    DS_BuiltinMapAddReal(m + 50, "x", 1);
    EXPECT_EQ(m_errors.Text(), "Data structure with index does not exist.");
    m_errors.Clear();

    const int32_t stack = DS_StackCreate();
    // The holders keep the values alive while the argument array below points into them.
    CValueHolder id = Test_Real(stack), a = Test_Str("a"), b = Test_Real(2);
    RValue* push[] = {id.Get(), a.Get(), b.Get()};
    // The first argument is the stack's id and the rest are values, so a count of 3 pushes two.
    // They come off in reverse, 2 before "a".
    DS_CodeStackPush(3, push);
    EXPECT_EQ(Test_Print(DS_CodeStackPop(stack)), "2");
    EXPECT_EQ(Test_Print(DS_CodeStackPop(stack)), "a");
    // Popping an empty stack still returns a usable value, the real 0. Only an unknown id gives
    // null, so a caller can tell the two apart.
    const RValue* zero = DS_CodeStackPop(stack);
    EXPECT_EQ(zero->m_kind, VALUE_REAL);
    EXPECT_EQ(zero->m_real, 0);
    EXPECT_EQ(DS_CodeStackPop(stack + 50), nullptr);
    // A count of 1 carries the id but no value to push. From the third pop to this call, two
    // errors are recorded in all.
    DS_CodeStackPush(1, push);
    EXPECT_EQ(m_errors.Texts().size(), 2u);

    const CValueHolder q = DSFnTest_Call("ds_queue_create", {});
    DSFnTest_Call("ds_queue_enqueue", {q, Test_Str("x"), Test_Str("y")});
    EXPECT_EQ(DS_QueueSizeById(DSFnTest_Id(q)), 2);
    // A negative id counts as an empty queue instead of indexing the table.
    EXPECT_EQ(DS_QueueSizeById(-1), 0);
    CValueHolder out;
    // The item is written into the caller's holder, and it is the one that was enqueued first.
    DS_QueueDequeueById(DSFnTest_Id(q), out.Get());
    EXPECT_EQ(Test_Print(out.Get()), "x");
}

// Makes one container of each of the six kinds. The counts can be added up because a sum of zero
// means that each is zero, and the new map getting id 0 shows that numbering starts over.
TEST_F(DSBuiltins, FreeAllDestroysEveryKind)
{
    DSFnTest_Call("ds_list_create", {});
    DSFnTest_Call("ds_map_create", {});
    DSFnTest_Call("ds_stack_create", {});
    DSFnTest_Call("ds_queue_create", {});
    DSFnTest_Call("ds_grid_create", {Test_Real(2), Test_Real(2)});
    DSFnTest_Call("ds_priority_create", {});
    DS_FreeAll();
    EXPECT_EQ(DS_CountLists() + DS_CountMaps() + DS_CountStacks() + DS_CountQueues() + DS_CountGrids() +
                  DS_CountPriorities(),
              0);
    EXPECT_EQ(DSFnTest_Id(DSFnTest_Call("ds_map_create", {})), 0);
}

// Mended: a map added to itself, or to a map inside it, is destroyed once.
TEST_F(DSBuiltins, MapInsideItselfIsDestroyedOnce)
{
    const CValueHolder outer = DSFnTest_Call("ds_map_create", {});
    const CValueHolder inner = DSFnTest_Call("ds_map_create", {});
    // Adding a map to itself is accepted and returns 1. The cycle has to be dealt with later, when
    // the map is cleared or destroyed.
    EXPECT_EQ(Test_Print(DSFnTest_Call("ds_map_add_map", {outer, Test_Str("self"), outer}).Get()), "1");
    DSFnTest_Call("ds_map_add_map", {outer, Test_Str("in"), inner});
    // This closes the longer loop: outer holds inner, and inner holds outer.
    DSFnTest_Call("ds_map_add_map", {inner, Test_Str("up"), outer});
    // Clearing the inner map destroys the outer one, whose clear meets the inner map again.
    DSFnTest_Call("ds_map_clear", {inner});
    EXPECT_EQ(g_dsMaps.Get(DSFnTest_Id(outer)), nullptr);
    // The map being cleared survives the round trip through the outer one and ends up empty, still
    // usable under its id.
    EXPECT_EQ(Test_Print(DSFnTest_Call("ds_map_size", {inner}).Get()), "0");
    // The shortest loop, a map that holds only itself, is tried with destroy rather than clear.
    DSFnTest_Call("ds_map_add_map", {inner, Test_Str("self"), inner});
    DSFnTest_Call("ds_map_destroy", {inner});
    EXPECT_EQ(DS_CountMaps(), 0);
    // Meeting a map that is already on its way out must not be reported as a missing id.
    EXPECT_EQ(m_errors.Text(), "");
}
