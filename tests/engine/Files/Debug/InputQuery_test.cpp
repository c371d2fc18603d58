// The dialog built-ins, answered by the test responder or headless: what the modal ones return
// and the maps the asynchronous ones deliver through the asynchronous phase.
#include "Files/Debug/InputQuery.h"

#include "Files/Code/Code_Compiled.h"
#include "Files/Code/Code_Record.h"
#include "Files/IO/LoadSave.h"
#include "Files/Object/Instance_Class.h"
#include "Files/Object/Object_Class.h"
#include "Files/Run/Run_Async.h"
#include "Files/Run/Run_Events.h"
#include "Files/Run/Run_MainLoop.h"
#include "Files/Support/Support_DS.h"
#include "Files/Support/Support_DS_Map.h"
#include "Files/Variable/Variable_BuiltIn.h"
#include "Main/Quillborn.h"
#include "harness/Harness_Call.h"
#include "os/Dialog.h"
#include "support/Test_Console.h"
#include "support/Test_Env.h"
#include "support/Test_Objects.h"
#include "support/Test_Values.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {
using TMap = std::map<std::string, std::string>;
// Holds one entry per Dialog event in the order of delivery. The event function has no other way
// to hand its findings to a test, so it is a global that SetUp must empty, or events from an
// earlier test would shift the indexes.
std::vector<TMap> InputQueryTest_events;

// Keeps the entries of every Dialog event's map, printed as the runtime prints them.
void InputQueryTest_Event(CInstance* self, CInstance*, RValue*, int, RValue**)
{
    // The async_load built-in yields the number of a map, not the map itself, hence the lookup
    // through DS_GetMap.
    CValueHolder asyncLoad;
    Variable_BuiltIn_Get(Variable_BuiltIn_Find("async_load"), self, kArrayNoIndex, asyncLoad.Get());
    TMap seen;
    if (CDS_Map* m = DS_GetMap(int32_t(asyncLoad.Get()->m_real))) {
        // A key the map does not hold is left out of the copy instead of being stored as empty
        // text. The tests compare whole maps, so they also notice when one of these six keys is
        // present or absent wrongly.
        for (const char* key : {"id", "result", "value", "status", "username", "password"}) {
            const CValueHolder k = Test_Str(key);
            if (CDS_Map::Node* n = m->Find(k.Get())) seen[key] = Test_Print(&n->value);
        }
    }
    // An event whose map cannot be found still adds an empty entry, so the number of entries
    // equals the number of events fired.
    InputQueryTest_events.push_back(seen);
}
// The code object keeps a pointer to this record, so it has static lifetime and outlives every
// test's objects.
const TCompiledFunction kInputQueryTest_EventFn = {"qbs_Object_dialog", InputQueryTest_Event};

// One instance of an object with a Dialog event; the responder's answers set per test.
class DialogTest : public ::testing::Test
{
protected:
    DialogTest() : m_world(false) {}
    // Builds the smallest world in which a Dialog event can fire: one object, its event and one
    // live instance. The event lists are built after AddEvent, because lists built earlier could
    // not include the new event.
    void SetUp() override
    {
        Harness_Start();
        Runner_MarkMainThread();
        // Headless mode is global, so it is set explicitly here; with it on, the scripted answers
        // would not decide the results.
        Dialog_SetHeadless(false);
        InputQuery_Reset();
        InputQueryTest_events.clear();
        g_pendingRoomCode = kRoomNone;
        CObject* object = Object_Add("obj_dialog", kObjectNoParent);
        auto* code = new CCode(-1, 0);
        code->m_compiled = &kInputQueryTest_EventFn;
        code->m_name = kInputQueryTest_EventFn.m_name;
        object->AddEvent(EVENT_OTHER, kAsyncDialog, std::make_unique<CEvent>(0, code));
        Object_BuildEventLists();
        m_instance = std::make_unique<CInstance>(0.0f, 0.0f, 100001, 0, false);
        m_instance->m_createCounter = g_eventCounter;
        // The object's list gets a plain pointer while m_instance keeps ownership, which dictates
        // the order in TearDown.
        object->m_instances.Append(m_instance.get());
    }
    void TearDown() override
    {
        // Requests that a test left undelivered are dropped first, while the object and instance
        // they could reach still exist.
        Async_FreeRequests();
        InputQuery_Reset();
        // The list is emptied before the instance is destroyed, so it never holds a dangling
        // pointer. Index 0 is obj_dialog, the one object SetUp adds.
        Object_Find(0)->m_instances.Clear();
        m_instance.reset();
        Object_FreeAll();
        Object_BuildEventLists();
        Dialog_SetHeadless(false);
    }
    // One pump and one asynchronous phase, as a frame runs them.
    void Frame()
    {
        // The pump has to come first: it takes in the dialog's answer, which the asynchronous
        // phase then delivers. In the reverse order an answer would wait until the next frame.
        Runner_ProcessMessages();
        Event_Async();
    }
    // Reads the number straight out of the result without checking its kind, so it suits only
    // built-ins that return a real. CallText is the counterpart for text.
    static double Call(const char* name, std::initializer_list<CValueHolder> args)
    {
        return Test_CallBuiltin(name, args).Get()->m_real;
    }
    static std::string CallText(const char* name, std::initializer_list<CValueHolder> args)
    {
        return Test_Print(Test_CallBuiltin(name, args).Get());
    }
    CObjectWorld m_world;
    std::unique_ptr<CInstance> m_instance;
};
}  // namespace

