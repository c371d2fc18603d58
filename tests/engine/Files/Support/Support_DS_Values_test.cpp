#include "Files/Support/Support_DS_Values.h"

#include "Files/Support/Support_DS.h"
#include "Files/Support/Support_DS_Grid.h"
#include "Files/Support/Support_DS_List.h"
#include "Files/Support/Support_DS_Map.h"
#include "Files/Support/Support_DS_Stack.h"
#include "Platform/MemoryManager.h"
#include "support/Test_Console.h"
#include "support/Test_Values.h"

#include <gtest/gtest.h>

#include <string>

namespace {
template <typename T>
std::string DSTextTest_Write(const T& structure)
{
    char* text = structure.WriteToString();
    std::string out = text;
    MemoryManager::Free(text);
    return out;
}

class DSText : public ::testing::Test
{
protected:
    void TearDown() override { DS_FreeAll(); }
    CErrorRecorder m_errors;
    CConsoleRecorder m_console;
};
}  // namespace

TEST_F(DSText, ListTextsAreByteExact)
{
    CDS_List list;
    EXPECT_EQ(DSTextTest_Write(list), "2E01000000000000");
    list.Add(Test_Real(1).Get());
    EXPECT_EQ(DSTextTest_Write(list), "2E0100000100000000000000000000000000F03F");
    CDS_List abc;
    abc.Add(Test_Str("abc").Get());
    EXPECT_EQ(DSTextTest_Write(abc), "2E010000010000000100000003000000616263");
    // Every kind the writer knows, and the mark that is not written.
    CDS_List kinds;
    CValueHolder marked = Test_Real(2);
    marked.Get()->m_kind |= kDSMarkMap;
    const CValueHolder values[] = {marked,       Test_Undef(),
                                   Test_I32(-1), Test_I64(1ll << 40),
                                   Test_Bool(1), Test_Array({{Test_Real(1), Test_Str("x")}}),
                                   Test_Str("")};
    for (const CValueHolder& v : values) kinds.Add(v.Get());
    const std::string text = DSTextTest_Write(kinds);
    EXPECT_EQ(text,
              "2E0100000700000000000000000000000000004005000000"
              "07000000FFFFFFFF"
              "0A0000000000000000010000"
              "0D000000000000000000F03F"
              "02000000010000000200000000000000000000000000F03F010000000100000078"
              "0100000000000000");
    CDS_List back;
    ASSERT_TRUE(back.ReadFromString(text.c_str(), false));
    EXPECT_EQ(DSTextTest_Write(back), text);
    EXPECT_EQ(back.GetItem(0)->m_kind, VALUE_REAL);
    EXPECT_EQ(Test_Print(back.GetItem(5)), "{ { 1,x },  }");
}

TEST_F(DSText, EveryKindWritesItsRecordAndReadsItBack)
{
    struct Case
    {
        const char* name;
        std::string want;
        std::string got;
    };
    CDS_Stack stack;
    stack.Push(Test_Real(1).Get());
    stack.Push(Test_Str("z").Get());
    CDS_Queue queue;
    queue.Enqueue(Test_Real(1).Get());
    queue.Dequeue();
    CDS_Priority priority;
    priority.Add(Test_Str("a").Get(), Test_Real(5).Get());
    CDS_Map map;
    map.Add(Test_Str("b").Get(), Test_Real(2).Get());
    map.Add(Test_Str("a").Get(), Test_Real(1).Get());
    CDS_Grid grid(2, 3);
    for (int x = 0; x < 2; ++x) {
        for (int y = 0; y < 3; ++y) grid.SetCell(x, y, Test_I32(x * 10 + y).Get());
    }
    const std::string queueSlots = "00000000000000000000F03F" + std::string(15 * 24, '0');
    const Case cases[] = {
        {"stack, bottom first", "660000000200000000000000000000000000F03F01000000010000007A",
         DSTextTest_Write(stack)},
        {"queue, every slot", "CA000000010000000100000010000000" + queueSlots, DSTextTest_Write(queue)},
        {"priorities, then values", "F601000001000000000000000000000000001440010000000100000061",
         DSTextTest_Write(priority)},
        {"map in iteration order",
         "9201000002000000010000000100000062000000000000000000000040010000000100000061"
         "00000000000000000000F03F",
         DSTextTest_Write(map)},
        {"grid column by column",
         "5A0200000200000003000000070000000000000007000000010000000700000002000000"
         "070000000A000000070000000B000000070000000C000000",
         DSTextTest_Write(grid)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.got, c.want);
    }
    CDS_Stack s2;
    CDS_Queue q2;
    CDS_Priority p2;
    CDS_Map m2;
    CDS_Grid g2(0, 0);
    ASSERT_TRUE(s2.ReadFromString(DSTextTest_Write(stack).c_str(), false));
    ASSERT_TRUE(q2.ReadFromString(DSTextTest_Write(queue).c_str(), false));
    ASSERT_TRUE(p2.ReadFromString(DSTextTest_Write(priority).c_str(), false));
    ASSERT_TRUE(m2.ReadFromString(DSTextTest_Write(map).c_str(), false));
    ASSERT_TRUE(g2.ReadFromString(DSTextTest_Write(grid).c_str(), false));
    EXPECT_EQ(DSTextTest_Write(s2), DSTextTest_Write(stack));
    EXPECT_EQ(DSTextTest_Write(q2), DSTextTest_Write(queue));
    EXPECT_EQ(q2.Size(), 0);
    EXPECT_EQ(DSTextTest_Write(p2), DSTextTest_Write(priority));
    EXPECT_EQ(DSTextTest_Write(m2), DSTextTest_Write(map));
    EXPECT_EQ(DSTextTest_Write(g2), DSTextTest_Write(grid));
}

