// The Steam family: the overlay, persona names, screenshots, user and app queries, statistics,
// achievements and leaderboards (the cloud-file and workshop built-ins of its table are in
// Function_Steam_Workshop.cpp). While Steam is not running every built-in but
// steam_initialised answers its default without reading its arguments (steam_activate_overlay
// reads its one first): -1 for most, 0 for the overlay pages and steam_get_user_persona_name,
// the empty string for texts, the 64-bit -1 for 64-bit results.
#include "Files/Function/Function_Steam.h"

#include "Files/Code/Code_Args.h"
#include "Files/Code/Code_Function.h"
#include "Files/Code/Code_Value.h"
#include "Files/Function/Function_Steam_Workshop.h"
#include "Files/Steam/Steam_Friends.h"
#include "Files/Steam/Steam_Leaderboard.h"
#include "Files/Steam/Steam_Main.h"
#include "Files/Steam/Steam_UserStats.h"

namespace {
// Looks at the running state afresh on each call, so a script may call these built-ins at any
// time. It says nothing about the single interface pointers, which is why built-ins that call one
// directly test that pointer as well.
bool SteamFn_Off()
{
    return !Steam_IsInitialised();
}

// Turns a yes or no into the number 1 or 0. With the -1 the callers give while Steam is off, a
// script can tell three states apart: -1 for not running, 0 for no or failed, 1 for yes.
void SteamFn_Flag(RValue& result, bool on)
{
    RValue_SetReal(&result, on ? 1 : 0);
}

void SteamFn_Int64(RValue& result, int64_t value)
{
    // The order matters: the reset sets the kind itself, so it has to come before the two stores,
    // or it would undo them. The payload and the kind must then agree, because readers choose the
    // field by the kind.
    RValue_SetUndefined(&result);
    result.m_i64 = value;
    result.m_kind = VALUE_INT64;
}

void SteamFn_Text(RValue& result, const char* text)
{
    // Steam hands out plain C strings, so a null one is turned into the empty text here and
    // callers can pass a Steam result straight in without a test of their own.
    RValue_AssignString(&result, text ? text : "");
}

// The four getters from here on fetch the pointer from the shared context on each use instead of
// keeping a copy. Any of them may give null even while Steam is running, so a caller tests the
// pointer before calling through it; the context keeps ownership.
ISteamUser* SteamFn_User()
{
    return Steam_Context().m_user;
}
ISteamFriends* SteamFn_Friends()
{
    return Steam_Context().m_friends;
}
ISteamUtils* SteamFn_Utils()
{
    return Steam_Context().m_utils;
}
ISteamApps* SteamFn_Apps()
{
    return Steam_Context().m_apps;
}

// Shared tail of the two ranged downloads, which differ only in the kind they pass. It reads three
// arguments and does no running check, so the caller must have tested SteamFn_Off first and be
// registered with three arguments.
void SteamFn_Download(RValue& result, RValue* args, int32_t kind)
{
    const char* name = Arg_GetString(args, 0);
    const int32_t start = Arg_GetInt32(args, 1);
    const int32_t end = Arg_GetInt32(args, 2);
    RValue_SetReal(&result, Leaderboard_DownloadScores(name, kind, start, end));
}
}  // namespace

// ---- overlay, persona names, screenshots, user and app ----

void F_steam_activate_overlay(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    // This read comes before the running check, unlike in the rest of the family, so whatever the
    // conversion does with an unsuitable argument happens even while Steam is off. Moving it below
    // the check would change that for scripts.
    const int32_t index = Arg_GetInt32(args, 0);
    // Both this function and RValue_SetReal return nothing, so returning the call is legal C++ and
    // sets the default and leaves in one statement. The same form is used throughout the family.
    if (SteamFn_Off()) return RValue_SetReal(&result, -1);
    SteamFn_Flag(result, Steam_ActivateOverlay(index));
}

void F_steam_is_overlay_enabled(RValue& result, CInstance*, CInstance*, int, RValue*)
{
    if (SteamFn_Off()) return RValue_SetReal(&result, -1);
    // A missing utils interface answers 0 here and not -1, as the pointer test is part of the
    // condition. The -1 is kept for Steam not running at all.
    SteamFn_Flag(result, SteamFn_Utils() && SteamFn_Utils()->IsOverlayEnabled());
}

