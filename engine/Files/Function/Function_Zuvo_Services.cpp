// The platform-service family's achievement, cloud, advertising, rating, clickable,
// social-network and analytics names. No back end exists on this platform: requests are
// checked as the names promise and then go to empty services.
#include "Files/Function/Function_Zuvo.h"

#include "Files/Base/Console.h"
#include "Files/Code/Code_Args.h"
#include "Files/Code/Code_Error.h"
#include "Files/Code/Code_Function.h"
#include "Files/Code/Code_Value.h"
#include "Files/IO/LoadSave.h"
#include "Files/Run/Run_Async.h"
#include "Files/Support/Support_Achievement.h"
#include "Files/Support/Support_Zuvo.h"
#include "Platform/MemoryManager.h"

#include <cstring>

namespace {
// The checks of achievement_post and its kin: exactly a string and a number.
bool ZuvoServices_NameAndNumber(int argc, const RValue* args)
{
    // The count is tested first because the next check reads args[0] and args[1], which exist only
    // once argc is known to be 2.
    if (argc != 2) {
        Error_ReportFatal("Illegal argument count", false);
        return false;
    }
    // The order matters: ("level1", 50) passes, while (50, "level1") is reported although it holds
    // one string and one number.
    if (args[0].Kind() != VALUE_STRING || !Zuvo_IsNumber(args[1])) {
        Error_ReportFatal("Illegal argument type", false);
        return false;
    }
    return true;
}

// The checks of the cloud saves: exactly two arguments, at least one of them a string.
bool ZuvoServices_CloudArgs(int argc, const RValue* args)
{
    // As in the name-and-number check, the count comes first so that both arguments can be read
    // below.
    if (argc != 2) {
        Error_ReportFatal("Illegal argument count", false);
        return false;
    }
    // This fails only when neither argument is a string: ("save.dat", 3) and (3, "note") both
    // pass, (1, 2) is reported. A caller therefore knows that there are two arguments, but not
    // which of them is the string.
    if (args[0].Kind() != VALUE_STRING && args[1].Kind() != VALUE_STRING) {
        Error_ReportFatal("Illegal argument type", false);
        return false;
    }
    return true;
}

// An advertising slot of 0..4, or false after the report.
bool ZuvoServices_Slot(int32_t slot)
{
    // Both ends are included, so 0 and 4 pass while -1 and 5 are reported. Some callers drop the
    // returned value and call this for the report alone.
    if (slot >= 0 && slot <= 4) return true;
    Error_ReportFatal("Illegal advertising slot number", false);
    return false;
}
}  // namespace

// ---- achievements ----

void F_achievement_post(RValue& result, CInstance*, CInstance*, int argc, RValue* args)
{
    // The result is set before any check, and nothing below writes it again, so a script reads 0
    // after bad arguments, an unavailable service and a completed post alike.
    RValue_SetReal(&result, 0);
    // The arguments are checked before availability, so a wrong call is reported even while
    // achievements are unavailable.
    if (!ZuvoServices_NameAndNumber(argc, args) || !Achievements_IsAvailable()) return;
    // The service's function pointer is fetched once and tested before use; an unset one makes the
    // call do nothing.
    if (auto post = Achievements_Service().post) post(Arg_GetString(args, 0), Arg_GetFloat(args, 1));
}

// Works as achievement_post does, but through the service's postScore entry, and the number is
// read as a 32-bit integer instead of a float.
void F_achievement_post_score(RValue& result, CInstance*, CInstance*, int argc, RValue* args)
{
    RValue_SetReal(&result, 0);
    if (!ZuvoServices_NameAndNumber(argc, args) || !Achievements_IsAvailable()) return;
    if (auto post = Achievements_Service().postScore) post(Arg_GetString(args, 0), Arg_GetInt32(args, 1));
}

// Same checks and same fixed result as achievement_post. The amount goes to the service as a
// float, and any adding up is left to the service, since no total is kept here.
void F_achievement_increment(RValue& result, CInstance*, CInstance*, int argc, RValue* args)
{
    RValue_SetReal(&result, 0);
    if (!ZuvoServices_NameAndNumber(argc, args) || !Achievements_IsAvailable()) return;
    if (auto add = Achievements_Service().increment) add(Arg_GetString(args, 0), Arg_GetFloat(args, 1));
}