TEST_F(DialogTest, AsynchronousAnswersArriveAsDialogEventMaps)
{
    // Each line answers one dialog, in the order the dialogs open: the kind, ok or cancel, then
    // the typed text. For a login a tab separates user name and password, so "ab\tpa#ss" gives
    // "ab" and "pa#ss".
    CTestEnv answers("ZV_TEST_DIALOG_ANSWERS",
                     "input ok 12abc\ninput cancel\nlogin ok ab\tpa#ss\nlogin ok \tsecret\nquestion ok\n"
                     "question cancel");
    const double number = Call("get_integer_async", {Test_Str("How many?"), Test_Str("3")});
    const double text = Call("get_string_async", {Test_Str("Name?"), Test_Str("")});
    const double login = Call("get_login_async", {Test_Str("user"), Test_Str("pw")});
    const double anonymous = Call("get_login_async", {Test_Str(""), Test_Str("")});
    const double yes = Call("show_question_async", {Test_Str("Sure?")});
    const double no = Call("show_question_async", {Test_Str("Really?")});
    EXPECT_NE(number, text);
    // Six dialogs finish but two lines are expected at the end, one for each question; input and
    // login dialogs print nothing here.
    CConsoleRecorder console;
    // One dialog at a time: each frame delivers one answer and opens the next dialog.
    for (int i = 0; i < 8; ++i) Frame();
    // Eight frames ran for six requests, so the exact count also shows that the spare frames
    // deliver nothing twice.
    ASSERT_EQ(InputQueryTest_events.size(), 6u);
    // Map entries were stored as printed text, so the returned id is printed the same way before
    // comparing.
    auto id = [](double d) { return Test_Print(Test_Real(d).Get()); };
    // The value entry is the leading number of the typed text: "12abc" gives 12. The default "3"
    // plays no part once something was typed, and a cancelled input gives empty text and 0.
    EXPECT_EQ(InputQueryTest_events[0],
              (TMap{{"id", id(number)}, {"result", "12abc"}, {"value", "12"}, {"status", "1"}}));
    EXPECT_EQ(InputQueryTest_events[1],
              (TMap{{"id", id(text)}, {"result", ""}, {"value", "0"}, {"status", "0"}}));
    EXPECT_EQ(InputQueryTest_events[2],
              (TMap{{"id", id(login)}, {"username", "ab"}, {"password", "pa#ss"}, {"status", "3"}}));
    // An empty user name reports like a cancel.
    EXPECT_EQ(InputQueryTest_events[3],
              (TMap{{"id", id(anonymous)}, {"username", ""}, {"password", "secret"}, {"status", "0"}}));
    EXPECT_EQ(InputQueryTest_events[4],
              (TMap{{"id", id(yes)}, {"result", "1"}, {"value", "1"}, {"status", "1"}}));
    EXPECT_EQ(InputQueryTest_events[5],
              (TMap{{"id", id(no)}, {"result", ""}, {"value", "0"}, {"status", "0"}}));
    EXPECT_EQ(console.Text(), "Finished dialog - IDOK\nFinished dialog - IDCANCEL\n");
}