void F_steam_is_overlay_activated(RValue& result, CInstance*, CInstance*, int, RValue*)
{
    if (SteamFn_Off()) return RValue_SetReal(&result, -1);
    SteamFn_Flag(result, Steam_IsOverlayActivated());
}

void F_steam_get_persona_name(RValue& result, CInstance*, CInstance*, int, RValue*)
{
    if (SteamFn_Off()) return SteamFn_Text(result, "");
    // There are two different fallbacks: the empty text while Steam is off, and "Unknown" when
    // Steam runs without a friends interface. A null name from Steam itself becomes the empty text
    // in SteamFn_Text.
    SteamFn_Text(result, SteamFn_Friends() ? SteamFn_Friends()->GetPersonaName() : "Unknown");
}

void F_steam_initialised(RValue& result, CInstance*, CInstance*, int, RValue*)
{
    // Needs no guard, since the running state is the answer itself: 0 while Steam is off, never
    // -1. Scripts can use it to tell a default answer of another built-in from a real one.
    SteamFn_Flag(result, Steam_IsInitialised());
}

void F_steam_is_screenshot_requested(RValue& result, CInstance*, CInstance*, int, RValue*)
{
    if (SteamFn_Off()) return RValue_SetReal(&result, -1);
    SteamFn_Flag(result, Steam_TakeScreenshotRequest());
}

void F_steam_send_screenshot(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    if (SteamFn_Off()) return RValue_SetReal(&result, -1);
    // The arguments are read into locals one by one, so the reads run in the order 0, 1, 2. C++
    // leaves open the order in which the arguments of one call are evaluated, so reads nested in
    // the call could run in any order.
    const char* name = Arg_GetString(args, 0);
    const int32_t width = Arg_GetInt32(args, 1);
    const int32_t height = Arg_GetInt32(args, 2);
    RValue_SetReal(&result, Steam_SendScreenshot(name, width, height));
}

void F_steam_is_user_logged_on(RValue& result, CInstance*, CInstance*, int, RValue*)
{
    if (SteamFn_Off()) return RValue_SetReal(&result, -1);
    SteamFn_Flag(result, SteamFn_User() && SteamFn_User()->BLoggedOn());
}

void F_steam_get_user_steam_id(RValue& result, CInstance*, CInstance*, int, RValue*)
{
    // Here a missing user interface counts as not running and gives the 64-bit -1, whereas
    // steam_is_user_logged_on answers 0 in that case.
    if (SteamFn_Off() || !SteamFn_User()) return SteamFn_Int64(result, -1);
    // The id stays a 64-bit integer because a double can't hold it. Ids of ordinary accounts lie
    // just above 76561197960265728, where neighbouring doubles are 16 apart, so as a real the ids
    // of up to 16 accounts would fall together.
    SteamFn_Int64(result, int64_t(SteamFn_User()->GetSteamID()));
}

// Kept on purpose: the one argument of the two language queries is not read.
void F_steam_current_game_language(RValue& result, CInstance*, CInstance*, int, RValue*)
{
    if (SteamFn_Off() || !SteamFn_Apps()) return SteamFn_Text(result, "");
    SteamFn_Text(result, SteamFn_Apps()->GetCurrentGameLanguage());
}

void F_steam_available_languages(RValue& result, CInstance*, CInstance*, int, RValue*)
{
    if (SteamFn_Off() || !SteamFn_Apps()) return SteamFn_Text(result, "");
    SteamFn_Text(result, SteamFn_Apps()->GetAvailableGameLanguages());
}

void F_steam_activate_overlay_browser(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    // 0 stands for not running in the three overlay page built-ins, so 0 and 1 are their only
    // answers and a script can treat the result as a plain flag. The guard also covers a missing
    // friends interface.
    if (SteamFn_Off() || !SteamFn_Friends()) return RValue_SetReal(&result, 0);
    SteamFn_Friends()->ActivateGameOverlayToWebPage(Arg_GetString(args, 0));
    // Steam reports nothing back from the call above, so 1 means only that the request was handed
    // over, not that a page was opened.
    RValue_SetReal(&result, 1);
}

