// The Steam cloud files and the workshop: writing, reading and sharing cloud files,
// publishing one as a workshop item, creating and updating items, subscriptions, install and
// download information, downloads into the save area, and queries with their item details.
// Each built-in answers its not-running default without reading its arguments while Steam is
// not running or the client gave no interface for it.
#include "Files/Function/Function_Steam_Workshop.h"

#include "Files/Code/Code_Args.h"
#include "Files/Code/Code_Value.h"
#include "Files/Steam/Steam_Main.h"
#include "Files/Steam/Steam_RemoteStorage.h"
#include "Files/Steam/Steam_UGC.h"
#include "Files/Steam/Steam_UGCQuery.h"

#include <cstring>
#include <string>
#include <vector>

namespace {
// The remote-storage and UGC interfaces, or null while Steam is not running.
ISteamRemoteStorage* SteamWorkshopFn_Storage()
{
    // Folds two conditions into one null: Steam not running, and no interface from the client.
    // Callers therefore need just one test. Built-ins that call the interface themselves keep the
    // pointer, while those that hand over to a Steam_ or Workshop_ function only test it.
    return Steam_IsInitialised() ? Steam_Context().m_remoteStorage : nullptr;
}
ISteamUGC* SteamWorkshopFn_UGC()
{
    return Steam_IsInitialised() ? Steam_Context().m_ugc : nullptr;
}

// 1 for success and 0 for failure, which leaves the -1 of the guards free to mean that Steam or
// the interface is absent.
void SteamWorkshopFn_Flag(RValue& result, bool on)
{
    RValue_SetReal(&result, on ? 1 : 0);
}

void SteamWorkshopFn_Int64(RValue& result, uint64_t value)
{
    RValue_SetUndefined(&result);
    // The cast keeps all 64 bits, so a handle with every bit set reads as -1 in a script.
    // SteamWorkshopFn_Handle casts it back to the same unsigned value when the script passes it in
    // again.
    result.m_i64 = int64_t(value);
    result.m_kind = VALUE_INT64;
}

// Serves both query handles and item update handles. Both are unsigned 64-bit numbers in
// Steamworks, so the result converts to UGCUpdateHandle_t without loss, but the compiler won't
// notice if one sort is passed for the other.
UGCQueryHandle_t SteamWorkshopFn_Handle(RValue* args, int index)
{
    return UGCQueryHandle_t(Arg_GetInt64(args, index));
}

// The texts of the first row of an array's string items, in order; nothing for another kind.
std::vector<const char*> SteamWorkshopFn_Tags(const RValue* value)
{
    // Holds bare pointers, not copies of the texts, so the list must not outlive the strings in
    // the script's array. The one caller uses it up within a single call.
    std::vector<const char*> tags;
    // The kind is tested first, because m_arr means something only when the value is an array. The
    // row count is tested before row 0 is touched, so an array without rows gives an empty list as
    // well.
    if (value->Kind() != VALUE_ARRAY || !value->m_arr || value->m_arr->m_rowCount < 1) return tags;
    const RefArrayRow& row = value->m_arr->m_rows[0];
    // Items of other kinds are skipped, not converted, and duplicates stay. The row ["map", 3,
    // "coop"] gives the two texts "map" and "coop", so the list can be shorter than the row.
    for (int32_t i = 0; i < row.m_length; ++i)
        if (row.m_items[i].Kind() == VALUE_STRING) tags.push_back(RValue_GetStringPtr(&row.m_items[i]));
    return tags;
}
}  // namespace

// ---- cloud files and publishing ----

void F_steam_is_cloud_enabled_for_app(RValue& result, CInstance*, CInstance*, int, RValue*)
{
    ISteamRemoteStorage* storage = SteamWorkshopFn_Storage();
    if (!storage) return RValue_SetReal(&result, -1);
    SteamWorkshopFn_Flag(result, storage->IsCloudEnabledForApp());
}

void F_steam_is_cloud_enabled_for_account(RValue& result, CInstance*, CInstance*, int, RValue*)
{
    ISteamRemoteStorage* storage = SteamWorkshopFn_Storage();
    if (!storage) return RValue_SetReal(&result, -1);
    SteamWorkshopFn_Flag(result, storage->IsCloudEnabledForAccount());
}

