// The stand-in Steam client library: the entry points, the client object and the interfaces
// the runner calls, answering from the scenario that ZV_TEST_STEAM_SCENARIO names. Callbacks
// and call results are delivered by SteamAPI_RunCallbacks, one frame after the call at the
// earliest; notable calls are written to a journal the tests read.
#include "Files/Steam/Steam_Interfaces.h"
#include "steamstandin/StandIn_Internal.h"
#include "steamstandin/StandIn_Scenario.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#define STANDIN_EXPORT extern "C" __attribute__((visibility("default")))

namespace {
// A download's entries, by their places on the board (uploads only change or append entries).
struct TStandInDownload
{
    size_t board = 0;
    std::vector<uint32_t> entries;
};
// Downloads kept for reading their entries; older ones are let go, as the client does.
constexpr size_t kStandIn_KeptDownloads = 16;

struct TStandInState
{
    bool initialised = false;
    TStandInScenario scenario;
    uint32_t appId = 0;
    int32_t frame = 0;
    SteamAPICall_t lastCall = 0;
    std::map<std::string, int32_t> callCounts;
    std::vector<CCallbackBase*> callbacks;
    std::map<SteamAPICall_t, CCallbackBase*> callResults;
    std::vector<TStandInPending> pending;
    std::map<SteamLeaderboardEntries_t, TStandInDownload> downloads;
    std::unordered_map<uint64_t, size_t> friendIndex;
    SteamLeaderboardEntries_t lastDownload = 0;
    ScreenshotHandle lastScreenshot = 0;
    bool screenshotsHooked = false;
    std::vector<std::string> changedAchievements;
    SteamAPIWarningMessageHook_t warningHook = nullptr;
};
TStandInState StandIn_state;
std::string StandIn_journal;
}  // namespace

TStandInScenario& StandIn_Scenario()
{
    return StandIn_state.scenario;
}

uint32_t StandIn_AppId()
{
    return StandIn_state.appId;
}

int32_t StandIn_Frame()
{
    return StandIn_state.frame;
}

SteamAPICall_t StandIn_NewCall()
{
    return ++StandIn_state.lastCall;
}

void StandIn_Queue(TStandInPending&& pending)
{
    StandIn_state.pending.push_back(std::move(pending));
}

// Kept for ZvSteamStandIn_Journal and, when ZV_TEST_STEAM_JOURNAL names a file, appended to it
// too, for runs the tests watch from outside.
void StandIn_Log(const std::string& line)
{
    StandIn_journal += line;
    StandIn_journal += '\n';
    const char* path = std::getenv("ZV_TEST_STEAM_JOURNAL");
    if (!path || !*path) return;
    if (FILE* file = std::fopen(path, "a")) {
        std::fprintf(file, "%s\n", line.c_str());
        std::fclose(file);
    }
}

TStandInTicket StandIn_Ticket(const char* method)
{
    TStandInTicket t;
    const int32_t n = ++StandIn_state.callCounts[method];
    const auto at = StandIn_state.scenario.calls.find(method);
    if (at == StandIn_state.scenario.calls.end()) return t;
    const TStandInCallRule& rule = at->second;
    t.fail = rule.fail < 0 || n <= rule.fail;
    const int32_t after = n - std::max(rule.fail, 0);
    t.ioFailure = !t.fail && after <= rule.ioFailure;
    t.refuse = !t.fail && !t.ioFailure && after - rule.ioFailure <= rule.refuse;
    t.never = rule.never;
    t.delay = std::max(rule.delay, 0);
    t.result = rule.result;
    return t;
}

