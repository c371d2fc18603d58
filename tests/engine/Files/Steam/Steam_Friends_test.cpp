// The Steam overlay, screenshots, persona names and the user and app queries through their
// built-ins and the stand-in client.
#include "Files/Steam/Steam_Friends.h"

#include "Files/Run/Run_Async.h"
#include "Files/Run/Run_Events.h"
#include "harness/Harness_Call.h"
#include "support/Test_AsyncEvents.h"
#include "support/Test_SaveArea.h"
#include "support/Test_Steam.h"
#include "support/Test_Values.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>

namespace {
// Hands back the built-in's result as printed text, so one literal can stand for a number or a
// string. The value's kind is lost on the way: where the kind matters, as for the 64-bit Steam id,
// a test has to look at Kind() itself.
std::string FriendsTest_Call(const char* name, std::initializer_list<CValueHolder> args = {})
{
    return Test_Print(Test_CallBuiltin(name, args).Get());
}
}  // namespace

TEST(SteamOverlay, OpensItsSixDialogsAndNothingOutsideThem)
{
    Harness_Start();
    CSteamTestSession steam(R"({"cues": [{"frame": 1, "callback": "overlay", "active": true},
                                         {"frame": 2, "callback": "overlay", "active": false}]})");
    // Drops what the client was asked while the session started, because the journal is compared
    // as a whole further down.
    steam.ClearJournal();
    for (int i = 0; i < 6; ++i) EXPECT_EQ(FriendsTest_Call("steam_activate_overlay", {Test_Real(i)}), "1");
    // 6 and -1 lie one step outside the range 0 to 5. They must answer 0 and also reach no client
    // call: the journal below has six dialog lines, not eight.
    EXPECT_EQ(FriendsTest_Call("steam_activate_overlay", {Test_Real(6)}), "0");
    EXPECT_EQ(FriendsTest_Call("steam_activate_overlay", {Test_Real(-1)}), "0");
    EXPECT_EQ(FriendsTest_Call("steam_activate_overlay_browser", {Test_Str("https://example.org/")}), "1");
    EXPECT_EQ(FriendsTest_Call("steam_activate_overlay_user", {Test_Str("steamid"), Test_I64(1001)}), "1");
    EXPECT_EQ(FriendsTest_Call("steam_activate_overlay_store", {Test_Real(480)}), "1");
    // The order matters as well as the text: dialogs 0 to 5 first, then page, user and store. The
    // store line ends in a second value, 0, which the script did not pass.
    EXPECT_EQ(steam.Journal(),
              "ActivateGameOverlay Friends\nActivateGameOverlay Community\nActivateGameOverlay Players\n"
              "ActivateGameOverlay Settings\nActivateGameOverlay OfficialGameGroup\n"
              "ActivateGameOverlay Achievements\nActivateGameOverlayToWebPage https://example.org/\n"
              "ActivateGameOverlayToUser steamid 1001\nActivateGameOverlayToStore 480 0\n");
    // Enabled and activated are separate answers. Nine accepted open calls have been made by now,
    // yet activated stays 0 until the client's callback arrives with frame 1; frame 2 takes it
    // back.
    EXPECT_EQ(FriendsTest_Call("steam_is_overlay_enabled"), "1");
    EXPECT_EQ(FriendsTest_Call("steam_is_overlay_activated"), "0");
    steam.Frames(1);
    EXPECT_EQ(FriendsTest_Call("steam_is_overlay_activated"), "1");
    steam.Frames(1);
    EXPECT_EQ(FriendsTest_Call("steam_is_overlay_activated"), "0");
    EXPECT_EQ(Test_CountLines(steam.Log(), "Steam overlay now active"), 1) << steam.Log();
    EXPECT_EQ(Test_CountLines(steam.Log(), "Steam overlay now inactive"), 1) << steam.Log();
}

// Screenshots are hooked: two requests before the game asks count as one; the game's file is
// taken from the save area, else from the program folder.
TEST(SteamScreenshots, RequestsCountOnceAndTheFileComesFromEitherFolder)
{
    Harness_Start();
    CTestSaveArea area("SteamShots");
    // Each picture exists in one folder only, so the full path in the journal tells which folder
    // the search ended in.
    CTestSaveArea::Put(area.Program() + "shot.png", "png");
    CTestSaveArea::Put(area.Area() + "saved.png", "png");
    CSteamTestSession steam(
        R"({"cues": [{"frame": 1, "callback": "screenshot"}, {"frame": 2, "callback": "screenshot"}]})");
    EXPECT_EQ(FriendsTest_Call("steam_is_screenshot_requested"), "0");
    steam.Frames(2);
    // Asking also clears the request, so the same call right after it answers 0 although the
    // client asked in both frame 1 and frame 2.
    EXPECT_EQ(FriendsTest_Call("steam_is_screenshot_requested"), "1");
    EXPECT_EQ(FriendsTest_Call("steam_is_screenshot_requested"), "0");
    steam.ClearJournal();
    EXPECT_EQ(FriendsTest_Call("steam_send_screenshot", {Test_Str("shot.png"), Test_Real(64), Test_Real(48)}),
              "1");
    EXPECT_EQ(FriendsTest_Call("steam_send_screenshot", {Test_Str("saved.png"), Test_Real(8), Test_Real(8)}),
              "2");
    // A file found in neither folder gives -1 and a log line, and the journal below holds no third
    // AddScreenshotToLibrary.
    EXPECT_EQ(FriendsTest_Call("steam_send_screenshot", {Test_Str("none.png"), Test_Real(8), Test_Real(8)}),
              "-1");
    EXPECT_EQ(steam.Journal(), "AddScreenshotToLibrary " + area.Program() + "shot.png - 64 48\n" +
                                   "AddScreenshotToLibrary " + area.Area() + "saved.png - 8 8\n");
    EXPECT_NE(steam.Log().find("steam_send_screenshot: failed to find file none.png\n"), std::string::npos);
}