void F_steam_file_persisted(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    ISteamRemoteStorage* storage = SteamWorkshopFn_Storage();
    if (!storage) return RValue_SetReal(&result, -1);
    SteamWorkshopFn_Flag(result, storage->FilePersisted(Arg_GetString(args, 0)));
}

void F_steam_get_quota_total(RValue& result, CInstance*, CInstance*, int, RValue*)
{
    if (!SteamWorkshopFn_Storage()) return RValue_SetReal(&result, -1);
    // One call yields both numbers, and this built-in and steam_get_quota_free each pick one. Both
    // start at 0, so if the call leaves them alone the script sees 0, apart from the -1 of the
    // guard.
    double total = 0, available = 0;
    Steam_GetQuota(total, available);
    RValue_SetReal(&result, total);
}

void F_steam_get_quota_free(RValue& result, CInstance*, CInstance*, int, RValue*)
{
    if (!SteamWorkshopFn_Storage()) return RValue_SetReal(&result, -1);
    double total = 0, available = 0;
    Steam_GetQuota(total, available);
    RValue_SetReal(&result, available);
}

void F_steam_file_write(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    if (!SteamWorkshopFn_Storage()) return RValue_SetReal(&result, -1);
    const char* name = Arg_GetString(args, 0);
    const char* data = Arg_GetString(args, 1);
    const int32_t length = Arg_GetInt32(args, 2);
    // Passes both the real length of the text and the length the script asked for, so the callee
    // can compare them: the text "save" with a length of 10 arrives as 4 and 10. As strlen stops
    // at the first zero byte, data beyond one isn't counted.
    SteamWorkshopFn_Flag(result, Steam_FileWrite(name, data, std::strlen(data), length));
}

void F_steam_file_write_file(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    if (!SteamWorkshopFn_Storage()) return RValue_SetReal(&result, -1);
    const char* name = Arg_GetString(args, 0);
    SteamWorkshopFn_Flag(result, Steam_FileWriteFile(name, Arg_GetString(args, 1)));
}

void F_steam_file_read(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    if (!SteamWorkshopFn_Storage()) return RValue_AssignString(&result, "");
    // The returned string is a temporary that lives until the end of this statement, so its
    // c_str() may be used inside the call but not kept in a local pointer. As it is passed on as a
    // C string, the script sees the contents only up to the first zero byte.
    RValue_AssignString(&result, Steam_FileRead(Arg_GetString(args, 0)).c_str());
}

void F_steam_file_delete(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    ISteamRemoteStorage* storage = SteamWorkshopFn_Storage();
    if (!storage) return RValue_SetReal(&result, -1);
    SteamWorkshopFn_Flag(result, storage->FileDelete(Arg_GetString(args, 0)));
}

void F_steam_file_exists(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    ISteamRemoteStorage* storage = SteamWorkshopFn_Storage();
    if (!storage) return RValue_SetReal(&result, -1);
    SteamWorkshopFn_Flag(result, storage->FileExists(Arg_GetString(args, 0)));
}

void F_steam_file_size(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    ISteamRemoteStorage* storage = SteamWorkshopFn_Storage();
    if (!storage) return RValue_SetReal(&result, -1);
    // A size, not a flag: the number from Steam goes on unchanged, so this is not the built-in to
    // test for a file with; steam_file_exists is.
    RValue_SetReal(&result, storage->GetFileSize(Arg_GetString(args, 0)));
}

void F_steam_file_share(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    if (!SteamWorkshopFn_Storage()) return RValue_SetReal(&result, -1);
    SteamWorkshopFn_Flag(result, Steam_FileShare(Arg_GetString(args, 0)));
}

void F_steam_publish_workshop_file(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    if (!SteamWorkshopFn_Storage()) return RValue_SetReal(&result, -1);
    const char* file = Arg_GetString(args, 0);
    const char* preview = Arg_GetString(args, 1);
    const char* title = Arg_GetString(args, 2);
    // The first three texts are read into locals and the fourth inside the call, which fixes the
    // reading order. All four are plain texts, so swapping two of them would still compile.
    SteamWorkshopFn_Flag(result, Steam_PublishWorkshopFile(file, preview, title, Arg_GetString(args, 3)));
}

