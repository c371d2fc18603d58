#pragma once

#include <cstdint>

// The Steam client library as the runner calls it: its entry points, the callback base class
// that the library drives, the parameter blocks of the callbacks and call results the runner
// binds, and the interfaces it asks the client object for. The runner loads the library at run
// time (Steam_Main.cpp); the project's own stand-in (tools/steamstandin) implements the same
// declarations, so both sides are compiled from this one header.

using HSteamUser = int32_t;
using HSteamPipe = int32_t;
using SteamAPICall_t = uint64_t;  // 0: the call failed at once and no result follows
using SteamLeaderboard_t = uint64_t;
using SteamLeaderboardEntries_t = uint64_t;
using UGCHandle_t = uint64_t;
using ScreenshotHandle = uint32_t;  // 0: no screenshot was added
using AppId_t = uint32_t;
using AccountID_t = uint32_t;
using PublishedFileId_t = uint64_t;
using UGCQueryHandle_t = uint64_t;   // kUGCQueryHandleInvalid: no query was made
using UGCUpdateHandle_t = uint64_t;  // kUGCUpdateHandleInvalid: no update was started
constexpr UGCQueryHandle_t kUGCQueryHandleInvalid = ~uint64_t(0);
constexpr UGCUpdateHandle_t kUGCUpdateHandleInvalid = ~uint64_t(0);

constexpr int32_t kSteamResultOK = 1;
constexpr int32_t kSteamResultFail = 2;
constexpr int32_t kSteamResultInvalidParam = 8;
constexpr int32_t kSteamResultFileNotFound = 9;
// Upload methods and download kinds of the leaderboard calls.
constexpr int32_t kSteamUploadKeepBest = 1, kSteamUploadForceUpdate = 2;
constexpr int32_t kSteamDownloadGlobal = 0, kSteamDownloadAroundUser = 1, kSteamDownloadFriends = 2;
constexpr int32_t kSteamMaxLeaderboardDetails = 64;

// What the library calls back. The library sets bit 0 of m_flags while the object is
// registered; m_callbackNumber is the number of the parameter block it receives. The order of
// the virtual functions is part of the contract with the library.
class CCallbackBase
{
public:
    // A call result: the parameter block, whether the call failed on the way, and its handle.
    virtual void Run(void* param, bool ioFailure, SteamAPICall_t call) = 0;
    // A callback: the parameter block only.
    virtual void Run(void* param) = 0;
    virtual int GetCallbackSizeBytes() = 0;

    uint8_t m_flags = 0;
    int32_t m_callbackNumber = 0;

protected:
    ~CCallbackBase() = default;
};
constexpr uint8_t kCallbackFlagRegistered = 1;

// ---- parameter blocks (each names the number the library sends it under) ----

