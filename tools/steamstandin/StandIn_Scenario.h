#pragma once

#include "Files/Steam/Steam_Interfaces.h"

#include <cstdint>
#include <map>
#include <string>
#include <vector>

// What the stand-in Steam client answers, read from a JSON scenario file (format in README.md
// beside this file). Every field has a default, so "{}" is a logged-on user with no friends,
// statistics or boards.

// How one interface method behaves, call by call: the first `fail` calls fail at once (a zero
// call handle or false), the next `ioFailure` results come with the I/O-failure flag and the
// `refuse` after them report failure (a board not found, a score not uploaded); each result
// comes `delay` frames after the next one; with `never` no result ever comes. A refused cloud
// or workshop call reports the result code `result`.
struct TStandInCallRule
{
    int32_t fail = 0;  // -1: every call
    int32_t ioFailure = 0;
    int32_t refuse = 0;
    int32_t delay = 0;
    bool never = false;
    int32_t result = kSteamResultFail;
};

struct TStandInFriend
{
    uint64_t steamId = 0;
    std::string name;
    bool known = true;  // false: the client has to fetch the user first
};

struct TStandInEntry
{
    uint64_t steamId = 0;
    int32_t score = 0;
    int32_t rank = 0;
    std::vector<int32_t> details;
    int32_t detailCount = -1;  // what the entry reports; -1: the number of details
};

struct TStandInBoard
{
    std::string name;
    int32_t sortMethod = 2;
    int32_t displayType = 1;
    std::vector<TStandInEntry> entries;
};

struct TStandInStat
{
    bool isFloat = false;
    int32_t intValue = 0;
    float floatValue = 0;
};

// A callback raised at the start of the given frame (the frame-th SteamAPI_RunCallbacks).
struct TStandInCue
{
    int32_t frame = 1;
    // "overlay", "screenshot", "persona_change", "stats_received", "item_subscribed",
    // "item_unsubscribed", "item_installed"
    std::string callback;
    bool active = true;
    uint64_t steamId = 0;
    bool hasName = false;
    std::string name;
    bool hasGameId = false;
    uint64_t gameId = 0;
    int32_t result = 1;
    uint64_t publishedFileId = 0;
    bool hasAppId = false;  // the item callbacks' app id; without it, the game's
    uint32_t appId = 0;
};

// One workshop item: its details as queries give them (texts longer than their field fill it
// without a terminating zero, as a hostile client might), and the client's own state of it.
struct TStandInItem
{
    SteamUGCDetails_t details{};  // the numbers; the texts are below
    std::string title, description, tags, fileName, url;
    bool creatorGiven = false, consumerGiven = false, ownerGiven = false;  // else the game and the user
    uint32_t state = 0;                                                    // kItemState* bits
    std::string folder;  // the install folder GetItemInstallInfo names (a file for a legacy item)
    uint64_t sizeOnDisk = 0;
    uint32_t timeStamp = 0;
    uint64_t bytesDownloaded = 0, bytesTotal = 0;
    bool unreadable = false;  // GetQueryUGCResult fails for it
};

// A UGC file that UGCDownloadToLocation writes.
struct TStandInUGCFile
{
    UGCHandle_t handle = 0;
    std::string name, content;
};

// What GetItemUpdateProgress answers, call by call, once an update is submitted.
struct TStandInProgress
{
    int32_t status = 0;
    uint64_t processed = 0, total = 0;
};

struct TStandInScenario
{
    bool init = true;  // what SteamAPI_InitSafe answers
    bool loggedOn = true;
    bool overlayEnabled = true;
    bool hasAppId = false;
    uint32_t appId = 0;  // GetAppID; without it, the SteamAppId the runner set
    uint64_t steamId = 76561197960287930ull;
    std::string personaName = "Player";
    std::string language = "english";
    std::string languages = "english";
    std::string warning;                         // handed to the warning hook when it is set
    std::vector<std::string> missingInterfaces;  // version texts the client refuses
    std::vector<TStandInFriend> friends;
    std::map<std::string, TStandInStat> stats;
    std::map<std::string, bool> achievements;
    // The answer to RequestCurrentStats.
    int32_t statsResult = 1;
    bool statsHasGameId = false;
    uint64_t statsGameId = 0;
    int32_t statsDelay = 0;
    bool statsNever = false;
    int32_t storedResult = 1;  // the result of every UserStatsStored_t
    std::map<std::string, TStandInCallRule> calls;
    std::vector<TStandInBoard> boards;
    std::vector<TStandInCue> cues;
    // Cloud files: kept in this folder (none without it: every write fails).
    std::string remoteStorage;
    int32_t quotaTotal = 100 * 1024 * 1024;
    bool cloudEnabledForAccount = true, cloudEnabledForApp = true;
    // The workshop.
    bool legalAgreementRequired = false;  // in the create, submit and publish results
    std::vector<TStandInItem> items;
    std::vector<TStandInUGCFile> ugcFiles;
    std::vector<TStandInProgress> updateProgress = {{3, 512, 1024}};
};

// Reads the scenario file; false with the reason when it cannot be read or is not a scenario.
bool StandIn_ReadScenario(const std::string& path, TStandInScenario& out, std::string& why);