// ---- workshop items ----

void F_steam_ugc_download(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    // Tests the storage interface and not the UGC one as the built-ins after it do, because
    // downloading by content handle belongs to Steam's remote storage.
    if (!SteamWorkshopFn_Storage()) return RValue_SetReal(&result, -1);
    // This is the handle of a piece of content, not the id of a published item that the
    // subscription and install built-ins take. Both are 64-bit numbers, so a script can mix them
    // up without any error here.
    const UGCHandle_t content = UGCHandle_t(Arg_GetInt64(args, 0));
    RValue_SetReal(&result, Workshop_Download(content, Arg_GetString(args, 1)));
}

void F_steam_ugc_create_item(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    if (!SteamWorkshopFn_UGC()) return RValue_SetReal(&result, -1);
    // App ids are read as unsigned 32-bit values, so the upper half of their range isn't taken for
    // negative numbers.
    const AppId_t consumer = Arg_GetUInt32(args, 0);
    RValue_SetReal(&result, Workshop_CreateItem(consumer, Arg_GetInt32(args, 1)));
}

void F_steam_ugc_start_item_update(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    ISteamUGC* ugc = SteamWorkshopFn_UGC();
    if (!ugc) return;
    const AppId_t consumer = Arg_GetUInt32(args, 0);
    const PublishedFileId_t item = PublishedFileId_t(Arg_GetInt64(args, 1));
    // The handle opens an item update. The script has to keep it and pass it as the first argument
    // to the steam_ugc_set_item_* built-ins and at the end to steam_ugc_submit_item_update. It is
    // given as a 64-bit integer, since a double is exact only up to 2 to the power of 53.
    SteamWorkshopFn_Int64(result, ugc->StartItemUpdate(consumer, item));
}

void F_steam_ugc_set_item_title(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    ISteamUGC* ugc = SteamWorkshopFn_UGC();
    if (!ugc) return RValue_SetReal(&result, -1);
    const UGCUpdateHandle_t update = SteamWorkshopFn_Handle(args, 0);
    // The flag tells whether Steam took the value for this update handle. The change is sent with
    // the rest when the update is submitted, so 1 here doesn't mean the item has changed yet.
    SteamWorkshopFn_Flag(result, ugc->SetItemTitle(update, Arg_GetString(args, 1)));
}

void F_steam_ugc_set_item_description(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    ISteamUGC* ugc = SteamWorkshopFn_UGC();
    if (!ugc) return RValue_SetReal(&result, -1);
    const UGCUpdateHandle_t update = SteamWorkshopFn_Handle(args, 0);
    SteamWorkshopFn_Flag(result, ugc->SetItemDescription(update, Arg_GetString(args, 1)));
}

void F_steam_ugc_set_item_visibility(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    ISteamUGC* ugc = SteamWorkshopFn_UGC();
    if (!ugc) return RValue_SetReal(&result, -1);
    const UGCUpdateHandle_t update = SteamWorkshopFn_Handle(args, 0);
    // The visibility number goes to Steam as the script gave it, with no range check here.
    SteamWorkshopFn_Flag(result, ugc->SetItemVisibility(update, Arg_GetInt32(args, 1)));
}

// A second argument that is no array sends nothing and answers 0, as one without texts does.
void F_steam_ugc_set_item_tags(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    if (!SteamWorkshopFn_UGC()) return RValue_SetReal(&result, -1);
    const UGCUpdateHandle_t update = SteamWorkshopFn_Handle(args, 0);
    // The array is taken from args[1] directly, since the helper needs the value itself to look at
    // its kind. The list is a temporary that lives until the call returns, so Workshop_SetItemTags
    // can read it during the call, but this list is gone afterwards.
    SteamWorkshopFn_Flag(result, Workshop_SetItemTags(update, SteamWorkshopFn_Tags(&args[1])));
}

