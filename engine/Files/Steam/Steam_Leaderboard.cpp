#include "Files/Steam/Steam_Leaderboard.h"

#include "Files/Base/Console.h"
#include "Files/Buffer/Buffer_Manager.h"
#include "Files/Buffer/IBuffer.h"
#include "Files/Run/Run_Async.h"
#include "Files/Steam/Steam_Callback.h"
#include "Files/Steam/Steam_Main.h"
#include "Files/Support/Support_Base64.h"
#include "Files/Support/Support_DS_Map.h"
#include "Files/Support/Support_UTF8.h"
#include "Platform/Mutex.h"

#include <algorithm>
#include <charconv>
#include <cstring>
#include <list>
#include <memory>
#include <vector>

namespace {
struct LeaderboardSlot
{
    SteamLeaderboard_t handle = 0;  // valid once found
    std::string name;
    bool found = false;
    bool findPending = false;
};

struct QueuedLeaderboardRequest
{
    std::string name;
    bool isPost = false;
    // A post.
    int32_t score = 0;
    int32_t postId = 0;
    std::vector<int32_t> details;
    // A get: its request record is found again by id, since the request list owns it.
    int32_t kind = 0, start = 0, end = 0;
    int32_t requestId = -1;
};

// A download's request record: pending until its result has been stored, then complete.
struct CLeaderboardDownloadRecord : HTTP_REQ_CONTEXT
{
    int32_t status = 0;  // 1 with entries, -1 failed
    TLeaderboardDownloadBlock block;
};

// The owner of one call result; released (destroyed) once its result has been handled.
using CLeaderboardHandler = CSteamCallOwner;

std::vector<LeaderboardSlot> g_leaderboards;
// New requests go to the front and the queue is walked from the front, so of two requests
// waiting for the same board the newer is sent first.
std::list<QueuedLeaderboardRequest> g_leaderboardQueue;
CSteamCallOwners g_leaderboardHandlers;
int32_t g_leaderboardPostId = 1;

std::string Leaderboard_Name(const char* name)
{
    const char* text = name ? name : "";
    return std::string(text, strnlen(text, size_t(kLeaderboardNameSize)));
}

ISteamUserStats* Leaderboard_Stats()
{
    return Steam_Context().m_userStats;
}

// Whether the user is logged on; false also without the user interface.
bool Leaderboard_LoggedOn()
{
    ISteamUser* user = Steam_Context().m_user;
    return user && user->BLoggedOn();
}

LeaderboardSlot* Leaderboard_Find(const std::string& name)
{
    for (LeaderboardSlot& slot : g_leaderboards)
        if (slot.name == name) return &slot;
    return nullptr;
}

void Leaderboard_Remove(const std::string& name)
{
    for (size_t i = 0; i < g_leaderboards.size(); ++i) {
        if (g_leaderboards[i].name != name) continue;
        // The last entry takes the freed place.
        g_leaderboards[i] = std::move(g_leaderboards.back());
        g_leaderboards.pop_back();
        return;
    }
}

LeaderboardSlot& Leaderboard_Append(const std::string& name)
{
    if (g_leaderboards.size() + 1 >= g_leaderboards.capacity())
        g_leaderboards.reserve(g_leaderboards.capacity() + 64);
    g_leaderboards.push_back(LeaderboardSlot{0, name, false, false});
    return g_leaderboards.back();
}

template <typename Handler, typename... Args>
Handler* Leaderboard_NewHandler(Args&&... args)
{
    return g_leaderboardHandlers.Make<Handler>(std::forward<Args>(args)...);
}

// Destroys the handler; the caller must not touch it afterwards.
void Leaderboard_Release(CLeaderboardHandler* handler)
{
    g_leaderboardHandlers.Release(handler);
}

CLeaderboardDownloadRecord* Leaderboard_Record(int32_t requestId)
{
    for (HTTP_REQ_CONTEXT* r = g_asyncRequests; r; r = r->m_next)
        if (r->m_id == requestId)
            if (auto* record = dynamic_cast<CLeaderboardDownloadRecord*>(r)) return record;
    return nullptr;
}

// A download that will get no entries: its event reports the failure.
void Leaderboard_FailDownload(int32_t requestId)
{
    MutexLock lock(Async_RequestLock());
    if (CLeaderboardDownloadRecord* record = Leaderboard_Record(requestId)) {
        record->status = -1;
        record->m_state = kAsyncStateFinished;
    }
}

const char* Leaderboard_BoardName(SteamLeaderboard_t board)
{
    ISteamUserStats* stats = Leaderboard_Stats();
    const char* name = stats ? stats->GetLeaderboardName(board) : nullptr;
    return name ? name : "";
}

void Leaderboard_FlushQueue();
void Leaderboard_DropQueue(const std::string& name);

class CLeaderboardFindHandler final : public CLeaderboardHandler
{
public:
    CLeaderboardFindHandler(std::string name, bool create, int32_t sortMethod, int32_t displayType)
        : m_name(std::move(name)), m_create(create), m_sortMethod(sortMethod), m_displayType(displayType)
    {
    }
    // Binds the next find call; false (and the handler released) when it failed at once.
    bool Start()
    {
        ISteamUserStats* stats = Leaderboard_Stats();
        const SteamAPICall_t call =
            !stats     ? 0
            : m_create ? stats->FindOrCreateLeaderboard(m_name.c_str(), m_sortMethod, m_displayType)
                       : stats->FindLeaderboard(m_name.c_str());
        if (call == 0) {
            // No result follows: the board may be asked for again by the next request.
            if (LeaderboardSlot* slot = Leaderboard_Find(m_name)) {
                if (m_create)
                    slot->findPending = false;
                else if (!slot->found)
                    Leaderboard_Remove(m_name);
            }
            Leaderboard_Release(this);
            return false;
        }
        m_result.Set(call, this, &CLeaderboardFindHandler::OnFind);
        return true;
    }

private:
    void OnFind(LeaderboardFindResult_t* result, bool ioFailure)
    {
        LeaderboardSlot* slot = Leaderboard_Find(m_name);
        if (!slot) {
            g_debugConsole->Output("ERROR: failed to find entry for leaderboard: %s\n", m_name.c_str());
        } else if (ioFailure) {
            g_debugConsole->Output("IO Error finding leaderboard \"%s\" - retrying\n", m_name.c_str());
            Start();  // kept for the new call, or released when it fails at once
            return;
        } else if (result->m_found) {
            g_debugConsole->Output("found leaderboard: %s\n", m_name.c_str());
            slot->found = true;
            slot->findPending = false;
            slot->handle = result->m_board;
            Leaderboard_FlushQueue();
        } else {
            g_debugConsole->Output("Failed to find leaderboard \"%s\"\n", m_name.c_str());
            const std::string name = m_name;
            Leaderboard_DropQueue(name);
            Leaderboard_Remove(name);
        }
        Leaderboard_Release(this);
    }

