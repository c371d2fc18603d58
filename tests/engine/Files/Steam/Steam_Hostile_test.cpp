// What the client library returns stands for remote data. Scenarios made from a fixed seed give
// persona and board names of up to 10,000 bytes with quotation marks, backslashes, control
// characters and bytes that are no UTF-8, boards of up to 10,000 entries, entries that report
// more details than they have, detail buffers of 0 and 300 bytes, callbacks of another game and
// results that never come. Nothing may read or write past a buffer (the sanitizer build runs
// this too), and every entries text must parse as strict JSON with valid UTF-8.
#include "Files/Steam/Steam_Leaderboard.h"

#include "Files/Run/Run_Async.h"
#include "Files/Run/Run_Events.h"
#include "harness/Harness_Call.h"
#include "support/Test_AsyncEvents.h"
#include "support/Test_Steam.h"
#include "support/Test_Values.h"

#include <gtest/gtest.h>

#include <json-c/json.h>

#include <cstdio>
#include <random>
#include <string>
#include <vector>

namespace {
// A failing round cannot be run alone with this seed: its scenario depends on the draws of the
// rounds before it, so the test must run from round 0.
constexpr uint32_t kHostileTest_Seed = 6801;

class CHostileScenario
{
public:
    explicit CHostileScenario(std::mt19937& rng) : m_rng(rng) {}

    // A name of 0, 1, 40 or 10,000 bytes from a palette of trouble (never a zero byte, which a
    // script's text cannot hold).
    std::string Name()
    {
        // The bytes are wrong UTF-8 in different ways: "\xff" occurs in no character, "\x80"
        // continues nothing, "\xc3" lacks its second byte and "\xed\xa0\x80" encodes a surrogate.
        // The two longer valid characters must come through beside them, and "%s" would show a
        // name used as a format.
        static const char* const kPieces[] = {
            "\"",   "\\",   "\x01", "\x1f",         "\n", "\t", "a", "Z", " ", "\xc3\xa9", "\xf0\x9f\x98\x80",
            "\xff", "\x80", "\xc3", "\xed\xa0\x80", "%s"};
        static const size_t kLengths[] = {0, 1, 40, 10000};
        const size_t length = kLengths[Pick(4)];
        std::string out;
        while (out.size() < length) out += kPieces[Pick(sizeof kPieces / sizeof kPieces[0])];
        // Cutting to the exact length can break the last character: 39 bytes followed by the
        // four-byte one make 43, and the cut to 40 leaves only its first byte.
        out.resize(length);
        return out;
    }

    // The scenario is itself JSON and cannot carry these bytes raw, so a name of 10,000 bytes
    // travels as 20,000 hex digits.
    static json_object* Hex(const std::string& bytes)
    {
        std::string hex;
        char pair[3];
        for (unsigned char c : bytes) {
            std::snprintf(pair, sizeof pair, "%02x", c);
            hex += pair;
        }
        return json_object_new_string(hex.c_str());
    }

    // Both ends of the distribution are included, hence n - 1; n must not be 0.
    size_t Pick(size_t n) { return std::uniform_int_distribution<size_t>(0, n - 1)(m_rng); }

