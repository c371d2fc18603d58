/*
 * Connects the game to the Steam workshop: it opens the folders of installed items to the file
 * functions and turns the client's answers into asynchronous events for the game. Requests take an
 * id, call the client and return the id at once; the handler bound to the call later queues an
 * event map carrying the same id. Notices that no request asked for arrive through a callback
 * object and are passed on without an id. Init creates that object and then opens the folders of
 * the items already subscribed; shutdown drops the pending requests and the object. Most request
 * routines use the interface without a null test, so their callers must make sure that the client
 * is running.
 */
#include "Files/Steam/Steam_UGC.h"

#include "Files/Base/Console.h"
#include "Files/Function/Function_Data_Structures.h"
#include "Files/IO/LoadSave.h"
#include "Files/Run/Run_Async.h"
#include "Files/Steam/Steam_Callback.h"
#include "Files/Steam/Steam_Main.h"
#include "Files/Support/Support_DS_Map.h"
#include "Files/Support/Support_File.h"
#include "Main/QuillbornM.h"
#include "os/Folders.h"

#include <algorithm>
#include <cstring>
#include <memory>

namespace {
// The folder texts the client gives are read into a buffer this large; one that fills it may
// have been cut short and is never taken as a folder.
constexpr uint32_t kUGC_FolderBytes = 4096;
// At most this many subscribed items are asked for (the client's count is not trusted).
constexpr uint32_t kUGC_MaxSubscribedItems = 1u << 20;
// The longest destination name of a download, as the event gives it back.
constexpr size_t kUGC_MaxDownloadName = 1023;
// Counts the terminating zero, so the longest path accepted is 2047 bytes.
constexpr size_t kUGC_DownloadPathBytes = 2048;

ISteamUGC* UGC_Interface()
{
    return Steam_Context().m_ugc;
}

// Gives 0 when there is no utils interface; the notices below are compared with this value.
uint32_t UGC_AppId()
{
    ISteamUtils* utils = Steam_Context().m_utils;
    return utils ? utils->GetAppID() : 0;
}

// The text of a fixed array of the client, which may lack its terminating zero.
std::string UGC_Text(const char* field, size_t max)
{
    return std::string(field, strnlen(field, max));
}

// Listens for subscriptions, removals and installs for as long as it exists. Each callback member
// is given this object's address, so the object lives on the heap, where it stays in place.
class CUGCCallbacks
{
public:
    CUGCCallbacks()
        : m_subscribed(this, &CUGCCallbacks::OnSubscribed),
          m_unsubscribed(this, &CUGCCallbacks::OnUnsubscribed),
          m_installed(this, &CUGCCallbacks::OnInstalled)
    {
    }

private:
    // Queues an event that answers no request. Map entries are given as key, number and text,
    // where a null text marks a number; here the text is used and the 0.0 only fills its place.
    static void Event(const char* type, PublishedFileId_t item)
    {
        const int32_t map = DS_CreateMapWithEntries(1, "event_type", 0.0, type);
        // The item id is added as a 64-bit integer because a double holds whole numbers exactly
        // only up to 2 to the power 53.
        DS_BuiltinMapAddInt64(map, "published_file_id", int64_t(item));
        LoadSave_QueueAsyncMapEvent(map, kAsyncSteam);
    }
    void OnSubscribed(RemoteStoragePublishedFileSubscribed_t* p)
    {
        // Notices about items of other apps are dropped, so the game hears only of its own.
        if (p->m_appId != UGC_AppId()) return;
        // The log shows just the low 32 bits of the id, while the event below carries all of it.
        g_debugConsole->Output("Steam UGC - an item was subscribed (%ld)\n",
                               long(uint32_t(p->m_publishedFileId)));
        Event("ugc_item_subscribed", p->m_publishedFileId);
    }
    void OnUnsubscribed(RemoteStoragePublishedFileUnsubscribed_t* p)
    {
        if (p->m_appId != UGC_AppId()) return;
        g_debugConsole->Output("Steam UGC - an item was unsubscribed (%ld)\n",
                               long(uint32_t(p->m_publishedFileId)));
        Event("ugc_item_unsubscribed", p->m_publishedFileId);
    }
    void OnInstalled(ItemInstalled_t* p)
    {
        if (p->m_appId != UGC_AppId()) return;
        g_debugConsole->Output("SteamUGC - an item was installed (%x)\n",
                               unsigned(uint32_t(p->m_publishedFileId)));
        // The folder is opened before the event is queued, so the game can already reach the files
        // when it handles the event.
        Workshop_AddItemFolder(p->m_publishedFileId);
        Event("ugc_item_installed", p->m_publishedFileId);
    }

