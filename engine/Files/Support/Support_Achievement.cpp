/*
 * Holds three separate services: a queue that delivers achievement requests to the platform one at
 * a time, the maps for cloud results, and a queue of script calls to be run later. An achievement
 * request is added, mirrored to a cache file, sent by AchievementQueue_Process and removed once
 * AchievementQueue_Answer has reported its delivery; a failed one goes to the back after a pause.
 * The cache is loaded before the first request is added, since loading does nothing while requests
 * wait. Achievement requests and script calls have a lock each.
 */
#include "Files/Support/Support_Achievement.h"

#include "Files/Base/Console.h"
#include "Files/Code/Code_Error.h"
#include "Files/Code/Code_Value.h"
#include "Files/IO/LoadSave.h"
#include "Files/Run/Run_Async.h"
#include "Files/Script/Script_Main.h"
#include "Files/Support/Support_DS.h"
#include "Files/Support/Support_DS_Map.h"
#include "Main/QuillbornM.h"
#include "Platform/MemoryManager.h"
#include "Platform/Mutex.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <deque>
#include <list>

namespace {
// The service's states: idle, waiting for the platform's answer, delivered, failed, resting.
enum TAchievementState {
    kAchievementIdle = 0,
    kAchievementWaiting = 1,
    kAchievementDelivered = 2,
    kAchievementFailed = 3,
    kAchievementResting = 4
};

struct TAchievementQueueState
{
    std::list<TAchievementRequest> requests;
    // Tells an emptied queue from one that was empty all along: only with this set does a write
    // with no requests delete the cache file.
    bool changed = false;
    bool available = false;
    int state = kAchievementIdle;
    bool sending = false;  // the first request is the one being sent
    // Counted down by calls of AchievementQueue_Process, not by time.
    int32_t pause = 0;
};
TAchievementQueueState Achievement_queue;
TAchievementService Achievement_service;
TCloudService Achievement_cloud;
std::atomic<Mutex*> Achievement_lockSlot{nullptr};

Mutex& Achievement_Lock()
{
    // Made on first use. The same thread takes this lock again when an adding, processing, loading
    // or flushing routine calls AchievementCache_Write, so the mutex has to allow nested locking.
    return *Mutex_CreateOnce(Achievement_lockSlot, "comsachievementcache");
}

bool Achievement_KnownKind(uint32_t kind)
{
    return kind >= 1 && kind <= 3;
}

// The bytes a request takes in the cache file.
size_t Achievement_RecordSize(const TAchievementRequest& r)
{
    // Kind, name, closing zero and value: "win" takes 4 + 3 + 1 + 4 = 12 bytes. strlen stops at
    // the first zero inside a name, where the parser would end it too.
    return 4 + std::strlen(r.name.c_str()) + 1 + 4;
}

size_t Achievement_CacheSize()
{
    size_t total = 0;
    for (const TAchievementRequest& r : Achievement_queue.requests) total += Achievement_RecordSize(r);
    return total;
}

uint32_t Achievement_ReadU32(const uint8_t* p)
{
    // Low byte first whatever the machine's own order: 01 02 00 00 gives 513.
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

// The request being sent leaves the queue for good.
void Achievement_RemoveFirst()
{
    TAchievementQueueState& q = Achievement_queue;
    if (!q.requests.empty()) q.requests.pop_front();
    q.sending = false;
    q.changed = true;
    // Rewritten at once, so that a restart does not send the finished request again.
    AchievementCache_Write();
}

void Achievement_Rest()
{
    Achievement_queue.pause = kAchievementPauseSteps;
    Achievement_queue.state = kAchievementResting;
}

void Achievement_Send(const TAchievementRequest& r)
{
    const TAchievementService& s = Achievement_service;
    // The four bytes hold an integer for kind 1 and a float for the others; memcpy reads them
    // without alignment or aliasing trouble.
    if (r.kind == 1) {
        int32_t value;
        std::memcpy(&value, r.value, 4);
        if (s.sendInt) s.sendInt(r.kind, r.name.c_str(), value);
    } else {
        float value;
        std::memcpy(&value, r.value, 4);
        if (s.sendFloat) s.sendFloat(r.kind, r.name.c_str(), value);
    }
}

struct TScriptCall
{
    int32_t script;
    std::vector<CValueHolder> args;
};
std::deque<TScriptCall> Achievement_scriptCalls;
std::atomic<Mutex*> Achievement_scriptLockSlot{nullptr};

Mutex& Achievement_ScriptLock()
{
    return *Mutex_CreateOnce(Achievement_scriptLockSlot, "comsqbscallbacks");
}
}  // namespace

TAchievementService& Achievements_Service()
{
    return Achievement_service;
}

void Achievements_SetAvailable(bool available)
{
    MutexLock lock(Achievement_Lock());
    Achievement_queue.available = available;
}

bool Achievements_IsAvailable()
{
    MutexLock lock(Achievement_Lock());
    return Achievement_queue.available;
}

bool AchievementQueue_Add(int32_t kind, const char* name, const uint8_t value[4])
{
    MutexLock lock(Achievement_Lock());
    TAchievementQueueState& q = Achievement_queue;
    if (q.requests.size() >= kAchievementQueueMax) return false;
    TAchievementRequest r;
    r.kind = kind;
    r.name = name ? name : "";
    std::memcpy(r.value, value, 4);
    // The cache must stay a file the next start reads.
    if (Achievement_CacheSize() + Achievement_RecordSize(r) > kAchievementCacheMaxBytes) return false;
    q.requests.push_back(std::move(r));
    q.changed = true;
    // False here does not mean the request was lost: it stays queued in memory even when the cache
    // could not be written. The two refusals above leave the queue unchanged.
    return AchievementCache_Write();
}

std::vector<TAchievementRequest> AchievementQueue_Snapshot()
{
    MutexLock lock(Achievement_Lock());
    return std::vector<TAchievementRequest>(Achievement_queue.requests.begin(),
                                            Achievement_queue.requests.end());
}

void AchievementQueue_Free()
{
    MutexLock lock(Achievement_Lock());
    const bool available = Achievement_queue.available;
    // Clears the state as well, so an answer arriving while nothing is being sent is ignored. The
    // cache file is left alone, and with changed now false a flush does not delete it; the next
    // start can load the requests again.
    Achievement_queue = TAchievementQueueState();
    Achievement_queue.available = available;
}

void AchievementQueue_Process()
{
    MutexLock lock(Achievement_Lock());
    TAchievementQueueState& q = Achievement_queue;
    // While the platform is unavailable the state machine stands still, pause included.
    if (!q.available || q.requests.empty()) return;
    switch (q.state) {
        case kAchievementIdle: {
            const TAchievementRequest& first = q.requests.front();
            q.sending = true;
            // Set before sending, since AchievementQueue_Answer takes an answer only in this state
            // and the service might answer from within the send.
            q.state = kAchievementWaiting;
            if (Achievement_KnownKind(uint32_t(first.kind))) {
                Achievement_Send(first);
            } else {
                // Nothing was sent, so no answer would end the waiting state; Achievement_Rest
                // replaces it. The reference to the first request is dead after this call.
                Achievement_RemoveFirst();
                Achievement_Rest();
            }
            break;
        }
        case kAchievementDelivered:
            Achievement_RemoveFirst();
            q.state = kAchievementIdle;
            break;
        case kAchievementFailed:
            Achievement_Rest();
            // The failed request moves to the back so that it does not hold up the others: A, B, C
            // becomes B, C, A. With a single request the order stays as it is.
            if (q.sending) q.requests.splice(q.requests.end(), q.requests, q.requests.begin());
            q.sending = false;
            q.changed = true;
            AchievementCache_Write();
            break;
        case kAchievementResting:
            // A pause of 3 takes three calls to reach 0, a fourth to become idle, and the fifth
            // sends.
            if (q.pause > 0)
                --q.pause;
            else
                q.state = kAchievementIdle;
            break;
        default:
            break;  // waiting for the answer
    }
}

void AchievementQueue_Answer(bool delivered)
{
    MutexLock lock(Achievement_Lock());
    // Only notes the outcome; the queue itself changes in the next AchievementQueue_Process. A
    // second answer to the same request finds another state and is ignored, so it cannot remove
    // the request behind it.
    if (Achievement_queue.state == kAchievementWaiting)
        Achievement_queue.state = delivered ? kAchievementDelivered : kAchievementFailed;
}

std::string AchievementCache_Encode(const std::vector<TAchievementRequest>& records)
{
    std::string block;
    for (const TAchievementRequest& r : records) {
        const uint32_t kind = uint32_t(r.kind);
        const char word[4] = {char(kind & 0xFF), char(kind >> 8 & 0xFF), char(kind >> 16 & 0xFF),
                              char(kind >> 24)};
        block.append(word, 4);
        // The record size less kind and value is the name with its zero: for "win" 12 - 8 = 4
        // bytes.
        block.append(r.name.c_str(), Achievement_RecordSize(r) - 8);
        block.append(reinterpret_cast<const char*>(r.value), 4);
    }
    return block;
}

bool AchievementCache_Parse(const uint8_t* data, size_t size, std::vector<TAchievementRequest>& out)
{
    if (size > kAchievementCacheMaxBytes) return false;
    // Collected apart and handed over only when the whole block is good, so out stays untouched on
    // failure. An empty block is valid and gives no records.
    std::vector<TAchievementRequest> records;
    size_t at = 0;
    while (at < size) {
        if (size - at < 4) return false;
        const uint32_t kind = Achievement_ReadU32(data + at);
        if (!Achievement_KnownKind(kind)) return false;
        at += 4;
        const void* end = std::memchr(data + at, 0, size - at);
        if (!end) return false;
        const size_t length = size_t(static_cast<const uint8_t*>(end) - (data + at));
        // Cannot wrap below zero, as the zero was found within the remaining bytes. For "win" at
        // offset 4 of 12 bytes, 8 - 3 - 1 leaves the 4 needed; a file of 11 bytes leaves 3 and is
        // refused.
        if (size - at - length - 1 < 4) return false;
        TAchievementRequest r;
        r.kind = int32_t(kind);
        r.name.assign(reinterpret_cast<const char*>(data + at), length);
        at += length + 1;
        std::memcpy(r.value, data + at, 4);
        at += 4;
        records.push_back(std::move(r));
    }
    out = std::move(records);
    return true;
}

void AchievementCache_Load()
{
    MutexLock lock(Achievement_Lock());
    // Requests already waiting have been written over the cache file where there is a save area,
    // so loading comes first or not at all.
    if (!Achievement_queue.requests.empty()) return;
    size_t size = 0;
    char* data = LoadSave_ReadSaveFile(kAchievementCacheFile, &size);
    if (!data) return;
    std::vector<TAchievementRequest> records;
    const bool ok = AchievementCache_Parse(reinterpret_cast<const uint8_t*>(data), size, records);
    // The records hold their own copies of names and values, so the buffer can go before the
    // result is looked at.
    MemoryManager::Free(data);
    if (!ok) {
        g_debugConsole->Output("The achievement cache \"%s\" is damaged and was ignored\n",
                               kAchievementCacheFile);
        return;
    }
    TAchievementQueueState& q = Achievement_queue;
    for (TAchievementRequest& r : records) {
        if (q.requests.size() >= kAchievementQueueMax) break;
        q.requests.push_back(std::move(r));
    }
    // Set even when the file held no records, so that the write below deletes such a file.
    q.changed = true;
    AchievementCache_Write();
}

bool AchievementCache_Write()
{
    MutexLock lock(Achievement_Lock());
    TAchievementQueueState& q = Achievement_queue;
    // A game without a save area keeps its requests in memory only.
    if (Runner_GetSavePrePend().empty()) return false;
    bool ok = true;
    if (!q.requests.empty()) {
        const std::string block =
            AchievementCache_Encode(std::vector<TAchievementRequest>(q.requests.begin(), q.requests.end()));
        std::string why;
        ok = LoadSave_WriteSaveFile(kAchievementCacheFile, block.data(), block.size(), why);
        if (!ok) g_debugConsole->Output("The achievement cache could not be written: %s\n", why.c_str());
    } else if (q.changed && LoadSave_SaveFileExists(kAchievementCacheFile)) {
        // Nothing waits any more: a cache left behind would send its requests again.
        ok = LoadSave_DeleteSaveFile(kAchievementCacheFile);
    }
    // Cleared after a failed write too; AchievementCache_Flush still tries again while requests
    // wait, because it looks at the queue as well.
    q.changed = false;
    return ok;
}

void AchievementCache_Flush()
{
    MutexLock lock(Achievement_Lock());
    if (!Achievement_queue.requests.empty() || Achievement_queue.changed) AchievementCache_Write();
}

TCloudService& Cloud_Service()
{
    return Achievement_cloud;
}

int32_t CloudAsync_MakeMap(const TCloudResult& record)
{
    const int32_t size = record.buffer ? std::max(record.size, 0) : 0;
    // The offset splits the buffer into description and text: "okDATA" with size 6 and offset 2
    // gives "ok" and "DATA". An offset of 9 is cut to 6 and leaves the text empty; a null buffer
    // makes both empty.
    const int32_t offset = std::clamp(record.offset, 0, size);
    const std::string description(record.buffer ? record.buffer : "", size_t(offset));
    const std::string text(record.buffer ? record.buffer + offset : "", size_t(size - offset));
    g_debugConsole->Output("CloudFuncAsync. nDownloadBufferSize: %d. nDownloadOffset: %d. Buffer: %s.\n",
                           record.size, record.offset, (description + text).c_str());
    // A negative status fills errorString and 0 fills resultString. A positive one fills neither,
    // so both stay the number 0 and only the description carries text.
    const bool failed = record.status < 0, done = record.status == 0;
    return DS_CreateMapWithEntries(5, "id", double(record.id), nullptr, "errorString", 0.0,
                                   failed ? text.c_str() : nullptr, "resultString", 0.0,
                                   done ? text.c_str() : nullptr, "status", double(record.status), nullptr,
                                   "description", 0.0, failed ? nullptr : description.c_str());
}

int32_t CloudAsync_OnResult(const TCloudResult& record)
{
    LoadSave_QueueAsyncMapEvent(CloudAsync_MakeMap(record), kAsyncCloud);
    return kAsyncCloud;
}

void ScriptCallbackQueue_Add(int32_t script, int argc, const RValue* args)
{
    TScriptCall call{script, {}};
    // The arguments are gathered before the lock is taken, which then covers just the push.
    for (int i = 0; i < argc; ++i) call.args.emplace_back(args[i]);
    MutexLock lock(Achievement_ScriptLock());
    Achievement_scriptCalls.push_back(std::move(call));
}

void ScriptCallbackQueue_Process()
{
    for (;;) {
        TScriptCall call;
        {
            // Held only while one call is taken out. The script runs unlocked, so it may queue
            // further calls, and these run in the same pass.
            MutexLock lock(Achievement_ScriptLock());
            if (Achievement_scriptCalls.empty()) return;
            call = std::move(Achievement_scriptCalls.front());
            Achievement_scriptCalls.pop_front();
        }
        if (call.script < 0) continue;
        std::vector<RValue> args(call.args.size());
        // The script gets its own copies in a plain array, which is released by hand below; the
        // holders keep the queued values until the call is done.
        for (size_t i = 0; i < args.size(); ++i) RValue::InitCopy(&args[i], call.args[i].Get());
        CValueHolder result;
        // The script is performed first and looked up only on failure: a failed call to an
        // existing script is reported as fatal, one to a missing script is passed over.
        if (!Script_Perform(call.script, nullptr, nullptr, int(args.size()), result.Get(), args.data()) &&
            Script_Exists(call.script))
            Error_ReportFatal(g_errorLastText && g_errorLastText->m_text ? g_errorLastText->m_text : "",
                              false);
        for (RValue& a : args) RValue_Free(&a);
    }
}
