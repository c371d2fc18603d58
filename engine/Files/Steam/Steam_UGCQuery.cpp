#include "Files/Steam/Steam_UGCQuery.h"

#include "Files/Function/Function_Data_Structures.h"
#include "Files/Run/Run_Async.h"
#include "Files/Steam/Steam_Callback.h"
#include "Files/Steam/Steam_Main.h"
#include "Files/Steam/Steam_UGC.h"
#include "Files/Support/Support_DS_Map.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>

namespace {
ISteamUGC* UGCQuery_Interface()
{
    return Steam_Context().m_ugc;
}

uint32_t UGCQuery_AppId()
{
    ISteamUtils* utils = Steam_Context().m_utils;
    return utils ? utils->GetAppID() : 0;
}

void UGCQuery_AddText(int32_t map, const char* key, const char* field, size_t max)
{
    const std::string text(field, strnlen(field, max));
    DS_BuiltinMapAddString(map, key, text.c_str());
}

void UGCQuery_OnQuery(int32_t id, UGCQueryHandle_t query, const SteamUGCQueryCompleted_t& r, bool ioFailure)
{
    const int32_t result = ioFailure ? 0 : r.m_result;
    const int32_t map =
        DS_CreateMapWithEntries(5, "id", double(id), nullptr, "event_type", 0.0, "ugc_query", "result",
                                double(result), nullptr, "num_results", double(r.m_numResultsReturned),
                                nullptr, "total_matching", double(r.m_totalMatchingResults), nullptr);
    DS_BuiltinMapAddInt64(map, "ugc_query_handle", int64_t(query));
    DS_BuiltinMapAddReal(map, "cached_data", r.m_cachedData ? 1 : 0);
    ISteamUGC* ugc = UGCQuery_Interface();
    if (result == kSteamResultOK && r.m_numResultsReturned > 0 && ugc) {
        const int32_t list = DS_ListCreate();
        DS_BuiltinMapAddList(map, "results_list", list);
        // One record, reused: its texts are read within their arrays whatever the client left.
        auto details = std::make_unique<SteamUGCDetails_t>();
        std::memset(details.get(), 0, sizeof *details);
        const uint32_t n = std::min(r.m_numResultsReturned, kWorkshopMaxQueryRecords);
        for (uint32_t i = 0; i < n; ++i) {
            if (!ugc->GetQueryUGCResult(query, i, details.get())) continue;
            const int32_t item = int32_t(DS_MapCreate());
            Workshop_FillDetailsMap(item, *details);
            DS_ListAddMap(list, item);
        }
    }
    if (ugc) ugc->ReleaseQueryUGCRequest(query);
    LoadSave_QueueAsyncMapEvent(map, kAsyncSteam);
}

void UGCQuery_OnDetails(int32_t id, const SteamUGCRequestUGCDetailsResult_t& r, bool ioFailure)
{
    const int32_t result = ioFailure ? 0 : r.m_details.m_result;
    const int32_t map =
        DS_CreateMapWithEntries(4, "id", double(id), nullptr, "event_type", 0.0, "ugc_item_details", "result",
                                double(result), nullptr, "cached_data", r.m_cachedData ? 1.0 : 0.0, nullptr);
    if (result == kSteamResultOK) Workshop_FillDetailsMap(map, r.m_details);
    LoadSave_QueueAsyncMapEvent(map, kAsyncSteam);
}
}  // namespace

UGCQueryHandle_t Workshop_CreateQueryUser(int32_t listType, int32_t matchingType, int32_t sortOrder,
                                          uint32_t page)
{
    ISteamUser* user = Steam_Context().m_user;
    const AccountID_t account = user ? AccountID_t(user->GetSteamID()) : 0;
    return UGCQuery_Interface()->CreateQueryUserUGCRequest(account, listType, matchingType, sortOrder, 0,
                                                           UGCQuery_AppId(), page);
}