// A name the client holds comes at once as an event; for one it must fetch, no event ever
// comes, not even when the user's name arrives later: the next request then gets it.
TEST(SteamPersonaNames, ANameTheClientHoldsComesAsAnEvent)
{
    Harness_Start();
    CAsyncEventCatcher catcher({kAsyncSteam});
    CSteamTestSession steam(R"({"persona_name": "Ann",
      "friends": [{"steam_id": 1001, "name": "Bo"}, {"steam_id": 1002, "name": "Cy", "known": false}],
      "cues": [{"frame": 2, "callback": "persona_change", "steam_id": 1002, "name": "Cyd"}]})");
    EXPECT_EQ(FriendsTest_Call("steam_get_persona_name"), "Ann");
    // Each request takes the next id of the request counter (a queued event takes one too).
    const int32_t next = Async_NextRequestId();
    // Reading the counter does not use up a number, so the request right after it must get exactly
    // that one.
    const std::string bo = FriendsTest_Call("steam_get_user_persona_name", {Test_I64(1001)});
    EXPECT_EQ(bo, std::to_string(next));
    const std::string cy = FriendsTest_Call("steam_get_user_persona_name", {Test_I64(1002)});
    // Only "greater" is checked, as Bo's queued event may have taken a number in between: if bo is
    // 7, cy need not be 8.
    EXPECT_GT(std::stoi(cy), next);
    // Runs two frames past the name change of frame 2, delivering events each time, so that a late
    // event for cy would be caught.
    for (int i = 0; i < 4; ++i) {
        steam.Frames(1);
        Event_Async();
    }
    const std::string cyd = FriendsTest_Call("steam_get_user_persona_name", {Test_I64(1002)});
    EXPECT_GT(std::stoi(cyd), std::stoi(cy));
    Event_Async();
    // Stops the test here on any other number, since the lines below index both events.
    ASSERT_EQ(catcher.Events().size(), 2u);
    const std::map<std::string, std::string> boEvent = {
        {"id", bo}, {"event_type", "user_persona_name"}, {"persona_name", "Bo"}, {"steamid", "1001"}};
    EXPECT_EQ(catcher.Events()[0].map, boEvent);
    // The second event carries the id of the repeated request, not of the first one, which stays
    // without an answer.
    EXPECT_EQ(catcher.Events()[1].Get("id"), cyd);
    EXPECT_EQ(catcher.Events()[1].Get("persona_name"), "Cyd");
    // The client is asked on both requests for 1002, also on the second, when it already holds the
    // name.
    EXPECT_EQ(Test_CountLines(steam.Journal(), "RequestUserInformation 1002 1"), 2);
}

TEST(SteamUser, TheUserAndTheAppAreAnsweredAsTheClientSays)
{
    Harness_Start();
    // The numbers are chosen to show narrowing: the Steam id is above 2^53 and odd, so a double
    // cannot hold it exactly, and 4000000000 is above the largest signed 32-bit value, 2147483647.
    CSteamTestSession steam(
        R"({"steam_id": 76561198000000123, "language": "german", "languages": "german,french",
                                "app_id": 4000000000, "overlay_enabled": false})");
    EXPECT_EQ(FriendsTest_Call("steam_get_user_steam_id"), "76561198000000123");
    EXPECT_EQ(Test_CallBuiltin("steam_get_user_steam_id", {}).Get()->Kind(), VALUE_INT64);
    // The account id is the low 32 bits of the Steam id, here 39734395.
    EXPECT_EQ(FriendsTest_Call("steam_get_user_account_id"), std::to_string(uint32_t(76561198000000123ull)));
    EXPECT_EQ(FriendsTest_Call("steam_get_app_id"), "4000000000");
    EXPECT_EQ(FriendsTest_Call("steam_current_game_language", {Test_Undef()}), "german");
    EXPECT_EQ(FriendsTest_Call("steam_available_languages", {Test_Undef()}), "german,french");
    EXPECT_EQ(FriendsTest_Call("steam_is_user_logged_on"), "1");
    // Here the scenario turns the overlay off; the overlay test leaves the setting out and gets 1.
    EXPECT_EQ(FriendsTest_Call("steam_is_overlay_enabled"), "0");
}
