// Steam leaderboards through their built-ins, the stand-in client and the asynchronous phase:
// finding a board once, the queue of requests for a board not found yet, uploads with details
// from a buffer, downloads and their entries text, and the failures on the way.
#include "Files/Steam/Steam_Leaderboard.h"

#include "Files/Run/Run_Async.h"
#include "Files/Run/Run_Events.h"
#include "harness/Harness_Call.h"
#include "support/Test_AsyncEvents.h"
#include "support/Test_Steam.h"
#include "support/Test_Values.h"

#include <gtest/gtest.h>

#include <json-c/json.h>

#include <initializer_list>
#include <string>
#include <vector>

namespace {
// The raw string leaves the escapes to the JSON parser, so the first name reads Bo "the" \Best,
// with quotation marks and a backslash to be escaped again in the entries text. Only that entry
// has details, so only it may carry "data" later. "big" holds more entries than one download
// keeps, and "empty" has none.
const char* const kLeaderboardTest_Scenario = R"({
  "friends": [{"steam_id": 1001, "name": "Bo \"the\" \\Best"}, {"steam_id": 1002, "name": "Cy"}],
  "boards": [
    {"name": "scores", "entries": [
      {"steam_id": 1001, "score": 50, "details": [1, 2]},
      {"steam_id": 1002, "score": 40}]},
    {"name": "big", "generate": 250},
    {"name": "empty"}]
})";

// Only for built-ins that answer with a number: the result's m_real is read without looking at its
// type. The named holder keeps the result alive until the number is copied out.
double LeaderboardTest_Call(const char* name, std::initializer_list<CValueHolder> args)
{
    const CValueHolder r = Test_CallBuiltin(name, args);
    return r.Get()->m_real;
}

// Frames of the Steam phase, each followed by the asynchronous phase.
void LeaderboardTest_Frames(CSteamTestSession& steam, int n)
{
    // The two steps alternate rather than running all Steam frames first, so the results of one
    // frame are handed to the catcher before the next frame starts.
    for (int i = 0; i < n; ++i) {
        steam.Frames(1);
        Event_Async();
    }
}

// Copies the matching events in the order they were caught, so tests may index the result by
// arrival. Events of other subtypes or of another event_type are left out.
std::vector<CAsyncEventCatcher::TEvent> LeaderboardTest_Events(const CAsyncEventCatcher& catcher,
                                                               const char* type)
{
    std::vector<CAsyncEventCatcher::TEvent> out;
    for (const auto& e : catcher.Events())
        if (e.subtype == kAsyncSteam && e.Get("event_type") == type) out.push_back(e);
    return out;
}

// A missing text is reported here but does not stop the test. The npos returned then is the
// largest size_t, so a later EXPECT_LT with it on the left fails as well.
size_t LeaderboardTest_At(const std::string& text, const std::string& what)
{
    const size_t at = text.find(what);
    EXPECT_NE(at, std::string::npos) << what << " in\n" << text;
    return at;
}

// The byte at offset i of a test buffer.
int32_t LeaderboardTest_Byte(int32_t i)
{
    // Values run from 1 to 100 and then start again: offset 99 gives 100, offset 100 gives 1. None
    // is zero, so padding can be told from data, and none sets the top bit of a byte.
    return i % 100 + 1;
}

// Pokes write by offset, one byte each, and the position is set last by a seek from the start. The
// position is independent of the size: it may lie inside the data, at its end or beyond it.
int32_t LeaderboardTest_Buffer(int32_t size, int kind, int32_t position)
{
    const int32_t buffer =
        int32_t(LeaderboardTest_Call("buffer_create", {Test_Real(size), Test_Real(kind), Test_Real(1)}));
    for (int32_t i = 0; i < size; ++i)
        LeaderboardTest_Call("buffer_poke", {Test_Real(buffer), Test_Real(i), Test_Real(1),
                                             Test_Real(LeaderboardTest_Byte(i))});
    LeaderboardTest_Call("buffer_seek", {Test_Real(buffer), Test_Real(0), Test_Real(position)});
    return buffer;
}
}  // namespace

