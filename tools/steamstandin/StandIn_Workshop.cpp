// The stand-in's cloud files and workshop: cloud files kept in the scenario's folder with a
// quota, sharing and publishing, the scenario's items with their install folders, their
// subscriptions, updates with their progress, downloads of UGC files, and queries.
#include "steamstandin/StandIn_Internal.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <system_error>

namespace fs = std::filesystem;

namespace {
constexpr uint32_t kStandInWorkshop_ResultsPerPage = 50;
constexpr size_t kStandInWorkshop_CloudNameMax = 260;
constexpr int32_t kStandInWorkshop_ListPublished = 0, kStandInWorkshop_ListSubscribed = 6;

struct TStandInQuery
{
    std::string description;  // what the query asks, for the cache
    bool user = false;
    AccountID_t account = 0;
    int32_t listType = 0;
    AppId_t creator = 0, consumer = 0;
    uint32_t page = 1;
    std::vector<std::string> required, excluded;
    bool matchAny = false, totalOnly = false;
    uint32_t maxAge = 0;
    std::string fileName, searchText;
    bool sent = false;
    std::vector<size_t> results;  // items of the page, once sent
};

struct TStandInUpdate
{
    PublishedFileId_t item = 0;
    bool submitted = false;
    size_t progressAt = 0;
    bool hasTitle = false, hasDescription = false, hasVisibility = false, hasTags = false;
    std::string title, description, tags;
    int32_t visibility = 0;
};

struct TStandInWorkshopState
{
    std::map<UGCQueryHandle_t, TStandInQuery> queries;
    UGCQueryHandle_t lastQuery = 0x5000;
    std::set<std::string> sentQueries;
    std::set<PublishedFileId_t> detailsAsked;
    std::map<UGCUpdateHandle_t, TStandInUpdate> updates;
    UGCUpdateHandle_t lastUpdate = 0x7000;
    PublishedFileId_t lastItem = 900000000;
    UGCHandle_t lastShare = 0x9000;
};
TStandInWorkshopState StandInWorkshop_state;

std::string StandInWorkshop_Text(const char* text)
{
    return text ? text : "(null)";
}

TStandInItem* StandInWorkshop_Item(PublishedFileId_t id)
{
    for (TStandInItem& item : StandIn_Scenario().items)
        if (item.details.m_publishedFileId == id) return &item;
    return nullptr;
}

// The scenario's text in the client's field: cut with a terminating zero when it fits, else
// filling the whole field with none, as a hostile client might.
template <size_t N>
void StandInWorkshop_Field(char (&field)[N], const std::string& text)
{
    std::memset(field, 0, N);
    std::memcpy(field, text.data(), std::min(text.size(), N));
}

void StandInWorkshop_Details(const TStandInItem& item, SteamUGCDetails_t& out)
{
    out = item.details;
    if (!item.creatorGiven) out.m_creatorAppId = StandIn_AppId();
    if (!item.consumerGiven) out.m_consumerAppId = StandIn_AppId();
    if (!item.ownerGiven) out.m_steamIdOwner = StandIn_Scenario().steamId;
    StandInWorkshop_Field(out.m_title, item.title);
    StandInWorkshop_Field(out.m_description, item.description);
    StandInWorkshop_Field(out.m_tags, item.tags);
    StandInWorkshop_Field(out.m_fileName, item.fileName);
    StandInWorkshop_Field(out.m_url, item.url);
}

// A cloud name as a path in the scenario's folder: no absolute names, no "..", no folder.
bool StandInWorkshop_CloudPath(const char* name, fs::path& out)
{
    const std::string& folder = StandIn_Scenario().remoteStorage;
    if (folder.empty() || !name || !*name || std::strlen(name) > kStandInWorkshop_CloudNameMax) return false;
    const fs::path relative(name);
    if (relative.is_absolute()) return false;
    for (const fs::path& part : relative)
        if (part == ".." || part == ".") return false;
    out = fs::path(folder) / relative;
    return true;
}

bool StandInWorkshop_CloudFile(const char* name, fs::path& out)
{
    std::error_code error;
    return StandInWorkshop_CloudPath(name, out) && fs::is_regular_file(out, error);
}

int64_t StandInWorkshop_CloudUsed()
{
    const std::string& folder = StandIn_Scenario().remoteStorage;
    std::error_code error;
    int64_t used = 0;
    if (folder.empty() || !fs::is_directory(folder, error)) return 0;
    for (const auto& entry : fs::recursive_directory_iterator(folder, error))
        if (entry.is_regular_file(error)) used += int64_t(entry.file_size(error));
    return used;
}

bool StandInWorkshop_HasTag(const std::string& tags, const std::string& tag)
{
    size_t start = 0;
    while (start <= tags.size()) {
        size_t end = tags.find(',', start);
        if (end == std::string::npos) end = tags.size();
        if (tags.compare(start, end - start, tag) == 0) return true;
        start = end + 1;
    }
    return false;
}

bool StandInWorkshop_Matches(const TStandInQuery& q, const TStandInItem& item)
{
    const SteamUGCDetails_t& d = item.details;
    const AppId_t consumer = item.consumerGiven ? d.m_consumerAppId : StandIn_AppId();
    const AppId_t creator = item.creatorGiven ? d.m_creatorAppId : StandIn_AppId();
    const uint64_t owner = item.ownerGiven ? d.m_steamIdOwner : StandIn_Scenario().steamId;
    if (q.consumer && consumer != q.consumer) return false;
    if (q.creator && creator != q.creator) return false;
    if (q.user && q.listType == kStandInWorkshop_ListPublished && AccountID_t(owner) != q.account)
        return false;
    if (q.user && q.listType == kStandInWorkshop_ListSubscribed && !(item.state & kItemStateSubscribed))
        return false;
    if (!q.required.empty()) {
        size_t found = 0;
        for (const std::string& tag : q.required) found += StandInWorkshop_HasTag(item.tags, tag);
        if (q.matchAny ? found == 0 : found < q.required.size()) return false;
    }
    for (const std::string& tag : q.excluded)
        if (StandInWorkshop_HasTag(item.tags, tag)) return false;
    if (!q.fileName.empty() && item.fileName != q.fileName) return false;
    if (!q.searchText.empty() && item.title.find(q.searchText) == std::string::npos &&
        item.description.find(q.searchText) == std::string::npos)
        return false;
    return true;
}

TStandInQuery* StandInWorkshop_Query(UGCQueryHandle_t handle)
{
    const auto at = StandInWorkshop_state.queries.find(handle);
    return at == StandInWorkshop_state.queries.end() || at->second.sent ? nullptr : &at->second;
}

// A setter of a query not sent yet; the calls rules may refuse it.
template <typename Set>
bool StandInWorkshop_Set(const char* method, UGCQueryHandle_t handle, const std::string& value, Set set)
{
    StandIn_Log(std::string(method) + " " + std::to_string(handle) + " " + value);
    TStandInQuery* q = StandInWorkshop_Query(handle);
    if (!q || StandIn_Ticket(method).fail) return false;
    set(*q);
    q->description += std::string(" ") + method + "=" + value;
    return true;
}

TStandInUpdate* StandInWorkshop_Update(UGCUpdateHandle_t handle)
{
    const auto at = StandInWorkshop_state.updates.find(handle);
    return at == StandInWorkshop_state.updates.end() ? nullptr : &at->second;
}

template <typename Set>
bool StandInWorkshop_SetItem(const char* method, UGCUpdateHandle_t handle, const std::string& value, Set set)
{
    StandIn_Log(std::string(method) + " " + std::to_string(handle) + " " + value);
    TStandInUpdate* u = StandInWorkshop_Update(handle);
    if (!u || u->submitted || StandIn_Ticket(method).fail) return false;
    set(*u);
    return true;
}

class CStandInRemoteStorage final : public ISteamRemoteStorage
{
public:
    bool FileWrite(const char* name, const void* data, int32_t size) override
    {
        StandIn_Log("FileWrite " + StandInWorkshop_Text(name) + " " + std::to_string(size));
        fs::path path;
        if (!StandInWorkshop_CloudPath(name, path) || size < 0 || (size > 0 && !data) ||
            StandIn_Ticket("FileWrite").fail)
            return false;
        std::error_code error;
        const int64_t old = fs::is_regular_file(path, error) ? int64_t(fs::file_size(path, error)) : 0;
        if (StandInWorkshop_CloudUsed() - old + size > StandIn_Scenario().quotaTotal) return false;
        fs::create_directories(path.parent_path(), error);
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out.write(static_cast<const char*>(data), size);
        return bool(out);
    }
    int32_t FileRead(const char* name, void* data, int32_t sizeMax) override
    {
        fs::path path;
        if (!StandInWorkshop_CloudFile(name, path) || !data || sizeMax <= 0) return 0;
        std::ifstream in(path, std::ios::binary);
        in.read(static_cast<char*>(data), sizeMax);
        return int32_t(in.gcount());
    }
    bool FileForget(const char* name) override
    {
        StandIn_Log("FileForget " + StandInWorkshop_Text(name));
        return FileExists(name);
    }
    bool FileDelete(const char* name) override
    {
        StandIn_Log("FileDelete " + StandInWorkshop_Text(name));
        fs::path path;
        std::error_code error;
        return StandInWorkshop_CloudFile(name, path) && fs::remove(path, error);
    }
    SteamAPICall_t FileShare(const char* name) override
    {
        StandIn_Log("FileShare " + StandInWorkshop_Text(name));
        const TStandInTicket t = StandIn_Ticket("FileShare");
        RemoteStorageFileShareResult_t r{};
        fs::path path;
        r.m_result = !StandInWorkshop_CloudFile(name, path) ? kSteamResultFileNotFound
                     : t.refuse                             ? t.result
                                                            : kSteamResultOK;
        if (r.m_result == kSteamResultOK) r.m_file = ++StandInWorkshop_state.lastShare;
        std::snprintf(r.m_fileName, sizeof r.m_fileName, "%s", name ? name : "");
        return StandIn_Schedule(t, r);
    }
    bool SetSyncPlatforms(const char* name, uint32_t platforms) override
    {
        char hex[16];
        std::snprintf(hex, sizeof hex, "%x", platforms);
        StandIn_Log("SetSyncPlatforms " + StandInWorkshop_Text(name) + " " + hex);
        return FileExists(name);
    }
    bool FileExists(const char* name) override
    {
        fs::path path;
        return StandInWorkshop_CloudFile(name, path);
    }
    bool FilePersisted(const char* name) override { return FileExists(name); }
    int32_t GetFileSize(const char* name) override
    {
        fs::path path;
        std::error_code error;
        return StandInWorkshop_CloudFile(name, path) ? int32_t(fs::file_size(path, error)) : 0;
    }
    bool GetQuota(int32_t* total, int32_t* available) override
    {
        if (!total || !available || StandIn_Ticket("GetQuota").fail) return false;
        *total = StandIn_Scenario().quotaTotal;
        *available = int32_t(std::max<int64_t>(0, *total - StandInWorkshop_CloudUsed()));
        return true;
    }
    bool IsCloudEnabledForAccount() override { return StandIn_Scenario().cloudEnabledForAccount; }
    bool IsCloudEnabledForApp() override { return StandIn_Scenario().cloudEnabledForApp; }
    SteamAPICall_t PublishWorkshopFile(const char* file, const char* preview, AppId_t app, const char* title,
                                       const char* description, int32_t visibility,
                                       const SteamParamStringArray_t* tags, int32_t type) override;
    SteamAPICall_t UGCDownloadToLocation(UGCHandle_t content, const char* location,
                                         uint32_t priority) override;
};

SteamAPICall_t CStandInRemoteStorage::PublishWorkshopFile(const char* file, const char* preview, AppId_t app,
                                                          const char* title, const char* description,
                                                          int32_t visibility,
                                                          const SteamParamStringArray_t* tags, int32_t type)
{
    StandIn_Log("PublishWorkshopFile " + StandInWorkshop_Text(file) + " [" + StandInWorkshop_Text(preview) +
                "] " + std::to_string(app) + " [" + StandInWorkshop_Text(title) + "] [" +
                StandInWorkshop_Text(description) + "] " + std::to_string(visibility) + " " +
                std::to_string(tags ? tags->m_count : -1) + " " + std::to_string(type));
    const TStandInTicket t = StandIn_Ticket("PublishWorkshopFile");
    RemoteStoragePublishFileResult_t r{};
    r.m_result = t.refuse ? t.result : kSteamResultOK;
    r.m_userNeedsToAcceptLegalAgreement = StandIn_Scenario().legalAgreementRequired;
    if (r.m_result == kSteamResultOK && !t.fail && !t.ioFailure) {
        TStandInItem item;
        item.details.m_publishedFileId = r.m_publishedFileId = ++StandInWorkshop_state.lastItem;
        item.details.m_result = kSteamResultOK;
        item.title = title ? title : "";
        item.description = description ? description : "";
        item.fileName = file ? file : "";
        StandIn_Scenario().items.push_back(std::move(item));
    }
    return StandIn_Schedule(t, r);
}

SteamAPICall_t CStandInRemoteStorage::UGCDownloadToLocation(UGCHandle_t content, const char* location,
                                                            uint32_t priority)
{
    StandIn_Log("UGCDownloadToLocation " + std::to_string(content) + " " + StandInWorkshop_Text(location) +
                " " + std::to_string(priority));
    const TStandInTicket t = StandIn_Ticket("UGCDownloadToLocation");
    RemoteStorageDownloadUGCResult_t r{};
    r.m_file = content;
    r.m_appId = StandIn_AppId();
    const std::vector<TStandInUGCFile>& files = StandIn_Scenario().ugcFiles;
    const auto at = std::find_if(files.begin(), files.end(),
                                 [content](const TStandInUGCFile& f) { return f.handle == content; });
    if (at == files.end()) {
        r.m_result = kSteamResultFileNotFound;
    } else if (t.refuse) {
        r.m_result = t.result;
    } else {
        StandInWorkshop_Field(r.m_fileName, at->name);
        r.m_sizeInBytes = int32_t(at->content.size());
        r.m_result = kSteamResultFail;
        if (!t.fail && !t.ioFailure && location) {
            std::ofstream out(location, std::ios::binary | std::ios::trunc);
            out.write(at->content.data(), std::streamsize(at->content.size()));
            if (out) r.m_result = kSteamResultOK;
        }
    }
    return StandIn_Schedule(t, r);
}

class CStandInUGC final : public ISteamUGC
{
public:
    UGCQueryHandle_t CreateQueryUserUGCRequest(AccountID_t account, int32_t listType, int32_t matching,
                                               int32_t sort, AppId_t creator, AppId_t consumer,
                                               uint32_t page) override
    {
        TStandInQuery q;
        q.description = "user " + std::to_string(account) + " " + std::to_string(listType) + " " +
                        std::to_string(matching) + " " + std::to_string(sort) + " " +
                        std::to_string(creator) + " " + std::to_string(consumer) + " " + std::to_string(page);
        StandIn_Log("CreateQueryUserUGCRequest " + q.description.substr(5));
        q.user = true;
        q.account = account;
        q.listType = listType;
        return NewQuery(std::move(q), creator, consumer, page);
    }
    UGCQueryHandle_t CreateQueryAllUGCRequest(int32_t type, int32_t matching, AppId_t creator,
                                              AppId_t consumer, uint32_t page) override
    {
        TStandInQuery q;
        q.description = "all " + std::to_string(type) + " " + std::to_string(matching) + " " +
                        std::to_string(creator) + " " + std::to_string(consumer) + " " + std::to_string(page);
        StandIn_Log("CreateQueryAllUGCRequest " + q.description.substr(4));
        return NewQuery(std::move(q), creator, consumer, page);
    }
    SteamAPICall_t SendQueryUGCRequest(UGCQueryHandle_t handle) override;
    bool GetQueryUGCResult(UGCQueryHandle_t handle, uint32_t index, SteamUGCDetails_t* details) override
    {
        const auto at = StandInWorkshop_state.queries.find(handle);
        if (at == StandInWorkshop_state.queries.end() || !at->second.sent || !details ||
            index >= at->second.results.size())
            return false;
        const TStandInItem& item = StandIn_Scenario().items[at->second.results[index]];
        if (item.unreadable) return false;
        StandInWorkshop_Details(item, *details);
        return true;
    }
    bool ReleaseQueryUGCRequest(UGCQueryHandle_t handle) override
    {
        StandIn_Log("ReleaseQueryUGCRequest " + std::to_string(handle));
        return StandInWorkshop_state.queries.erase(handle) > 0;
    }
    bool AddRequiredTag(UGCQueryHandle_t h, const char* tag) override
    {
        const std::string t = StandInWorkshop_Text(tag);
        return StandInWorkshop_Set("AddRequiredTag", h, t,
                                   [&t](TStandInQuery& q) { q.required.push_back(t); });
    }
    bool AddExcludedTag(UGCQueryHandle_t h, const char* tag) override
    {
        const std::string t = StandInWorkshop_Text(tag);
        return StandInWorkshop_Set("AddExcludedTag", h, t,
                                   [&t](TStandInQuery& q) { q.excluded.push_back(t); });
    }
    bool SetReturnLongDescription(UGCQueryHandle_t h, bool on) override
    {
        return StandInWorkshop_Set("SetReturnLongDescription", h, on ? "1" : "0", [](TStandInQuery&) {});
    }
    bool SetReturnTotalOnly(UGCQueryHandle_t h, bool on) override
    {
        return StandInWorkshop_Set("SetReturnTotalOnly", h, on ? "1" : "0",
                                   [on](TStandInQuery& q) { q.totalOnly = on; });
    }
    bool SetAllowCachedResponse(UGCQueryHandle_t h, uint32_t maxAge) override
    {
        const auto at = StandInWorkshop_state.queries.find(h);
        StandIn_Log("SetAllowCachedResponse " + std::to_string(h) + " " + std::to_string(maxAge));
        if (at == StandInWorkshop_state.queries.end() || at->second.sent ||
            StandIn_Ticket("SetAllowCachedResponse").fail)
            return false;
        // Not part of what the query asks: the same query may come from the cache.
        at->second.maxAge = maxAge;
        return true;
    }
    bool SetCloudFileNameFilter(UGCQueryHandle_t h, const char* name) override
    {
        const std::string n = StandInWorkshop_Text(name);
        return StandInWorkshop_Set("SetCloudFileNameFilter", h, n,
                                   [&n](TStandInQuery& q) { q.fileName = n; });
    }
    bool SetMatchAnyTag(UGCQueryHandle_t h, bool on) override
    {
        return StandInWorkshop_Set("SetMatchAnyTag", h, on ? "1" : "0",
                                   [on](TStandInQuery& q) { q.matchAny = on; });
    }
    bool SetSearchText(UGCQueryHandle_t h, const char* text) override
    {
        const std::string t = StandInWorkshop_Text(text);
        return StandInWorkshop_Set("SetSearchText", h, t, [&t](TStandInQuery& q) { q.searchText = t; });
    }
    bool SetRankedByTrendDays(UGCQueryHandle_t h, uint32_t days) override
    {
        return StandInWorkshop_Set("SetRankedByTrendDays", h, std::to_string(days), [](TStandInQuery&) {});
    }
    SteamAPICall_t RequestUGCDetails(PublishedFileId_t id, uint32_t maxAge) override
    {
        StandIn_Log("RequestUGCDetails " + std::to_string(id) + " " + std::to_string(maxAge));
        const TStandInTicket t = StandIn_Ticket("RequestUGCDetails");
        SteamUGCRequestUGCDetailsResult_t r{};
        const TStandInItem* item = StandInWorkshop_Item(id);
        if (!item) {
            r.m_details.m_publishedFileId = id;
            r.m_details.m_result = kSteamResultFileNotFound;
        } else {
            StandInWorkshop_Details(*item, r.m_details);
            if (t.refuse) r.m_details.m_result = t.result;
        }
        r.m_cachedData = maxAge > 0 && StandInWorkshop_state.detailsAsked.count(id) > 0;
        StandInWorkshop_state.detailsAsked.insert(id);
        return StandIn_Schedule(t, r);
    }