    // The scenario's text; the boards' names go to boardNames.
    std::string Make(std::vector<std::string>& boardNames)
    {
        json_object* root = json_object_new_object();
        json_object_object_add(root, "persona_name_hex", Hex(Name()));
        json_object* friends = json_object_new_array();
        // The count is drawn once, in the loop's first part; in the condition it would be drawn
        // again on each pass. It gives 0 to 4 friends, with ids from 2000 up to 2003 at most.
        for (size_t i = 0, n = Pick(5); i < n; ++i) {
            json_object* f = json_object_new_object();
            json_object_object_add(f, "steam_id", json_object_new_int64(int64_t(2000 + i)));
            json_object_object_add(f, "name_hex", Hex(Name()));
            json_object_array_add(friends, f);
        }
        json_object_object_add(root, "friends", friends);
        json_object* boards = json_object_new_array();
        // At least one board is made, so every round has something to download.
        for (size_t b = 0, n = 1 + Pick(3); b < n; ++b) json_object_array_add(boards, Board(b, boardNames));
        json_object_object_add(root, "boards", boards);
        json_object* calls = json_object_new_object();
        for (const char* method :
             {"FindLeaderboard", "DownloadLeaderboardEntries", "UploadLeaderboardScore"}) {
            json_object* rule = json_object_new_object();
            json_object_object_add(rule, "io_failure", json_object_new_int(int(Pick(2))));
            json_object_object_add(rule, "delay", json_object_new_int(int(Pick(3))));
            json_object_object_add(rule, "never", json_object_new_boolean(Pick(6) == 0));
            json_object_object_add(calls, method, rule);
        }
        json_object_object_add(root, "calls", calls);
        json_object* received = json_object_new_object();
        // The two ids cannot both belong to the running game, so one of the two choices sends the
        // callback of another game.
        json_object_object_add(received, "game_id", json_object_new_int64(Pick(2) ? 480 : 77));
        json_object_object_add(root, "stats_received", received);
        const std::string text = json_object_to_json_string_ext(root, JSON_C_TO_STRING_PLAIN);
        // Releases the whole tree, since each part was handed to its parent when added. The text
        // was copied before.
        json_object_put(root);
        return text;
    }

private:
    // Makes one board and notes its name. One board in three just tells the client how many
    // entries to generate, up to 10,000; the others list 0 to 119 entries with their own odd
    // values.
    json_object* Board(size_t index, std::vector<std::string>& names)
    {
        json_object* board = json_object_new_object();
        std::string name = Name();
        name += char('A' + index);  // distinct, and never empty
        // The script needs the raw bytes to ask for this board, while the client gets the same
        // name as hex.
        names.push_back(name);
        json_object_object_add(board, "name_hex", Hex(name));
        if (Pick(3) == 0) {
            static const int kSizes[] = {0, 1, 250, 10000};
            json_object_object_add(board, "generate", json_object_new_int(kSizes[Pick(4)]));
            return board;
        }
        // These counts are reported whatever the entry really holds, so an entry with 3 details
        // may claim 100000, or -5. 64 is the most details Steam keeps for an entry, and 65 is one
        // past it.
        static const int kReported[] = {-1, 0, 64, 65, 300, -5, 100000};
        json_object* entries = json_object_new_array();
        for (size_t i = 0, n = Pick(120); i < n; ++i) {
            json_object* e = json_object_new_object();
            // Two entries in three belong to ids 2000 to 2004, so the same user can occur
            // repeatedly, and 2004 is not among the friends of any scenario. The others get an id
            // of their own from 9000 on.
            json_object_object_add(e, "steam_id",
                                   json_object_new_int64(int64_t(Pick(3) ? 2000 + Pick(5) : 9000 + i)));
            json_object_object_add(e, "score", json_object_new_int(int(m_rng())));
            json_object* details = json_object_new_array();
            // Two entries in three have no details; the rest have 0 to 79, so some really do
            // exceed 64.
            for (size_t d = 0, nd = Pick(3) ? 0 : Pick(80); d < nd; ++d)
                json_object_array_add(details, json_object_new_int(int(m_rng())));
            json_object_object_add(e, "details", details);
            json_object_object_add(e, "detail_count", json_object_new_int(kReported[Pick(7)]));
            json_object_array_add(entries, e);
        }
        json_object_object_add(board, "entries", entries);
        return board;
    }

    std::mt19937& m_rng;
};

// Strict JSON, valid UTF-8, nothing after it, no raw control byte but the line breaks between
// entries; the number of entries it lists.
int HostileTest_CheckEntries(const std::string& text)
{
    // Looks at the raw bytes before parsing. Bytes from 0x80 up count as large values because c is
    // unsigned, and are left to the parser's UTF-8 check. The first bad byte ends the function, so
    // a long text gives one failure, not thousands.
    for (unsigned char c : text) {
        EXPECT_TRUE(c >= 0x20 || c == '\n') << "raw control byte " << int(c);
        if (c < 0x20 && c != '\n') return -1;
    }
    json_tokener* tok = json_tokener_new();
    json_tokener_set_flags(tok, JSON_TOKENER_STRICT | JSON_TOKENER_VALIDATE_UTF8);
    json_object* parsed = json_tokener_parse_ex(tok, text.c_str(), int(text.size()));
    // Parsing stops after the first complete value, so an end before the text's size means
    // something follows it. Both answers are read from the tokener and must be taken before it is
    // freed.
    const bool whole =
        json_tokener_get_error(tok) == json_tokener_success && json_tokener_get_parse_end(tok) == text.size();
    json_tokener_free(tok);
    EXPECT_TRUE(parsed && whole) << text.substr(0, 400);
    // -1 means that no list was found, which differs from an empty list's 0, so the caller's
    // comparison with the event's count fails.
    int count = -1;
    json_object* list = nullptr;
    if (parsed && json_object_object_get_ex(parsed, "entries", &list) &&
        json_object_is_type(list, json_type_array)) {
        count = int(json_object_array_length(list));
        for (int i = 0; i < count; ++i) {
            // The entry and its fields still belong to the parsed tree; they are not released one
            // by one, and must not be used after the put at the end.
            json_object* entry = json_object_array_get_idx(list, size_t(i));
            json_object *name = nullptr, *score = nullptr, *rank = nullptr;
            EXPECT_TRUE(json_object_object_get_ex(entry, "name", &name) &&
                        json_object_is_type(name, json_type_string));
            EXPECT_TRUE(json_object_object_get_ex(entry, "score", &score) &&
                        json_object_is_type(score, json_type_int));
            EXPECT_TRUE(json_object_object_get_ex(entry, "rank", &rank) &&
                        json_object_is_type(rank, json_type_int));
        }
    }
    json_object_put(parsed);
    return count;
}

// Drops the built-in's answer: this test judges the events that come later, and that the call
// itself gets through hostile data.
void HostileTest_Call(const char* name, std::initializer_list<CValueHolder> args)
{
    Test_CallBuiltin(name, args);
}
}  // namespace