// Two downloads for a board never seen start one find; both wait and go out, newest first,
// once it is found, and each gets its event with the board's entries.
TEST(SteamLeaderboard, RequestsForABoardNotFoundYetWaitAndGoOutNewestFirst)
{
    Harness_Start();
    CAsyncEventCatcher catcher({kAsyncSteam});
    CSteamTestSession steam(kLeaderboardTest_Scenario);
    // Start-up makes client calls of its own; without this the exact comparison of the journal
    // below would include them.
    steam.ClearJournal();
    const int32_t first = int32_t(
        LeaderboardTest_Call("steam_download_scores", {Test_Str("scores"), Test_Real(1), Test_Real(10)}));
    const int32_t second = int32_t(
        LeaderboardTest_Call("steam_download_scores", {Test_Str("scores"), Test_Real(1), Test_Real(10)}));
    // Ids are taken when the request is made, not when it is sent, so both calls have one although
    // neither has reached the client.
    EXPECT_EQ(second, first + 1);
    EXPECT_EQ(steam.Journal(), "FindLeaderboard scores\n");
    // A single frame is enough for the answer to the find and for sending what was queued behind
    // it.
    LeaderboardTest_Frames(steam, 1);
    const std::string log = steam.Log();
    // The line holds the board, the request's id and, at its end, the range asked for, 1 to 10.
    // The id is what tells the two otherwise equal requests apart.
    const size_t sentSecond =
        LeaderboardTest_At(log, "Sending queued LB get: scores, " + std::to_string(second) + ", 0, 1, 10 \n");
    const size_t sentFirst =
        LeaderboardTest_At(log, "Sending queued LB get: scores, " + std::to_string(first) + ", 0, 1, 10 \n");
    EXPECT_LT(LeaderboardTest_At(log, "found leaderboard: scores\n"), sentSecond);
    EXPECT_LT(sentSecond, sentFirst);
    // The downloads went out during the frame before, so their results need another one.
    LeaderboardTest_Frames(steam, 1);
    EXPECT_EQ(Test_CountLines(steam.Log(), "got scores for lb:scores 2 entries"), 2);
    const auto events = LeaderboardTest_Events(catcher, "leaderboard_download");
    ASSERT_EQ(events.size(), 2u);
    for (const auto& e : events) {
        EXPECT_EQ(e.Get("status"), "0");
        EXPECT_EQ(e.Get("lb_name"), "scores");
        // In the text below, details [1, 2] become two little-endian 32-bit words, the bytes 1 0 0
        // 0 2 0 0 0, which are AQAAAAIAAAA= in base64. The second entry has no details and so no
        // "data" key at all.
        EXPECT_EQ(e.Get("num_entries"), "2");
        // The quotation marks of a name are escaped, and so is its backslash.
        EXPECT_EQ(e.Get("entries"),
                  "{\n\"entries\": [\n"
                  "{ \"name\":\"Bo \\\"the\\\" \\\\Best\" , \"score\":50 , \"rank\":1, "
                  "\"data\":\"AQAAAAIAAAA=\" },\n"
                  "{ \"name\":\"Cy\" , \"score\":40 , \"rank\":2 }\n"
                  "]}");
    }
    // Only the difference is checked: each request must be answered under its own id, not one of
    // them twice.
    EXPECT_NE(events[0].Get("id"), events[1].Get("id"));
    // The board is known now: the next download goes out at once.
    steam.ClearJournal();
    // A friends download has no range of its own; both ends go to the client as 0.
    LeaderboardTest_Call("steam_download_friends_scores", {Test_Str("scores")});
    EXPECT_EQ(steam.Journal(), "DownloadLeaderboardEntries scores 2 0 0\n");
}