    CCallback<CUGCCallbacks, RemoteStoragePublishedFileSubscribed_t> m_subscribed;
    CCallback<CUGCCallbacks, RemoteStoragePublishedFileUnsubscribed_t> m_unsubscribed;
    CCallback<CUGCCallbacks, ItemInstalled_t> m_installed;
};

std::unique_ptr<CUGCCallbacks> g_ugcCallbacks;
// The requests waiting for their results, of items and of queries.
CSteamCallOwners g_ugcRequests;

// An absolute path none of whose parts is "." or ".." (both separators count), so that it
// names the folder it spells and never one above it.
bool UGC_IsPlainAbsolute(const std::string& path)
{
    // Either separator counts as a root here, but a drive letter does not, so "C:/items" is
    // refused.
    if (path.empty() || (path[0] != '/' && path[0] != '\\')) return false;
    size_t start = 0;
    // The bound includes the size itself, so the part after a last separator is looked at too,
    // even when it is empty. "/a/../b" splits into an empty part, "a" and "..", and is refused at
    // the third.
    while (start <= path.size()) {
        size_t end = path.find_first_of("/\\", start);
        if (end == std::string::npos) end = path.size();
        const std::string part = path.substr(start, end - start);
        if (part == "." || part == "..") return false;
        start = end + 1;
    }
    return true;
}

// Whether a name has a ".." part (both separators count).
bool UGC_HasParentPart(const std::string& name)
{
    size_t start = 0;
    while (start <= name.size()) {
        size_t end = name.find_first_of("/\\", start);
        if (end == std::string::npos) end = name.size();
        // Only a part of exactly two dots counts: "a/../b" has one, while "a..b" and "..." do not.
        if (end - start == 2 && name.compare(start, 2, "..") == 0) return true;
        start = end + 1;
    }
    return false;
}

// Opens the folder to the file functions (both whitelists, as a prefix), unless a prefix
// entry already covers it. Only exactly the folder the client named is taken, and only an
// existing one below the root.
void UGC_WhitelistFolder(const std::string& folder)
{
    const std::string full = Folders_FullPath(folder);
    // The plain-path test is made on the client's own text, since the full path may already have
    // had its dot parts resolved. The root is refused because as a prefix it would open the whole
    // file system.
    if (!UGC_IsPlainAbsolute(folder) || full.empty() || full == "/" || !Folders_IsFolder(full)) {
        g_debugConsole->Output(
            "Workshop item folder not whitelisted: \"%s\" is no plain absolute path of a folder\n",
            folder.c_str());
        return;
    }
    // The coverage test is made on the folder with a closing slash, so "/w/12" is looked up as
    // "/w/12/" and one that already ends in a slash is left alone.
    const std::string covered = full.back() == '/' ? full : full + "/";
    if (LoadSave_WhitelistHasPrefixOf(LoadSave_WriteWhitelist, covered)) return;
    g_debugConsole->Output("Adding Workshop Item to whitelist: %s\n", folder.c_str());
    std::string why;
    if (!LoadSave_WhitelistAdd(LoadSave_WriteWhitelist, folder, true, why)) {
        g_debugConsole->Output("Workshop item folder not whitelisted: %s\n", why.c_str());
        return;
    }
    // Readers that look in the program folder only reach it too.
    if (!LoadSave_WhitelistHasPrefixOf(LoadSave_ReadWhitelist, covered))
        LoadSave_WhitelistAdd(LoadSave_ReadWhitelist, folder, true, why);
}

// Keeps the client's answer apart from the state of the folder text, because the client can say
// yes although the text may not have fitted the buffer.
struct TUGCInstallInfo
{
    bool ok = false;        // what the client answered
    bool folderOk = false;  // the folder text was whole
    uint64_t sizeOnDisk = 0;
    uint32_t timeStamp = 0;
    std::string folder;
};

TUGCInstallInfo UGC_InstallInfo(ISteamUGC* ugc, PublishedFileId_t item)
{
    TUGCInstallInfo info;
    std::vector<char> folder(kUGC_FolderBytes, 0);
    info.ok =
        ugc->GetItemInstallInfo(item, &info.sizeOnDisk, folder.data(), kUGC_FolderBytes, &info.timeStamp);
    // The length is bounded by the buffer, so a text without a terminating zero is not read past
    // its end.
    const size_t length = strnlen(folder.data(), kUGC_FolderBytes);
    info.folder.assign(folder.data(), length);
    // True up to a length of 4094. At 4095 the text and its zero fill all 4096 bytes, which looks
    // the same as a text that was cut, so it is not accepted.
    info.folderOk = length + 1 < kUGC_FolderBytes;
    return info;
}

// The folder an item's files are in: the folder text, or for a legacy item the folder of the
// file it names.
void UGC_WhitelistItem(const TUGCInstallInfo& info, uint32_t state)
{
    if (!info.folderOk) {
        g_debugConsole->Output("Workshop item folder not whitelisted: its path is too long\n");
        return;
    }
    UGC_WhitelistFolder((state & kItemStateLegacyItem) ? Support_FilenameDir(info.folder) : info.folder);
}

double UGC_Bit(uint32_t state, uint32_t bit)
{
    return (state & bit) ? 1 : 0;
}

// After an I/O failure the code in the result is not used, and the event reports 0 in its place.
int32_t UGC_Result(int32_t result, bool ioFailure)
{
    return ioFailure ? 0 : result;
}

void UGC_OpenItemFolders(ISteamUGC* ugc)
{
    const uint32_t n = ugc->GetNumSubscribedItems();
    g_debugConsole->Output("Found %d subscribed items\n", int32_t(n));
    if (n == 0) return;
    // Bounds the allocation: a reported count of 2000000 asks for 1048576 items, though the log
    // line above shows the count as reported.
    const uint32_t asked = std::min(n, kUGC_MaxSubscribedItems);
    std::vector<PublishedFileId_t> items(asked, 0);
    // The number returned is limited to the size of the array, so the loop cannot run past it
    // whatever the client answers.
    const uint32_t got = std::min(ugc->GetSubscribedItems(items.data(), asked), asked);
    for (uint32_t i = 0; i < got; ++i) Workshop_AddItemFolder(items[i]);
}
}  // namespace