struct PersonaStateChange_t
{
    static constexpr int32_t kCallback = 304;
    uint64_t m_steamId;
    int32_t m_changeFlags;
};
struct GameOverlayActivated_t
{
    static constexpr int32_t kCallback = 331;
    uint8_t m_active;
};
struct UserStatsReceived_t
{
    static constexpr int32_t kCallback = 1101;
    uint64_t m_gameId;
    int32_t m_result;
    uint64_t m_steamIdUser;
};
struct UserStatsStored_t
{
    static constexpr int32_t kCallback = 1102;
    uint64_t m_gameId;
    int32_t m_result;
};
struct UserAchievementStored_t
{
    static constexpr int32_t kCallback = 1103;
    uint64_t m_gameId;
    uint8_t m_groupAchievement;
    char m_achievementName[128];
    uint32_t m_currentProgress;
    uint32_t m_maxProgress;
};
struct LeaderboardFindResult_t
{
    static constexpr int32_t kCallback = 1104;
    SteamLeaderboard_t m_board;
    uint8_t m_found;
};
struct LeaderboardScoresDownloaded_t
{
    static constexpr int32_t kCallback = 1105;
    SteamLeaderboard_t m_board;
    SteamLeaderboardEntries_t m_entries;
    int32_t m_entryCount;
};
struct LeaderboardScoreUploaded_t
{
    static constexpr int32_t kCallback = 1106;
    uint8_t m_success;
    SteamLeaderboard_t m_board;
    int32_t m_score;
    uint8_t m_scoreChanged;
    int32_t m_globalRankNew;
    int32_t m_globalRankPrevious;
};
struct ScreenshotRequested_t
{
    static constexpr int32_t kCallback = 2302;
};
struct RemoteStorageFileShareResult_t
{
    static constexpr int32_t kCallback = 1307;
    int32_t m_result;
    UGCHandle_t m_file;
    char m_fileName[260];
};
struct RemoteStoragePublishFileResult_t
{
    static constexpr int32_t kCallback = 1309;
    int32_t m_result;
    PublishedFileId_t m_publishedFileId;
    uint8_t m_userNeedsToAcceptLegalAgreement;
};
struct RemoteStorageSubscribePublishedFileResult_t
{
    static constexpr int32_t kCallback = 1313;
    int32_t m_result;
    PublishedFileId_t m_publishedFileId;
};
struct RemoteStorageUnsubscribePublishedFileResult_t
{
    static constexpr int32_t kCallback = 1315;
    int32_t m_result;
    PublishedFileId_t m_publishedFileId;
};
struct RemoteStorageDownloadUGCResult_t
{
    static constexpr int32_t kCallback = 1317;
    int32_t m_result;
    UGCHandle_t m_file;
    AppId_t m_appId;
    int32_t m_sizeInBytes;
    char m_fileName[260];  // may come without a terminating zero
    uint64_t m_steamIdOwner;
};
struct RemoteStoragePublishedFileSubscribed_t
{
    static constexpr int32_t kCallback = 1321;
    PublishedFileId_t m_publishedFileId;
    AppId_t m_appId;
};
struct RemoteStoragePublishedFileUnsubscribed_t
{
    static constexpr int32_t kCallback = 1322;
    PublishedFileId_t m_publishedFileId;
    AppId_t m_appId;
};

// One workshop item as a query or a details request gives it. The texts are the item's
// remote data: any bytes, and not always terminated within their arrays.
struct SteamUGCDetails_t
{
    PublishedFileId_t m_publishedFileId;
    int32_t m_result;
    int32_t m_fileType;
    AppId_t m_creatorAppId;
    AppId_t m_consumerAppId;
    char m_title[129];
    char m_description[8000];
    uint64_t m_steamIdOwner;
    uint32_t m_timeCreated;
    uint32_t m_timeUpdated;
    uint32_t m_timeAddedToUserList;
    int32_t m_visibility;
    uint8_t m_banned;
    uint8_t m_acceptedForUse;
    uint8_t m_tagsTruncated;
    char m_tags[1025];
    UGCHandle_t m_file;
    UGCHandle_t m_previewFile;
    char m_fileName[260];
    int32_t m_fileSize;
    int32_t m_previewFileSize;
    char m_url[256];
    uint32_t m_votesUp;
    uint32_t m_votesDown;
    float m_score;
    uint32_t m_numChildren;
};
struct SteamUGCQueryCompleted_t
{
    static constexpr int32_t kCallback = 3401;
    UGCQueryHandle_t m_handle;
    int32_t m_result;
    uint32_t m_numResultsReturned;
    uint32_t m_totalMatchingResults;
    uint8_t m_cachedData;
};
struct SteamUGCRequestUGCDetailsResult_t
{
    static constexpr int32_t kCallback = 3402;
    SteamUGCDetails_t m_details;
    uint8_t m_cachedData;
};
struct CreateItemResult_t
{
    static constexpr int32_t kCallback = 3403;
    int32_t m_result;
    PublishedFileId_t m_publishedFileId;
    uint8_t m_userNeedsToAcceptLegalAgreement;
};
struct SubmitItemUpdateResult_t
{
    static constexpr int32_t kCallback = 3404;
    int32_t m_result;
    uint8_t m_userNeedsToAcceptLegalAgreement;
};
struct ItemInstalled_t
{
    static constexpr int32_t kCallback = 3405;
    AppId_t m_appId;
    PublishedFileId_t m_publishedFileId;
};

// A list of texts handed to the client (item tags, publish tags).
struct SteamParamStringArray_t
{
    const char** m_strings;
    int32_t m_count;
};