// Covers both ends of the list length: a range of 250 that is cut to 100, and a board with nothing
// to list.
TEST(SteamLeaderboard, DownloadsKeepAHundredEntriesAndAnEmptyListIsClosedAtOnce)
{
    Harness_Start();
    CAsyncEventCatcher catcher({kAsyncSteam});
    CSteamTestSession steam(kLeaderboardTest_Scenario);
    LeaderboardTest_Call("steam_download_scores", {Test_Str("big"), Test_Real(1), Test_Real(250)});
    LeaderboardTest_Call("steam_download_scores_around_user",
                         {Test_Str("empty"), Test_Real(-5), Test_Real(5)});
    // One frame answers the finds and the next the downloads; the third is slack.
    LeaderboardTest_Frames(steam, 3);
    const auto events = LeaderboardTest_Events(catcher, "leaderboard_download");
    ASSERT_EQ(events.size(), 2u);
    // The events are told apart by board name, so the test does not depend on which of the two
    // boards answers first.
    const auto& big = events[0].Get("lb_name") == "big" ? events[0] : events[1];
    const auto& empty = events[0].Get("lb_name") == "big" ? events[1] : events[0];
    EXPECT_EQ(big.Get("num_entries"), "100");
    EXPECT_NE(steam.Log().find("got scores for lb:big 100 entries\n"), std::string::npos);
    // Parsing the text shows that the entries are joined into valid JSON, and the array's length
    // shows that the cut applies to the text as well as to num_entries.
    json_object* parsed = json_tokener_parse(big.Get("entries").c_str());
    ASSERT_TRUE(parsed);
    json_object* list = nullptr;
    ASSERT_TRUE(json_object_object_get_ex(parsed, "entries", &list));
    EXPECT_EQ(json_object_array_length(list), 100u);
    // The list is borrowed from the parsed root, so releasing the root frees it too; it must not
    // be used after this.
    json_object_put(parsed);
    EXPECT_EQ(empty.Get("num_entries"), "0");
    EXPECT_EQ(empty.Get("entries"), "{\n\"entries\": [\n]}");
}

// The details are the buffer's bytes up to its position, zero-padded to whole words, at most
// 256 bytes; a queued post goes out keeping the better score even when its upload forced it.
TEST(SteamLeaderboard, UploadsTakeTheirDetailsFromTheBufferUpToItsPosition)
{
    Harness_Start();
    CAsyncEventCatcher catcher({kAsyncSteam});
    CSteamTestSession steam(kLeaderboardTest_Scenario);
    // Sixteen bytes with the position at 5: the bytes from offset 5 on are not zero, so sending
    // them by mistake would change the second word.
    const int32_t five = LeaderboardTest_Buffer(16, 1, 5);
    // The position is at the end, 300, which is 44 bytes more than an upload may carry.
    const int32_t big = LeaderboardTest_Buffer(300, 0, 300);
    steam.ClearJournal();
    const double firstPost = LeaderboardTest_Call("steam_upload_score_buffer",
                                                  {Test_Str("scores"), Test_Real(77), Test_Real(five)});
    const double secondPost = LeaderboardTest_Call(
        "steam_upload_score_buffer_ext", {Test_Str("scores"), Test_Real(99), Test_Real(big), Test_Bool(1)});
    EXPECT_EQ(secondPost, firstPost + 1);
    // No frame has run yet, so the cut is made when the built-in is called, while the post is
    // still queued.
    EXPECT_NE(
        steam.Log().find(
            "steam_upload_score_buffer: requested upload of 300 bytes was truncated to max of 256 bytes\n"),
        std::string::npos);
    LeaderboardTest_Frames(steam, 2);
    // Sent newest first, both keeping the better score.
    std::string words;
    // 256 bytes make 64 words. The byte pattern starts again at offset 100, so word 25 equals word
    // 0.
    for (int32_t i = 0; i < 64; ++i) {
        const auto b = [i](int32_t k) { return LeaderboardTest_Byte(4 * i + k); };
        // The lowest offset gives the lowest byte: 1, 2, 3, 4 pack to 67305985. The top byte is at
        // most 100, so the shift by 24 stays within a positive int32_t.
        words += " " + std::to_string(b(0) | b(1) << 8 | b(2) << 16 | b(3) << 24);
    }
    // After the board come the upload method, the score, the number of words and the words. Five
    // bytes fill two words: 67305985 from the first four, then the fifth with three zero bytes,
    // which is 5.
    EXPECT_EQ(steam.Journal(),
              "FindLeaderboard scores\n"
              "UploadLeaderboardScore scores 1 99 64" +
                  words + "\n" + "UploadLeaderboardScore scores 1 77 2 67305985 5\n");
    const auto uploads = LeaderboardTest_Events(catcher, "leaderboard_upload");
    ASSERT_EQ(uploads.size(), 2u);
    // Event values are text, so the id is printed the way a script value prints before comparing.
    EXPECT_EQ(uploads[0].Get("post_id"), Test_Print(Test_Real(secondPost).Get()));
    EXPECT_EQ(uploads[0].Get("score"), "99");
    EXPECT_EQ(uploads[0].Get("success"), "1");
    // The order of sending matters here: with 99 sent first it sets the score and 77 then changes
    // nothing. Sent the other way round, both posts would have updated it.
    EXPECT_EQ(uploads[0].Get("updated"), "1");
    EXPECT_EQ(uploads[0].Get("lb_name"), "scores");
    EXPECT_EQ(uploads[1].Get("updated"), "0");  // 77 is not better than 99
    EXPECT_NE(steam.Log().find("uploaded score 77 to lb scores - score was not updated\n"),
              std::string::npos);
    // The board is found now: a forced upload goes out forcing, one of no buffer without details.
    steam.ClearJournal();
    LeaderboardTest_Call("steam_upload_score_ext", {Test_Str("scores"), Test_Real(5), Test_Bool(1)});
    // Here 77 is a buffer index and 6 the score. An unknown buffer does not stop the post; it goes
    // out with a word count of 0.
    LeaderboardTest_Call("steam_upload_score_buffer", {Test_Str("scores"), Test_Real(6), Test_Real(77)});
    EXPECT_EQ(steam.Journal(), "UploadLeaderboardScore scores 2 5 0\nUploadLeaderboardScore scores 1 6 0\n");
    EXPECT_NE(steam.Log().find("buffer index 77 does not exist - no data will be uploaded\n"),
              std::string::npos);
}