namespace {
uint64_t StandIn_GameId()
{
    return StandIn_state.appId;
}

TStandInFriend* StandIn_Friend(uint64_t id)
{
    const auto at = StandIn_state.friendIndex.find(id);
    return at == StandIn_state.friendIndex.end() ? nullptr : &StandIn_state.scenario.friends[at->second];
}

void StandIn_IndexFriends()
{
    StandIn_state.friendIndex.clear();
    const std::vector<TStandInFriend>& friends = StandIn_state.scenario.friends;
    for (size_t i = 0; i < friends.size(); ++i) StandIn_state.friendIndex.emplace(friends[i].steamId, i);
}

TStandInBoard* StandIn_Board(SteamLeaderboard_t handle)
{
    std::vector<TStandInBoard>& boards = StandIn_state.scenario.boards;
    if (handle < 0x1000 || handle - 0x1000 >= boards.size()) return nullptr;
    return &boards[size_t(handle - 0x1000)];
}

SteamLeaderboard_t StandIn_BoardHandle(const char* name)
{
    std::vector<TStandInBoard>& boards = StandIn_state.scenario.boards;
    for (size_t i = 0; i < boards.size(); ++i)
        if (name && boards[i].name == name) return 0x1000 + i;
    return 0;
}

class CStandInUser final : public ISteamUser
{
public:
    bool BLoggedOn() override { return StandIn_state.scenario.loggedOn; }
    uint64_t GetSteamID() override { return StandIn_state.scenario.steamId; }
};

class CStandInFriends final : public ISteamFriends
{
public:
    const char* GetPersonaName() override { return StandIn_state.scenario.personaName.c_str(); }
    const char* GetFriendPersonaName(uint64_t id) override
    {
        if (id == StandIn_state.scenario.steamId) return StandIn_state.scenario.personaName.c_str();
        const TStandInFriend* f = StandIn_Friend(id);
        return f && f->known ? f->name.c_str() : "[unknown]";
    }
    void ActivateGameOverlay(const char* dialog) override
    {
        StandIn_Log(std::string("ActivateGameOverlay ") + dialog);
    }
    void ActivateGameOverlayToUser(const char* dialog, uint64_t id) override
    {
        StandIn_Log(std::string("ActivateGameOverlayToUser ") + dialog + " " + std::to_string(id));
    }
    void ActivateGameOverlayToWebPage(const char* url) override
    {
        StandIn_Log(std::string("ActivateGameOverlayToWebPage ") + url);
    }
    void ActivateGameOverlayToStore(uint32_t app, int32_t flag) override
    {
        StandIn_Log("ActivateGameOverlayToStore " + std::to_string(app) + " " + std::to_string(flag));
    }
    bool RequestUserInformation(uint64_t id, bool namesOnly) override
    {
        StandIn_Log("RequestUserInformation " + std::to_string(id) + " " + (namesOnly ? "1" : "0"));
        if (id == StandIn_state.scenario.steamId) return false;
        const TStandInFriend* f = StandIn_Friend(id);
        return !(f && f->known);
    }
};

class CStandInUtils final : public ISteamUtils
{
public:
    uint32_t GetAppID() override { return StandIn_state.appId; }
    bool IsOverlayEnabled() override { return StandIn_state.scenario.overlayEnabled; }
};

class CStandInUserStats final : public ISteamUserStats
{
public:
    bool RequestCurrentStats() override
    {
        StandIn_Log("RequestCurrentStats");
        const TStandInScenario& s = StandIn_state.scenario;
        if (s.statsNever) return true;
        UserStatsReceived_t r{};
        r.m_gameId = s.statsHasGameId ? s.statsGameId : StandIn_GameId();
        r.m_result = s.statsResult;
        r.m_steamIdUser = s.steamId;
        StandIn_QueueCallback(r, std::max(s.statsDelay, 0));
        return true;
    }
    bool GetStat(const char* name, int32_t* out) override
    {
        const TStandInStat* stat = Find(name, false);
        if (!stat || !out) return false;
        *out = stat->intValue;
        return true;
    }
    bool GetStat(const char* name, float* out) override
    {
        const TStandInStat* stat = Find(name, true);
        if (!stat || !out) return false;
        *out = stat->floatValue;
        return true;
    }
    bool SetStat(const char* name, int32_t value) override
    {
        TStandInStat* stat = Find(name, false);
        if (!stat || StandIn_Ticket("SetStat").fail) return false;
        stat->intValue = value;
        StandIn_Log(std::string("SetStat ") + name + " " + std::to_string(value));
        return true;
    }
    bool SetStat(const char* name, float value) override
    {
        TStandInStat* stat = Find(name, true);
        if (!stat || StandIn_Ticket("SetStat").fail) return false;
        stat->floatValue = value;
        StandIn_Log(std::string("SetStat ") + name + " " + Number(value));
        return true;
    }
    bool UpdateAvgRateStat(const char* name, float count, double length) override
    {
        TStandInStat* stat = Find(name, true);
        if (!stat || length <= 0 || StandIn_Ticket("UpdateAvgRateStat").fail) return false;
        stat->floatValue = float(count / length);
        StandIn_Log(std::string("UpdateAvgRateStat ") + name + " " + Number(count) + " " + Number(length));
        return true;
    }
    bool GetAchievement(const char* name, bool* achieved) override
    {
        const auto at = Achievement(name);
        if (at == StandIn_state.scenario.achievements.end() || !achieved) return false;
        *achieved = at->second;
        return true;
    }
    bool SetAchievement(const char* name) override { return ChangeAchievement("SetAchievement", name, true); }
    bool ClearAchievement(const char* name) override
    {
        return ChangeAchievement("ClearAchievement", name, false);
    }
    bool StoreStats() override
    {
        if (StandIn_Ticket("StoreStats").fail) {
            StandIn_Log("StoreStats refused");
            return false;
        }
        StandIn_Log("StoreStats");
        UserStatsStored_t stored{};
        stored.m_gameId = StandIn_GameId();
        stored.m_result = StandIn_state.scenario.storedResult;
        StandIn_QueueCallback(stored);
        for (const std::string& name : StandIn_state.changedAchievements) {
            UserAchievementStored_t a{};
            a.m_gameId = StandIn_GameId();
            std::snprintf(a.m_achievementName, sizeof a.m_achievementName, "%s", name.c_str());
            StandIn_QueueCallback(a);
        }
        StandIn_state.changedAchievements.clear();
        return true;
    }
    bool ResetAllStats(bool achievementsToo) override
    {
        StandIn_Log(std::string("ResetAllStats ") + (achievementsToo ? "1" : "0"));
        for (auto& [name, stat] : StandIn_state.scenario.stats) stat = TStandInStat{stat.isFloat, 0, 0};
        if (achievementsToo)
            for (auto& [name, on] : StandIn_state.scenario.achievements) on = false;
        return true;
    }
    SteamAPICall_t FindOrCreateLeaderboard(const char* name, int32_t sort, int32_t display) override
    {
        StandIn_Log(std::string("FindOrCreateLeaderboard ") + name + " " + std::to_string(sort) + " " +
                    std::to_string(display));
        const TStandInTicket t = StandIn_Ticket("FindOrCreateLeaderboard");
        if (!t.fail && !t.ioFailure && !t.refuse && !StandIn_BoardHandle(name)) {
            TStandInBoard board;
            board.name = name;
            board.sortMethod = sort;
            board.displayType = display;
            StandIn_state.scenario.boards.push_back(std::move(board));
        }
        return FindResult(t, name);
    }
    SteamAPICall_t FindLeaderboard(const char* name) override
    {
        StandIn_Log(std::string("FindLeaderboard ") + name);
        return FindResult(StandIn_Ticket("FindLeaderboard"), name);
    }
    const char* GetLeaderboardName(SteamLeaderboard_t handle) override
    {
        const TStandInBoard* board = StandIn_Board(handle);
        return board ? board->name.c_str() : "";
    }
    SteamAPICall_t UploadLeaderboardScore(SteamLeaderboard_t handle, int32_t method, int32_t score,
                                          const int32_t* details, int32_t count) override;
    SteamAPICall_t DownloadLeaderboardEntries(SteamLeaderboard_t handle, int32_t kind, int32_t start,
                                              int32_t end) override;
    bool GetDownloadedLeaderboardEntry(SteamLeaderboardEntries_t entries, int32_t index,
                                       LeaderboardEntry_t* entry, int32_t* details,
                                       int32_t detailsMax) override
    {
        const auto at = StandIn_state.downloads.find(entries);
        if (at == StandIn_state.downloads.end() || index < 0 || size_t(index) >= at->second.entries.size() ||
            !entry)
            return false;
        const TStandInBoard* board = StandIn_Board(0x1000 + at->second.board);
        if (!board) return false;
        const TStandInEntry& e = board->entries[at->second.entries[size_t(index)]];
        entry->m_steamIdUser = e.steamId;
        entry->m_globalRank = e.rank;
        entry->m_score = e.score;
        entry->m_detailCount = e.detailCount >= 0 ? e.detailCount : int32_t(e.details.size());
        entry->m_ugc = 0;
        if (details && detailsMax > 0) {
            const size_t n = std::min(e.details.size(), size_t(detailsMax));
            std::copy_n(e.details.begin(), n, details);
        }
        return true;
    }

private:
    static std::string Number(double d)
    {
        char text[64];
        std::snprintf(text, sizeof text, "%g", d);
        return text;
    }
    static TStandInStat* Find(const char* name, bool isFloat)
    {
        const auto at = StandIn_state.scenario.stats.find(name ? name : "");
        return at != StandIn_state.scenario.stats.end() && at->second.isFloat == isFloat ? &at->second
                                                                                         : nullptr;
    }
    static std::map<std::string, bool>::iterator Achievement(const char* name)
    {
        return StandIn_state.scenario.achievements.find(name ? name : "");
    }
    static bool ChangeAchievement(const char* method, const char* name, bool on)
    {
        const auto at = Achievement(name);
        if (at == StandIn_state.scenario.achievements.end() || StandIn_Ticket(method).fail) return false;
        at->second = on;
        StandIn_state.changedAchievements.push_back(name);
        StandIn_Log(std::string(method) + " " + name);
        return true;
    }
    static SteamAPICall_t FindResult(const TStandInTicket& t, const char* name)
    {
        LeaderboardFindResult_t r{};
        r.m_board = t.refuse ? 0 : StandIn_BoardHandle(name);
        r.m_found = r.m_board != 0;
        return StandIn_Schedule(t, r);
    }
};

// The user's own entry keeps the better score (higher on a descending board, lower on an
// ascending one) unless the upload forces it; a new entry goes to the end of the board.
SteamAPICall_t CStandInUserStats::UploadLeaderboardScore(SteamLeaderboard_t handle, int32_t method,
                                                         int32_t score, const int32_t* details, int32_t count)
{
    TStandInBoard* board = StandIn_Board(handle);
    std::string line = "UploadLeaderboardScore " + std::string(board ? board->name : "?") + " " +
                       std::to_string(method) + " " + std::to_string(score) + " " + std::to_string(count);
    for (int32_t i = 0; details && i < count; ++i) line += " " + std::to_string(details[i]);
    StandIn_Log(line);
    const TStandInTicket t = StandIn_Ticket("UploadLeaderboardScore");
    if (!board || count < 0 || count > kSteamMaxLeaderboardDetails) return 0;
    LeaderboardScoreUploaded_t r{};
    r.m_board = handle;
    r.m_score = score;
    r.m_success = !t.refuse;
    if (r.m_success && !t.ioFailure && !t.fail) {
        const uint64_t me = StandIn_state.scenario.steamId;
        auto at = std::find_if(board->entries.begin(), board->entries.end(),
                               [me](const TStandInEntry& e) { return e.steamId == me; });
        if (at == board->entries.end()) {
            TStandInEntry e;
            e.steamId = me;
            e.score = score;
            e.rank = int32_t(board->entries.size()) + 1;
            board->entries.push_back(e);
            at = board->entries.end() - 1;
            r.m_scoreChanged = 1;
        } else {
            r.m_globalRankPrevious = at->rank;
            const bool better = board->sortMethod == 1 ? score < at->score : score > at->score;
            r.m_scoreChanged = method == kSteamUploadForceUpdate || better;
            if (r.m_scoreChanged) at->score = score;
        }
        if (r.m_scoreChanged) at->details.assign(details, details + (details ? count : 0));
        r.m_globalRankNew = at->rank;
    }
    return StandIn_Schedule(t, r);
}

SteamAPICall_t CStandInUserStats::DownloadLeaderboardEntries(SteamLeaderboard_t handle, int32_t kind,
                                                             int32_t start, int32_t end)
{
    TStandInBoard* board = StandIn_Board(handle);
    StandIn_Log("DownloadLeaderboardEntries " + std::string(board ? board->name : "?") + " " +
                std::to_string(kind) + " " + std::to_string(start) + " " + std::to_string(end));
    const TStandInTicket t = StandIn_Ticket("DownloadLeaderboardEntries");
    if (!board) return 0;
    TStandInDownload download;
    download.board = size_t(handle - 0x1000);
    const uint64_t me = StandIn_state.scenario.steamId;
    const std::vector<TStandInEntry>& all = board->entries;
    if (kind == kSteamDownloadGlobal) {
        for (size_t i = 0; i < all.size(); ++i)
            if (all[i].rank >= start && all[i].rank <= end) download.entries.push_back(uint32_t(i));
    } else if (kind == kSteamDownloadAroundUser) {
        const auto at =
            std::find_if(all.begin(), all.end(), [me](const TStandInEntry& e) { return e.steamId == me; });
        if (at != all.end()) {
            const int64_t mine = at - all.begin();
            for (int64_t i = std::max<int64_t>(0, mine + start); i <= mine + end && i < int64_t(all.size());
                 ++i)
                download.entries.push_back(uint32_t(i));
        }
    } else if (kind == kSteamDownloadFriends) {
        for (size_t i = 0; i < all.size(); ++i)
            if (all[i].steamId == me || StandIn_Friend(all[i].steamId))
                download.entries.push_back(uint32_t(i));
    }
    LeaderboardScoresDownloaded_t r{};
    r.m_board = handle;
    if (!t.refuse) {
        r.m_entries = ++StandIn_state.lastDownload;
        r.m_entryCount = int32_t(download.entries.size());
        StandIn_state.downloads[r.m_entries] = std::move(download);
        if (StandIn_state.downloads.size() > kStandIn_KeptDownloads)
            StandIn_state.downloads.erase(StandIn_state.downloads.begin());
    }
    return StandIn_Schedule(t, r);
}

class CStandInApps final : public ISteamApps
{
public:
    const char* GetCurrentGameLanguage() override { return StandIn_state.scenario.language.c_str(); }
    const char* GetAvailableGameLanguages() override { return StandIn_state.scenario.languages.c_str(); }
};

class CStandInScreenshots final : public ISteamScreenshots
{
public:
    ScreenshotHandle AddScreenshotToLibrary(const char* file, const char* thumbnail, int32_t width,
                                            int32_t height) override
    {
        StandIn_Log(std::string("AddScreenshotToLibrary ") + (file ? file : "-") + " " +
                    (thumbnail ? thumbnail : "-") + " " + std::to_string(width) + " " +
                    std::to_string(height));
        if (StandIn_Ticket("AddScreenshotToLibrary").fail) return 0;
        return ++StandIn_state.lastScreenshot;
    }
    void HookScreenshots(bool hook) override
    {
        StandIn_state.screenshotsHooked = hook;
        StandIn_Log(std::string("HookScreenshots ") + (hook ? "1" : "0"));
    }
};

// The interfaces the runner keeps but never calls: any object will do.
struct TStandInOpaque
{
    int unused = 0;
};

CStandInUser StandIn_user;
CStandInFriends StandIn_friends;
CStandInUtils StandIn_utils;
CStandInUserStats StandIn_userStats;
CStandInApps StandIn_apps;
CStandInScreenshots StandIn_screenshots;
TStandInOpaque StandIn_opaque;

class CStandInClient final : public ISteamClient
{
public:
    ISteamUser* GetISteamUser(HSteamUser u, HSteamPipe p, const char* v) override
    {
        return Give(&StandIn_user, u, p, v, kSteamVersionUser);
    }
    ISteamFriends* GetISteamFriends(HSteamUser u, HSteamPipe p, const char* v) override
    {
        return Give(&StandIn_friends, u, p, v, kSteamVersionFriends);
    }
    ISteamUtils* GetISteamUtils(HSteamUser u, HSteamPipe p, const char* v) override
    {
        return Give(&StandIn_utils, u, p, v, kSteamVersionUtils);
    }
    ISteamMatchmaking* GetISteamMatchmaking(HSteamUser u, HSteamPipe p, const char* v) override
    {
        return Opaque<ISteamMatchmaking>(u, p, v, kSteamVersionMatchmaking);
    }
    ISteamMatchmakingServers* GetISteamMatchmakingServers(HSteamUser u, HSteamPipe p, const char* v) override
    {
        return Opaque<ISteamMatchmakingServers>(u, p, v, kSteamVersionMatchmakingServers);
    }
    ISteamUserStats* GetISteamUserStats(HSteamUser u, HSteamPipe p, const char* v) override
    {
        return Give(&StandIn_userStats, u, p, v, kSteamVersionUserStats);
    }
    ISteamApps* GetISteamApps(HSteamUser u, HSteamPipe p, const char* v) override
    {
        return Give(&StandIn_apps, u, p, v, kSteamVersionApps);
    }
    ISteamNetworking* GetISteamNetworking(HSteamUser u, HSteamPipe p, const char* v) override
    {
        return Opaque<ISteamNetworking>(u, p, v, kSteamVersionNetworking);
    }
    ISteamRemoteStorage* GetISteamRemoteStorage(HSteamUser u, HSteamPipe p, const char* v) override
    {
        return Give(StandIn_RemoteStorage(), u, p, v, kSteamVersionRemoteStorage);
    }
    ISteamScreenshots* GetISteamScreenshots(HSteamUser u, HSteamPipe p, const char* v) override
    {
        return Give(&StandIn_screenshots, u, p, v, kSteamVersionScreenshots);
    }
    ISteamHTTP* GetISteamHTTP(HSteamUser u, HSteamPipe p, const char* v) override
    {
        return Opaque<ISteamHTTP>(u, p, v, kSteamVersionHTTP);
    }
    ISteamUnifiedMessages* GetISteamUnifiedMessages(HSteamUser u, HSteamPipe p, const char* v) override
    {
        return Opaque<ISteamUnifiedMessages>(u, p, v, kSteamVersionUnifiedMessages);
    }
    ISteamController* GetISteamController(HSteamUser u, HSteamPipe p, const char* v) override
    {
        return Opaque<ISteamController>(u, p, v, kSteamVersionController);
    }
    ISteamUGC* GetISteamUGC(HSteamUser u, HSteamPipe p, const char* v) override
    {
        return Give(StandIn_UGC(), u, p, v, kSteamVersionUGC);
    }
    ISteamAppList* GetISteamAppList(HSteamUser u, HSteamPipe p, const char* v) override
    {
        return Opaque<ISteamAppList>(u, p, v, kSteamVersionAppList);
    }
    ISteamMusic* GetISteamMusic(HSteamUser u, HSteamPipe p, const char* v) override
    {
        return Opaque<ISteamMusic>(u, p, v, kSteamVersionMusic);
    }
    ISteamMusicRemote* GetISteamMusicRemote(HSteamUser u, HSteamPipe p, const char* v) override
    {
        return Opaque<ISteamMusicRemote>(u, p, v, kSteamVersionMusicRemote);
    }
    ISteamHTMLSurface* GetISteamHTMLSurface(HSteamUser u, HSteamPipe p, const char* v) override
    {
        return Opaque<ISteamHTMLSurface>(u, p, v, kSteamVersionHTMLSurface);
    }
    ISteamInventory* GetISteamInventory(HSteamUser u, HSteamPipe p, const char* v) override
    {
        return Opaque<ISteamInventory>(u, p, v, kSteamVersionInventory);
    }
    ISteamVideo* GetISteamVideo(HSteamUser u, HSteamPipe p, const char* v) override
    {
        return Opaque<ISteamVideo>(u, p, v, kSteamVersionVideo);
    }
    void SetWarningMessageHook(SteamAPIWarningMessageHook_t hook) override
    {
        StandIn_state.warningHook = hook;
        if (hook && !StandIn_state.scenario.warning.empty()) hook(0, StandIn_state.scenario.warning.c_str());
    }

private:
    // The interface, when the handles are the client's, the version is the one this client
    // offers and the scenario does not withhold it.
    static bool Offers(HSteamUser u, HSteamPipe p, const char* version, const char* offered)
    {
        if (!StandIn_state.initialised || u != 1 || p != 1 || !version || std::strcmp(version, offered) != 0)
            return false;
        const std::vector<std::string>& missing = StandIn_state.scenario.missingInterfaces;
        return std::find(missing.begin(), missing.end(), version) == missing.end();
    }
    template <typename I>
    static I* Give(I* object, HSteamUser u, HSteamPipe p, const char* version, const char* offered)
    {
        return Offers(u, p, version, offered) ? object : nullptr;
    }
    template <typename I>
    static I* Opaque(HSteamUser u, HSteamPipe p, const char* version, const char* offered)
    {
        return Offers(u, p, version, offered) ? reinterpret_cast<I*>(&StandIn_opaque) : nullptr;
    }
};
CStandInClient StandIn_client;

// A scenario cue acted on when its frame comes; persona changes update the user first.
void StandIn_RaiseCue(const TStandInCue& cue, TStandInPending& p)
{
    if (StandIn_RaiseWorkshopCue(cue, p)) return;
    if (cue.callback == "overlay") {
        GameOverlayActivated_t a{};
        a.m_active = cue.active;
        p.number = GameOverlayActivated_t::kCallback;
        p.param.assign(reinterpret_cast<unsigned char*>(&a), reinterpret_cast<unsigned char*>(&a) + sizeof a);
    } else if (cue.callback == "screenshot") {
        p.number = StandIn_state.screenshotsHooked ? ScreenshotRequested_t::kCallback : 0;
        p.param.assign(1, 0);
        if (!p.number) StandIn_Log("screenshot taken by the client");
    } else if (cue.callback == "persona_change") {
        TStandInFriend* f = StandIn_Friend(cue.steamId);
        if (!f) {
            StandIn_state.scenario.friends.push_back(TStandInFriend{cue.steamId, "", true});
            StandIn_IndexFriends();
            f = &StandIn_state.scenario.friends.back();
        }
        f->known = true;
        if (cue.hasName) f->name = cue.name;
        PersonaStateChange_t c{};
        c.m_steamId = cue.steamId;
        c.m_changeFlags = 1;
        p.number = PersonaStateChange_t::kCallback;
        p.param.assign(reinterpret_cast<unsigned char*>(&c), reinterpret_cast<unsigned char*>(&c) + sizeof c);
    } else if (cue.callback == "stats_received") {
        UserStatsReceived_t r{};
        r.m_gameId = cue.hasGameId ? cue.gameId : StandIn_GameId();
        r.m_result = cue.result;
        r.m_steamIdUser = StandIn_state.scenario.steamId;
        p.number = UserStatsReceived_t::kCallback;
        p.param.assign(reinterpret_cast<unsigned char*>(&r), reinterpret_cast<unsigned char*>(&r) + sizeof r);
    }
}

void StandIn_Deliver(TStandInPending& p)
{
    if (p.cue) StandIn_RaiseCue(*p.cue, p);
    // Aligned for any parameter block, and never shorter than 512 bytes.
    std::vector<uint64_t> words((std::max(p.param.size(), size_t(512)) + 7) / 8, 0);
    unsigned char* block = reinterpret_cast<unsigned char*>(words.data());
    std::memcpy(block, p.param.data(), p.param.size());
    if (p.call != 0) {
        const auto at = StandIn_state.callResults.find(p.call);
        if (at == StandIn_state.callResults.end()) return;
        CCallbackBase* target = at->second;
        StandIn_state.callResults.erase(at);
        target->m_flags &= uint8_t(~kCallbackFlagRegistered);
        target->Run(block, p.ioFailure, p.call);
        return;
    }
    // A handler may unregister other objects: each one is looked for again before its turn.
    const std::vector<CCallbackBase*> targets = StandIn_state.callbacks;
    for (CCallbackBase* target : targets) {
        const auto& now = StandIn_state.callbacks;
        if (std::find(now.begin(), now.end(), target) == now.end()) continue;
        if (target->m_callbackNumber == p.number) target->Run(block);
    }
}
}  // namespace