void F_steam_activate_overlay_user(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    if (SteamFn_Off() || !SteamFn_Friends()) return RValue_SetReal(&result, 0);
    const char* dialog = Arg_GetString(args, 0);
    const int64_t steamId = Arg_GetInt64(args, 1);
    // The id arrives as a signed 64-bit value and Steam takes an unsigned one. The cast keeps the
    // bits, so an id obtained from steam_get_user_steam_id comes back unchanged.
    SteamFn_Friends()->ActivateGameOverlayToUser(dialog, uint64_t(steamId));
    RValue_SetReal(&result, 1);
}

void F_steam_activate_overlay_store(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    if (SteamFn_Off() || !SteamFn_Friends()) return RValue_SetReal(&result, 0);
    SteamFn_Friends()->ActivateGameOverlayToStore(uint32_t(Arg_GetInt32(args, 0)), 0);
    RValue_SetReal(&result, 1);
}

void F_steam_get_user_persona_name(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    if (SteamFn_Off()) return RValue_SetReal(&result, 0);
    // The answer is the number the request returns, not the name: no text is put into the result
    // here. The 0 given while Steam is off is likewise a number, not an empty text.
    RValue_SetReal(&result, Steam_RequestUserPersonaName(uint64_t(Arg_GetInt64(args, 0))));
}

void F_steam_get_app_id(RValue& result, CInstance*, CInstance*, int, RValue*)
{
    if (SteamFn_Off() || !SteamFn_Utils()) return RValue_SetReal(&result, -1);
    // An app id is an unsigned 32-bit number, which a double holds exactly up to 4294967295. No
    // valid id can therefore be mistaken for the -1 above.
    RValue_SetReal(&result, double(SteamFn_Utils()->GetAppID()));
}

void F_steam_get_user_account_id(RValue& result, CInstance*, CInstance*, int, RValue*)
{
    if (SteamFn_Off() || !SteamFn_User()) return RValue_SetReal(&result, -1);
    // The account id is the low 32 bits of the 64-bit Steam id, and the cast to uint32_t drops the
    // upper half. For example 76561197960265729 is 0x0110000100000001 and gives 1. Without that
    // cast the whole id would go into a double and lose its lowest bits.
    RValue_SetReal(&result, double(uint32_t(SteamFn_User()->GetSteamID())));
}

// ---- statistics and achievements ----

void F_steam_set_achievement(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    if (SteamFn_Off()) return RValue_SetReal(&result, -1);
    SteamFn_Flag(result, Steam_SetAchievement(Arg_GetString(args, 0)));
}

void F_steam_get_achievement(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    if (SteamFn_Off()) return RValue_SetReal(&result, -1);
    SteamFn_Flag(result, Steam_GetAchievement(Arg_GetString(args, 0)));
}

void F_steam_clear_achievement(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    if (SteamFn_Off()) return RValue_SetReal(&result, -1);
    SteamFn_Flag(result, Steam_ClearAchievement(Arg_GetString(args, 0)));
}

void F_steam_set_stat_int(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    if (SteamFn_Off()) return RValue_SetReal(&result, -1);
    const char* name = Arg_GetString(args, 0);
    // Only the last argument is read inside the call; the name was read before it, which fixes the
    // order of the two reads. The other built-ins with several arguments follow the same pattern.
    SteamFn_Flag(result, Steam_SetStatInt(name, Arg_GetInt32(args, 1)));
}

void F_steam_set_stat_float(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    if (SteamFn_Off()) return RValue_SetReal(&result, -1);
    const char* name = Arg_GetString(args, 0);
    // The value is read as a real, not through Arg_GetInt32 as for the integer statistic, so its
    // fraction reaches Steam_SetStatFloat.
    SteamFn_Flag(result, Steam_SetStatFloat(name, Arg_GetReal(args, 1)));
}

void F_steam_set_stat_avg_rate(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    if (SteamFn_Off()) return RValue_SetReal(&result, -1);
    const char* name = Arg_GetString(args, 0);
    const double count = Arg_GetReal(args, 1);
    SteamFn_Flag(result, Steam_SetStatAvgRate(name, count, Arg_GetReal(args, 2)));
}

