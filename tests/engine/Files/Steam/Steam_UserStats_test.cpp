// Steam statistics and achievements through their built-ins and the stand-in client: nothing is
// read or changed before the values arrive, changes are stored once by the next frame, a
// refused store is tried again, and callbacks of another game are ignored.
#include "Files/Steam/Steam_UserStats.h"

#include "harness/Harness_Call.h"
#include "support/Test_Steam.h"
#include "support/Test_Values.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>

namespace {
// The delay of 1 keeps the values back for one frame: after Frames(1) nothing has arrived, after
// Frames(2) everything has. One achievement starts locked and the other unlocked, so a read of
// LOSE that gives 0 shows a refusal and not its value.
const char* const kUserStatsTest_Scenario = R"({
  "stats": {"kills": 3, "speed": 1.5},
  "achievements": {"WIN": false, "LOSE": true},
  "stats_received": {"delay": 1}
})";

// The result is compared as printed text, so a real 1.5 reads "1.50", a whole number "3", and a
// built-in that returns nothing "undefined".
std::string UserStatsTest_Call(const char* name, std::initializer_list<CValueHolder> args = {})
{
    return Test_Print(Test_CallBuiltin(name, args).Get());
}
}  // namespace

TEST(SteamUserStats, NothingIsReadOrChangedBeforeTheValuesArrive)
{
    Harness_Start();
    CSteamTestSession steam(kUserStatsTest_Scenario);
    // Drops what starting the session wrote, so the empty journal expected below speaks for these
    // calls alone.
    steam.ClearJournal();
    EXPECT_EQ(UserStatsTest_Call("steam_stats_ready"), "0");
    EXPECT_EQ(UserStatsTest_Call("steam_set_achievement", {Test_Str("WIN")}), "0");
    EXPECT_EQ(UserStatsTest_Call("steam_get_achievement", {Test_Str("LOSE")}), "0");
    EXPECT_EQ(UserStatsTest_Call("steam_set_stat_int", {Test_Str("kills"), Test_Real(9)}), "0");
    EXPECT_EQ(UserStatsTest_Call("steam_get_stat_int", {Test_Str("kills")}), "0");
    // A reset has no result that could tell of a refusal; only the empty journal shows that it
    // never reached the client.
    EXPECT_EQ(UserStatsTest_Call("steam_reset_all_stats"), "undefined");
    steam.Frames(1);
    EXPECT_EQ(steam.Journal(), "");
    EXPECT_FALSE(Steam_StatsDirty());

    steam.Frames(1);
    EXPECT_NE(steam.Log().find("Received stats and achievements from Steam\n"), std::string::npos);
    EXPECT_EQ(UserStatsTest_Call("steam_stats_ready"), "1");
    EXPECT_EQ(UserStatsTest_Call("steam_get_stat_int", {Test_Str("kills")}), "3");
    EXPECT_EQ(UserStatsTest_Call("steam_get_stat_float", {Test_Str("speed")}), "1.50");
    EXPECT_EQ(UserStatsTest_Call("steam_get_stat_avg_rate", {Test_Str("speed")}), "1.50");
    // An unknown statistic reads 0, the same as one read too early, so only steam_stats_ready
    // tells the two apart.
    EXPECT_EQ(UserStatsTest_Call("steam_get_stat_int", {Test_Str("not a statistic")}), "0");
    EXPECT_EQ(UserStatsTest_Call("steam_get_achievement", {Test_Str("LOSE")}), "1");
    EXPECT_EQ(UserStatsTest_Call("steam_get_achievement", {Test_Str("WIN")}), "0");
    // A name the client doesn't know is refused, and the refused change must not ask for a store
    // either.
    EXPECT_EQ(UserStatsTest_Call("steam_set_achievement", {Test_Str("NONE")}), "0");
    EXPECT_FALSE(Steam_StatsDirty());
}