TEST_F(DSText, OlderVersionsAndTheLegacyMode)
{
    CDS_List list;
    // Version 301: a bool record is its kind alone.
    ASSERT_TRUE(list.ReadFromString("2d010000020000000d0000000100000001000000", false));
    ASSERT_EQ(list.Size(), 2);
    EXPECT_EQ(list.GetItem(0)->m_kind, VALUE_BOOL);
    EXPECT_EQ(list.GetItem(0)->m_real, 0);
    EXPECT_EQ(Test_Print(list.GetItem(1)), "");  // the next record: a string of length 0
    // Legacy: {kind, double, string} becomes the string.
    ASSERT_TRUE(list.ReadFromString("2E010000010000000000000000000000000000400100000037", true));
    EXPECT_EQ(list.GetItem(0)->Kind(), VALUE_STRING);
    EXPECT_EQ(Test_Print(list.GetItem(0)), "7");
    // Unknown versions leave the list as it was.
    EXPECT_FALSE(list.ReadFromString("2F01000000000000", false));
    EXPECT_FALSE(list.ReadFromString("", false));
    EXPECT_EQ(list.Size(), 1);
    CDS_Stack stack;
    EXPECT_TRUE(stack.ReadFromString("6500000001000000000000000000000000000840", false));
    EXPECT_EQ(stack.Top()->m_real, 3);
    CDS_Priority p;
    EXPECT_TRUE(p.ReadFromString("F50100000100000000000000000000000000F03F01000000010000006D", false));
    EXPECT_EQ(Test_Print(p.FindMax()), "m");
}

// Mended: texts from files cannot make object values, live pointers or forged nesting
// marks; clearing a list read from such a text destroys nothing it does not own.
TEST_F(DSText, DamagedTextsCannotForgeValues)
{
    const int32_t victim = DS_AllocMapSlot();
    g_dsMaps.items[victim] = new CDS_Map();
    struct Case
    {
        const char* name;
        const char* text;
        uint32_t kind;
    };
    const Case cases[] = {
        {"map mark, current version", "2E0100000100000000000080000000000000000000", VALUE_UNDEFINED},
        {"list mark, first version", "2D0100000100000000000040", VALUE_UNDEFINED},
        {"object, first version", "2D0100000100000006000000", VALUE_UNDEFINED},
        {"object, current version", "2E0100000100000006000000", VALUE_UNDEFINED},
        {"pointer becomes its number", "2E01000001000000030000007856341200000000", VALUE_INT64},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CDS_List list;
        ASSERT_TRUE(list.ReadFromString(c.text, false));
        ASSERT_EQ(list.Size(), 1);
        EXPECT_EQ(list.GetItem(0)->m_kind, c.kind);
        list.Clear();
        EXPECT_NE(g_dsMaps.Get(victim), nullptr);
    }
    EXPECT_NE(m_console.Text().find("Attempting to ReadValue for unsupported type -2147483648\n"),
              std::string::npos);
    CDS_Map map;
    ASSERT_TRUE(map.ReadFromString("920100000100000005000000000000800000000000000000", false));
    EXPECT_EQ(map.FindFirst()->value.m_kind, VALUE_UNDEFINED);
    map.Clear();
    EXPECT_NE(g_dsMaps.Get(victim), nullptr);
}