void F_steam_get_stat_int(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    if (SteamFn_Off()) return RValue_SetReal(&result, -1);
    // The statistic is passed on as it is, so one that is really worth -1 looks the same as Steam
    // being off. A script that must tell them apart asks steam_initialised first.
    RValue_SetReal(&result, Steam_GetStatInt(Arg_GetString(args, 0)));
}

// steam_get_stat_avg_rate reads the same float statistic.
void F_steam_get_stat_float(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    if (SteamFn_Off()) return RValue_SetReal(&result, -1);
    RValue_SetReal(&result, Steam_GetStatFloat(Arg_GetString(args, 0)));
}

void F_steam_reset_all_stats(RValue&, CInstance*, CInstance*, int, RValue*)
{
    // Neither of the two reset built-ins writes a result, whether Steam is running or not, so the
    // caller's result value stays as it was. The flag passed on is the only difference between
    // them: false here, true when achievements are to go as well.
    if (!SteamFn_Off()) Steam_ResetAllStats(false);
}

void F_steam_reset_all_stats_achievements(RValue&, CInstance*, CInstance*, int, RValue*)
{
    if (!SteamFn_Off()) Steam_ResetAllStats(true);
}

void F_steam_stats_ready(RValue& result, CInstance*, CInstance*, int, RValue*)
{
    if (SteamFn_Off()) return RValue_SetReal(&result, -1);
    SteamFn_Flag(result, Steam_StatsReceived());
}

// ---- leaderboards ----

void F_steam_create_leaderboard(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    if (SteamFn_Off()) return RValue_SetReal(&result, -1);
    const char* name = Arg_GetString(args, 0);
    const int32_t sortMethod = Arg_GetInt32(args, 1);
    // The sort method and the third argument go on as plain numbers without a range check here, so
    // unsuitable values reach Leaderboard_Create.
    RValue_SetReal(&result, Leaderboard_Create(name, sortMethod, Arg_GetInt32(args, 2)));
}

void F_steam_upload_score(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    if (SteamFn_Off()) return RValue_SetReal(&result, -1);
    const char* name = Arg_GetString(args, 0);
    // The four upload built-ins end in this one function and fill in what the script doesn't give:
    // -1 for no buffer and false for the last flag. So a score of 500 sent to "Best" becomes
    // ("Best", 500, -1, false), just as steam_upload_score_ext("Best", 500, false) does.
    RValue_SetReal(&result, Leaderboard_UploadScore(name, Arg_GetInt32(args, 1), -1, false));
}

void F_steam_download_scores_around_user(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    if (SteamFn_Off()) return RValue_SetReal(&result, -1);
    SteamFn_Download(result, args, kSteamDownloadAroundUser);
}

void F_steam_download_scores(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    if (SteamFn_Off()) return RValue_SetReal(&result, -1);
    SteamFn_Download(result, args, kSteamDownloadGlobal);
}

void F_steam_download_friends_scores(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    if (SteamFn_Off()) return RValue_SetReal(&result, -1);
    // Doesn't go through SteamFn_Download, because this built-in is registered with one argument
    // and that helper would read two more beyond it. The range is given as 0, 0 instead.
    RValue_SetReal(&result, Leaderboard_DownloadScores(Arg_GetString(args, 0), kSteamDownloadFriends, 0, 0));
}

void F_steam_upload_score_buffer(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    if (SteamFn_Off()) return RValue_SetReal(&result, -1);
    const char* name = Arg_GetString(args, 0);
    const int32_t score = Arg_GetInt32(args, 1);
    // The buffer number isn't tested here, so a script that passes -1 makes the same call as
    // steam_upload_score.
    RValue_SetReal(&result, Leaderboard_UploadScore(name, score, Arg_GetInt32(args, 2), false));
}

void F_steam_upload_score_ext(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    if (SteamFn_Off()) return RValue_SetReal(&result, -1);
    const char* name = Arg_GetString(args, 0);
    const int32_t score = Arg_GetInt32(args, 1);
    RValue_SetReal(&result, Leaderboard_UploadScore(name, score, -1, Arg_GetBool(args, 2)));
}

