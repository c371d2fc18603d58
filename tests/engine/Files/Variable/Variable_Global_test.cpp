/*
 * Checks the global built-in variables by name, as a script would reach them: each read or write
 * finds the id in the table and goes through its getter or setter. Many setters act on engine
 * globals such as the running room, g_common, the loader or the pending room, so the fixture
 * rebuilds the table, and tests put back what the fixture does not. Tests that need a room start
 * one through Game_Start and then compare the variable with the room's own fields. The return
 * value of a write tells whether it was accepted, which is not always the same as whether it
 * changed anything.
 */
#include "Files/Variable/Variable_Global.h"

#include "Files/Background/Background_Main.h"
#include "Files/Code/Code_Compiled.h"
#include "Files/Code/Code_Error.h"
#include "Files/Code/Code_Record.h"
#include "Files/Code/Code_Value.h"
#include "Files/IO/IO_Input.h"
#include "Files/Object/Instance_Class.h"
#include "Files/Object/Object_Class.h"
#include "Files/Room/Room_Class.h"
#include "Main/Quillborn_Settings.h"
#include "Files/Run/Run_Events.h"
#include "Files/Run/Run_MainLoop.h"
#include "Files/Runner/Runner_FormReader.h"
#include "Files/Script/Script_Main.h"
#include "Files/Variable/Variable_BuiltIn.h"
#include "Files/Graphics_API/Graphics_View.h"
#include "Files/Graphics/Graphics_Texture.h"
#include "support/Support_Runner.h"
#include "support/Test_Console.h"
#include "support/Test_Objects.h"
#include "support/Test_Values.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <string>

namespace {
// The holder owns the value read, so strings and arrays are released when it goes. EXPECT is used
// because ASSERT cannot stand in a function that returns a value.
CValueHolder VariableGlobalTest_Get(const char* name, int32_t index = kArrayNoIndex)
{
    CValueHolder out;
    const int32_t id = Variable_BuiltIn_Find(name);
    EXPECT_GE(id, 0) << name;
    EXPECT_TRUE(Variable_BuiltIn_Get(id, nullptr, index, out.Get())) << name;
    return out;
}
// The kind is checked before the number is used, so a variable that turned into another kind is
// reported by name instead of passing by chance.
double VariableGlobalTest_Real(const char* name, int32_t index = kArrayNoIndex)
{
    CValueHolder v = VariableGlobalTest_Get(name, index);
    EXPECT_EQ(v.Get()->Kind(), VALUE_REAL) << name;
    return v.Get()->m_real;
}
// A string value with a null text pointer reads as "", so tests cannot tell the two apart through
// this helper.
std::string VariableGlobalTest_Text(const char* name)
{
    CValueHolder v = VariableGlobalTest_Get(name);
    EXPECT_EQ(v.Get()->Kind(), VALUE_STRING) << name;
    const char* text = RValue_GetStringPtr(v.Get());
    return text ? text : "";
}
bool VariableGlobalTest_Set(const char* name, CValueHolder v, int32_t index = kArrayNoIndex)
{
    return Variable_BuiltIn_Set(Variable_BuiltIn_Find(name), nullptr, index, v.Get());
}

std::string VariableGlobalTest_log;
// Appends the event's subtype, an "@", the instance id and a space, so the order in which events
// fired can be compared as one string.
void VariableGlobalTest_Log(CInstance* self, CInstance*, RValue*, int, RValue**)
{
    VariableGlobalTest_log +=
        std::to_string(Event_CurrentContext().eventSubtype) + "@" + std::to_string(self->m_id) + " ";
}
// Has static storage because the code objects made in MakeListener keep a pointer to it.
const TCompiledFunction kVariableGlobalTest_LogFn = {"qbs_Object_log", VariableGlobalTest_Log};

class GlobalVariables : public ::testing::Test
{
protected:
    GlobalVariables() : m_world(false) {}
    // The table is rebuilt for each test, the log starts empty and no room change is pending, so
    // nothing carries over from an earlier test.
    void SetUp() override
    {
        Variable_BuiltIn_Free();
        Variable_BuiltIn_Init();
        VariableGlobalTest_log.clear();
        g_pendingRoomCode = kRoomNone;
        // A full copy of g_common, so a test may change any of its fields without restoring them
        // itself.
        m_savedCommon = g_common;
    }
    void TearDown() override
    {
        // Rooms go first, since the instances in them were made from the objects freed next. The
        // event lists are then rebuilt so that they no longer name those objects.
        Room_FreeAll();
        Object_FreeAll();
        Object_BuildEventLists();
        Variable_Globals_Free();
        g_common = m_savedCommon;
        g_pendingRoomCode = kRoomNone;
    }
    // An instance of object 0, which logs its Other events 6 and 9, in the running room.
    CInstance* MakeListener()
    {
        // The object is added on the first call and reused afterwards, so a second call just makes
        // another instance of it.
        if (!Object_Find(0)) {
            CObject* object = Object_Add("obj_listener", kObjectNoParent);
            for (int32_t subtype : {6, 9}) {
                auto* code = new CCode(-1, 0);
                code->m_compiled = &kVariableGlobalTest_LogFn;
                code->m_name = kVariableGlobalTest_LogFn.m_name;
                object->AddEvent(EVENT_OTHER, subtype, std::make_unique<CEvent>(0, code));
            }
        }
        // The object is in place before the room starts, and a room that is already running is
        // kept, so that listeners gather in the same one.
        if (!Room_Current()) StartRoom();
        return Room_Current()->CreateInstance(0, 0, 0);
    }
    // A running room (index 0) made from an empty template, through the game's own start.
    CRoom* StartRoom()
    {
        // The order list is replaced, not extended: the new room is the only one and therefore
        // both first and last.
        g_roomOrder = {g_rooms.Add(std::make_unique<CRoom>(), "room_test")};
        Game_Start();
        return Room_Current();
    }
    CObjectWorld m_world;
    TCommonState m_savedCommon;
};
}  // namespace