TEST_F(DialogTest, TheSecondMessageOpensOnlyAfterTheFirstIsDelivered)
{
    // Only one answer is scripted for two messages, yet the second one completes as well, as the
    // last count shows.
    CTestEnv answers("ZV_TEST_DIALOG_ANSWERS", "message ok");
    const double first = Call("show_message_async", {Test_Str("one")});
    const double second = Call("show_message_async", {Test_Str("two")});
    EXPECT_NE(first, second);
    // The first dialog opens during the call itself, before any frame has run.
    EXPECT_TRUE(Dialog_IsOpen());
    Event_Async();  // nothing answered yet
    EXPECT_TRUE(InputQueryTest_events.empty());
    Frame();
    ASSERT_EQ(InputQueryTest_events.size(), 1u);
    // Indexing a map with an absent key inserts empty text, so an entry that was not delivered
    // fails the comparison instead of crashing.
    EXPECT_EQ(InputQueryTest_events[0]["id"], Test_Print(Test_Real(first).Get()));
    EXPECT_EQ(InputQueryTest_events[0]["status"], "1");
    // The second dialog opened as the first answer was delivered.
    EXPECT_TRUE(Dialog_IsOpen());
    Frame();
    ASSERT_EQ(InputQueryTest_events.size(), 2u);
    EXPECT_EQ(InputQueryTest_events[1]["id"], Test_Print(Test_Real(second).Get()));
    EXPECT_FALSE(Dialog_IsOpen());
}

TEST_F(DialogTest, DialogRequestsCountWithEveryOtherRequest)
{
    CTestEnv answers("ZV_TEST_DIALOG_ANSWERS", "message ok\nmessage ok");
    // Asking for the next id does not use it up: the first message below receives this very
    // number.
    const int32_t next = Async_NextRequestId();
    EXPECT_EQ(Call("show_message_async", {Test_Str("one")}), next);
    {
        // The block ends the other request's life before the second message is made. Its id is not
        // handed out again, so the message gets next + 2 and not next + 1.
        HTTP_REQ_CONTEXT other;  // any other kind of request takes the next id
        EXPECT_EQ(other.m_id, next + 1);
    }
    EXPECT_EQ(Call("show_message_async", {Test_Str("two")}), next + 2);
}

TEST_F(DialogTest, ModalDialogsAnswerAtOnceAndLeaveTheOpenRequestAlone)
{
    // The asynchronous dialog opens first and takes "queued", though its event comes only at the
    // end. The modal calls use up the following lines in turn, so get_string returns "typed" and
    // get_integer reads 7 from "7 dwarfs".
    CTestEnv answers(
        "ZV_TEST_DIALOG_ANSWERS",
        "input ok queued\ninput ok typed\ninput ok 7 dwarfs\ninput cancel\nquestion ok\nquestion cancel");
    const double queued = Call("get_string_async", {Test_Str("async"), Test_Str("")});
    EXPECT_EQ(CallText("get_string", {Test_Str("modal"), Test_Str("x")}), "typed");
    EXPECT_EQ(Call("get_integer", {Test_Str("n"), Test_Real(1)}), 7);
    // A cancelled get_integer sets no result.
    EXPECT_EQ(Test_CallBuiltin("get_integer", {Test_Str("n"), Test_Real(1)}).Get()->Kind(), VALUE_UNDEFINED);
    CConsoleRecorder console;
    // The script's own string is shown through a copy: its "#" stays.
    const CValueHolder prompt = Test_Str("Yes#or no?");
    EXPECT_EQ(Call("show_question", {prompt}), 1);
    EXPECT_EQ(Test_Print(prompt.Get()), "Yes#or no?");
    EXPECT_EQ(Call("show_question", {Test_Str("No?")}), 0);
    EXPECT_EQ(console.Text(), "Finished dialog - IDOK\nFinished dialog - IDCANCEL\n");
    // One frame yields exactly one event, the queued request's; the modal dialogs answered through
    // their return values and fire no event.
    Frame();
    ASSERT_EQ(InputQueryTest_events.size(), 1u);
    EXPECT_EQ(InputQueryTest_events[0]["id"], Test_Print(Test_Real(queued).Get()));
    EXPECT_EQ(InputQueryTest_events[0]["result"], "queued");
}