    std::string m_name;
    bool m_create;
    int32_t m_sortMethod, m_displayType;
    CCallResult<CLeaderboardFindHandler, LeaderboardFindResult_t> m_result;
};

class CLeaderboardUploadHandler final : public CLeaderboardHandler
{
public:
    explicit CLeaderboardUploadHandler(int32_t postId) : m_postId(postId) {}
    void Bind(SteamAPICall_t call)
    {
        if (call == 0) {
            Leaderboard_Release(this);
            return;
        }
        m_result.Set(call, this, &CLeaderboardUploadHandler::OnUpload);
    }

private:
    void OnUpload(LeaderboardScoreUploaded_t* result, bool ioFailure)
    {
        const std::string name = Leaderboard_BoardName(result->m_board);
        double success = 0, updated = 0;
        if (ioFailure) {
            g_debugConsole->Output("IO Error uploading score %d to \"%s\"\n", result->m_score, name.c_str());
        } else if (result->m_success) {
            g_debugConsole->Output(result->m_scoreChanged
                                       ? "uploaded score %d to lb %s - score was updated\n"
                                       : "uploaded score %d to lb %s - score was not updated\n",
                                   result->m_score, name.c_str());
            success = 1;
            updated = result->m_scoreChanged ? 1 : 0;
        } else {
            g_debugConsole->Output("Failed to upload score %d to \"%s\"\n", result->m_score, name.c_str());
        }
        const int32_t map =
            DS_CreateMapWithEntries(6, "event_type", 0.0, "leaderboard_upload", "lb_name", 0.0, name.c_str(),
                                    "success", success, nullptr, "updated", updated, nullptr, "post_id",
                                    double(m_postId), nullptr, "score", double(result->m_score), nullptr);
        LoadSave_QueueAsyncMapEvent(map, kAsyncSteam);
        Leaderboard_Release(this);
    }