// Changes made in one frame are stored once, by the next frame's Steam phase; the client's
// answers to the store are logged in the frame after.
TEST(SteamUserStats, ChangesOfOneFrameAreStoredOnceByTheNext)
{
    Harness_Start();
    CSteamTestSession steam(kUserStatsTest_Scenario);
    // The values come with the second frame; the setters below would return 0 any sooner.
    steam.Frames(2);
    steam.ClearJournal();
    steam.ClearLog();
    EXPECT_EQ(UserStatsTest_Call("steam_set_stat_int", {Test_Str("kills"), Test_Real(4)}), "1");
    EXPECT_EQ(UserStatsTest_Call("steam_set_achievement", {Test_Str("WIN")}), "1");
    EXPECT_EQ(UserStatsTest_Call("steam_set_stat_float", {Test_Str("speed"), Test_Real(2.5)}), "1");
    // The two numbers, 10 and 4, go to the client as they are, without being divided first.
    EXPECT_EQ(UserStatsTest_Call("steam_set_stat_avg_rate", {Test_Str("speed"), Test_Real(10), Test_Real(4)}),
              "1");
    EXPECT_EQ(UserStatsTest_Call("steam_clear_achievement", {Test_Str("LOSE")}), "1");
    EXPECT_TRUE(Steam_StatsDirty());
    // One frame stores and the next logs the answers; the remaining two show that no second store
    // follows.
    steam.Frames(4);
    EXPECT_EQ(steam.Journal(),
              "SetStat kills 4\nSetAchievement WIN\nSetStat speed 2.5\nUpdateAvgRateStat speed 10 4\n"
              "ClearAchievement LOSE\nStoreStats\n");
    EXPECT_EQ(
        steam.Log(),
        "StoreStats called\nStoreStats - success\nachievement store SUCCESS\nachievement store SUCCESS\n");
    EXPECT_EQ(UserStatsTest_Call("steam_get_stat_int", {Test_Str("kills")}), "4");
    // Both writes to speed agree here: 2.5 was set directly, and 10 over 4 is 2.5 as well.
    EXPECT_EQ(UserStatsTest_Call("steam_get_stat_float", {Test_Str("speed")}), "2.50");
    EXPECT_FALSE(Steam_StatsDirty());

    steam.ClearJournal();
    EXPECT_EQ(UserStatsTest_Call("steam_reset_all_stats"), "undefined");
    EXPECT_EQ(UserStatsTest_Call("steam_reset_all_stats_achievements"), "undefined");
    steam.Frames(1);
    // The number is the flag that takes the achievements along: 0 for the first built-in, 1 for
    // the second. Two resets in one frame still share one store.
    EXPECT_EQ(steam.Journal(), "ResetAllStats 0\nResetAllStats 1\nStoreStats\n");
}

TEST(SteamUserStats, ARefusedStoreIsTriedAgainEachFrame)
{
    Harness_Start();
    // The client refuses the first two stores and takes the third. With no delay given, the values
    // are there after a single frame.
    CSteamTestSession steam(
        R"({"stats": {"kills": 3}, "calls": {"StoreStats": {"fail": 2}}, "stored_result": 8})");
    steam.Frames(1);
    steam.ClearJournal();
    steam.ClearLog();
    UserStatsTest_Call("steam_set_stat_int", {Test_Str("kills"), Test_Real(4)});
    // Three frames are used up by the attempts, and the two left over show that the retries end
    // with the accepted one.
    steam.Frames(5);
    EXPECT_EQ(steam.Journal(), "SetStat kills 4\nStoreStats refused\nStoreStats refused\nStoreStats\n");
    // The line is logged for each attempt, the refused ones included: 2 + 1 = 3.
    EXPECT_EQ(Test_CountLines(steam.Log(), "StoreStats called"), 3);
    EXPECT_NE(steam.Log().find("StoreStats - some failed to validate\n"), std::string::npos);
    // An accepted store ends the matter even when the client's answer reports values that failed
    // to validate; only a refused call is repeated.
    EXPECT_FALSE(Steam_StatsDirty());
}

// The values of another game, or a failed request, leave the statistics unread.
TEST(SteamUserStats, ValuesOfAnotherGameOrAFailedRequestLeaveThemUnread)
{
    Harness_Start();
    struct Case
    {
        // A null logged means that the case expects no particular line.
        const char* name;
        const char* scenario;
        const char* logged;
    };
    // In the last case "never" holds back the usual answer, so the cue of frame 2 is the only one
    // that could deliver values.
    const Case cases[] = {
        {"another game", R"({"stats_received": {"game_id": 999}})", nullptr},
        {"a failed request", R"({"stats_received": {"result": 2}})", "RequestStats - failed: 2\n"},
        {"another game's cue", R"({"stats_received": {"never": true},
                                   "cues": [{"frame": 2, "callback": "stats_received", "game_id": 481}]})",
         nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CSteamTestSession steam(c.scenario);
        // Three frames run past the cue of frame 2, so its callback has been seen and passed over.
        steam.Frames(3);
        EXPECT_EQ(UserStatsTest_Call("steam_stats_ready"), "0");
        EXPECT_EQ(steam.Log().find("Received stats"), std::string::npos);
        if (c.logged) EXPECT_NE(steam.Log().find(c.logged), std::string::npos) << steam.Log();
    }
    // The same cue for this game is taken.
    CSteamTestSession steam(R"({"stats_received": {"never": true},
                                "cues": [{"frame": 2, "callback": "stats_received"}]})");
    // Frame 1 comes before the cue and frame 2 brings it. Only the game id differs from the
    // refused case above, so the id is what decides.
    steam.Frames(1);
    EXPECT_EQ(UserStatsTest_Call("steam_stats_ready"), "0");
    steam.Frames(1);
    EXPECT_EQ(UserStatsTest_Call("steam_stats_ready"), "1");
}