    SteamAPICall_t CreateItem(AppId_t app, int32_t type) override
    {
        StandIn_Log("CreateItem " + std::to_string(app) + " " + std::to_string(type));
        const TStandInTicket t = StandIn_Ticket("CreateItem");
        CreateItemResult_t r{};
        r.m_result = t.refuse ? t.result : kSteamResultOK;
        r.m_userNeedsToAcceptLegalAgreement = StandIn_Scenario().legalAgreementRequired;
        if (r.m_result == kSteamResultOK && !t.fail && !t.ioFailure) {
            TStandInItem item;
            item.details.m_publishedFileId = r.m_publishedFileId = ++StandInWorkshop_state.lastItem;
            item.details.m_result = kSteamResultOK;
            item.details.m_fileType = type;
            item.details.m_consumerAppId = app;
            item.consumerGiven = true;
            StandIn_Scenario().items.push_back(std::move(item));
        }
        return StandIn_Schedule(t, r);
    }
    UGCUpdateHandle_t StartItemUpdate(AppId_t app, PublishedFileId_t id) override
    {
        StandIn_Log("StartItemUpdate " + std::to_string(app) + " " + std::to_string(id));
        if (StandIn_Ticket("StartItemUpdate").fail) return kUGCUpdateHandleInvalid;
        TStandInUpdate update;
        update.item = id;
        const UGCUpdateHandle_t handle = ++StandInWorkshop_state.lastUpdate;
        StandInWorkshop_state.updates[handle] = update;
        return handle;
    }
    bool SetItemTitle(UGCUpdateHandle_t h, const char* title) override
    {
        const std::string t = StandInWorkshop_Text(title);
        return StandInWorkshop_SetItem("SetItemTitle", h, t, [&t](TStandInUpdate& u) {
            u.hasTitle = true;
            u.title = t;
        });
    }
    bool SetItemDescription(UGCUpdateHandle_t h, const char* text) override
    {
        const std::string t = StandInWorkshop_Text(text);
        return StandInWorkshop_SetItem("SetItemDescription", h, t, [&t](TStandInUpdate& u) {
            u.hasDescription = true;
            u.description = t;
        });
    }
    bool SetItemVisibility(UGCUpdateHandle_t h, int32_t visibility) override
    {
        return StandInWorkshop_SetItem("SetItemVisibility", h, std::to_string(visibility),
                                       [visibility](TStandInUpdate& u) {
                                           u.hasVisibility = true;
                                           u.visibility = visibility;
                                       });
    }
    bool SetItemTags(UGCUpdateHandle_t h, const SteamParamStringArray_t* tags) override
    {
        std::string joined;
        const int32_t n = tags ? tags->m_count : 0;
        for (int32_t i = 0; i < n && tags->m_strings; ++i)
            joined += (i ? "," : "") + StandInWorkshop_Text(tags->m_strings[i]);
        return StandInWorkshop_SetItem("SetItemTags", h, std::to_string(n) + " " + joined,
                                       [&joined](TStandInUpdate& u) {
                                           u.hasTags = true;
                                           u.tags = joined;
                                       });
    }
    bool SetItemContent(UGCUpdateHandle_t h, const char* folder) override
    {
        return StandInWorkshop_SetItem("SetItemContent", h, StandInWorkshop_Text(folder),
                                       [](TStandInUpdate&) {});
    }
    bool SetItemPreview(UGCUpdateHandle_t h, const char* file) override
    {
        return StandInWorkshop_SetItem("SetItemPreview", h, StandInWorkshop_Text(file),
                                       [](TStandInUpdate&) {});
    }
    SteamAPICall_t SubmitItemUpdate(UGCUpdateHandle_t h, const char* note) override;
    int32_t GetItemUpdateProgress(UGCUpdateHandle_t h, uint64_t* processed, uint64_t* total) override
    {
        TStandInUpdate* u = StandInWorkshop_Update(h);
        const std::vector<TStandInProgress>& steps = StandIn_Scenario().updateProgress;
        TStandInProgress step;
        if (u && u->submitted && !steps.empty()) {
            step = steps[std::min(u->progressAt, steps.size() - 1)];
            ++u->progressAt;
        }
        if (processed) *processed = step.processed;
        if (total) *total = step.total;
        return step.status;
    }