    int32_t m_postId;
    CCallResult<CLeaderboardUploadHandler, LeaderboardScoreUploaded_t> m_result;
};

class CLeaderboardDownloadHandler final : public CLeaderboardHandler
{
public:
    explicit CLeaderboardDownloadHandler(int32_t requestId) : m_requestId(requestId) {}
    void Bind(SteamAPICall_t call)
    {
        if (call == 0) {
            // The call failed at once: no result follows, so the request fails now.
            Leaderboard_FailDownload(m_requestId);
            Leaderboard_Release(this);
            return;
        }
        m_result.Set(call, this, &CLeaderboardDownloadHandler::OnDownload);
    }

private:
    void OnDownload(LeaderboardScoresDownloaded_t* result, bool ioFailure);

    int32_t m_requestId;
    CCallResult<CLeaderboardDownloadHandler, LeaderboardScoresDownloaded_t> m_result;
};

void CLeaderboardDownloadHandler::OnDownload(LeaderboardScoresDownloaded_t* result, bool ioFailure)
{
    {
        MutexLock lock(Async_RequestLock());
        CLeaderboardDownloadRecord* record = Leaderboard_Record(m_requestId);
        if (!record) {
            g_debugConsole->Output("ERROR: failed to identify context for leaderboard download result\n");
        } else if (ioFailure) {
            record->status = -1;
            g_debugConsole->Output("Download leaderboard scores: IO Failure\n");
            record->m_state = kAsyncStateFinished;
        } else {
            record->status = 1;
            TLeaderboardDownloadBlock& block = record->block;
            // The client's count is not trusted: at most the entries the block holds are read.
            block.count = std::clamp(result->m_entryCount, 0, kLeaderboardMaxEntries);
            block.board = result->m_board;
            block.name = Leaderboard_Name(Leaderboard_BoardName(result->m_board));
            g_debugConsole->Output("got scores for lb:%s %d entries\n", block.name.c_str(), block.count);
            ISteamUserStats* stats = Leaderboard_Stats();
            for (int32_t i = 0; i < block.count; ++i) {
                LeaderboardEntry_t& entry = block.entries[i];
                auto& details = block.details[i];
                if (!stats || !stats->GetDownloadedLeaderboardEntry(
                                  result->m_entries, i, &entry, details.words, kSteamMaxLeaderboardDetails)) {
                    entry = LeaderboardEntry_t{};
                }
                details.count = std::clamp(entry.m_detailCount, 0, kSteamMaxLeaderboardDetails);
            }
            record->m_state = kAsyncStateFinished;
        }
    }
    Leaderboard_Release(this);
}

void Leaderboard_StartFind(const std::string& name, bool create, int32_t sortMethod, int32_t displayType)
{
    Leaderboard_NewHandler<CLeaderboardFindHandler>(name, create, sortMethod, displayType)->Start();
}

// The board's handle when it has been found; otherwise its find is started (once) and the
// caller queues its request.
bool Leaderboard_Lookup(const std::string& name, SteamLeaderboard_t& handle)
{
    if (LeaderboardSlot* slot = Leaderboard_Find(name)) {
        handle = slot->handle;
        return slot->found;
    }
    Leaderboard_Append(name);
    Leaderboard_StartFind(name, false, 0, 0);
    return false;
}

void Leaderboard_SendUpload(SteamLeaderboard_t handle, int32_t method, int32_t score,
                            const std::vector<int32_t>& details, int32_t postId)
{
    const SteamAPICall_t call = Leaderboard_Stats()->UploadLeaderboardScore(
        handle, method, score, details.empty() ? nullptr : details.data(), int32_t(details.size()));
    Leaderboard_NewHandler<CLeaderboardUploadHandler>(postId)->Bind(call);
}

void Leaderboard_SendDownload(SteamLeaderboard_t handle, int32_t kind, int32_t start, int32_t end,
                              int32_t requestId)
{
    const SteamAPICall_t call = Leaderboard_Stats()->DownloadLeaderboardEntries(handle, kind, start, end);
    Leaderboard_NewHandler<CLeaderboardDownloadHandler>(requestId)->Bind(call);
}

// A queued post is always sent keeping the better score, whatever its upload asked.
void Leaderboard_SendQueued(const QueuedLeaderboardRequest& request, SteamLeaderboard_t handle)
{
    const char* name = Leaderboard_BoardName(handle);
    if (request.isPost) {
        g_debugConsole->Output("Sending queued LB post: %s, %d \n", name, request.score);
        Leaderboard_SendUpload(handle, kSteamUploadKeepBest, request.score, request.details, request.postId);
    } else {
        g_debugConsole->Output("Sending queued LB get: %s, %d, %d, %d, %d \n", name, request.requestId,
                               request.kind, request.start, request.end);
        Leaderboard_SendDownload(handle, request.kind, request.start, request.end, request.requestId);
    }
}

void Leaderboard_FlushQueue()
{
    for (auto it = g_leaderboardQueue.begin(); it != g_leaderboardQueue.end();) {
        const LeaderboardSlot* slot = Leaderboard_Find(it->name);
        if (!slot || !slot->found) {
            ++it;
            continue;
        }
        // Unlinked first: sending may find another board and flush again.
        const QueuedLeaderboardRequest request = std::move(*it);
        it = g_leaderboardQueue.erase(it);
        Leaderboard_SendQueued(request, slot->handle);
    }
}

// The board is missing: its gets report failure, its posts vanish without an event.
void Leaderboard_DropQueue(const std::string& name)
{
    for (auto it = g_leaderboardQueue.begin(); it != g_leaderboardQueue.end();) {
        if (it->name != name) {
            ++it;
            continue;
        }
        if (!it->isPost) Leaderboard_FailDownload(it->requestId);
        it = g_leaderboardQueue.erase(it);
    }
}

// The first bytes of the buffer (up to its position, at most 256) as zero-padded words.
std::vector<int32_t> Leaderboard_Details(int32_t bufferIndex)
{
    std::vector<int32_t> words;
    if (bufferIndex < 0) return words;
    IBuffer* buffer = Buffer_Get(bufferIndex);
    if (!buffer) {
        g_debugConsole->Output("buffer index %d does not exist - no data will be uploaded\n", bufferIndex);
        return words;
    }
    int32_t n = buffer->Tell();
    if (n < 1) return words;
    if (n > kLeaderboardMaxDetailBytes) {
        g_debugConsole->Output(
            "steam_upload_score_buffer: requested upload of %d bytes was truncated to max of 256 bytes\n", n);
        n = kLeaderboardMaxDetailBytes;
    }
    // A position past the end of the data (a seek may put it there) takes only the bytes there are.
    n = std::min(n, buffer->Size());
    if (n < 1 || !buffer->Data()) return words;
    words.assign(size_t(n + 3) / 4, 0);
    std::memcpy(words.data(), buffer->Data(), size_t(n));
    return words;
}

// JSON text of one name: quotation marks and backslashes escaped, control characters written
// as \u escapes, and bytes that are no UTF-8 (or encode a surrogate) replaced, so the entries
// text always parses. Every sequence is decoded first: an overlong form of a quotation mark
// or of a zero byte must not slip through.
void Leaderboard_AppendJsonText(std::string& out, const char* text)
{
    static const char kHex[] = "0123456789abcdef";
    const char* p = text;
    while (*p) {
        const char* before = p;
        uint32_t codePoint = static_cast<unsigned char>(*p);
        if (codePoint < 0x80)
            ++p;
        else
            codePoint = UTF8_DecodeChar(&p);
        if (p == before) ++p;
        if (codePoint == '"' || codePoint == '\\') {
            out += '\\';
            out += char(codePoint);
        } else if (codePoint < 0x20) {
            const char escape[] = {'\\', 'u', '0', '0', kHex[codePoint >> 4], kHex[codePoint & 15]};
            out.append(escape, sizeof escape);
        } else if (codePoint < 0x80) {
            out += char(codePoint);
        } else {
            if (codePoint >= 0xD800 && codePoint <= 0xDFFF) codePoint = 0xFFFD;
            char bytes[4];
            char* end = bytes;
            UTF8_EncodeChar(&end, codePoint);
            out.append(bytes, size_t(end - bytes));
        }
    }
}

void Leaderboard_AppendNumber(std::string& out, int32_t n)
{
    char digits[16];
    const auto r = std::to_chars(digits, digits + sizeof digits, n);
    out.append(digits, size_t(r.ptr - digits));
}

// The event of a finished download (subtype 69).
int32_t Leaderboard_BuildDownloadEvent(HTTP_REQ_CONTEXT* r, void*, int32_t* asyncMap)
{
    auto* record = static_cast<CLeaderboardDownloadRecord*>(r);
    const double id = double(record->m_id);
    if (record->status < 0) {
        *asyncMap = DS_CreateMapWithEntries(6, "event_type", 0.0, "leaderboard_download", "id", id, nullptr,
                                            "status", -1.0, nullptr, "lb_name", 0.0, nullptr, "num_entries",
                                            0.0, nullptr, "entries", 0.0, nullptr);
        return kAsyncSteam;
    }
    std::string entries;
    Leaderboard_AppendEntriesText(entries, record->block);
    *asyncMap =
        DS_CreateMapWithEntries(6, "event_type", 0.0, "leaderboard_download", "id", id, nullptr, "status",
                                0.0, nullptr, "lb_name", 0.0, record->block.name.c_str(), "num_entries",
                                double(record->block.count), nullptr, "entries", 0.0, entries.c_str());
    return kAsyncSteam;
}
}  // namespace