// Item state bits, as GetItemState gives them.
constexpr uint32_t kItemStateSubscribed = 1, kItemStateLegacyItem = 2, kItemStateInstalled = 4,
                   kItemStateNeedsUpdate = 8, kItemStateDownloading = 16, kItemStateDownloadPending = 32;
// Every platform a cloud file may be synchronised to.
constexpr uint32_t kRemoteStoragePlatformAll = 0xFFFFFFFFu;

// One downloaded leaderboard entry.
struct LeaderboardEntry_t
{
    uint64_t m_steamIdUser;
    int32_t m_globalRank;
    int32_t m_score;
    int32_t m_detailCount;  // the entry's own count, which may exceed what was copied out
    UGCHandle_t m_ugc;
};

// ---- the interfaces (only what the runner calls; the order of the methods is ours) ----

class ISteamUser
{
public:
    virtual bool BLoggedOn() = 0;
    virtual uint64_t GetSteamID() = 0;

protected:
    ~ISteamUser() = default;
};

class ISteamFriends
{
public:
    virtual const char* GetPersonaName() = 0;
    virtual const char* GetFriendPersonaName(uint64_t steamId) = 0;
    virtual void ActivateGameOverlay(const char* dialog) = 0;
    virtual void ActivateGameOverlayToUser(const char* dialog, uint64_t steamId) = 0;
    virtual void ActivateGameOverlayToWebPage(const char* url) = 0;
    virtual void ActivateGameOverlayToStore(uint32_t appId, int32_t flag) = 0;
    // True when the client has to fetch the user first (a persona change follows later).
    virtual bool RequestUserInformation(uint64_t steamId, bool namesOnly) = 0;

protected:
    ~ISteamFriends() = default;
};

class ISteamUtils
{
public:
    virtual uint32_t GetAppID() = 0;
    virtual bool IsOverlayEnabled() = 0;

protected:
    ~ISteamUtils() = default;
};

class ISteamUserStats
{
public:
    virtual bool RequestCurrentStats() = 0;
    virtual bool GetStat(const char* name, int32_t* out) = 0;
    virtual bool GetStat(const char* name, float* out) = 0;
    virtual bool SetStat(const char* name, int32_t value) = 0;
    virtual bool SetStat(const char* name, float value) = 0;
    virtual bool UpdateAvgRateStat(const char* name, float countThisSession, double sessionLength) = 0;
    virtual bool GetAchievement(const char* name, bool* achieved) = 0;
    virtual bool SetAchievement(const char* name) = 0;
    virtual bool ClearAchievement(const char* name) = 0;
    virtual bool StoreStats() = 0;
    virtual bool ResetAllStats(bool achievementsToo) = 0;
    virtual SteamAPICall_t FindOrCreateLeaderboard(const char* name, int32_t sortMethod,
                                                   int32_t displayType) = 0;
    virtual SteamAPICall_t FindLeaderboard(const char* name) = 0;
    virtual const char* GetLeaderboardName(SteamLeaderboard_t board) = 0;
    virtual SteamAPICall_t UploadLeaderboardScore(SteamLeaderboard_t board, int32_t method, int32_t score,
                                                  const int32_t* details, int32_t detailCount) = 0;
    virtual SteamAPICall_t DownloadLeaderboardEntries(SteamLeaderboard_t board, int32_t kind, int32_t start,
                                                      int32_t end) = 0;
    // Copies at most detailsMax detail words into details.
    virtual bool GetDownloadedLeaderboardEntry(SteamLeaderboardEntries_t entries, int32_t index,
                                               LeaderboardEntry_t* entry, int32_t* details,
                                               int32_t detailsMax) = 0;

protected:
    ~ISteamUserStats() = default;
};

class ISteamApps
{
public:
    virtual const char* GetCurrentGameLanguage() = 0;
    virtual const char* GetAvailableGameLanguages() = 0;

protected:
    ~ISteamApps() = default;
};

class ISteamScreenshots
{
public:
    virtual ScreenshotHandle AddScreenshotToLibrary(const char* file, const char* thumbnail, int32_t width,
                                                    int32_t height) = 0;
    virtual void HookScreenshots(bool hook) = 0;

protected:
    ~ISteamScreenshots() = default;
};

