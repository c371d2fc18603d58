/*
 * Sends Workshop queries to the Steam client and turns the answers into maps for the game's
 * scripts. A send takes a request id, starts the client call and binds a handler to it among the
 * Workshop requests; when the answer arrives, the handler builds a map with the same id and queues
 * it as an asynchronous Steam event. Both kinds of event take an item's details from
 * Workshop_FillDetailsMap, so the detail keys are the same in both. A query handle travels with
 * its handler, which reads the items through it and then releases it.
 */
#include "Files/Steam/Steam_UGCQuery.h"

#include "Files/Function/Function_Data_Structures.h"
#include "Files/Run/Run_Async.h"
#include "Files/Steam/Steam_Callback.h"
#include "Files/Steam/Steam_Main.h"
#include "Files/Steam/Steam_UGC.h"
#include "Files/Support/Support_DS.h"
#include "Files/Support/Support_DS_Map.h"
#include "Files/Code/Code_Value.h"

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

// Adds the entries of one details map: the map is looked up once and held under the lock for
// all 27, as a query result fills up to 50 maps at once. Keys already present stay as they are.
class CUGCQueryMapWriter
{
public:
    explicit CUGCQueryMapWriter(int32_t map) : m_map(g_dsMaps.Get(map)) {}
    void Real(const char* key, double value)
    {
        RValue v;
        v.m_real = value;
        v.m_flags = 0;
        v.m_kind = VALUE_REAL;
        Add(key, &v);
    }
    void Int64(const char* key, int64_t value)
    {
        RValue v;
        v.m_i64 = value;
        v.m_flags = 0;
        v.m_kind = VALUE_INT64;
        Add(key, &v);
    }
    // The text of a fixed field, which may lack its terminating zero: at most max bytes.
    void Text(const char* key, const char* field, size_t max)
    {
        // strnlen stops at the field's end, so a title that fills its 128 bytes without a zero
        // gives 128 characters and the read stays inside the array.
        const std::string text(field, strnlen(field, max));
        CValueHolder v;
        RValue_CreateString(v.Get(), text.c_str());
        v.Get()->m_flags = 0;
        Add(key, v.Get());
    }

private:
    void Add(const char* key, const RValue* value)
    {
        // An index without a map drops the entry silently, so callers need no check of their own.
        if (!m_map) return;
        CValueHolder k;
        RValue_CreateString(k.Get(), key);
        k.Get()->m_flags = 0;
        m_map->Add(k.Get(), value);
    }

    // Must stay declared before m_map: members are initialised in this order, so the lock is held
    // before the map is looked up and until the writer goes out of scope.
    DS_Lock m_lock;
    CDS_Map* m_map;
};

void UGCQuery_OnQuery(int32_t id, UGCQueryHandle_t query, const SteamUGCQueryCompleted_t& r, bool ioFailure)
{
    // After an I/O failure the record holds no usable result, so the event reports 0, which is not
    // the OK code, and carries no results_list.
    const int32_t result = ioFailure ? 0 : r.m_result;
    const int32_t map =
        DS_CreateMapWithEntries(5, "id", double(id), nullptr, "event_type", 0.0, "ugc_query", "result",
                                double(result), nullptr, "num_results", double(r.m_numResultsReturned),
                                nullptr, "total_matching", double(r.m_totalMatchingResults), nullptr);
    // Kept as a 64-bit integer, since a real holds whole numbers exactly only up to 2^53 and a
    // handle may be larger.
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
            // A record the client does not give is passed over, so the list can be shorter than
            // num_results: 50 returned with 2 refused gives 48 maps.
            if (!ugc->GetQueryUGCResult(query, i, details.get())) continue;
            // Each record needs a new map, as the writer leaves present keys alone: a reused map
            // would keep the first item's values.
            const int32_t item = int32_t(DS_MapCreate());
            Workshop_FillDetailsMap(item, *details);
            DS_ListAddMap(list, item);
        }
    }
    // Released only after the loop, which reads through the handle, and for failed queries too.
    if (ugc) ugc->ReleaseQueryUGCRequest(query);
    LoadSave_QueueAsyncMapEvent(map, kAsyncSteam);
}

void UGCQuery_OnDetails(int32_t id, const SteamUGCRequestUGCDetailsResult_t& r, bool ioFailure)
{
    const int32_t result = ioFailure ? 0 : r.m_details.m_result;
    const int32_t map =
        DS_CreateMapWithEntries(4, "id", double(id), nullptr, "event_type", 0.0, "ugc_item_details", "result",
                                double(result), nullptr, "cached_data", r.m_cachedData ? 1.0 : 0.0, nullptr);
    // The event's own "result" entry is already there and is kept, so the 27 details bring 26 new
    // keys and the map ends with 30.
    if (result == kSteamResultOK) Workshop_FillDetailsMap(map, r.m_details);
    LoadSave_QueueAsyncMapEvent(map, kAsyncSteam);
}
}  // namespace

UGCQueryHandle_t Workshop_CreateQueryUser(int32_t listType, int32_t matchingType, int32_t sortOrder,
                                          uint32_t page)
{
    ISteamUser* user = Steam_Context().m_user;
    // The account is the low 32 bits of the Steam id, or 0 without a user interface.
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
    // Taken before the call, because the handler captures it and the script matches the event by
    // it.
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
    CUGCQueryMapWriter w(map);
    w.Int64("published_file_id", int64_t(d.m_publishedFileId));
    w.Real("result", d.m_result);
    w.Real("file_type", d.m_fileType);
    w.Real("creator_app_id", d.m_creatorAppId);
    w.Real("consumer_app_id", d.m_consumerAppId);
    w.Text("title", d.m_title, kWorkshopTitleMax);
    w.Text("description", d.m_description, kWorkshopDescriptionMax);
    w.Int64("steam_id_owner", int64_t(d.m_steamIdOwner));
    w.Real("time_created", d.m_timeCreated);
    w.Real("time_updated", d.m_timeUpdated);
    w.Real("time_added_to_user_list", d.m_timeAddedToUserList);
    w.Real("visibility", d.m_visibility);
    w.Real("banned", d.m_banned ? 1 : 0);
    w.Real("accepted_for_use", d.m_acceptedForUse ? 1 : 0);
    w.Real("tags_truncated", d.m_tagsTruncated ? 1 : 0);
    w.Text("tags", d.m_tags, kWorkshopTagsMax);
    w.Int64("handle_file", int64_t(d.m_file));
    w.Int64("handle_preview_file", int64_t(d.m_previewFile));
    w.Text("filename", d.m_fileName, kWorkshopFileNameMax);
    w.Real("file_size", d.m_fileSize);
    w.Real("preview_file_size", d.m_previewFileSize);
    w.Text("url", d.m_url, kWorkshopUrlMax);
    w.Real("votes_up", d.m_votesUp);
    w.Real("votes_down", d.m_votesDown);
    w.Real("score", d.m_score);
    w.Real("num_children", d.m_numChildren);
    // The low 32 bits of the owner's id, read as signed: 0x80000001 becomes -2147483647, so
    // accounts from 2^31 up come out negative.
    w.Real("account_id_owner", int32_t(uint32_t(d.m_steamIdOwner)));
}