STANDIN_EXPORT const char* ZvSteamStandIn_Journal()
{
    return StandIn_journal.c_str();
}

STANDIN_EXPORT void ZvSteamStandIn_ClearJournal()
{
    StandIn_journal.clear();
}

#ifndef ZV_STANDIN_WITHOUT_INIT
STANDIN_EXPORT bool SteamAPI_Init()
{
    return SteamAPI_InitSafe();
}
#endif

STANDIN_EXPORT bool SteamAPI_InitSafe()
{
    StandIn_state = TStandInState();
    StandIn_ResetWorkshop();
    StandIn_journal.clear();
    const char* path = std::getenv("ZV_TEST_STEAM_SCENARIO");
    if (!path || !*path) {
        StandIn_Log("SteamAPI_InitSafe: no scenario");
        return false;
    }
    std::string why;
    if (!StandIn_ReadScenario(path, StandIn_state.scenario, why)) {
        std::fprintf(stderr, "steam stand-in: %s\n", why.c_str());
        return false;
    }
    const char* appId = std::getenv("SteamAppId");
    const unsigned long fromRunner = appId ? std::strtoul(appId, nullptr, 10) : 0;
    StandIn_Log("SteamAPI_InitSafe " + std::to_string(fromRunner));
    if (!StandIn_state.scenario.init || fromRunner == 0) return false;
    StandIn_state.appId =
        StandIn_state.scenario.hasAppId ? StandIn_state.scenario.appId : uint32_t(fromRunner);
    StandIn_IndexFriends();
    for (const TStandInCue& cue : StandIn_state.scenario.cues) {
        TStandInPending p;
        p.dueFrame = cue.frame;
        p.cue = &cue;
        StandIn_state.pending.push_back(std::move(p));
    }
    StandIn_state.initialised = true;
    return true;
}