void F_steam_ugc_set_item_content(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    if (!SteamWorkshopFn_UGC()) return RValue_SetReal(&result, -1);
    const UGCUpdateHandle_t update = SteamWorkshopFn_Handle(args, 0);
    SteamWorkshopFn_Flag(result, Workshop_SetItemContent(update, Arg_GetString(args, 1)));
}

void F_steam_ugc_set_item_preview(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    if (!SteamWorkshopFn_UGC()) return RValue_SetReal(&result, -1);
    const UGCUpdateHandle_t update = SteamWorkshopFn_Handle(args, 0);
    SteamWorkshopFn_Flag(result, Workshop_SetItemPreview(update, Arg_GetString(args, 1)));
}

void F_steam_ugc_submit_item_update(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    if (!SteamWorkshopFn_UGC()) return RValue_SetReal(&result, -1);
    const UGCUpdateHandle_t update = SteamWorkshopFn_Handle(args, 0);
    // Gives the number the callee returns, unlike the setters before it, which give a flag. The
    // text is the script's second argument and is passed on unchanged.
    RValue_SetReal(&result, Workshop_SubmitItemUpdate(update, Arg_GetString(args, 1)));
}

void F_steam_ugc_get_item_update_progress(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    if (!SteamWorkshopFn_UGC()) return RValue_SetReal(&result, -1);
    const UGCUpdateHandle_t update = SteamWorkshopFn_Handle(args, 0);
    Workshop_GetItemUpdateProgress(update, Arg_GetInt32(args, 1));
    // The 1 is fixed and doesn't depend on the call above: it tells only that the interface was
    // there. The progress isn't part of this result, so a script must not read 1 as finished.
    RValue_SetReal(&result, 1);
}

void F_steam_ugc_subscribe_item(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    if (!SteamWorkshopFn_UGC()) return RValue_SetReal(&result, -1);
    // Subscribing and unsubscribing share one function and differ only in the last flag, true here
    // and false in the next built-in, so a change in that function affects both.
    RValue_SetReal(&result, Workshop_SubscribeItem(PublishedFileId_t(Arg_GetInt64(args, 0)), true));
}

void F_steam_ugc_unsubscribe_item(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    if (!SteamWorkshopFn_UGC()) return RValue_SetReal(&result, -1);
    RValue_SetReal(&result, Workshop_SubscribeItem(PublishedFileId_t(Arg_GetInt64(args, 0)), false));
}

void F_steam_ugc_num_subscribed_items(RValue& result, CInstance*, CInstance*, int, RValue*)
{
    ISteamUGC* ugc = SteamWorkshopFn_UGC();
    if (!ugc) return RValue_SetReal(&result, -1);
    // The count is an unsigned 32-bit number, which a double holds exactly. 0 therefore means no
    // subscriptions, and -1 that there is no interface.
    RValue_SetReal(&result, double(ugc->GetNumSubscribedItems()));
}

void F_steam_ugc_get_subscribed_items(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    if (!SteamWorkshopFn_UGC()) return RValue_SetReal(&result, -1);
    RValue_SetReal(&result, Workshop_GetSubscribedItems(Arg_GetInt32(args, 0)));
}

void F_steam_ugc_get_item_install_info(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    if (!SteamWorkshopFn_UGC()) return RValue_SetReal(&result, -1);
    const PublishedFileId_t item = PublishedFileId_t(Arg_GetInt64(args, 0));
    // The item id is read as a 64-bit integer, while the second argument is an ordinary 32-bit
    // one. The result is only a flag, as in steam_ugc_get_item_update_info, which has the same
    // shape.
    SteamWorkshopFn_Flag(result, Workshop_GetItemInstallInfo(item, Arg_GetInt32(args, 1)));
}

void F_steam_ugc_get_item_update_info(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    if (!SteamWorkshopFn_UGC()) return RValue_SetReal(&result, -1);
    const PublishedFileId_t item = PublishedFileId_t(Arg_GetInt64(args, 0));
    SteamWorkshopFn_Flag(result, Workshop_GetItemUpdateInfo(item, Arg_GetInt32(args, 1)));
}

// ---- queries and item details ----