TEST(GlobalVariableTable, RegisteredAfterTheInstanceVariables)
{
    Variable_BuiltIn_Free();
    Variable_BuiltIn_Init();
    EXPECT_EQ(Variable_BuiltIn_Find("argument_relative"), g_builtinInstanceVariableCount);
    // Pins the order of registration: an entry added or moved in front of one of these names
    // shifts its offset and fails here.
    EXPECT_EQ(Variable_BuiltIn_Find("argument15"), g_builtinInstanceVariableCount + 17);
    EXPECT_EQ(Variable_BuiltIn_Find("room"), g_builtinInstanceVariableCount + 25);
    EXPECT_EQ(Variable_BuiltIn_Find("font_texture_page_size"), g_builtinInstanceVariableCount + 119);
    // "background_color" and "background_colour" are two entries sharing getter and setter.
    const int32_t color = Variable_BuiltIn_Find("background_color"),
                  colour = Variable_BuiltIn_Find("background_colour");
    // The two spellings are 2 apart because another entry sits between them.
    EXPECT_EQ(colour, color + 2);
    EXPECT_EQ(g_builtinVariables[color].m_getter, g_builtinVariables[colour].m_getter);
    EXPECT_EQ(g_builtinVariables[color].m_setter, g_builtinVariables[colour].m_setter);
}