void Leaderboard_AppendEntriesText(std::string& out, const TLeaderboardDownloadBlock& block)
{
    ISteamFriends* friends = Steam_Context().m_friends;
    const int32_t count = std::clamp(block.count, 0, kLeaderboardMaxEntries);
    size_t room = 32;
    for (int32_t i = 0; i < count; ++i)
        room += 96 + size_t(Base64_EncodedSize(
                         std::clamp(block.details[i].count, 0, kSteamMaxLeaderboardDetails) * 4));
    out.reserve(out.size() + room);
    out += "{\n\"entries\": [\n";
    for (int32_t i = 0; i < count; ++i) {
        const LeaderboardEntry_t& entry = block.entries[i];
        const char* name = friends ? friends->GetFriendPersonaName(entry.m_steamIdUser) : nullptr;
        out += "{ \"name\":\"";
        Leaderboard_AppendJsonText(out, name ? name : "");
        out += "\" , \"score\":";
        Leaderboard_AppendNumber(out, entry.m_score);
        out += " , \"rank\":";
        Leaderboard_AppendNumber(out, entry.m_globalRank);
        const int32_t words = std::clamp(block.details[i].count, 0, kSteamMaxLeaderboardDetails);
        if (words < 1) {
            out += " }";
        } else {
            out += ", \"data\":\"";
            const size_t at = out.size();
            const int32_t bytes = words * 4;
            out.resize(at + size_t(Base64_EncodedSize(bytes)));
            Base64_Encode(block.details[i].words, bytes, &out[at]);
            out.pop_back();  // the encoder's zero byte
            out += "\" }";
        }
        out += i + 1 < count ? ",\n" : "\n";
    }
    out += "]}";
}