// Turns the same availability test that guards the posting functions into 1 or 0 for the script.
void F_achievement_available(RValue& result, CInstance*, CInstance*, int, RValue*)
{
    RValue_SetReal(&result, Achievements_IsAvailable() ? 1 : 0);
}

// Its argument is not looked at: the call leaves a line on the debug console and answers 0.
void F_achievement_event(RValue& result, CInstance*, CInstance*, int, RValue*)
{
    g_debugConsole->Output("Calling F_Zuvo_AchievementEvent\n");
    RValue_SetReal(&result, 0);
}

void F_openfeint_accept_challenge(RValue& result, CInstance*, CInstance*, int, RValue*)
{
    // The slot is released before a new string is written into it, so that anything it still owned
    // is not lost. The answer is a string and not the number 0 that the other functions here give.
    RValue_Free(&result);
    RValue_CreateString(&result, "");
}

// ---- cloud ----

void F_cloud_file_save(RValue& result, CInstance*, CInstance*, int argc, RValue* args)
{
    // This 0 survives only when the argument check fails or the file cannot be read; past those
    // points it is replaced by the request id.
    RValue_SetReal(&result, 0);
    if (!ZuvoServices_CloudArgs(argc, args)) return;
    const char* name = Arg_GetString(args, 0);
    size_t size = 0;
    // A save file of this name wins over a file shipped in the bundle. Whichever reader runs also
    // fills in size, and the buffer it returns is freed by this function.
    char* data = LoadSave_SaveFileExists(name) ? LoadSave_ReadSaveFile(name, &size)
                                               : LoadSave_ReadBundleFile(name, &size);
    if (!data) {
        g_debugConsole->Output("ERROR!!! :: Failed to open file: %s\n", name);
        return;
    }
    // The bytes go with their explicit size, since a file may contain zero bytes. The outcome is
    // not returned here but handed to CloudAsync_OnResult.
    if (auto save = Cloud_Service().save) save(data, size, Arg_GetString(args, 1), CloudAsync_OnResult);
    // The buffer is released as soon as save returns, so a service that works on later must have
    // taken its own copy of the data.
    MemoryManager::Free(data);
    RValue_SetReal(&result, Async_NextRequestId());
}

void F_cloud_string_save(RValue& result, CInstance*, CInstance*, int argc, RValue* args)
{
    RValue_SetReal(&result, 0);
    if (!ZuvoServices_CloudArgs(argc, args)) return;
    const char* text = Arg_GetString(args, 0);
    // The length leaves out the closing zero: "abc" is sent with size 3. Unlike the file version,
    // nothing is freed here, because the text belongs to the argument.
    if (auto save = Cloud_Service().save)
        save(text, std::strlen(text), Arg_GetString(args, 1), CloudAsync_OnResult);
    RValue_SetReal(&result, Async_NextRequestId());
}

// Needs no arguments and so no check; the id is answered whether or not a synchronise function is
// set.
void F_cloud_synchronise(RValue& result, CInstance*, CInstance*, int, RValue*)
{
    if (auto synchronise = Cloud_Service().synchronise) synchronise(CloudAsync_OnResult);
    RValue_SetReal(&result, Async_NextRequestId());
}

// ---- advertising ----

void F_ads_disable(RValue&, CInstance*, CInstance*, int argc, RValue* args)
{
    // Zuvo_DisableAds is registered with no arguments and ads_disable with one, both on this
    // function. Without an argument, slot 0 stands in, which passes the check and keeps args[0]
    // from being read.
    ZuvoServices_Slot(argc > 0 ? Arg_GetInt32(args, 0) : 0);
}

// Serves both the width and the height name, which is possible because either answer is 0. After a
// bad slot the result is left as it came in.
void F_ads_get_display_size(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    if (ZuvoServices_Slot(Arg_GetInt32(args, 0))) RValue_SetReal(&result, 0);
}