// A buffer whose position was moved past its end gives only the bytes it has.
TEST(SteamLeaderboard, APositionPastTheBufferTakesOnlyItsBytes)
{
    Harness_Start();
    CSteamTestSession steam(R"({"boards": [{"name": "b"}]})");
    steam.ClearJournal();
    // Six bytes with the position at 200: the position alone would ask for 50 words, but only two
    // can be filled.
    const int32_t small = LeaderboardTest_Buffer(6, 0, 200);
    LeaderboardTest_Call("steam_create_leaderboard", {Test_Str("b"), Test_Real(2), Test_Real(1)});
    // The board has to be found before the upload, so that the post goes out at once and is in the
    // journal without another frame.
    steam.Frames(1);
    LeaderboardTest_Call("steam_upload_score_buffer", {Test_Str("b"), Test_Real(1), Test_Real(small)});
    // Bytes 5 and 6 with two zero bytes after them give 5 + 6 * 256 = 1541. The journal also holds
    // the call that created the board, so the line is searched for rather than compared whole.
    EXPECT_NE(steam.Journal().find("UploadLeaderboardScore b 1 1 2 67305985 1541\n"), std::string::npos)
        << steam.Journal();
}

// Repeats the same creation in both states, while the first is still under way and after the board
// is found; each answers 1 and neither reaches the client again.
TEST(SteamLeaderboard, CreatingFindsOrMakesTheBoardOnce)
{
    Harness_Start();
    CAsyncEventCatcher catcher({kAsyncSteam});
    CSteamTestSession steam(kLeaderboardTest_Scenario);
    steam.ClearJournal();
    EXPECT_EQ(LeaderboardTest_Call("steam_create_leaderboard", {Test_Str("new"), Test_Real(1), Test_Real(2)}),
              1);
    EXPECT_EQ(LeaderboardTest_Call("steam_create_leaderboard", {Test_Str("new"), Test_Real(1), Test_Real(2)}),
              1);
    EXPECT_EQ(steam.Journal(), "FindOrCreateLeaderboard new 1 2\n");
    LeaderboardTest_Frames(steam, 1);
    EXPECT_NE(steam.Log().find("found leaderboard: new\n"), std::string::npos);
    steam.ClearJournal();
    // The upload puts one known line in the journal, sent at once because the board is known; a
    // repeated creation that reached the client would show beside it.
    LeaderboardTest_Call("steam_upload_score", {Test_Str("new"), Test_Real(3)});
    EXPECT_EQ(LeaderboardTest_Call("steam_create_leaderboard", {Test_Str("new"), Test_Real(1), Test_Real(2)}),
              1);
    EXPECT_EQ(steam.Journal(), "UploadLeaderboardScore new 1 3 0\n");
}