void F_steam_upload_score_buffer_ext(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    if (SteamFn_Off()) return RValue_SetReal(&result, -1);
    const char* name = Arg_GetString(args, 0);
    const int32_t score = Arg_GetInt32(args, 1);
    const int32_t buffer = Arg_GetInt32(args, 2);
    // The full form, with all four values from the script. The flag is the fourth argument here
    // but the third in steam_upload_score_ext, so the index differs between the two.
    RValue_SetReal(&result, Leaderboard_UploadScore(name, score, buffer, Arg_GetBool(args, 3)));
}

// The order is behaviour: a built-in's id is its index in the global table.
static const TBuiltinReg kSteamBuiltins[] = {
    {"steam_activate_overlay", F_steam_activate_overlay, 1},
    {"steam_is_overlay_enabled", F_steam_is_overlay_enabled, 0},
    {"steam_is_overlay_activated", F_steam_is_overlay_activated, 0},
    {"steam_get_persona_name", F_steam_get_persona_name, 0},
    {"steam_initialised", F_steam_initialised, 0},
    {"steam_is_cloud_enabled_for_app", F_steam_is_cloud_enabled_for_app, 0},
    {"steam_is_cloud_enabled_for_account", F_steam_is_cloud_enabled_for_account, 0},
    {"steam_file_persisted", F_steam_file_persisted, 1},
    {"steam_get_quota_total", F_steam_get_quota_total, 0},
    {"steam_get_quota_free", F_steam_get_quota_free, 0},
    {"steam_file_write", F_steam_file_write, 3},
    {"steam_file_write_file", F_steam_file_write_file, 2},
    {"steam_file_read", F_steam_file_read, 1},
    {"steam_file_delete", F_steam_file_delete, 1},
    {"steam_file_exists", F_steam_file_exists, 1},
    {"steam_file_size", F_steam_file_size, 1},
    {"steam_file_share", F_steam_file_share, 1},
    {"steam_publish_workshop_file", F_steam_publish_workshop_file, 4},
    {"steam_is_screenshot_requested", F_steam_is_screenshot_requested, 0},
    {"steam_send_screenshot", F_steam_send_screenshot, 3},
    {"steam_is_user_logged_on", F_steam_is_user_logged_on, 0},
    {"steam_get_user_steam_id", F_steam_get_user_steam_id, 0},
    {"steam_current_game_language", F_steam_current_game_language, 1},
    {"steam_available_languages", F_steam_available_languages, 1},
    {"steam_activate_overlay_browser", F_steam_activate_overlay_browser, 1},
    {"steam_activate_overlay_user", F_steam_activate_overlay_user, 2},
    {"steam_activate_overlay_store", F_steam_activate_overlay_store, 1},
    {"steam_get_user_persona_name", F_steam_get_user_persona_name, 1},
    {"steam_set_achievement", F_steam_set_achievement, 1},
    {"steam_get_achievement", F_steam_get_achievement, 1},
    {"steam_clear_achievement", F_steam_clear_achievement, 1},
    {"steam_set_stat_int", F_steam_set_stat_int, 2},
    {"steam_set_stat_float", F_steam_set_stat_float, 2},
    {"steam_set_stat_avg_rate", F_steam_set_stat_avg_rate, 3},
    {"steam_get_stat_int", F_steam_get_stat_int, 1},
    {"steam_get_stat_float", F_steam_get_stat_float, 1},
    {"steam_get_stat_avg_rate", F_steam_get_stat_float, 1},
    {"steam_reset_all_stats", F_steam_reset_all_stats, 0},
    {"steam_reset_all_stats_achievements", F_steam_reset_all_stats_achievements, 0},
    {"steam_stats_ready", F_steam_stats_ready, 0},
    {"steam_create_leaderboard", F_steam_create_leaderboard, 3},
    {"steam_upload_score", F_steam_upload_score, 2},
    {"steam_download_scores_around_user", F_steam_download_scores_around_user, 3},
    {"steam_download_scores", F_steam_download_scores, 3},
    {"steam_download_friends_scores", F_steam_download_friends_scores, 1},
    {"steam_upload_score_buffer", F_steam_upload_score_buffer, 3},
    {"steam_upload_score_ext", F_steam_upload_score_ext, 3},
    {"steam_upload_score_buffer_ext", F_steam_upload_score_buffer_ext, 4},
    {"steam_get_app_id", F_steam_get_app_id, 0},
    {"steam_get_user_account_id", F_steam_get_user_account_id, 0},
    {"steam_ugc_download", F_steam_ugc_download, 2},
    {"steam_ugc_create_item", F_steam_ugc_create_item, 2},
    {"steam_ugc_start_item_update", F_steam_ugc_start_item_update, 2},
    {"steam_ugc_set_item_title", F_steam_ugc_set_item_title, 2},
    {"steam_ugc_set_item_description", F_steam_ugc_set_item_description, 2},
    {"steam_ugc_set_item_visibility", F_steam_ugc_set_item_visibility, 2},
    {"steam_ugc_set_item_tags", F_steam_ugc_set_item_tags, 2},
    {"steam_ugc_set_item_content", F_steam_ugc_set_item_content, 2},
    {"steam_ugc_set_item_preview", F_steam_ugc_set_item_preview, 2},
    {"steam_ugc_submit_item_update", F_steam_ugc_submit_item_update, 2},
    {"steam_ugc_get_item_update_progress", F_steam_ugc_get_item_update_progress, 2},
    {"steam_ugc_subscribe_item", F_steam_ugc_subscribe_item, 1},
    {"steam_ugc_unsubscribe_item", F_steam_ugc_unsubscribe_item, 1},
    {"steam_ugc_num_subscribed_items", F_steam_ugc_num_subscribed_items, 0},
    {"steam_ugc_get_subscribed_items", F_steam_ugc_get_subscribed_items, 1},
    {"steam_ugc_get_item_install_info", F_steam_ugc_get_item_install_info, 2},
    {"steam_ugc_get_item_update_info", F_steam_ugc_get_item_update_info, 2},
    {"steam_ugc_request_item_details", F_steam_ugc_request_item_details, 2},
    {"steam_ugc_create_query_user", F_steam_ugc_create_query_user, 4},
    {"steam_ugc_create_query_user_ex", F_steam_ugc_create_query_user_ex, 7},
    {"steam_ugc_create_query_all", F_steam_ugc_create_query_all, 3},
    {"steam_ugc_create_query_all_ex", F_steam_ugc_create_query_all_ex, 5},
    {"steam_ugc_query_set_cloud_filename_filter", F_steam_ugc_query_set_cloud_filename_filter, 2},
    {"steam_ugc_query_set_match_any_tag", F_steam_ugc_query_set_match_any_tag, 2},
    {"steam_ugc_query_set_search_text", F_steam_ugc_query_set_search_text, 2},
    {"steam_ugc_query_set_ranked_by_trend_days", F_steam_ugc_query_set_ranked_by_trend_days, 2},
    {"steam_ugc_query_add_required_tag", F_steam_ugc_query_add_required_tag, 2},
    {"steam_ugc_query_add_excluded_tag", F_steam_ugc_query_add_excluded_tag, 2},
    {"steam_ugc_query_set_return_long_description", F_steam_ugc_query_set_return_long_description, 2},
    {"steam_ugc_query_set_return_total_only", F_steam_ugc_query_set_return_total_only, 2},
    {"steam_ugc_query_set_allow_cached_response", F_steam_ugc_query_set_allow_cached_response, 2},
    {"steam_ugc_send_query", F_steam_ugc_send_query, 1},
};

void Steam_RegisterBuiltins()
{
    // Nothing is tested after this, so the table is registered even when Steam didn't start. That
    // keeps the ids of the built-ins registered later the same with or without Steam, and scripts
    // then get the defaults from the guards above.
    Steam_Init();
    // The count comes from the array, 82 entries now, so a new row needs no other change here. A
    // row put in the middle moves the id of each one after it: one inserted before
    // steam_get_app_id, at index 48 of this table, would shift 34 built-ins.
    Code_Function_RegisterTable(kSteamBuiltins, sizeof kSteamBuiltins / sizeof kSteamBuiltins[0]);
}