// Cloud files and the older workshop calls. Sizes are bytes.
class ISteamRemoteStorage
{
public:
    virtual bool FileWrite(const char* name, const void* data, int32_t size) = 0;
    // The bytes read, at most sizeMax.
    virtual int32_t FileRead(const char* name, void* data, int32_t sizeMax) = 0;
    virtual bool FileForget(const char* name) = 0;
    virtual bool FileDelete(const char* name) = 0;
    virtual SteamAPICall_t FileShare(const char* name) = 0;
    virtual bool SetSyncPlatforms(const char* name, uint32_t platforms) = 0;
    virtual bool FileExists(const char* name) = 0;
    virtual bool FilePersisted(const char* name) = 0;
    virtual int32_t GetFileSize(const char* name) = 0;
    virtual bool GetQuota(int32_t* totalBytes, int32_t* availableBytes) = 0;
    virtual bool IsCloudEnabledForAccount() = 0;
    virtual bool IsCloudEnabledForApp() = 0;
    virtual SteamAPICall_t PublishWorkshopFile(const char* file, const char* previewFile,
                                               AppId_t consumerAppId, const char* title,
                                               const char* description, int32_t visibility,
                                               const SteamParamStringArray_t* tags, int32_t fileType) = 0;
    virtual SteamAPICall_t UGCDownloadToLocation(UGCHandle_t content, const char* location,
                                                 uint32_t priority) = 0;

protected:
    ~ISteamRemoteStorage() = default;
};

// Workshop items: queries, item details, creating and updating items, subscriptions and the
// items installed on this machine.
class ISteamUGC
{
public:
    virtual UGCQueryHandle_t CreateQueryUserUGCRequest(AccountID_t account, int32_t listType,
                                                       int32_t matchingType, int32_t sortOrder,
                                                       AppId_t creatorAppId, AppId_t consumerAppId,
                                                       uint32_t page) = 0;
    virtual UGCQueryHandle_t CreateQueryAllUGCRequest(int32_t queryType, int32_t matchingType,
                                                      AppId_t creatorAppId, AppId_t consumerAppId,
                                                      uint32_t page) = 0;
    virtual SteamAPICall_t SendQueryUGCRequest(UGCQueryHandle_t query) = 0;
    virtual bool GetQueryUGCResult(UGCQueryHandle_t query, uint32_t index, SteamUGCDetails_t* details) = 0;
    virtual bool ReleaseQueryUGCRequest(UGCQueryHandle_t query) = 0;
    virtual bool AddRequiredTag(UGCQueryHandle_t query, const char* tag) = 0;
    virtual bool AddExcludedTag(UGCQueryHandle_t query, const char* tag) = 0;
    virtual bool SetReturnLongDescription(UGCQueryHandle_t query, bool on) = 0;
    virtual bool SetReturnTotalOnly(UGCQueryHandle_t query, bool on) = 0;
    virtual bool SetAllowCachedResponse(UGCQueryHandle_t query, uint32_t maxAgeSeconds) = 0;
    virtual bool SetCloudFileNameFilter(UGCQueryHandle_t query, const char* fileName) = 0;
    virtual bool SetMatchAnyTag(UGCQueryHandle_t query, bool on) = 0;
    virtual bool SetSearchText(UGCQueryHandle_t query, const char* text) = 0;
    virtual bool SetRankedByTrendDays(UGCQueryHandle_t query, uint32_t days) = 0;
    virtual SteamAPICall_t RequestUGCDetails(PublishedFileId_t item, uint32_t maxAgeSeconds) = 0;