void F_steam_ugc_request_item_details(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    if (!SteamWorkshopFn_UGC()) return RValue_SetReal(&result, -1);
    const PublishedFileId_t item = PublishedFileId_t(Arg_GetInt64(args, 0));
    RValue_SetReal(&result, Workshop_RequestItemDetails(item, Arg_GetUInt32(args, 1)));
}

void F_steam_ugc_create_query_user(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    // Without an interface the answer is the invalid query handle as a 64-bit value, not the real
    // -1 of the other guards, so the result has the same kind whether or not the query could be
    // made.
    if (!SteamWorkshopFn_UGC()) return SteamWorkshopFn_Int64(result, kUGCQueryHandleInvalid);
    const int32_t list = Arg_GetInt32(args, 0);
    const int32_t matching = Arg_GetInt32(args, 1);
    const int32_t sort = Arg_GetInt32(args, 2);
    // The short form gives no account and no app ids and leaves them to Workshop_CreateQueryUser.
    // The form with seven arguments calls Steam directly with the script's own.
    SteamWorkshopFn_Int64(result, Workshop_CreateQueryUser(list, matching, sort, Arg_GetUInt32(args, 3)));
}

void F_steam_ugc_create_query_user_ex(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    ISteamUGC* ugc = SteamWorkshopFn_UGC();
    if (!ugc) return SteamWorkshopFn_Int64(result, kUGCQueryHandleInvalid);
    const int32_t list = Arg_GetInt32(args, 0);
    const int32_t matching = Arg_GetInt32(args, 1);
    const int32_t sort = Arg_GetInt32(args, 2);
    const uint32_t page = Arg_GetUInt32(args, 3);
    const AccountID_t account = Arg_GetUInt32(args, 4);
    const AppId_t creator = Arg_GetUInt32(args, 5);
    const AppId_t consumer = Arg_GetUInt32(args, 6);
    // Steam wants the values in another order than the script gives them: the account goes first
    // and the page last. Script arguments (0, 0, 1, 2, 77, 10, 20) become (77, 0, 0, 1, 10, 20,
    // 2). The named locals keep this readable, as swapped numbers would still compile.
    SteamWorkshopFn_Int64(
        result, ugc->CreateQueryUserUGCRequest(account, list, matching, sort, creator, consumer, page));
}

void F_steam_ugc_create_query_all(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    if (!SteamWorkshopFn_UGC()) return SteamWorkshopFn_Int64(result, kUGCQueryHandleInvalid);
    const int32_t query = Arg_GetInt32(args, 0);
    const int32_t matching = Arg_GetInt32(args, 1);
    SteamWorkshopFn_Int64(result, Workshop_CreateQueryAll(query, matching, Arg_GetUInt32(args, 2)));
}

void F_steam_ugc_create_query_all_ex(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    ISteamUGC* ugc = SteamWorkshopFn_UGC();
    if (!ugc) return SteamWorkshopFn_Int64(result, kUGCQueryHandleInvalid);
    const int32_t query = Arg_GetInt32(args, 0);
    const int32_t matching = Arg_GetInt32(args, 1);
    const uint32_t page = Arg_GetUInt32(args, 2);
    const AppId_t creator = Arg_GetUInt32(args, 3);
    const AppId_t consumer = Arg_GetUInt32(args, 4);
    // The page is the third script argument but the last one for Steam, so (1, 0, 3, 10, 20)
    // becomes (1, 0, 10, 20, 3).
    SteamWorkshopFn_Int64(result, ugc->CreateQueryAllUGCRequest(query, matching, creator, consumer, page));
}

void F_steam_ugc_query_set_cloud_filename_filter(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    ISteamUGC* ugc = SteamWorkshopFn_UGC();
    if (!ugc) return RValue_SetReal(&result, -1);
    const UGCQueryHandle_t query = SteamWorkshopFn_Handle(args, 0);
    // Like the other steam_ugc_query_* setters, this changes a query that has been created but not
    // yet sent. Options set after steam_ugc_send_query come too late for that request.
    SteamWorkshopFn_Flag(result, ugc->SetCloudFileNameFilter(query, Arg_GetString(args, 1)));
}