TEST_F(GlobalVariables, ScriptArguments)
{
    CErrorRecorder errors;
    RValue args[3];
    // The slots are made unset before values go in, and the loop at the end of the test releases
    // them, the array in slot 1 included.
    RValue_InitUnset(&args[0]);
    RValue_InitUnset(&args[1]);
    RValue_InitUnset(&args[2]);
    RValue_SetReal(&args[0], 10);
    RValue::Assign(&args[1], Test_Array({{Test_Real(1), Test_Real(2)}}).Get());
    RValue_SetReal(&args[2], 30);
    // The arguments live in this function's frame, so the global must be put back before they are
    // released and the frame ends.
    const TScriptArguments saved = g_scriptArguments;
    g_scriptArguments = {args, 3};

    EXPECT_EQ(VariableGlobalTest_Real("argument_count"), 3);
    EXPECT_EQ(VariableGlobalTest_Real("argument2"), 30);
    EXPECT_EQ(VariableGlobalTest_Real("argument1", 1), 2);  // an element of the argument's array
    // For "argument" the index picks the argument; for "argument1" above it picks an element
    // inside that argument.
    EXPECT_EQ(VariableGlobalTest_Real("argument", 0), 10);
    // A numbered argument that was not passed reads as undefined without an error, while the same
    // slot through "argument" is reported.
    EXPECT_EQ(VariableGlobalTest_Get("argument5").Get()->Kind(), VALUE_UNDEFINED);
    EXPECT_TRUE(errors.Texts().empty());
    VariableGlobalTest_Get("argument", 5);
    EXPECT_EQ(errors.Text(), "illegal access of argument, argument is not provided to script");

    // The write goes into the caller's own slot, not into a copy.
    EXPECT_TRUE(VariableGlobalTest_Set("argument", Test_Real(7), 2));
    EXPECT_EQ(args[2].m_real, 7);
    EXPECT_TRUE(VariableGlobalTest_Set("argument0", Test_Real(8)));
    EXPECT_EQ(args[0].m_real, 8);
    EXPECT_TRUE(VariableGlobalTest_Set("argument", Test_Real(9), 40));  // outside 0..15: slot 0
    EXPECT_EQ(args[0].m_real, 9);
    EXPECT_FALSE(VariableGlobalTest_Set("argument_count", Test_Real(1)));

    g_scriptArguments = saved;
    for (RValue& a : args) RValue_Free(&a);
}

TEST_F(GlobalVariables, SpecialValues)
{
    const CValueHolder nan = VariableGlobalTest_Get("NaN");
    EXPECT_EQ(nan.Get()->Kind(), VALUE_REAL);
    // The bits are compared because a NaN is not equal even to itself. This one is quiet with the
    // sign bit set.
    EXPECT_EQ(uint64_t(nan.Get()->m_i64), 0xFFF8000000000000ull);
    EXPECT_EQ(VariableGlobalTest_Real("infinity"), INFINITY);
    const CValueHolder invalid = VariableGlobalTest_Get("pointer_invalid");
    EXPECT_EQ(invalid.Get()->Kind(), VALUE_PTR);
    // The invalid pointer has all bits set and so reads as -1, which keeps it distinct from the
    // null pointer below.
    EXPECT_EQ(invalid.Get()->m_i64, -1);
    const CValueHolder null = VariableGlobalTest_Get("pointer_null");
    EXPECT_EQ(null.Get()->Kind(), VALUE_PTR);
    EXPECT_EQ(null.Get()->m_ptr, nullptr);
    EXPECT_EQ(VariableGlobalTest_Get("undefined").Get()->Kind(), VALUE_UNDEFINED);
    EXPECT_EQ(VariableGlobalTest_Text("game_guid"), "");
    EXPECT_EQ(VariableGlobalTest_Real("secure_mode"), 0);
    const uint8_t savedOff = g_loader.header.debuggerOff;
    g_loader.header.debuggerOff = 1;
    EXPECT_EQ(VariableGlobalTest_Real("debug_mode"), 0);
    g_loader.header.debuggerOff = 2;
    // 1 and 2 are both non-zero yet give different answers, so the byte must not be treated as a
    // plain flag.
    EXPECT_EQ(VariableGlobalTest_Real("debug_mode"), 1);
    g_loader.header.debuggerOff = savedOff;
    g_common.appSurface = 0xFEEEDEAD;
    // The handle is read as a signed 32-bit number: 0xFEEEDEAD - 2^32 = -17899859.
    EXPECT_EQ(VariableGlobalTest_Real("application_surface"), -17899859);
}