    virtual SteamAPICall_t CreateItem(AppId_t consumerAppId, int32_t fileType) = 0;
    virtual UGCUpdateHandle_t StartItemUpdate(AppId_t consumerAppId, PublishedFileId_t item) = 0;
    virtual bool SetItemTitle(UGCUpdateHandle_t update, const char* title) = 0;
    virtual bool SetItemDescription(UGCUpdateHandle_t update, const char* description) = 0;
    virtual bool SetItemVisibility(UGCUpdateHandle_t update, int32_t visibility) = 0;
    virtual bool SetItemTags(UGCUpdateHandle_t update, const SteamParamStringArray_t* tags) = 0;
    virtual bool SetItemContent(UGCUpdateHandle_t update, const char* folder) = 0;
    virtual bool SetItemPreview(UGCUpdateHandle_t update, const char* file) = 0;
    virtual SteamAPICall_t SubmitItemUpdate(UGCUpdateHandle_t update, const char* changeNote) = 0;
    // The update's status (0 invalid, 1 preparing the configuration, 2 preparing the content,
    // 3 uploading the content, 4 uploading the preview, 5 committing the changes).
    virtual int32_t GetItemUpdateProgress(UGCUpdateHandle_t update, uint64_t* bytesProcessed,
                                          uint64_t* bytesTotal) = 0;

    virtual SteamAPICall_t SubscribeItem(PublishedFileId_t item) = 0;
    virtual SteamAPICall_t UnsubscribeItem(PublishedFileId_t item) = 0;
    virtual uint32_t GetNumSubscribedItems() = 0;
    // Fills at most maxEntries ids; the number filled.
    virtual uint32_t GetSubscribedItems(PublishedFileId_t* items, uint32_t maxEntries) = 0;
    virtual uint32_t GetItemState(PublishedFileId_t item) = 0;
    // The folder goes into folder (folderSize bytes); for a legacy item it names the item's file.
    virtual bool GetItemInstallInfo(PublishedFileId_t item, uint64_t* sizeOnDisk, char* folder,
                                    uint32_t folderSize, uint32_t* timeStamp) = 0;
    virtual bool GetItemDownloadInfo(PublishedFileId_t item, uint64_t* bytesDownloaded,
                                     uint64_t* bytesTotal) = 0;

protected:
    ~ISteamUGC() = default;
};

// Asked for at start-up and kept, never called.
class ISteamMatchmaking;
class ISteamMatchmakingServers;
class ISteamNetworking;
class ISteamHTTP;
class ISteamUnifiedMessages;
class ISteamController;
class ISteamAppList;
class ISteamMusic;
class ISteamMusicRemote;
class ISteamHTMLSurface;
class ISteamInventory;
class ISteamVideo;

// The interface version texts the runner asks the client for, in the order it asks.
constexpr const char* kSteamVersionUser = "SteamUser018";
constexpr const char* kSteamVersionFriends = "SteamFriends015";
constexpr const char* kSteamVersionUtils = "SteamUtils007";
constexpr const char* kSteamVersionMatchmaking = "SteamMatchMaking009";
constexpr const char* kSteamVersionMatchmakingServers = "SteamMatchMakingServers002";
constexpr const char* kSteamVersionUserStats = "STEAMUSERSTATS_INTERFACE_VERSION011";
constexpr const char* kSteamVersionApps = "STEAMAPPS_INTERFACE_VERSION007";
constexpr const char* kSteamVersionNetworking = "SteamNetworking005";
constexpr const char* kSteamVersionRemoteStorage = "STEAMREMOTESTORAGE_INTERFACE_VERSION013";
constexpr const char* kSteamVersionScreenshots = "STEAMSCREENSHOTS_INTERFACE_VERSION002";
constexpr const char* kSteamVersionHTTP = "STEAMHTTP_INTERFACE_VERSION002";
constexpr const char* kSteamVersionUnifiedMessages = "STEAMUNIFIEDMESSAGES_INTERFACE_VERSION001";
constexpr const char* kSteamVersionController = "SteamController003";
constexpr const char* kSteamVersionUGC = "STEAMUGC_INTERFACE_VERSION007";
constexpr const char* kSteamVersionAppList = "STEAMAPPLIST_INTERFACE_VERSION001";
constexpr const char* kSteamVersionMusic = "STEAMMUSIC_INTERFACE_VERSION001";
constexpr const char* kSteamVersionMusicRemote = "STEAMMUSICREMOTE_INTERFACE_VERSION001";
constexpr const char* kSteamVersionHTMLSurface = "STEAMHTMLSURFACE_INTERFACE_VERSION_003";
constexpr const char* kSteamVersionInventory = "STEAMINVENTORY_INTERFACE_V001";
constexpr const char* kSteamVersionVideo = "STEAMVIDEO_INTERFACE_V001";