// The listener is made first, and it stays even when the workshop interface is missing and the
// rest is skipped.
void Steam_UGC_Init()
{
    g_ugcCallbacks = std::make_unique<CUGCCallbacks>();
    ISteamUser* user = Steam_Context().m_user;
    if (user && user->BLoggedOn())
        g_debugConsole->Output("Logged in steam user id %ld\n", long(uint32_t(user->GetSteamID())));
    ISteamUGC* ugc = UGC_Interface();
    if (!ugc) {
        g_debugConsole->Output("SteamUGC is NULL, stopping init\n");
        return;
    }
    UGC_OpenItemFolders(ugc);
}

// Clearing the requests first means that none of their handlers can still queue an event after
// this point.
void Steam_UGC_Shutdown()
{
    g_ugcRequests.Clear();
    g_ugcCallbacks.reset();
}

// Lets code outside this unit bind its own calls to the same set, so that shutdown drops them
// together with the ones made here.
CSteamCallOwners& Workshop_Requests()
{
    return g_ugcRequests;
}

// Does nothing for an item the client has no install information on, such as one subscribed but
// not yet downloaded; the install notice calls this again once the files are there.
void Workshop_AddItemFolder(PublishedFileId_t item)
{
    ISteamUGC* ugc = UGC_Interface();
    if (!ugc) return;
    const uint32_t state = ugc->GetItemState(item);
    const TUGCInstallInfo info = UGC_InstallInfo(ugc, item);
    if (info.ok) UGC_WhitelistItem(info, state);
}

// The returned id only says which event to wait for. The new item's own id arrives in that event,
// beside the result code.
int32_t Workshop_CreateItem(AppId_t consumerAppId, int32_t fileType)
{
    const int32_t id = Async_TakeRequestId();
    const SteamAPICall_t call = UGC_Interface()->CreateItem(consumerAppId, fileType);
    // The request id is captured by value because the handler runs long after this call has
    // returned.
    Steam_BindResult<CreateItemResult_t>(g_ugcRequests, call, [id](const CreateItemResult_t& r, bool io) {
        const int32_t map = DS_CreateMapWithEntries(
            4, "id", double(id), nullptr, "event_type", 0.0, "ugc_create_item", "result",
            double(UGC_Result(r.m_result, io)), nullptr, "legal_agreement_required",
            r.m_userNeedsToAcceptLegalAgreement ? 1.0 : 0.0, nullptr);
        DS_BuiltinMapAddInt64(map, "published_file_id", int64_t(r.m_publishedFileId));
        LoadSave_QueueAsyncMapEvent(map, kAsyncSteam);
    });
    return id;
}