TEST_F(GlobalVariables, RoomSpeedAndSize)
{
    CRoom* room = StartRoom();
    ASSERT_NE(room, nullptr);
    CErrorRecorder errors;
    struct Row
    {
        double value;
        bool accepted;
        int32_t speed;
    };
    // The rows build on each other. A refused value keeps the speed before it, as -4 keeps 2.
    // Others round to the nearest whole number with halves going to the even one: 2.5 gives 2 and
    // 61.5 gives 62.
    const Row rows[] = {{0, false, 30}, {0.6, true, 1}, {2.5, true, 2}, {-4, false, 2}, {61.5, true, 62}};
    room->m_speed = 30;
    for (const Row& r : rows) {
        SCOPED_TRACE(r.value);
        // Cleared for each row, so an accepted value must leave the error text empty.
        errors.Clear();
        EXPECT_EQ(VariableGlobalTest_Set("room_speed", Test_Real(r.value)), r.accepted);
        EXPECT_EQ(VariableGlobalTest_Real("room_speed"), r.speed);
        EXPECT_EQ(errors.Text(), r.accepted ? "" : "Trying to set the room speed to a value <= 0.");
    }
    EXPECT_TRUE(VariableGlobalTest_Set("room_width", Test_Real(800.5)));
    // 800.5 lies halfway and goes to the even 800.
    EXPECT_EQ(room->m_width, 800);
    EXPECT_TRUE(VariableGlobalTest_Set("room_persistent", Test_Real(0.5)));
    // A flag needs more than 0.5 to count as true.
    EXPECT_FALSE(room->m_persistent);
    EXPECT_EQ(VariableGlobalTest_Real("room"), 0);
    EXPECT_EQ(VariableGlobalTest_Real("room_first"), 0);
    EXPECT_EQ(VariableGlobalTest_Real("room_last"), 0);
    EXPECT_TRUE(VariableGlobalTest_Set("room", Test_Real(0)));
    // The write records the wanted room as pending instead of switching at once.
    EXPECT_EQ(g_pendingRoomCode, 0);
}

TEST_F(GlobalVariables, RoomBackgroundsAndViews)
{
    CRoom* room = StartRoom();
    ASSERT_NE(room, nullptr);
    // An index outside 0..7 means background (or view) 0.
    EXPECT_TRUE(VariableGlobalTest_Set("background_x", Test_Real(10), 9));
    EXPECT_EQ(room->m_backgrounds[0].x, 10.0f);
    // Reads fall back to background 0 just as the write with index 9 did.
    EXPECT_EQ(VariableGlobalTest_Real("background_x", -2), 10);
    EXPECT_TRUE(VariableGlobalTest_Set("background_visible", Test_Real(0.5), 3));
    EXPECT_FALSE(room->m_backgrounds[3].visible);
    EXPECT_TRUE(VariableGlobalTest_Set("background_visible", Test_Real(1), 3));
    EXPECT_EQ(VariableGlobalTest_Real("background_visible", 3), 1);
    EXPECT_TRUE(VariableGlobalTest_Set("background_blend", Test_Real(255.5), 1));
    // 255.5 goes to the even neighbour, 256, which no longer fits in a byte but is kept.
    EXPECT_EQ(room->m_backgrounds[1].blend, 256);
    EXPECT_TRUE(
        VariableGlobalTest_Set("background_colour", Test_Real(double(0x80C08040u) - double(0x80000000u))));
    // Written under one spelling and read under the other: both reach the same background.
    EXPECT_EQ(VariableGlobalTest_Real("background_color"), double(0x00C08040u));

    {
        // Background 4 of a data file, 320 x 240 by its page entry.
        std::vector<uint8_t> file = Test_DataFile(
            "gen8\ntpag 0 0 32 32 0 0 32 32 320 240 0\nbgnd -\nbgnd -\nbgnd -\nbgnd -\nbgnd sky tpag=0\n");
        // The loader borrows the buffer without owning it, so both fields are cleared before the
        // vector goes out of scope.
        g_loader.image = file.data();
        g_loader.size = file.size();
        std::vector<TChunkRef> chunks;
        std::string why;
        ASSERT_TRUE(Form_ReadDirectory(file.data(), file.size(), chunks, why)) << why;
        for (const TChunkRef& c : chunks) {
            if (Form_TagText(c.tag) == "TPAG")
                ASSERT_TRUE(TPAG_Load(file.data() + c.offset, c.length, file.data(), file.size()));
            if (Form_TagText(c.tag) == "BGND")
                ASSERT_TRUE(Background_Load(file.data() + c.offset, c.length, file.data()));
        }
        EXPECT_EQ(VariableGlobalTest_Real("background_width", 2), 0);  // index -1: no image
        // The four "-" entries take indexes 0 to 3, which makes the sky number 4.
        EXPECT_TRUE(VariableGlobalTest_Set("background_index", Test_Real(4), 2));
        // The size is the entry's full 320 x 240, not the 32 x 32 area it has on the page.
        EXPECT_EQ(VariableGlobalTest_Real("background_width", 2), 320);
        EXPECT_EQ(VariableGlobalTest_Real("background_height", 2), 240);
        // The width follows from the image and cannot be written.
        EXPECT_FALSE(VariableGlobalTest_Set("background_width", Test_Real(1), 2));
        EXPECT_TRUE(VariableGlobalTest_Set("background_index", Test_Real(3), 2));  // an empty slot
        EXPECT_EQ(VariableGlobalTest_Real("background_width", 2), 0);
        // The loaded tables are freed while the file bytes they were read from still exist.
        Background_Free();
        TXTR_Free();
        g_loader.image = nullptr;
        g_loader.size = 0;
    }

    // Brings the cull rectangle up to date, so the checks below can tell which writes make it
    // stale.
    GR_D3D_UpdateCullRect();
    EXPECT_FALSE(GR_D3D_GetCullRect().stale);
    EXPECT_TRUE(VariableGlobalTest_Set("view_hborder", Test_Real(12.5), 1));
    EXPECT_EQ(room->m_views[1].hborder, 12);
    // A border does not change what the view shows, so the rectangle stays valid. A port change
    // does mark it stale.
    EXPECT_FALSE(GR_D3D_GetCullRect().stale);
    EXPECT_TRUE(VariableGlobalTest_Set("view_xport", Test_Real(3.5), 1));
    // 3.5 goes up to 4 while 12.5 above went down to 12: both halves go to the even number.
    EXPECT_EQ(room->m_views[1].portX, 4);
    EXPECT_TRUE(GR_D3D_GetCullRect().stale);
    EXPECT_TRUE(VariableGlobalTest_Set("view_wview", Test_Real(100.25), 8));
    // Index 8 is one past the last view and falls back to view 0. The width is a float and keeps
    // its fraction.
    EXPECT_EQ(room->m_views[0].width, 100.25f);
    EXPECT_TRUE(VariableGlobalTest_Set("view_enabled", Test_Real(1)));
    EXPECT_TRUE(room->m_viewsEnabled);
    EXPECT_FALSE(VariableGlobalTest_Set("view_current", Test_Real(1)));

    EXPECT_TRUE(VariableGlobalTest_Set("room_caption", Test_Str("Deck 1")));
    EXPECT_EQ(VariableGlobalTest_Text("room_caption"), "Deck 1");
    // A value that is no string is accepted and empties the caption.
    EXPECT_TRUE(VariableGlobalTest_Set("room_caption", Test_Real(3)));
    EXPECT_EQ(VariableGlobalTest_Text("room_caption"), "");
}