using SteamAPIWarningMessageHook_t = void (*)(int32_t severity, const char* text);

// The client object: every interface is asked for with the user and pipe handles and the
// interface's version text, and is null when the client does not offer that version.
class ISteamClient
{
public:
    virtual ISteamUser* GetISteamUser(HSteamUser user, HSteamPipe pipe, const char* version) = 0;
    virtual ISteamFriends* GetISteamFriends(HSteamUser user, HSteamPipe pipe, const char* version) = 0;
    virtual ISteamUtils* GetISteamUtils(HSteamUser user, HSteamPipe pipe, const char* version) = 0;
    virtual ISteamMatchmaking* GetISteamMatchmaking(HSteamUser user, HSteamPipe pipe,
                                                    const char* version) = 0;
    virtual ISteamMatchmakingServers* GetISteamMatchmakingServers(HSteamUser user, HSteamPipe pipe,
                                                                  const char* version) = 0;
    virtual ISteamUserStats* GetISteamUserStats(HSteamUser user, HSteamPipe pipe, const char* version) = 0;
    virtual ISteamApps* GetISteamApps(HSteamUser user, HSteamPipe pipe, const char* version) = 0;
    virtual ISteamNetworking* GetISteamNetworking(HSteamUser user, HSteamPipe pipe, const char* version) = 0;
    virtual ISteamRemoteStorage* GetISteamRemoteStorage(HSteamUser user, HSteamPipe pipe,
                                                        const char* version) = 0;
    virtual ISteamScreenshots* GetISteamScreenshots(HSteamUser user, HSteamPipe pipe,
                                                    const char* version) = 0;
    virtual ISteamHTTP* GetISteamHTTP(HSteamUser user, HSteamPipe pipe, const char* version) = 0;
    virtual ISteamUnifiedMessages* GetISteamUnifiedMessages(HSteamUser user, HSteamPipe pipe,
                                                            const char* version) = 0;
    virtual ISteamController* GetISteamController(HSteamUser user, HSteamPipe pipe, const char* version) = 0;
    virtual ISteamUGC* GetISteamUGC(HSteamUser user, HSteamPipe pipe, const char* version) = 0;
    virtual ISteamAppList* GetISteamAppList(HSteamUser user, HSteamPipe pipe, const char* version) = 0;
    virtual ISteamMusic* GetISteamMusic(HSteamUser user, HSteamPipe pipe, const char* version) = 0;
    virtual ISteamMusicRemote* GetISteamMusicRemote(HSteamUser user, HSteamPipe pipe,
                                                    const char* version) = 0;
    virtual ISteamHTMLSurface* GetISteamHTMLSurface(HSteamUser user, HSteamPipe pipe,
                                                    const char* version) = 0;
    virtual ISteamInventory* GetISteamInventory(HSteamUser user, HSteamPipe pipe, const char* version) = 0;
    virtual ISteamVideo* GetISteamVideo(HSteamUser user, HSteamPipe pipe, const char* version) = 0;
    virtual void SetWarningMessageHook(SteamAPIWarningMessageHook_t hook) = 0;

protected:
    ~ISteamClient() = default;
};

// The library's entry points, looked up by these names. SteamAPI_Init must be there although
// the runner starts the client with SteamAPI_InitSafe.
extern "C" {
bool SteamAPI_Init();
bool SteamAPI_InitSafe();
ISteamClient* SteamClient();
void SteamAPI_RunCallbacks();
void SteamAPI_Shutdown();
HSteamUser SteamAPI_GetHSteamUser();
HSteamPipe SteamAPI_GetHSteamPipe();
void SteamAPI_RegisterCallback(CCallbackBase* callback, int32_t number);
void SteamAPI_UnregisterCallback(CCallbackBase* callback);
void SteamAPI_RegisterCallResult(CCallbackBase* callback, SteamAPICall_t call);
void SteamAPI_UnregisterCallResult(CCallbackBase* callback, SteamAPICall_t call);
}