UGCQueryHandle_t Workshop_CreateQueryAll(int32_t queryType, int32_t matchingType, uint32_t page)
{
    return UGCQuery_Interface()->CreateQueryAllUGCRequest(queryType, matchingType, 0, UGCQuery_AppId(), page);
}

int32_t Workshop_SendQuery(UGCQueryHandle_t query)
{
    const int32_t id = Async_TakeRequestId();
    const SteamAPICall_t call = UGCQuery_Interface()->SendQueryUGCRequest(query);
    Steam_BindResult<SteamUGCQueryCompleted_t>(
        Workshop_Requests(), call,
        [id, query](const SteamUGCQueryCompleted_t& r, bool io) { UGCQuery_OnQuery(id, query, r, io); });
    return id;
}

int32_t Workshop_RequestItemDetails(PublishedFileId_t item, uint32_t maxAgeSeconds)
{
    const int32_t id = Async_TakeRequestId();
    const SteamAPICall_t call = UGCQuery_Interface()->RequestUGCDetails(item, maxAgeSeconds);
    Steam_BindResult<SteamUGCRequestUGCDetailsResult_t>(
        Workshop_Requests(), call,
        [id](const SteamUGCRequestUGCDetailsResult_t& r, bool io) { UGCQuery_OnDetails(id, r, io); });
    return id;
}

void Workshop_FillDetailsMap(int32_t map, const SteamUGCDetails_t& d)
{
    DS_BuiltinMapAddInt64(map, "published_file_id", int64_t(d.m_publishedFileId));
    DS_BuiltinMapAddInt(map, "result", d.m_result);
    DS_BuiltinMapAddInt(map, "file_type", d.m_fileType);
    DS_BuiltinMapAddReal(map, "creator_app_id", d.m_creatorAppId);
    DS_BuiltinMapAddReal(map, "consumer_app_id", d.m_consumerAppId);
    UGCQuery_AddText(map, "title", d.m_title, kWorkshopTitleMax);
    UGCQuery_AddText(map, "description", d.m_description, kWorkshopDescriptionMax);
    DS_BuiltinMapAddInt64(map, "steam_id_owner", int64_t(d.m_steamIdOwner));
    DS_BuiltinMapAddReal(map, "time_created", d.m_timeCreated);
    DS_BuiltinMapAddReal(map, "time_updated", d.m_timeUpdated);
    DS_BuiltinMapAddReal(map, "time_added_to_user_list", d.m_timeAddedToUserList);
    DS_BuiltinMapAddInt(map, "visibility", d.m_visibility);
    DS_BuiltinMapAddReal(map, "banned", d.m_banned ? 1 : 0);
    DS_BuiltinMapAddReal(map, "accepted_for_use", d.m_acceptedForUse ? 1 : 0);
    DS_BuiltinMapAddReal(map, "tags_truncated", d.m_tagsTruncated ? 1 : 0);
    UGCQuery_AddText(map, "tags", d.m_tags, kWorkshopTagsMax);
    DS_BuiltinMapAddInt64(map, "handle_file", int64_t(d.m_file));
    DS_BuiltinMapAddInt64(map, "handle_preview_file", int64_t(d.m_previewFile));
    UGCQuery_AddText(map, "filename", d.m_fileName, kWorkshopFileNameMax);
    DS_BuiltinMapAddInt(map, "file_size", d.m_fileSize);
    DS_BuiltinMapAddInt(map, "preview_file_size", d.m_previewFileSize);
    UGCQuery_AddText(map, "url", d.m_url, kWorkshopUrlMax);
    DS_BuiltinMapAddReal(map, "votes_up", d.m_votesUp);
    DS_BuiltinMapAddReal(map, "votes_down", d.m_votesDown);
    DS_BuiltinMapAddReal(map, "score", d.m_score);
    DS_BuiltinMapAddReal(map, "num_children", d.m_numChildren);
    DS_BuiltinMapAddInt(map, "account_id_owner", int32_t(uint32_t(d.m_steamIdOwner)));
}
