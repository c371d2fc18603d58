#pragma once

#include "Files/Steam/Steam_Interfaces.h"

#include <cstdint>
#include <string>

// Steam leaderboards by name. A board is found once (an asynchronous call); posts and
// downloads for a board not found yet wait in a queue until it is, and their results come back
// as asynchronous events of subtype 69 ("leaderboard_upload", "leaderboard_download"). Main
// thread; the handlers run inside the library's callback pump.

constexpr int32_t kLeaderboardNameSize = 128;    // names are kept and compared on this many bytes
constexpr int32_t kLeaderboardMaxEntries = 100;  // entries kept of one download
constexpr int32_t kLeaderboardMaxDetailBytes = 256;

// Made and released with the statistics sub-system; releasing frees the table, the queue and
// every handler still waiting for a result (queued downloads then never complete).
void Leaderboard_Init();
void Leaderboard_Shutdown();

// 1 when the user is logged on (the board is then found or being found), else 0.
int32_t Leaderboard_Create(const char* name, int32_t sortMethod, int32_t displayType);
// The post id; -1 when the user is not logged on. A negative buffer index uploads no details.
int32_t Leaderboard_UploadScore(const char* name, int32_t score, int32_t bufferIndex, bool force);
// The request id; -1 when the user is not logged on.
int32_t Leaderboard_DownloadScores(const char* name, int32_t kind, int32_t start, int32_t end);

// One download's result, kept in its asynchronous request record until the event is built.
// Only the first count entries and details are ever written or read (the rest stays as made).
struct TLeaderboardDownloadBlock
{
    SteamLeaderboard_t board = 0;
    std::string name;   // at most kLeaderboardNameSize bytes
    int32_t count = 0;  // at most kLeaderboardMaxEntries
    LeaderboardEntry_t entries[kLeaderboardMaxEntries];
    struct
    {
        int32_t count;  // at most kSteamMaxLeaderboardDetails
        int32_t words[kSteamMaxLeaderboardDetails];
    } details[kLeaderboardMaxEntries];
};

// The downloaded entries as one JSON text, appended to out: {"entries": [...]} with each user's
// persona name, score, rank and, when the entry has details, their Base64 text. Every name is
// escaped so that the text stays valid JSON whatever bytes the client gave.
void Leaderboard_AppendEntriesText(std::string& out, const TLeaderboardDownloadBlock& block);
