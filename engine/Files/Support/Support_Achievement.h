#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

struct RValue;

// Requests for a platform's achievement service that wait until it takes them, kept in
// arrival order and mirrored in the save area's cache file "playerachievementcache.dat":
// one record a request, {u32 kind little-endian, name bytes, a zero byte, 4 value bytes},
// with no header. Kind 1 carries an int32, kinds 2 and 3 a float. The queue and its state
// are guarded by one lock ("comsachievementcache"); a platform's answers may come from
// another thread.

constexpr const char* kAchievementCacheFile = "playerachievementcache.dat";
// At most this many requests wait; later ones are refused.
constexpr size_t kAchievementQueueMax = 2049;
// A cache file larger than this is not read.
constexpr size_t kAchievementCacheMaxBytes = 64 * 1024;
// Steps the service rests after a failed or unknown request.
constexpr int32_t kAchievementPauseSteps = 600;

struct TAchievementRequest
{
    int32_t kind = 0;
    std::string name;
    uint8_t value[4] = {};
};

// The platform's side: what sends a request and what takes a script's post. A back end fills
// them and marks the service available; on this platform none exists and all stay empty.
struct TAchievementService
{
    void (*sendInt)(int32_t kind, const char* name, int32_t value) = nullptr;
    void (*sendFloat)(int32_t kind, const char* name, float value) = nullptr;
    void (*post)(const char* name, float value) = nullptr;
    void (*increment)(const char* name, float value) = nullptr;
    void (*postScore)(const char* name, int32_t value) = nullptr;
};
TAchievementService& Achievements_Service();
void Achievements_SetAvailable(bool available);
bool Achievements_IsAvailable();

// Appends a request and rewrites the cache; true when the cache was written, false when the
// queue is full or the cache would pass kAchievementCacheMaxBytes (nothing changes), or when
// it could not be written (a game without a save area keeps its requests in memory).
bool AchievementQueue_Add(int32_t kind, const char* name, const uint8_t value[4]);
// The waiting requests, first first.
std::vector<TAchievementRequest> AchievementQueue_Snapshot();
// Every request dropped and the service idle again, the cache file left as it is (a new
// pass loads it again).
void AchievementQueue_Free();

// One step of the service, once a frame: while it is available, the first request is sent;
// a delivered one leaves the queue, a failed one goes to the back and the service rests for
// kAchievementPauseSteps, as it does after dropping a request of an unknown kind.
void AchievementQueue_Process();
// The platform's answer for the request being sent.
void AchievementQueue_Answer(bool delivered);

// Reads the cache at start-up when the queue is empty. The file is hostile input: every
// record must lie whole inside it, with a known kind, and the file may not pass
// kAchievementCacheMaxBytes; a file that breaks any of these is ignored with one line on the
// debug console (and written over at the next request). A good file is queued in file order
// and written again.
void AchievementCache_Load();
// The queue as the whole cache file, through the save area's crash-safe writer; a queue
// that has emptied removes the file. False when the file could not be written.
bool AchievementCache_Write();
// Shutdown: the cache written once more when it holds anything or has changed.
void AchievementCache_Flush();
// The file's bytes for the records, and the records of a file's bytes (false, out untouched,
// when they break a rule); Parse gives back what Encode was given.
std::string AchievementCache_Encode(const std::vector<TAchievementRequest>& records);
bool AchievementCache_Parse(const uint8_t* data, size_t size, std::vector<TAchievementRequest>& out);

// The result of a finished cloud request, as a cloud back end hands it over: the request
// id, a status (0 done, below 0 failed), and a buffer whose first offset bytes are the
// description and the rest the result text.
struct TCloudResult
{
    int32_t id = 0;
    int32_t status = 0;
    const char* buffer = nullptr;
    int32_t size = 0;
    int32_t offset = 0;
};
// The map of the request's event: {"id", "errorString", "resultString", "status",
// "description"}. A size or offset outside the buffer is taken as far as the buffer goes.
int32_t CloudAsync_MakeMap(const TCloudResult& record);
// The callback a cloud back end calls: the map is made and queued for the asynchronous
// phase, and the answer is its subtype (67).
int32_t CloudAsync_OnResult(const TCloudResult& record);
using TCloudCallback = int32_t (*)(const TCloudResult& record);
// The cloud back end's side, empty on this platform: a save (data or text and a
// description) and a synchronisation, each answering through the callback.
struct TCloudService
{
    void (*save)(const void* data, size_t size, const char* description, TCloudCallback done) = nullptr;
    void (*synchronise)(TCloudCallback done) = nullptr;
};
TCloudService& Cloud_Service();

// Script calls that native code on any thread hands to the main thread: the script's index
// and its arguments (copied). The asynchronous phase runs them in order, with no self.
void ScriptCallbackQueue_Add(int32_t script, int argc, const RValue* args);
void ScriptCallbackQueue_Process();