TEST(SteamHostile, GeneratedScenariosNeverOverrunAndEveryEntriesTextParses)
{
    Harness_Start();
    std::mt19937 rng(kHostileTest_Seed);
    int texts = 0;
    for (int round = 0; round < 16; ++round) {
        SCOPED_TRACE("seed " + std::to_string(kHostileTest_Seed) + ", round " + std::to_string(round));
        CHostileScenario maker(rng);
        std::vector<std::string> boards;
        const std::string scenario = maker.Make(boards);
        // Made anew for each round, so the events checked below belong to this round's scenario.
        CAsyncEventCatcher catcher({kAsyncSteam});
        CSteamTestSession steam(scenario);
        ASSERT_NE(steam.Log().find("LoadSteamLib and _steamInit both ok"), std::string::npos) << steam.Log();
        // Nothing is written to this buffer, so its position stays at 0 and the upload has no
        // detail bytes, although 8 are allocated.
        const CValueHolder empty =
            Test_CallBuiltin("buffer_create", {Test_Real(8), Test_Real(1), Test_Real(1)});
        const CValueHolder full =
            Test_CallBuiltin("buffer_create", {Test_Real(300), Test_Real(0), Test_Real(1)});
        // Moves the position to the end, so that all 300 bytes count as details. That is more than
        // the 256 bytes which 64 details of four bytes take.
        HostileTest_Call("buffer_seek", {Test_Real(full.Get()->m_real), Test_Real(0), Test_Real(300)});
        // Sends every kind of request for each board before any frame runs, so that many are
        // pending at once. The range 1 to 20000 asks for more entries than any board has.
        for (const std::string& board : boards) {
            HostileTest_Call("steam_download_scores",
                             {Test_Str(board.c_str()), Test_Real(1), Test_Real(20000)});
            HostileTest_Call("steam_download_scores_around_user",
                             {Test_Str(board.c_str()), Test_Real(-3), Test_Real(3)});
            HostileTest_Call("steam_download_friends_scores", {Test_Str(board.c_str())});
            HostileTest_Call("steam_upload_score_buffer", {Test_Str(board.c_str()), Test_Real(5), empty});
            HostileTest_Call("steam_upload_score_buffer_ext",
                             {Test_Str(board.c_str()), Test_Real(9), full, Test_Bool(1)});
            HostileTest_Call("steam_create_leaderboard",
                             {Test_Str(board.c_str()), Test_Real(2), Test_Real(1)});
        }
        // 2000 is the first friend's id. When the scenario drew no friends, the request is for a
        // user the client was not given.
        HostileTest_Call("steam_get_user_persona_name", {Test_I64(2000)});
        // Eight frames outlast the longest delay of 2. Events are delivered after each frame, so
        // results that came with it reach the catcher.
        for (int frame = 0; frame < 8; ++frame) {
            steam.Frames(1);
            Event_Async();
        }
        for (const auto& e : catcher.Events()) {
            // Failed downloads and events of other types are passed over; only a download with
            // status 0 is expected to carry entries.
            if (e.Get("event_type") != "leaderboard_download" || e.Get("status") != "0") continue;
            const int n = std::stoi(e.Get("num_entries"));
            EXPECT_LE(n, kLeaderboardMaxEntries);
            // The text must list exactly as many entries as the event says. A text that does not
            // parse gives -1, which matches no valid count.
            EXPECT_EQ(HostileTest_CheckEntries(e.Get("entries")), n);
            ++texts;
        }
    }
    // The seed gives downloads that finish: the texts were checked, not skipped.
    EXPECT_GT(texts, 20);
}