    SteamAPICall_t SubscribeItem(PublishedFileId_t id) override
    {
        return Subscribe("SubscribeItem", id, true);
    }
    SteamAPICall_t UnsubscribeItem(PublishedFileId_t id) override
    {
        return Subscribe("UnsubscribeItem", id, false);
    }
    uint32_t GetNumSubscribedItems() override
    {
        uint32_t n = 0;
        for (const TStandInItem& item : StandIn_Scenario().items)
            n += (item.state & kItemStateSubscribed) ? 1 : 0;
        return n;
    }
    uint32_t GetSubscribedItems(PublishedFileId_t* ids, uint32_t max) override
    {
        StandIn_Log("GetSubscribedItems " + std::to_string(max));
        uint32_t n = 0;
        for (const TStandInItem& item : StandIn_Scenario().items)
            if ((item.state & kItemStateSubscribed) && n < max && ids)
                ids[n++] = item.details.m_publishedFileId;
        return n;
    }
    uint32_t GetItemState(PublishedFileId_t id) override
    {
        const TStandInItem* item = StandInWorkshop_Item(id);
        return item ? item->state : 0;
    }
    bool GetItemInstallInfo(PublishedFileId_t id, uint64_t* size, char* folder, uint32_t folderSize,
                            uint32_t* timeStamp) override
    {
        const TStandInItem* item = StandInWorkshop_Item(id);
        if (!item || !(item->state & kItemStateInstalled) || item->folder.empty()) return false;
        if (size) *size = item->sizeOnDisk;
        if (timeStamp) *timeStamp = item->timeStamp;
        if (folder && folderSize > 0) std::snprintf(folder, folderSize, "%s", item->folder.c_str());
        return true;
    }
    bool GetItemDownloadInfo(PublishedFileId_t id, uint64_t* downloaded, uint64_t* total) override
    {
        const TStandInItem* item = StandInWorkshop_Item(id);
        if (!item || !(item->state & kItemStateSubscribed)) return false;
        if (downloaded) *downloaded = item->bytesDownloaded;
        if (total) *total = item->bytesTotal;
        return true;
    }

private:
    static UGCQueryHandle_t NewQuery(TStandInQuery&& q, AppId_t creator, AppId_t consumer, uint32_t page)
    {
        if (StandIn_Ticket(q.user ? "CreateQueryUserUGCRequest" : "CreateQueryAllUGCRequest").fail)
            return kUGCQueryHandleInvalid;
        q.creator = creator;
        q.consumer = consumer;
        q.page = std::max(page, 1u);
        const UGCQueryHandle_t handle = ++StandInWorkshop_state.lastQuery;
        StandInWorkshop_state.queries[handle] = std::move(q);
        return handle;
    }
    // The result is the subscription's; the client also tells every listener.
    static SteamAPICall_t Subscribe(const char* method, PublishedFileId_t id, bool on)
    {
        StandIn_Log(std::string(method) + " " + std::to_string(id));
        const TStandInTicket t = StandIn_Ticket(method);
        TStandInItem* item = StandInWorkshop_Item(id);
        RemoteStorageSubscribePublishedFileResult_t r{};
        r.m_publishedFileId = id;
        r.m_result = !item ? kSteamResultFileNotFound : t.refuse ? t.result : kSteamResultOK;
        if (r.m_result == kSteamResultOK && !t.fail && !t.ioFailure) {
            item->state = on ? item->state | kItemStateSubscribed : item->state & ~kItemStateSubscribed;
            if (on) {
                RemoteStoragePublishedFileSubscribed_t c{id, StandIn_AppId()};
                StandIn_QueueCallback(c, t.delay);
            } else {
                RemoteStoragePublishedFileUnsubscribed_t c{id, StandIn_AppId()};
                StandIn_QueueCallback(c, t.delay);
            }
        }
        if (on) return StandIn_Schedule(t, r);
        RemoteStorageUnsubscribePublishedFileResult_t u{r.m_result, r.m_publishedFileId};
        return StandIn_Schedule(t, u);
    }
};

SteamAPICall_t CStandInUGC::SendQueryUGCRequest(UGCQueryHandle_t handle)
{
    StandIn_Log("SendQueryUGCRequest " + std::to_string(handle));
    TStandInQuery* q = StandInWorkshop_Query(handle);
    const TStandInTicket t = StandIn_Ticket("SendQueryUGCRequest");
    if (!q) return 0;
    q->sent = true;
    std::vector<size_t> matching;
    const std::vector<TStandInItem>& items = StandIn_Scenario().items;
    for (size_t i = 0; i < items.size(); ++i)
        if (StandInWorkshop_Matches(*q, items[i])) matching.push_back(i);
    SteamUGCQueryCompleted_t r{};
    r.m_handle = handle;
    r.m_result = t.refuse ? t.result : kSteamResultOK;
    r.m_totalMatchingResults = uint32_t(matching.size());
    const size_t first = size_t(q->page - 1) * kStandInWorkshop_ResultsPerPage;
    if (!q->totalOnly && r.m_result == kSteamResultOK)
        for (size_t i = first; i < matching.size() && i < first + kStandInWorkshop_ResultsPerPage; ++i)
            q->results.push_back(matching[i]);
    r.m_numResultsReturned = uint32_t(q->results.size());
    r.m_cachedData = q->maxAge > 0 && StandInWorkshop_state.sentQueries.count(q->description) > 0;
    StandInWorkshop_state.sentQueries.insert(q->description);
    return StandIn_Schedule(t, r);
}

SteamAPICall_t CStandInUGC::SubmitItemUpdate(UGCUpdateHandle_t h, const char* note)
{
    StandIn_Log("SubmitItemUpdate " + std::to_string(h) + " " + StandInWorkshop_Text(note));
    const TStandInTicket t = StandIn_Ticket("SubmitItemUpdate");
    TStandInUpdate* u = StandInWorkshop_Update(h);
    if (!u || u->submitted) return 0;
    u->submitted = true;
    SubmitItemUpdateResult_t r{};
    r.m_userNeedsToAcceptLegalAgreement = StandIn_Scenario().legalAgreementRequired;
    TStandInItem* item = StandInWorkshop_Item(u->item);
    r.m_result = !item ? kSteamResultFileNotFound : t.refuse ? t.result : kSteamResultOK;
    if (r.m_result == kSteamResultOK && !t.fail && !t.ioFailure) {
        if (u->hasTitle) item->title = u->title;
        if (u->hasDescription) item->description = u->description;
        if (u->hasVisibility) item->details.m_visibility = u->visibility;
        if (u->hasTags) item->tags = u->tags;
    }
    return StandIn_Schedule(t, r);
}

CStandInRemoteStorage StandIn_remoteStorage;
CStandInUGC StandIn_ugc;
}  // namespace