// Sends off the changes collected under the update handle. The event has no item id, so the game
// has to match it by the request id.
int32_t Workshop_SubmitItemUpdate(UGCUpdateHandle_t update, const char* changeNote)
{
    const int32_t id = Async_TakeRequestId();
    const SteamAPICall_t call = UGC_Interface()->SubmitItemUpdate(update, changeNote);
    Steam_BindResult<SubmitItemUpdateResult_t>(
        g_ugcRequests, call, [id](const SubmitItemUpdateResult_t& r, bool io) {
            const int32_t map = DS_CreateMapWithEntries(
                4, "id", double(id), nullptr, "event_type", 0.0, "ugc_update_item", "result",
                double(UGC_Result(r.m_result, io)), nullptr, "legal_agreement_required",
                r.m_userNeedsToAcceptLegalAgreement ? 1.0 : 0.0, nullptr);
            LoadSave_QueueAsyncMapEvent(map, kAsyncSteam);
        });
    return id;
}

int32_t Workshop_SubscribeItem(PublishedFileId_t item, bool subscribe)
{
    const int32_t id = Async_TakeRequestId();
    ISteamUGC* ugc = UGC_Interface();
    const SteamAPICall_t call = subscribe ? ugc->SubscribeItem(item) : ugc->UnsubscribeItem(item);
    // Both results have the same layout: the result code, then the item.
    const auto event = [id, subscribe](int32_t result, bool io, PublishedFileId_t published) {
        const int32_t map = DS_CreateMapWithEntries(3, "id", double(id), nullptr, "event_type", 0.0,
                                                    subscribe ? "ugc_subscribe_item" : "ugc_unsubscribe_item",
                                                    "result", double(UGC_Result(result, io)), nullptr);
        DS_BuiltinMapAddInt64(map, "published_file_id", int64_t(published));
        LoadSave_QueueAsyncMapEvent(map, kAsyncSteam);
    };
    if (subscribe)
        Steam_BindResult<RemoteStorageSubscribePublishedFileResult_t>(
            g_ugcRequests, call, [event](const RemoteStorageSubscribePublishedFileResult_t& r, bool io) {
                event(r.m_result, io, r.m_publishedFileId);
            });
    else
        Steam_BindResult<RemoteStorageUnsubscribePublishedFileResult_t>(
            g_ugcRequests, call, [event](const RemoteStorageUnsubscribePublishedFileResult_t& r, bool io) {
                event(r.m_result, io, r.m_publishedFileId);
            });
    return id;
}

// Turns a name from the game into a full path inside the save area, or says in why it is refused.
// The path is cleared first and filled only at the end, so it is empty after every refusal.
bool Workshop_DownloadPath(const char* name, std::string& path, std::string& why)
{
    path.clear();
    const std::string text = name ? name : "";
    if (text.empty()) {
        why = "no file name";
        return false;
    }
    if (text.size() > kUGC_MaxDownloadName) {
        why = "the name is longer than 1023 bytes";
        return false;
    }
    // The drive test catches names that carry a drive without starting with a separator.
    if (text[0] == '/' || text[0] == '\\' || !Support_FilenameDrive(text).empty()) {
        why = "absolute names are not allowed";
        return false;
    }
    if (UGC_HasParentPart(text)) {
        why = "a \"..\" part is not allowed";
        return false;
    }
    const std::string& area = Runner_GetSavePrePend();
    if (area.empty()) {
        why = "there is no save area";
        return false;
    }
    // Through the save area's write policy: no link on the way, nothing outside the area.
    const std::string resolved = LoadSave_MakeSavePath(area + text);
    if (resolved.empty()) {
        why = "it lies outside the save area";
        return false;
    }
    // A download needs a file to write to, so a name that ends in a slash or matches an existing
    // folder is refused.
    if (resolved.back() == '/' || Folders_IsFolder(resolved)) {
        why = "it names a folder";
        return false;
    }
    if (resolved.size() >= kUGC_DownloadPathBytes) {
        why = "its path is longer than 2047 bytes";
        return false;
    }
    // Creating the parent folders comes last, so a name refused by an earlier test leaves no
    // folders behind. For a resolved "/save/maps/a.bin" the tree "/save/maps" is made; a file
    // directly under the root needs none.
    const size_t cut = resolved.find_last_of('/');
    if (cut != std::string::npos && cut > 0 && !Folders_CreateTree(resolved.substr(0, cut), why))
        return false;
    path = resolved;
    return true;
}