// Mended: a grid of no cells but a huge side passed the cell-count check and was then walked
// column by column; each side is now checked against the text as well.
TEST_F(DSText, GridSidesAreBoundedEvenWithoutCells)
{
    CDS_Grid grid(1, 1);
    for (const char* text :
         {"5A020000FFFFFF7F00000000", "5A02000000000000FFFFFF7F", "5A02000029411432\0011:3080:"}) {
        SCOPED_TRACE(text);
        EXPECT_FALSE(grid.ReadFromString(text, false));
        EXPECT_EQ(grid.Width(), 1);
        EXPECT_EQ(grid.Height(), 1);
    }
    // A grid of no cells that our writer wrote still reads back.
    const CDS_Grid flat(1000, 0);
    const std::string text = DSTextTest_Write(flat);
    EXPECT_EQ(text, "5A020000E803000000000000");
    ASSERT_TRUE(grid.ReadFromString(text.c_str(), false));
    EXPECT_EQ(grid.Width(), 1000);
    EXPECT_EQ(grid.Height(), 0);
}

TEST_F(DSText, CountsAndPositionsFromTextsAreBounded)
{
    CDS_List list;
    list.Add(Test_Real(5).Get());
    // Huge or negative counts are refused before anything is allocated or cleared.
    EXPECT_FALSE(list.ReadFromString("2E010000FFFFFF7F", false));
    EXPECT_FALSE(list.ReadFromString("2E010000FFFFFFFF", false));
    EXPECT_EQ(list.Size(), 1);
    CDS_Grid grid(1, 1);
    EXPECT_FALSE(grid.ReadFromString("5A020000FFFF0000FFFF0000", false));
    EXPECT_EQ(grid.Width(), 1);
    CDS_Priority p;
    EXPECT_FALSE(p.ReadFromString("F6010000FFFFFF3F", false));
    // A short text pads with zeros.
    ASSERT_TRUE(list.ReadFromString("2E01000002000000", false));
    EXPECT_EQ(list.Size(), 2);
    EXPECT_EQ(list.GetItem(1)->m_kind, VALUE_REAL);
    // Queue positions outside the slots are brought inside.
    CDS_Queue q;
    ASSERT_TRUE(q.ReadFromString(
        "CA000000640000009CFFFFFF0200000000000000000000000000F03F000000000000000000000040", false));
    EXPECT_EQ(q.Size(), 2);
    EXPECT_EQ(q.Head()->m_real, 1);
    ASSERT_TRUE(q.ReadFromString("CA000000010000000500000002000000", false));
    EXPECT_EQ(q.Size(), 0);
    // Arrays nest only so deep.
    std::string deep = "2E01000001000000";
    for (int i = 0; i < 40; ++i) deep += "020000000100000001000000";
    ASSERT_TRUE(list.ReadFromString(deep.c_str(), false));
    EXPECT_EQ(list.GetItem(0)->Kind(), VALUE_ARRAY);
}

TEST_F(DSText, TheColonFormOfMaps)
{
    CDS_Map map;
    map.Add(Test_Str("gone").Get(), Test_Real(1).Get());
    ASSERT_TRUE(map.ReadFromString("1:6162:3FF0000000000000", false));
    EXPECT_EQ(map.Size(), 1);
    EXPECT_EQ(Test_Print(&map.Find(Test_Str("ab").Get())->value), "1");
    // Both fields strings, then two reals; short reals pad their low bytes, long ones are cut.
    ASSERT_TRUE(map.ReadFromString("3:6B:76,0:40:3FF00000000000000000FF:", false));
    EXPECT_EQ(Test_Print(&map.Find(Test_Str("k").Get())->value), "v");
    EXPECT_EQ(Test_Print(&map.Find(Test_Real(2).Get())->value), "1");
    // An empty real field is the real 0.
    ASSERT_TRUE(map.ReadFromString("1:61:", false));
    EXPECT_EQ(Test_Print(&map.Find(Test_Str("a").Get())->value), "0");
    // Lower-case digits are not hexadecimal in this form (they read as 0).
    ASSERT_TRUE(map.ReadFromString("1:6a:3FF0000000000000", false));
    EXPECT_NE(map.Find(Test_Str("`").Get()), nullptr);
    // Equal keys are both kept: entries are appended without a search.
    ASSERT_TRUE(map.ReadFromString("1:61:3FF0000000000000,1:61:4000000000000000", false));
    EXPECT_EQ(map.Size(), 2);
    // Lower-case hex in the hex form reads as upper case.
    ASSERT_TRUE(map.ReadFromString("920100000100000001000000010000006100000000000000000000f03f", false));
    EXPECT_EQ(Test_Print(&map.Find(Test_Str("a").Get())->value), "1");
    EXPECT_FALSE(map.ReadFromString("9", false));
    EXPECT_FALSE(map.ReadFromString(nullptr, false));
    EXPECT_TRUE(map.IsEmpty());
}