ISteamRemoteStorage* StandIn_RemoteStorage()
{
    return &StandIn_remoteStorage;
}

ISteamUGC* StandIn_UGC()
{
    return &StandIn_ugc;
}

void StandIn_ResetWorkshop()
{
    StandInWorkshop_state = TStandInWorkshopState();
}

bool StandIn_RaiseWorkshopCue(const TStandInCue& cue, TStandInPending& p)
{
    const AppId_t app = cue.hasAppId ? cue.appId : StandIn_AppId();
    const PublishedFileId_t id = cue.publishedFileId;
    const auto set = [&p](const auto& param) {
        p.number = std::remove_reference_t<decltype(param)>::kCallback;
        p.param.resize(sizeof param);
        std::memcpy(p.param.data(), &param, sizeof param);
    };
    TStandInItem* item = StandInWorkshop_Item(id);
    if (cue.callback == "item_subscribed") {
        if (item && !cue.hasAppId) item->state |= kItemStateSubscribed;
        set(RemoteStoragePublishedFileSubscribed_t{id, app});
    } else if (cue.callback == "item_unsubscribed") {
        if (item && !cue.hasAppId) item->state &= ~kItemStateSubscribed;
        set(RemoteStoragePublishedFileUnsubscribed_t{id, app});
    } else if (cue.callback == "item_installed") {
        if (item && !cue.hasAppId) item->state |= kItemStateSubscribed | kItemStateInstalled;
        set(ItemInstalled_t{app, id});
    } else {
        return false;
    }
    return true;
}