void F_ads_move(RValue&, CInstance*, CInstance*, int, RValue* args)
{
    // The slot is the third argument, after two that are ignored. The index relies on the count of
    // 3 in this function's table row.
    ZuvoServices_Slot(Arg_GetInt32(args, 2));
}

// ---- analytics ----

void F_analytics_event(RValue&, CInstance*, CInstance*, int, RValue* args)
{
    if (auto event = Analytics_Service().event) event(Arg_GetString(args, 0));
}

// The argument count is passed along because this name is registered with -1 instead of a fixed
// number.
void F_analytics_event_ext(RValue&, CInstance*, CInstance*, int argc, RValue* args)
{
    Zuvo_AnalyticsEventExt(argc, args);
}

// The orientation can be neither locked nor freed on this platform: the window keeps its own.
void F_os_lock_orientation(RValue&, CInstance*, CInstance*, int, RValue* args)
{
    // The argument is still read as a number, but its value is dropped and the result is not
    // written.
    Arg_GetReal(args, 0);
}

// Each row holds the script name, the function and its argument count. Several names share one
// function: Zuvo_PostAchievement and achievement_post both run F_achievement_post, so a change
// there reaches both.
const TBuiltinReg kZuvoAchievementBuiltins[] = {
    {"Zuvo_LoginAchievements", F_Zuvo_Nothing, 0},
    {"Zuvo_LogoutAchievements", F_Zuvo_Nothing, 0},
    {"Zuvo_PostAchievement", F_achievement_post, 2},
    {"Zuvo_PostScore", F_achievement_post_score, 2},
    {"Zuvo_AchievementsAvailable", F_achievement_available, 0},
    {"Zuvo_OF_IsOnline", F_Zuvo_Zero, 0},
    {"Zuvo_OF_AddAchievement", F_Zuvo_Nothing, 2},
    {"Zuvo_OF_AddLeaderboard", F_Zuvo_Nothing, 3},
    {"achievement_login", F_Zuvo_Nothing, 0},
    {"achievement_logout", F_Zuvo_Nothing, 0},
    {"achievement_post", F_achievement_post, 2},
    {"achievement_increment", F_achievement_increment, 2},
    {"achievement_post_score", F_achievement_post_score, 2},
    {"achievement_available", F_achievement_available, 0},
    {"achievement_login_status", F_Zuvo_Zero, 0},
    {"achievement_reset", F_Zuvo_Nothing, 0},
    {"achievement_show_achievements", F_Zuvo_Nothing, 0},
    {"achievement_show_leaderboards", F_Zuvo_Nothing, 0},
    {"achievement_load_friends", F_Zuvo_Nothing, 0},
    {"achievement_load_leaderboard", F_Zuvo_Zero, 4},
    {"achievement_load_progress", F_Zuvo_Zero, 0},
    {"achievement_send_challenge", F_Zuvo_Zero, 5},
    {"achievement_get_challenges", F_Zuvo_Nothing, 0},
    {"achievement_get_info", F_Zuvo_Zero, 1},
    {"achievement_get_pic", F_Zuvo_Nothing, 1},
    {"achievement_event", F_achievement_event, 1},
    {"achievement_show", F_Zuvo_Nothing, 2},
    {"achievement_show_challenge_notifications", F_Zuvo_Nothing, 3},
    {"achievement_map_achievement", F_Zuvo_Nothing, 2},
    {"achievement_map_leaderboard", F_Zuvo_Nothing, 3},
};
// Computed beside the table because sizeof needs the full array; an extern declaration without a
// size could not supply it.
const size_t kZuvoAchievementBuiltinCount =
    sizeof kZuvoAchievementBuiltins / sizeof kZuvoAchievementBuiltins[0];

// These functions read args[0] and args[1] only after their own count check, so the 2 here and the
// test in ZuvoServices_CloudArgs must stay in step.
const TBuiltinReg kZuvoCloudBuiltins[] = {
    {"cloud_file_save", F_cloud_file_save, 2},
    {"cloud_string_save", F_cloud_string_save, 2},
    {"cloud_synchronise", F_cloud_synchronise, 0},
};
const size_t kZuvoCloudBuiltinCount = sizeof kZuvoCloudBuiltins / sizeof kZuvoCloudBuiltins[0];