// A board the client does not have: its downloads fail with an event, its posts vanish, and the
// next request starts a new find.
TEST(SteamLeaderboard, AMissingBoardFailsItsDownloadsAndDropsItsPosts)
{
    Harness_Start();
    CAsyncEventCatcher catcher({kAsyncSteam});
    CSteamTestSession steam(kLeaderboardTest_Scenario);
    const double id =
        LeaderboardTest_Call("steam_download_scores", {Test_Str("nope"), Test_Real(1), Test_Real(10)});
    LeaderboardTest_Call("steam_upload_score", {Test_Str("nope"), Test_Real(3)});
    LeaderboardTest_Frames(steam, 3);
    EXPECT_NE(steam.Log().find("Failed to find leaderboard \"nope\"\n"), std::string::npos);
    // The post already returned an id to its caller, yet no event will ever carry it; only
    // downloads are answered when the find fails.
    EXPECT_TRUE(LeaderboardTest_Events(catcher, "leaderboard_upload").empty());
    const auto downloads = LeaderboardTest_Events(catcher, "leaderboard_download");
    ASSERT_EQ(downloads.size(), 1u);
    // The whole map is compared, so an extra key fails the test too. The name and the entries are
    // the text "0" here, not empty and not the board asked for.
    const std::map<std::string, std::string> expected = {{"event_type", "leaderboard_download"},
                                                         {"id", Test_Print(Test_Real(id).Get())},
                                                         {"status", "-1"},
                                                         {"lb_name", "0"},
                                                         {"num_entries", "0"},
                                                         {"entries", "0"}};
    EXPECT_EQ(downloads[0].map, expected);
    // A failed find must leave nothing behind that counts as found or under way, or this post
    // would wait with no find to release it.
    steam.ClearJournal();
    LeaderboardTest_Call("steam_upload_score", {Test_Str("nope"), Test_Real(3)});
    EXPECT_EQ(steam.Journal(), "FindLeaderboard nope\n");
}

