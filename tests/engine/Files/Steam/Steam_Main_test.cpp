// Steam's start-up, callback pump and shutdown in the test's own process, with the stand-in
// client library and a scenario: the log of each step, a second start-up, the failures that
// leave the game without Steam, interfaces the client withholds, and the shutdown's wait.
#include "Files/Steam/Steam_Main.h"

#include "harness/Harness_Call.h"
#include "os/Process.h"
#include "support/Test_Steam.h"
#include "support/Test_Values.h"

#include <gtest/gtest.h>

#include <string>

namespace {
std::string SteamMainTest_Call(const char* name)
{
    return Test_Print(Test_CallBuiltin(name, {}).Get());
}

const char* const kSteamMainTest_Started =
    "Steam_Init\n"
    "Steam - SteamAPI_InitSafe\n"
    "Steam - SteamClient()->SetWarningMessageHook()\n"
    "a warning of the client\n"
    "Steam - Steam_UserStats_Init()\n"
    "Steam - Steam_RemoteStorage_Init()\n"
    "Steam - Steam_Screenshots_Init()\n"
    "Steam - Steam_Friends_Init()\n"
    "Steam - Steam_UGC_Init()\n"
    "Logged in steam user id 22202\n"
    "Found 0 subscribed items\n"
    "g_bSteamInitialised being set to trueSteam_Init\n"
    "LoadSteamLib and _steamInit both ok\n";
}  // namespace

TEST(SteamStart, StartsInOrderOnceAndWaitsASecondWhenItShutsDown)
{
    Harness_Start();
    CSteamTestSession steam(R"({"warning": "a warning of the client\n"})", 480);
    EXPECT_EQ(steam.Log(), kSteamMainTest_Started);
    EXPECT_EQ(Process_GetEnv("SteamAppId"), "480");
    EXPECT_EQ(steam.Journal(), "SteamAPI_InitSafe 480\nRequestCurrentStats\nHookScreenshots 1\n");
    EXPECT_EQ(SteamMainTest_Call("steam_initialised"), "1");

    steam.ClearLog();
    Steam_Init();
    EXPECT_EQ(steam.Log(), "Steam already initialised\n");
    EXPECT_TRUE(Steam_IsInitialised());

    steam.ClearLog();
    const int64_t waited = steam.Shutdown();
    EXPECT_EQ(steam.Log(),
              "Steam_Shutdown1\nSteam_Shutdown2\nSteam_Shutdown3\nSteam_Shutdown4\nSteam_Shutdown5\n"
              "Steam_Shutdown6\nSteam_Shutdown7\nSteam_Shutdown8\nSteam_Shutdown9\n");
    EXPECT_GE(waited, 1000000);
    EXPECT_EQ(SteamMainTest_Call("steam_initialised"), "0");
    EXPECT_EQ(SteamMainTest_Call("steam_get_persona_name"), "");
}

TEST(SteamStart, WithoutAnAppIdNothingIsLoadedOrLogged)
{
    Harness_Start();
    CSteamTestSession steam("{}", 0);
    EXPECT_EQ(steam.Log(), "");
    EXPECT_EQ(steam.Journal(), "");
    EXPECT_EQ(SteamMainTest_Call("steam_initialised"), "0");
    EXPECT_EQ(SteamMainTest_Call("steam_get_persona_name"), "");
}

// A client that will not start leaves the game without Steam for good: a second start-up is
// refused as already done, and the shutdown neither takes anything down nor waits.
TEST(SteamStart, AClientThatWillNotStartLeavesTheGameWithoutSteam)
{
    Harness_Start();
    struct Case
    {
        const char* name;
        const char* scenario;
    };
    const Case cases[] = {
        {"the client refuses", R"({"init": false})"},
        {"no scenario", ""},
        {"a scenario that is no JSON", "{"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CSteamTestSession steam(c.scenario, 480);
        EXPECT_EQ(steam.Log(),
                  "Steam_Init\n"
                  "Steam - SteamAPI_InitSafe\n"
                  "SteamAPI_InitSafe() failed\n"
                  "Steam_Init\n"
                  "SteamInit failed: Steam must be running to play this game (SteamAPI_InitSafe() failed)\n");
        EXPECT_STREQ(Steam_LastError(),
                     "Steam must be running to play this game (SteamAPI_InitSafe() failed)");
        EXPECT_EQ(SteamMainTest_Call("steam_initialised"), "0");
        EXPECT_EQ(SteamMainTest_Call("steam_is_user_logged_on"), "-1");
        steam.ClearLog();
        Steam_Init();
        EXPECT_EQ(steam.Log(), "Steam already initialised\n");
        steam.ClearLog();
        EXPECT_LT(steam.Shutdown(), 1000);
        EXPECT_EQ(steam.Log(), "Not shutting down steam as it is not initialised\n");
    }
}

// The interfaces are asked for in turn until the client withholds one: what comes after it is
// missing too, and the built-ins that need a missing interface answer without it.
TEST(SteamStart, AWithheldInterfaceLeavesItAndTheLaterOnesOut)
{
    Harness_Start();
    {
        CSteamTestSession steam(R"({"missing_interfaces": ["SteamFriends015"], "persona_name": "Ann"})");
        EXPECT_NE(steam.Log().find("LoadSteamLib and _steamInit both ok\n"), std::string::npos)
            << steam.Log();
        EXPECT_EQ(Steam_Context().m_user != nullptr, true);
        EXPECT_EQ(Steam_Context().m_friends, nullptr);
        EXPECT_EQ(Steam_Context().m_utils, nullptr);
        EXPECT_EQ(SteamMainTest_Call("steam_get_persona_name"), "Unknown");
        EXPECT_EQ(Test_Print(Test_CallBuiltin("steam_activate_overlay", {Test_Real(0)}).Get()), "0");
        EXPECT_EQ(
            Test_Print(Test_CallBuiltin("steam_activate_overlay_browser", {Test_Str("https://x")}).Get()),
            "0");
        EXPECT_EQ(SteamMainTest_Call("steam_is_overlay_enabled"), "0");
        EXPECT_EQ(SteamMainTest_Call("steam_is_user_logged_on"), "1");
        // No statistics interface: nothing was asked for, and nothing ever arrives.
        steam.Frames(3);
        EXPECT_EQ(SteamMainTest_Call("steam_stats_ready"), "0");
        EXPECT_EQ(steam.Journal(), "SteamAPI_InitSafe 480\n");
    }
    {
        CSteamTestSession steam(
            R"({"missing_interfaces": ["STEAMVIDEO_INTERFACE_V001"], "persona_name": "Ann"})");
        EXPECT_EQ(SteamMainTest_Call("steam_get_persona_name"), "Ann");
        EXPECT_NE(Steam_Context().m_ugc, nullptr);
        EXPECT_EQ(Steam_Context().m_video, nullptr);
    }
}