TEST_F(GlobalVariables, TransitionKindIsAlwaysZero)
{
    CConsoleRecorder console;
    // The write counts as accepted although the value is thrown away; the console line is the one
    // sign of it.
    EXPECT_TRUE(VariableGlobalTest_Set("transition_kind", Test_Real(5)));
    EXPECT_EQ(VariableGlobalTest_Real("transition_kind"), 0);
    EXPECT_NE(console.Text().find("BUG: Room transitions don't function well - setting to 0 - look at "
                                  "Variable_BuiltIn SV_TransitionKind() .\n"),
              std::string::npos);
    EXPECT_TRUE(VariableGlobalTest_Set("transition_steps", Test_Real(5)));
    EXPECT_EQ(VariableGlobalTest_Real("transition_steps"), 0);
}

TEST_F(GlobalVariables, LivesAndHealthFireTheirEventsOnlyWhenTheyRunOut)
{
    const std::string a = std::to_string(MakeListener()->m_id), b = std::to_string(MakeListener()->m_id);
    // Both listeners must answer, in the order they were made, and each of them once.
    const std::string lives = "6@" + a + " 6@" + b + " ", health = "9@" + a + " 9@" + b + " ";
    struct Row
    {
        const char* name;
        double before, after;
        std::string fired;
    };
    // An event fires on the way from above zero to zero or below, not when the value was already
    // there. Lives are rounded first, so 0.4 becomes 0 and fires; health keeps its fraction, so
    // 0.5 does not.
    const Row rows[] = {
        {"lives", 1, 0, lives},   {"lives", 0, -1, ""},     {"lives", 3, 0.6, ""},  // 0.6 rounds to 1
        {"lives", 3, 0.4, lives}, {"health", 100, 0.5, ""}, {"health", 100, 0, health}, {"health", 0, -5, ""},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(std::string(r.name) + " " + std::to_string(r.before) + " -> " + std::to_string(r.after));
        EXPECT_TRUE(VariableGlobalTest_Set(r.name, Test_Real(r.before)));
        // Setting the starting value could fire an event of its own, so the log is cleared before
        // the write under test.
        VariableGlobalTest_log.clear();
        EXPECT_TRUE(VariableGlobalTest_Set(r.name, Test_Real(r.after)));
        EXPECT_EQ(VariableGlobalTest_log, r.fired);
    }
    // Health is not held at zero; the last row's -5 stays.
    EXPECT_EQ(VariableGlobalTest_Real("health"), -5);
    EXPECT_TRUE(VariableGlobalTest_Set("score", Test_Real(2.5)));
    EXPECT_EQ(VariableGlobalTest_Real("score"), 2);
}