void F_steam_ugc_query_set_match_any_tag(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    ISteamUGC* ugc = SteamWorkshopFn_UGC();
    if (!ugc) return RValue_SetReal(&result, -1);
    const UGCQueryHandle_t query = SteamWorkshopFn_Handle(args, 0);
    // The switch is read as an integer and compared with 0, so any other integer turns it on, -1
    // included. The long description and total only setters do the same.
    SteamWorkshopFn_Flag(result, ugc->SetMatchAnyTag(query, Arg_GetInt32(args, 1) != 0));
}

void F_steam_ugc_query_set_search_text(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    ISteamUGC* ugc = SteamWorkshopFn_UGC();
    if (!ugc) return RValue_SetReal(&result, -1);
    const UGCQueryHandle_t query = SteamWorkshopFn_Handle(args, 0);
    SteamWorkshopFn_Flag(result, ugc->SetSearchText(query, Arg_GetString(args, 1)));
}

void F_steam_ugc_query_set_ranked_by_trend_days(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    ISteamUGC* ugc = SteamWorkshopFn_UGC();
    if (!ugc) return RValue_SetReal(&result, -1);
    const UGCQueryHandle_t query = SteamWorkshopFn_Handle(args, 0);
    // A number of days, read as unsigned; no upper limit is applied here.
    SteamWorkshopFn_Flag(result, ugc->SetRankedByTrendDays(query, Arg_GetUInt32(args, 1)));
}

void F_steam_ugc_query_add_required_tag(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    ISteamUGC* ugc = SteamWorkshopFn_UGC();
    if (!ugc) return RValue_SetReal(&result, -1);
    const UGCQueryHandle_t query = SteamWorkshopFn_Handle(args, 0);
    // Takes one tag per call, so a script with several tags calls it once for each.
    // steam_ugc_query_set_match_any_tag then decides whether an item needs all of them or just
    // one.
    SteamWorkshopFn_Flag(result, ugc->AddRequiredTag(query, Arg_GetString(args, 1)));
}

void F_steam_ugc_query_add_excluded_tag(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    ISteamUGC* ugc = SteamWorkshopFn_UGC();
    if (!ugc) return RValue_SetReal(&result, -1);
    const UGCQueryHandle_t query = SteamWorkshopFn_Handle(args, 0);
    SteamWorkshopFn_Flag(result, ugc->AddExcludedTag(query, Arg_GetString(args, 1)));
}

void F_steam_ugc_query_set_return_long_description(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    ISteamUGC* ugc = SteamWorkshopFn_UGC();
    if (!ugc) return RValue_SetReal(&result, -1);
    const UGCQueryHandle_t query = SteamWorkshopFn_Handle(args, 0);
    SteamWorkshopFn_Flag(result, ugc->SetReturnLongDescription(query, Arg_GetInt32(args, 1) != 0));
}

void F_steam_ugc_query_set_return_total_only(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    ISteamUGC* ugc = SteamWorkshopFn_UGC();
    if (!ugc) return RValue_SetReal(&result, -1);
    const UGCQueryHandle_t query = SteamWorkshopFn_Handle(args, 0);
    SteamWorkshopFn_Flag(result, ugc->SetReturnTotalOnly(query, Arg_GetInt32(args, 1) != 0));
}

void F_steam_ugc_query_set_allow_cached_response(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    ISteamUGC* ugc = SteamWorkshopFn_UGC();
    if (!ugc) return RValue_SetReal(&result, -1);
    const UGCQueryHandle_t query = SteamWorkshopFn_Handle(args, 0);
    // In spite of the name this isn't a switch: Steam takes the number as the greatest age in
    // seconds a cached answer may have. It is therefore read as unsigned and not compared with 0
    // as the switches are.
    SteamWorkshopFn_Flag(result, ugc->SetAllowCachedResponse(query, Arg_GetUInt32(args, 1)));
}

void F_steam_ugc_send_query(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    if (!SteamWorkshopFn_UGC()) return RValue_SetReal(&result, -1);
    // The last step for a query handle, after the create built-in and the setters. The found items
    // aren't in this result, which is only the number Workshop_SendQuery returns.
    RValue_SetReal(&result, Workshop_SendQuery(SteamWorkshopFn_Handle(args, 0)));
}