int32_t Workshop_Download(UGCHandle_t content, const char* name)
{
    std::string path, why;
    if (!Workshop_DownloadPath(name, path, why)) {
        g_debugConsole->Output("steam_ugc_download: the destination \"%s\" is refused: %s\n",
                               name ? name : "", why.c_str());
        // A refused name takes no request id and no event follows, so the game must treat -1 as
        // the final answer.
        return -1;
    }
    const int32_t id = Async_TakeRequestId();
    const SteamAPICall_t call =
        Steam_Context().m_remoteStorage->UGCDownloadToLocation(content, path.c_str(), 0);
    Steam_BindResult<RemoteStorageDownloadUGCResult_t>(
        g_ugcRequests, call,
        [id, dest = std::string(name)](const RemoteStorageDownloadUGCResult_t& r, bool io) {
            // The file name is the item's remote data: a bounded copy, only ever shown as text.
            const std::string original = UGC_Text(r.m_fileName, sizeof r.m_fileName - 1);
            const int32_t map = DS_CreateMapWithEntries(
                5, "id", double(id), nullptr, "event_type", 0.0, "ugc_download", "result",
                double(UGC_Result(r.m_result, io)), nullptr, "original_filename", 0.0, original.c_str(),
                "dest_filename", 0.0, dest.c_str());
            DS_BuiltinMapAddInt64(map, "ugc_handle", int64_t(r.m_file));
            LoadSave_QueueAsyncMapEvent(map, kAsyncSteam);
        });
    return id;
}

bool Workshop_SetItemContent(UGCUpdateHandle_t update, const char* folder)
{
    const std::string name = folder ? folder : "";
    std::string path = LoadSave_MakeSavePath(name);
    // The save area is tried first, and the program folder only when the save area has no such
    // directory.
    if (path.empty() || !Support_DirectoryExists(path)) path = LoadSave_MakeBundlePath(name);
    if (path.empty() || !Support_DirectoryExists(path)) {
        g_debugConsole->Output("ERROR:failed to find content directory %s\n", name.c_str());
        return false;
    }
    g_debugConsole->Output("Found content directory: %s\n", path.c_str());
    const bool ok = UGC_Interface()->SetItemContent(update, path.c_str());
    g_debugConsole->Output("SetItemContent result=%d\n", ok ? 1 : 0);
    return ok;
}

bool Workshop_SetItemPreview(UGCUpdateHandle_t update, const char* file)
{
    const std::string name = file ? file : "";
    std::string path;
    // The path is filled only after a file was found, so an empty path below stands for a file
    // missing from both places.
    if (LoadSave_SaveFileExists(name))
        path = LoadSave_MakeSavePath(name);
    else if (LoadSave_BundleFileExists(name))
        path = LoadSave_MakeBundlePath(name);
    if (path.empty()) {
        g_debugConsole->Output("ERROR:failed to find preview file %s\n", name.c_str());
        return false;
    }
    g_debugConsole->Output("found preview file: %s\n", path.c_str());
    const bool ok = UGC_Interface()->SetItemPreview(update, path.c_str());
    g_debugConsole->Output("SetItemPreview result=%d\n", ok ? 1 : 0);
    return ok;
}

bool Workshop_SetItemTags(UGCUpdateHandle_t update, const std::vector<const char*>& tags)
{
    // An empty list is refused without asking the client, so this call cannot be used to remove an
    // item's tags.
    if (tags.empty()) return false;
    // Only the pointers are copied; the texts stay the caller's and must last until the call
    // returns.
    std::vector<const char*> texts = tags;
    const SteamParamStringArray_t array{texts.data(), int32_t(texts.size())};
    return UGC_Interface()->SetItemTags(update, &array);
}