TEST_F(GlobalVariables, InstancesOfTheRoom)
{
    MakeListener();
    CInstance* second = MakeListener();
    EXPECT_EQ(VariableGlobalTest_Real("instance_count"), 2);
    EXPECT_EQ(VariableGlobalTest_Real("instance_id", 1), second->m_id);
    // An index below 0 or at the count reads -4, not an error and not the first instance.
    EXPECT_EQ(VariableGlobalTest_Real("instance_id", 2), -4);
    EXPECT_EQ(VariableGlobalTest_Real("instance_id", -1), -4);
}

TEST_F(GlobalVariables, InputWritesKeepTheirRules)
{
    EXPECT_TRUE(VariableGlobalTest_Set("keyboard_key", Test_Real(65)));
    // 300 is accepted as a write but ignored, so the 65 stays. The mouse button below does the
    // same with 4.
    EXPECT_TRUE(VariableGlobalTest_Set("keyboard_key", Test_Real(300)));
    EXPECT_EQ(VariableGlobalTest_Real("keyboard_key"), 65);
    EXPECT_TRUE(VariableGlobalTest_Set("mouse_button", Test_Real(2)));
    EXPECT_TRUE(VariableGlobalTest_Set("mouse_button", Test_Real(4)));
    EXPECT_EQ(VariableGlobalTest_Real("mouse_button"), 2);
    EXPECT_TRUE(VariableGlobalTest_Set("keyboard_lastchar", Test_Str("Qx")));
    // One character is kept, the first of the text.
    EXPECT_EQ(VariableGlobalTest_Text("keyboard_lastchar"), "Q");
    EXPECT_TRUE(VariableGlobalTest_Set("keyboard_lastchar", Test_Real(66)));  // not a string: ignored
    EXPECT_EQ(VariableGlobalTest_Text("keyboard_lastchar"), "Q");
    const std::string long_text(1500, 'k');
    EXPECT_TRUE(VariableGlobalTest_Set("keyboard_string", Test_Str(long_text.c_str())));
    // Longer text is cut to its first 1024 characters.
    EXPECT_EQ(VariableGlobalTest_Text("keyboard_string"), std::string(1024, 'k'));
    EXPECT_TRUE(VariableGlobalTest_Set("keyboard_string", Test_Real(3)));
    // Here a number empties the text, unlike keyboard_lastchar, which keeps what it had.
    EXPECT_EQ(VariableGlobalTest_Text("keyboard_string"), "");
    EXPECT_FALSE(VariableGlobalTest_Set("mouse_x", Test_Real(3)));
}