TEST_F(DialogTest, HeadlessDialogsAnswerAsCancelledWithoutBlocking)
{
    CTestEnv answers("ZV_TEST_DIALOG_ANSWERS", nullptr);
    Dialog_SetHeadless(true);
    // The standard error output is captured to keep it out of the test log, and its text is then
    // discarded unchecked.
    testing::internal::CaptureStderr();
    EXPECT_EQ(Call("show_question", {Test_Str("Quit?")}), 0);
    // A cancelled get_string returns empty text, not the default that was passed in.
    EXPECT_EQ(CallText("get_string", {Test_Str("Name"), Test_Str("default")}), "");
    EXPECT_EQ(CallText("get_open_filename", {Test_Str("Text|*.txt"), Test_Str("")}), "");
    const double input = Call("get_string_async", {Test_Str("Name"), Test_Str("x")});
    const double login = Call("get_login_async", {Test_Str("me"), Test_Str("pw")});
    const double message = Call("show_message_async", {Test_Str("Hello")});
    for (int i = 0; i < 4; ++i) Frame();
    testing::internal::GetCapturedStderr();
    ASSERT_EQ(InputQueryTest_events.size(), 3u);
    auto id = [](double d) { return Test_Print(Test_Real(d).Get()); };
    EXPECT_EQ(InputQueryTest_events[0],
              (TMap{{"id", id(input)}, {"result", ""}, {"value", "0"}, {"status", "0"}}));
    EXPECT_EQ(InputQueryTest_events[1],
              (TMap{{"id", id(login)}, {"username", ""}, {"password", ""}, {"status", "0"}}));
    // A message has nothing to cancel: even headless it reports status 1, and its map carries no
    // result or value.
    EXPECT_EQ(InputQueryTest_events[2], (TMap{{"id", id(message)}, {"status", "1"}}));
}

TEST_F(DialogTest, ASaveDialogAddsTheFilterExtensionAndWhitelistsThePath)
{
    CTestEnv answers("ZV_TEST_DIALOG_ANSWERS",
                     "save ok /tmp/zv-dialog/notes\nsave ok /tmp/zv-dialog/a.log\nopen ok "
                     "/tmp/zv-dialog/in.dat");
    // The chosen path has no extension, so the one from the filter's first pattern is added. In
    // the next call "a.log" already has an extension and keeps it, although the filter names txt.
    EXPECT_EQ(CallText("get_save_filename", {Test_Str("Text files|*.txt|All|*.*"), Test_Str("notes")}),
              "/tmp/zv-dialog/notes.txt");
    EXPECT_EQ(CallText("get_save_filename_ext",
                       {Test_Str("Text files|*.txt"), Test_Str(""), Test_Str("/tmp"), Test_Str("Save")}),
              "/tmp/zv-dialog/a.log");
    EXPECT_EQ(CallText("get_open_filename", {Test_Str(""), Test_Str("")}), "/tmp/zv-dialog/in.dat");
    EXPECT_TRUE(LoadSave_WhitelistAllows(LoadSave_WriteWhitelist, "/tmp/zv-dialog/notes.txt"));
    // Choosing a file to open grants reading alone; the write list gains only what a save dialog
    // returned.
    EXPECT_FALSE(LoadSave_WhitelistAllows(LoadSave_WriteWhitelist, "/tmp/zv-dialog/in.dat"));
    EXPECT_TRUE(LoadSave_WhitelistAllows(LoadSave_ReadWhitelist, "/tmp/zv-dialog/in.dat"));
    // An exact path, not a folder.
    EXPECT_FALSE(LoadSave_WhitelistAllows(LoadSave_ReadWhitelist, "/tmp/zv-dialog/in.dat2"));
}

// The limit counts bytes, and the text is cut in place. In the second case the text is four bytes
// long and a limit of 3 falls inside the last character, so the cut moves back to 2.
TEST(DialogText, CutsOnACodePointBoundary)
{
    struct Case
    {
        std::string text;
        size_t max;
        std::string cut;
    };
    const Case cases[] = {
        {"abc", 8, "abc"},
        {"ab\xC3\xA9", 3, "ab"},                         // a two-byte sequence would be split
        {"a\xE2\x82\xAC", 3, "a"},                       // three bytes
        {"a\xF0\x9F\x98\x80z", 5, "a\xF0\x9F\x98\x80"},  // ends right after the sequence
    };
    for (const Case& c : cases) {
        std::string text = c.text;
        InputQuery_CutText(text, c.max);
        EXPECT_EQ(text, c.cut);
    }
    EXPECT_EQ(Dialog_DefaultExtension("Text|*.txt|All|*.*"), "txt");
    // A filter is a list of description and pattern pairs split by bars. A lone "*.txt" has no
    // second part, so it gives no extension.
    EXPECT_EQ(Dialog_DefaultExtension("*.txt"), "");
}