const char* Workshop_UpdateStatusText(int32_t status)
{
    static const char* const kTexts[] = {"Invalid",          "PreparingConfig",      "PreparingContent",
                                         "UploadingContent", "UploadingPreviewFile", "CommittingChanges"};
    // The six texts cover the codes 0 to 5. A code of -1 or 6 gives "unknown" instead of reading
    // outside the table.
    return status >= 0 && status < int32_t(sizeof kTexts / sizeof kTexts[0]) ? kTexts[status] : "unknown";
}

void Workshop_GetItemUpdateProgress(UGCUpdateHandle_t update, int32_t map)
{
    uint64_t processed = 0, total = 0;
    const int32_t status = UGC_Interface()->GetItemUpdateProgress(update, &processed, &total);
    // A negative map stands for no map, and the client's answer is then dropped.
    if (map < 0) return;
    DS_BuiltinMapClear(map);
    DS_BuiltinMapAddInt(map, "status_code", status);
    DS_BuiltinMapAddString(map, "status_string", Workshop_UpdateStatusText(status));
    DS_BuiltinMapAddReal(map, "bytes_processed", double(processed));
    DS_BuiltinMapAddReal(map, "bytes_total", double(total));
}

int32_t Workshop_GetSubscribedItems(int32_t list)
{
    if (list < 0) return 0;
    // Cleared before the client is asked, so an empty answer leaves an empty list and not the
    // items of an earlier call.
    DS_ListClear(list);
    ISteamUGC* ugc = UGC_Interface();
    const uint32_t n = std::min(ugc->GetNumSubscribedItems(), kUGC_MaxSubscribedItems);
    if (n == 0) return 0;
    std::vector<PublishedFileId_t> items(n, 0);
    const uint32_t got = std::min(ugc->GetSubscribedItems(items.data(), n), n);
    for (uint32_t i = 0; i < got; ++i) DS_ListAddInt64(list, int64_t(items[i]));
    return int32_t(got);
}

// Asking for the information also opens the item's folder to the file functions, even when no map
// is given.
bool Workshop_GetItemInstallInfo(PublishedFileId_t item, int32_t map)
{
    ISteamUGC* ugc = UGC_Interface();
    const uint32_t state = ugc->GetItemState(item);
    const TUGCInstallInfo info = UGC_InstallInfo(ugc, item);
    if (map >= 0) {
        DS_BuiltinMapClear(map);
        if (info.ok) {
            DS_BuiltinMapAddReal(map, "size_on_disk", double(info.sizeOnDisk));
            DS_BuiltinMapAddReal(map, "legacy_item", UGC_Bit(state, kItemStateLegacyItem));
            // This is the client's text unchanged; for a legacy item it names a file, and only the
            // whitelisting below reduces it to the folder.
            DS_BuiltinMapAddString(map, "folder", info.folder.c_str());
        }
    }
    if (info.ok) UGC_WhitelistItem(info, state);
    return info.ok;
}

bool Workshop_GetItemUpdateInfo(PublishedFileId_t item, int32_t map)
{
    ISteamUGC* ugc = UGC_Interface();
    uint64_t downloaded = 0, total = 0;
    const bool ok = ugc->GetItemDownloadInfo(item, &downloaded, &total);
    const uint32_t state = ugc->GetItemState(item);
    if (map < 0) return ok;
    DS_BuiltinMapClear(map);
    // Without download information the map stays empty, so the game can tell this from an item
    // whose flags are all 0.
    if (!ok) return ok;
    DS_BuiltinMapAddReal(map, "needs_update", UGC_Bit(state, kItemStateNeedsUpdate));
    DS_BuiltinMapAddReal(map, "is_downloading", UGC_Bit(state, kItemStateDownloading));
    DS_BuiltinMapAddReal(map, "bytes_downloaded", double(downloaded));
    DS_BuiltinMapAddReal(map, "bytes_total", double(total));
    DS_BuiltinMapAddReal(map, "is_legacy", UGC_Bit(state, kItemStateLegacyItem));
    // The flags come from one reading of the item's state, taken after the byte counts, and each
    // is stored as 1 or 0.
    DS_BuiltinMapAddReal(map, "is_download_pending", UGC_Bit(state, kItemStateDownloadPending));
    DS_BuiltinMapAddReal(map, "is_installed", UGC_Bit(state, kItemStateInstalled));
    return ok;
}