void Leaderboard_Init()
{
    g_leaderboards.clear();
    g_leaderboards.reserve(64);
    g_leaderboardQueue.clear();
    g_leaderboardHandlers.Clear();
}

void Leaderboard_Shutdown()
{
    // Handlers first: each lets go of its pending call while the library is still there.
    g_leaderboardHandlers.Clear();
    g_leaderboardQueue.clear();
    g_leaderboards.clear();
    g_leaderboards.shrink_to_fit();
}

int32_t Leaderboard_Create(const char* name, int32_t sortMethod, int32_t displayType)
{
    if (!Leaderboard_LoggedOn()) {
        g_debugConsole->Output("Create leaderboard failed: must be logged on\n");
        return 0;
    }
    // Without the statistics interface there is no board to ask.
    if (!Leaderboard_Stats()) return 0;
    const std::string board = Leaderboard_Name(name);
    LeaderboardSlot* slot = Leaderboard_Find(board);
    if (slot && (slot->found || slot->findPending)) return 1;
    if (!slot) slot = &Leaderboard_Append(board);
    slot->findPending = true;
    Leaderboard_StartFind(board, true, sortMethod, displayType);
    return 1;
}

int32_t Leaderboard_UploadScore(const char* name, int32_t score, int32_t bufferIndex, bool force)
{
    if (!Leaderboard_LoggedOn()) {
        g_debugConsole->Output("Upload score failed: must be logged on\n");
        return -1;
    }
    // Without the statistics interface there is no board to ask.
    if (!Leaderboard_Stats()) return -1;
    std::vector<int32_t> details = Leaderboard_Details(bufferIndex);
    const std::string board = Leaderboard_Name(name);
    const int32_t postId = g_leaderboardPostId++;
    SteamLeaderboard_t handle = 0;
    if (Leaderboard_Lookup(board, handle)) {
        Leaderboard_SendUpload(handle, force ? kSteamUploadForceUpdate : kSteamUploadKeepBest, score, details,
                               postId);
    } else {
        QueuedLeaderboardRequest request;
        request.name = board;
        request.isPost = true;
        request.score = score;
        request.postId = postId;
        request.details = std::move(details);
        g_leaderboardQueue.push_front(std::move(request));
    }
    return postId;
}

int32_t Leaderboard_DownloadScores(const char* name, int32_t kind, int32_t start, int32_t end)
{
    if (!Leaderboard_LoggedOn()) {
        g_debugConsole->Output("Download scores failed: must be logged on\n");
        return -1;
    }
    // Without the statistics interface there is no board to ask.
    if (!Leaderboard_Stats()) return -1;
    // Not value-initialised: the block's 30 KB are written entry by entry as the result comes.
    auto* record = new CLeaderboardDownloadRecord;
    const int32_t requestId = record->m_id;
    record->m_handler = Leaderboard_BuildDownloadEvent;
    record->m_state = kAsyncStateCreated;
    record->m_ready = true;
    Async_AddRequest(record);
    const std::string board = Leaderboard_Name(name);
    SteamLeaderboard_t handle = 0;
    if (Leaderboard_Lookup(board, handle)) {
        Leaderboard_SendDownload(handle, kind, start, end, requestId);
    } else {
        QueuedLeaderboardRequest request;
        request.name = board;
        request.kind = kind;
        request.start = start;
        request.end = end;
        request.requestId = requestId;
        g_leaderboardQueue.push_front(std::move(request));
    }
    return requestId;
}