STANDIN_EXPORT ISteamClient* SteamClient()
{
    return StandIn_state.initialised ? &StandIn_client : nullptr;
}

STANDIN_EXPORT void SteamAPI_RunCallbacks()
{
    if (!StandIn_state.initialised) return;
    const int32_t frame = ++StandIn_state.frame;
    // Only what is due now; a handler's new calls go to the end and are due later.
    std::vector<TStandInPending>& pending = StandIn_state.pending;
    for (size_t i = 0; i < pending.size();) {
        if (pending[i].dueFrame > frame) {
            ++i;
            continue;
        }
        TStandInPending p = std::move(pending[i]);
        pending.erase(pending.begin() + std::ptrdiff_t(i));
        StandIn_Deliver(p);
    }
}

STANDIN_EXPORT void SteamAPI_Shutdown()
{
    StandIn_Log("SteamAPI_Shutdown");
    StandIn_state = TStandInState();
    StandIn_ResetWorkshop();
}

STANDIN_EXPORT HSteamUser SteamAPI_GetHSteamUser()
{
    return StandIn_state.initialised ? 1 : 0;
}

STANDIN_EXPORT HSteamPipe SteamAPI_GetHSteamPipe()
{
    return StandIn_state.initialised ? 1 : 0;
}

STANDIN_EXPORT void SteamAPI_RegisterCallback(CCallbackBase* callback, int32_t number)
{
    if (!callback) return;
    callback->m_flags |= kCallbackFlagRegistered;
    callback->m_callbackNumber = number;
    StandIn_state.callbacks.push_back(callback);
}

STANDIN_EXPORT void SteamAPI_UnregisterCallback(CCallbackBase* callback)
{
    auto& all = StandIn_state.callbacks;
    all.erase(std::remove(all.begin(), all.end(), callback), all.end());
    if (callback) callback->m_flags &= uint8_t(~kCallbackFlagRegistered);
}

STANDIN_EXPORT void SteamAPI_RegisterCallResult(CCallbackBase* callback, SteamAPICall_t call)
{
    if (!callback || call == 0) return;
    callback->m_flags |= kCallbackFlagRegistered;
    StandIn_state.callResults[call] = callback;
}

STANDIN_EXPORT void SteamAPI_UnregisterCallResult(CCallbackBase* callback, SteamAPICall_t call)
{
    const auto at = StandIn_state.callResults.find(call);
    if (at != StandIn_state.callResults.end() && at->second == callback) StandIn_state.callResults.erase(at);
    if (callback) callback->m_flags &= uint8_t(~kCallbackFlagRegistered);
}