// Advertising and rating, the clickable areas and the shop's rating page.
const TBuiltinReg kZuvoAdsBuiltins[] = {
    {"Zuvo_EnableAds", F_Zuvo_Nothing, 5},
    {"Zuvo_DisableAds", F_ads_disable, 0},
    {"ads_enable", F_Zuvo_Nothing, 3},
    {"ads_disable", F_ads_disable, 1},
    {"ads_setup", F_Zuvo_Nothing, 2},
    {"ads_engagement_launch", F_Zuvo_Nothing, 1},
    {"ads_engagement_available", F_Zuvo_Zero, 1},
    {"ads_engagement_active", F_Zuvo_Zero, 1},
    {"ads_event", F_Zuvo_Nothing, 1},
    {"ads_event_preload", F_Zuvo_Nothing, 1},
    {"ads_set_reward_callback", F_Zuvo_Nothing, 1},
    {"ads_get_display_height", F_ads_get_display_size, 1},
    {"ads_get_display_width", F_ads_get_display_size, 1},
    {"ads_move", F_ads_move, 3},
    {"ads_interstitial_available", F_Zuvo_Zero, 0},
    {"ads_interstitial_display", F_Zuvo_Zero, 0},
    {"clickable_add", F_Zuvo_Nothing, 6},
    {"clickable_add_ext", F_Zuvo_Nothing, 8},
    {"clickable_change", F_Zuvo_Nothing, 4},
    {"clickable_change_ext", F_Zuvo_Nothing, 5},
    {"clickable_delete", F_Zuvo_Nothing, 1},
    {"clickable_exists", F_Zuvo_Nothing, 1},
    {"clickable_set_style", F_Zuvo_Nothing, 2},
    {"Zuvo_LeaveRating", F_Zuvo_Nothing, 4},
    {"shop_leave_rating", F_Zuvo_Nothing, 4},
};
const size_t kZuvoAdsBuiltinCount = sizeof kZuvoAdsBuiltins / sizeof kZuvoAdsBuiltins[0];

// Both accept-challenge names share the one function that answers with a string.
const TBuiltinReg kZuvoSocialBuiltins[] = {
    {"Zuvo_OF_StartDashboard", F_Zuvo_Nothing, 0},
    {"Zuvo_OF_SendChallenge", F_Zuvo_Nothing, 3},
    {"Zuvo_OF_SendChallengeResult", F_Zuvo_Nothing, 2},
    {"Zuvo_OF_SendInvite", F_Zuvo_Nothing, 1},
    {"Zuvo_OF_SendSocial", F_Zuvo_Nothing, 3},
    {"Zuvo_OF_SetURL", F_Zuvo_Nothing, 1},
    {"Zuvo_OF_AcceptChallenge", F_openfeint_accept_challenge, 0},
    {"openfeint_start", F_Zuvo_Nothing, 0},
    {"openfeint_send_challenge", F_Zuvo_Nothing, 3},
    {"openfeint_send_result", F_Zuvo_Nothing, 2},
    {"openfeint_send_invite", F_Zuvo_Nothing, 1},
    {"openfeint_send_social", F_Zuvo_Nothing, 3},
    {"openfeint_set_url", F_Zuvo_Nothing, 1},
    {"openfeint_accept_challenge", F_openfeint_accept_challenge, 0},
};
const size_t kZuvoSocialBuiltinCount = sizeof kZuvoSocialBuiltins / sizeof kZuvoSocialBuiltins[0];

// The -1 row is the one whose function receives argc and passes it on; the others read at most
// args[0], matching their count of 1.
const TBuiltinReg kZuvoAnalyticsBuiltins[] = {
    {"os_powersave_enable", F_Zuvo_Nothing, 1},
    {"os_lock_orientation", F_os_lock_orientation, 1},
    {"analytics_event", F_analytics_event, 1},
    {"analytics_event_ext", F_analytics_event_ext, -1},
};
const size_t kZuvoAnalyticsBuiltinCount = sizeof kZuvoAnalyticsBuiltins / sizeof kZuvoAnalyticsBuiltins[0];