TEST_F(GlobalVariables, FolderValuesEndInASeparator)
{
    CConsoleRecorder console;
    Variable_BuiltIn_SetWorkingDirectory("C:/games/x/data.win");
    Variable_BuiltIn_SetWorkingDirectory("/elsewhere/other.win");  // only the first call counts
    EXPECT_EQ(VariableGlobalTest_Text("working_directory"), "C:/games/x/");
    // The banner is printed once: the second call above is ignored and must not add another.
    const std::string rule(73, '#');
    EXPECT_EQ(console.Text(), rule + "\n####!!!!$$$$$$ pwd - C:/games/x/\n" + rule + "\n");

    struct Row
    {
        const char* path;
        const char* folder;
    };
    // Either kind of slash ends the folder and is kept as written. A bare file name has no folder
    // and gives an empty text.
    const Row rows[] = {
        {"C:\\games\\y\\data.win", "C:\\games\\y\\"}, {"data.win", ""}, {"/tmp/g/a.win", "/tmp/g/"}};
    for (const Row& r : rows) {
        SCOPED_TRACE(r.path);
        // Forgets the folder set before; without this the next call would be ignored like the
        // second one above.
        Variable_Globals_Free();
        Variable_BuiltIn_SetWorkingDirectory(r.path);
        EXPECT_EQ(VariableGlobalTest_Text("working_directory"), r.folder);
    }
    for (const char* name : {"temp_directory", "program_directory"}) {
        SCOPED_TRACE(name);
        const std::string folder = VariableGlobalTest_Text(name);
        // Stops here on an empty text, because front() and back() are undefined for it.
        ASSERT_FALSE(folder.empty());
        EXPECT_EQ(folder.back(), '/');
        EXPECT_EQ(folder.front(), '/');
    }
    EXPECT_EQ(Variable_FolderValue("/a/b"), "/a/b/");
    EXPECT_EQ(Variable_FolderValue("/a/b/"), "/a/b/");
    // An empty folder stays empty: adding the slash would turn it into the root.
    EXPECT_EQ(Variable_FolderValue(""), "");
}

TEST_F(GlobalVariables, CaptionsAndErrorTextHoldStrings)
{
    CValueHolder text = Test_Str("Points: ");
    EXPECT_TRUE(VariableGlobalTest_Set("caption_score", text));
    // One reference belongs to the local holder and one to the stored caption.
    EXPECT_EQ(text.Get()->m_str->m_count.load(), 2);  // held, not copied
    EXPECT_EQ(VariableGlobalTest_Text("caption_score"), "Points: ");
    EXPECT_TRUE(VariableGlobalTest_Set("caption_score", Test_Real(4)));  // not a string: kept
    EXPECT_EQ(VariableGlobalTest_Text("caption_score"), "Points: ");
    EXPECT_EQ(VariableGlobalTest_Text("caption_lives"), "");
    EXPECT_EQ(VariableGlobalTest_Text("caption_health"), "Health: ");
    // An empty string is still a string, so it replaces the "Health: " caption where a number
    // would have been ignored.
    EXPECT_TRUE(VariableGlobalTest_Set("caption_health", Test_Str("")));
    EXPECT_EQ(VariableGlobalTest_Text("caption_health"), "");

    EXPECT_TRUE(VariableGlobalTest_Set("show_score", Test_Real(0)));
    EXPECT_EQ(VariableGlobalTest_Real("show_score"), 0);
    // Writing show_score marks the display as chosen even when the value written is 0.
    EXPECT_TRUE(g_variableGlobals.scoreDisplayChosen);

    RefString* savedLast = g_errorLastText;
    // The setter lets go of the text it replaces, so an extra reference keeps the old one alive
    // until it is put back.
    if (savedLast) savedLast->Inc();
    EXPECT_TRUE(VariableGlobalTest_Set("error_last", Test_Str("oops")));
    EXPECT_EQ(VariableGlobalTest_Text("error_last"), "oops");
    // Gives up the reference to "oops" held by the global before the saved pointer goes back in.
    RefString::Release(g_errorLastText);
    g_errorLastText = savedLast;

    const bool savedOccurred = g_errorOccurred;
    // Flags turn on above one half: 0.7 reads back as 1 and 0.2 as 0.
    EXPECT_TRUE(VariableGlobalTest_Set("error_occurred", Test_Real(0.7)));
    EXPECT_EQ(VariableGlobalTest_Real("error_occurred"), 1);
    EXPECT_TRUE(VariableGlobalTest_Set("error_occurred", Test_Real(0.2)));
    EXPECT_EQ(VariableGlobalTest_Real("error_occurred"), 0);
    g_errorOccurred = savedOccurred;

    EXPECT_EQ(VariableGlobalTest_Real("font_texture_page_size"), 1024);
    EXPECT_TRUE(VariableGlobalTest_Set("font_texture_page_size", Test_Real(2048)));
    EXPECT_EQ(VariableGlobalTest_Real("font_texture_page_size"), 2048);
}