// Failures of the client: finds that fail on the way are retried, results that fail report it,
// a download that fails at once reports failure too, one whose result never comes never ends.
TEST(SteamLeaderboard, TheClientsFailuresReachTheScriptsAsTheirEvents)
{
    Harness_Start();
    CAsyncEventCatcher catcher({kAsyncSteam});
    // The counts are used up call by call: two finds fail on the way and the third succeeds; the
    // first upload fails on the way and the second is refused; the first download fails at once
    // and the second on the way.
    CSteamTestSession steam(R"({
      "boards": [{"name": "b"}, {"name": "c"}],
      "calls": {"FindLeaderboard": {"io_failure": 2},
                "UploadLeaderboardScore": {"io_failure": 1, "refuse": 1},
                "DownloadLeaderboardEntries": {"fail": 1, "io_failure": 1}}})");
    steam.ClearJournal();
    LeaderboardTest_Call("steam_download_scores", {Test_Str("b"), Test_Real(1), Test_Real(5)});
    // Frames one and two each bring a failed find and start another; frame three finds the board
    // and sends the queued download, which fails on the spot.
    LeaderboardTest_Frames(steam, 3);
    EXPECT_EQ(Test_CountLines(steam.Log(), "IO Error finding leaderboard \"b\" - retrying"), 2);
    EXPECT_EQ(Test_CountLines(steam.Journal(), "FindLeaderboard b"), 3);
    // The board is known by now, so these three go straight to the client, in this order, and meet
    // the remaining failures.
    LeaderboardTest_Call("steam_download_scores", {Test_Str("b"), Test_Real(1), Test_Real(5)});
    LeaderboardTest_Call("steam_upload_score", {Test_Str("b"), Test_Real(1)});
    LeaderboardTest_Call("steam_upload_score", {Test_Str("b"), Test_Real(2)});
    LeaderboardTest_Frames(steam, 2);
    EXPECT_NE(steam.Log().find("Download leaderboard scores: IO Failure\n"), std::string::npos);
    EXPECT_NE(steam.Log().find("IO Error uploading score 1 to \"b\"\n"), std::string::npos);
    EXPECT_NE(steam.Log().find("Failed to upload score 2 to \"b\"\n"), std::string::npos);
    const auto downloads = LeaderboardTest_Events(catcher, "leaderboard_download");
    ASSERT_EQ(downloads.size(), 2u);
    EXPECT_EQ(downloads[0].Get("status"), "-1");  // the first failed at once
    EXPECT_EQ(downloads[1].Get("status"), "-1");  // the second on the way
    const auto uploads = LeaderboardTest_Events(catcher, "leaderboard_upload");
    ASSERT_EQ(uploads.size(), 2u);
    EXPECT_EQ(uploads[0].Get("success"), "0");
    EXPECT_EQ(uploads[1].Get("success"), "0");
}

// With no result there is no timeout either: the request stays open and the script hears nothing.
TEST(SteamLeaderboard, ADownloadWhoseResultNeverComesHasNoEvent)
{
    Harness_Start();
    CAsyncEventCatcher catcher({kAsyncSteam});
    CSteamTestSession steam(
        R"({"boards": [{"name": "b"}], "calls": {"DownloadLeaderboardEntries": {"never": true}}})");
    LeaderboardTest_Call("steam_download_scores", {Test_Str("b"), Test_Real(1), Test_Real(5)});
    // Far more frames than the two that an answered find and download take.
    LeaderboardTest_Frames(steam, 10);
    EXPECT_TRUE(LeaderboardTest_Events(catcher, "leaderboard_download").empty());
}

// The logon check comes before anything else: before the client is called and before an id is
// taken. Requests that would return an id answer -1, creation answers 0.
TEST(SteamLeaderboard, NotLoggedOnNothingIsAskedAndNoIdIsTaken)
{
    Harness_Start();
    CSteamTestSession steam(R"({"logged_on": false, "boards": [{"name": "b"}]})");
    steam.ClearJournal();
    // Reading the next id does not use it up; otherwise the comparison after the calls would fail.
    const int32_t next = Async_NextRequestId();
    EXPECT_EQ(LeaderboardTest_Call("steam_upload_score", {Test_Str("b"), Test_Real(1)}), -1);
    EXPECT_EQ(LeaderboardTest_Call("steam_download_scores", {Test_Str("b"), Test_Real(1), Test_Real(5)}), -1);
    EXPECT_EQ(LeaderboardTest_Call("steam_download_friends_scores", {Test_Str("b")}), -1);
    EXPECT_EQ(LeaderboardTest_Call("steam_create_leaderboard", {Test_Str("b"), Test_Real(1), Test_Real(1)}),
              0);
    EXPECT_EQ(Async_NextRequestId(), next);
    EXPECT_EQ(steam.Journal(), "");
    const std::string log = steam.Log();
    EXPECT_EQ(Test_CountLines(log, "Upload score failed: must be logged on"), 1);
    // Both kinds of download share one message, hence two lines.
    EXPECT_EQ(Test_CountLines(log, "Download scores failed: must be logged on"), 2);
    EXPECT_EQ(Test_CountLines(log, "Create leaderboard failed: must be logged on"), 1);
}
