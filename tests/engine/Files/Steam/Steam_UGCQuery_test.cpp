// Steam workshop queries and item details through their built-ins and the stand-in client:
// the details maps against the scenario's items, queries that match nothing or whose records
// cannot all be read, the setters, the cache, and the handle's release.
#include "Files/Steam/Steam_UGCQuery.h"

#include "Files/Run/Run_Async.h"
#include "Files/Run/Run_Events.h"
#include "harness/Harness_Call.h"
#include "support/Test_AsyncEvents.h"
#include "support/Test_Steam.h"
#include "support/Test_Values.h"

#include <gtest/gtest.h>

#include <json-c/json.h>

#include <cmath>
#include <initializer_list>
#include <map>
#include <string>
#include <vector>

namespace {
// Three items that give every key of the details map a value of its own.
const char* const kQueryTest_Items = R"([
  {"published_file_id": 76561198000001001, "result": 1, "file_type": 0, "creator_app_id": 480,
   "consumer_app_id": 480, "title": "Castle", "description": "A castle \"with\" towers\nand walls",
   "steam_id_owner": 76561198000000123, "time_created": 1600000000, "time_updated": 1600000100,
   "time_added_to_user_list": 1600000200, "visibility": 0, "banned": false, "accepted_for_use": true,
   "tags_truncated": false, "tags": "maps,hard", "handle_file": 5000000000001, "handle_preview_file": 5000000000002,
   "filename": "castle.map", "file_size": 12345, "preview_file_size": 678, "url": "https://example.org/castle",
   "votes_up": 10, "votes_down": 2, "score": 0.75, "num_children": 0},
  {"published_file_id": 1002, "result": 1, "file_type": 2, "creator_app_id": 481, "consumer_app_id": 480,
   "title": "Cave", "description": "", "steam_id_owner": 76561198000000456, "time_created": 1,
   "time_updated": 2, "time_added_to_user_list": 0, "visibility": 2, "banned": true, "accepted_for_use": false,
   "tags_truncated": true, "tags": "maps", "handle_file": 3, "handle_preview_file": 0, "filename": "",
   "file_size": 0, "preview_file_size": 0, "url": "", "votes_up": 4000000000, "votes_down": 0, "score": 1,
   "num_children": 3},
  {"published_file_id": 1003, "result": 1, "file_type": 1, "creator_app_id": 480, "consumer_app_id": 480,
   "title": "Dungeon", "description": "Dark", "steam_id_owner": 76561198000000123, "time_created": 5,
   "time_updated": 6, "time_added_to_user_list": 7, "visibility": 1, "banned": false, "accepted_for_use": true,
   "tags_truncated": false, "tags": "hard", "handle_file": 9, "handle_preview_file": 10, "filename": "d.map",
   "file_size": -1, "preview_file_size": 2, "url": "u", "votes_up": 0, "votes_down": 5, "score": 0,
   "num_children": 1}
])";

// The 27 keys of a details map, in the order the runner adds them.
const char* const kQueryTest_Keys[] = {"published_file_id",
                                       "result",
                                       "file_type",
                                       "creator_app_id",
                                       "consumer_app_id",
                                       "title",
                                       "description",
                                       "steam_id_owner",
                                       "time_created",
                                       "time_updated",
                                       "time_added_to_user_list",
                                       "visibility",
                                       "banned",
                                       "accepted_for_use",
                                       "tags_truncated",
                                       "tags",
                                       "handle_file",
                                       "handle_preview_file",
                                       "filename",
                                       "file_size",
                                       "preview_file_size",
                                       "url",
                                       "votes_up",
                                       "votes_down",
                                       "score",
                                       "num_children",
                                       "account_id_owner"};

// Runs a built-in by name and gives its result as the runtime prints it, so the tests compare
// plain text: a real 1 becomes "1", and the id returned by a send can be held directly against the
// "id" text of the event that answers it.
std::string QueryTest_Call(const char* name, std::initializer_list<CValueHolder> args = {})
{
    return Test_Print(Test_CallBuiltin(name, args).Get());
}

// Each pass moves the client one frame and then runs the async event step, which hands what that
// frame raised to the catcher. The client has to go first: the tests send a request, call this
// with n = 1 and expect the answer to be caught already.
void QueryTest_Frames(CSteamTestSession& steam, int n)
{
    for (int i = 0; i < n; ++i) {
        steam.Frames(1);
        Event_Async();
    }
}

// Copies out the Steam events of one type in the order they were caught. The catcher keeps its
// events for the whole test, so a later call returns the earlier ones again, and callers pick by
// index or take the last.
std::vector<CAsyncEventCatcher::TEvent> QueryTest_Events(const CAsyncEventCatcher& catcher, const char* type)
{
    std::vector<CAsyncEventCatcher::TEvent> out;
    for (const auto& e : catcher.Events())
        if (e.subtype == kAsyncSteam && e.Get("event_type") == type) out.push_back(e);
    return out;
}

// Wraps the three items into a scenario object. The extra text must be one or more bare JSON
// members without braces or a leading comma: "steam_id": 5 gives {"items": [...], "steam_id": 5},
// and an empty text leaves the items alone.
std::string QueryTest_Scenario(const std::string& more = "")
{
    return std::string("{\"items\": ") + kQueryTest_Items + (more.empty() ? "" : ", " + more) + "}";
}

// What the runtime prints for each of the item's values in the scenario: whole numbers as
// they are, flags as 0 and 1, texts as they are; the owner's account id is the low word of the
// owner's Steam id as a signed number.
std::map<std::string, std::string> QueryTest_Expected(json_object* item)
{
    std::map<std::string, std::string> out;
    // The json-c macro declares key and value itself and walks the members of the object. The
    // values stay owned by the item, so nothing is released here.
    json_object_object_foreach(item, key, value)
    {
        // The JSON type picks the form. A score of 0.75 is a double and goes through the runtime's
        // own printing, while a score written as 1 is parsed as an integer and becomes "1".
        // Integers are read as 64 bits, so 4000000000 votes stay positive and a file size of -1
        // stays -1.
        if (json_object_is_type(value, json_type_boolean))
            out[key] = json_object_get_boolean(value) ? "1" : "0";
        else if (json_object_is_type(value, json_type_string))
            out[key] = json_object_get_string(value);
        else if (json_object_is_type(value, json_type_double))
            out[key] = Test_Print(Test_Real(json_object_get_double(value)).Get());
        else
            out[key] = std::to_string(json_object_get_int64(value));
    }
    // The scenario has 26 keys per item and this derived one makes 27. For the owner
    // 76561198000000123 the low 32 bits are 39734395, which is also its value as a signed number.
    const uint64_t owner = json_object_get_uint64(json_object_object_get(item, "steam_id_owner"));
    out["account_id_owner"] = std::to_string(int32_t(uint32_t(owner)));
    return out;
}

// The plain query over the scenario's items that the tests start from. It returns the holder and
// not its text, because the handle is needed again as an argument to the setters and to the send.
CValueHolder QueryTest_All()
{
    return Test_CallBuiltin("steam_ugc_create_query_all", {Test_Real(0), Test_Real(0), Test_Real(1)});
}
}  // namespace

// Every item of the result is a map of the 27 keys, each holding the scenario's value: ids and
// handles as 64-bit integers, texts as they were given, the rest as numbers.
TEST(SteamUGCQuery, TheDetailsMapsEqualTheScenariosItemsKeyForKey)
{
    Harness_Start();
    CAsyncEventCatcher catcher({kAsyncSteam});
    CSteamTestSession steam(QueryTest_Scenario());
    const CValueHolder query = QueryTest_All();
    // The handle has to be a 64-bit integer, since a real holds whole numbers exactly only up to 2
    // to the power of 53.
    EXPECT_EQ(query.Get()->Kind(), VALUE_INT64);
    // Drops what starting up and creating the query wrote, so the journal can be compared as a
    // whole at the end of the test.
    steam.ClearJournal();
    const std::string id = QueryTest_Call("steam_ugc_send_query", {query});
    QueryTest_Frames(steam, 1);
    const auto events = QueryTest_Events(catcher, "ugc_query");
    ASSERT_EQ(events.size(), 1u);
    const auto& e = events[0];
    EXPECT_EQ(e.Get("id"), id);
    EXPECT_EQ(e.Get("result"), "1");
    EXPECT_EQ(e.Get("num_results"), "3");
    EXPECT_EQ(e.Get("total_matching"), "3");
    EXPECT_EQ(e.Get("cached_data"), "0");
    EXPECT_EQ(e.Get("ugc_query_handle"), Test_Print(query.Get()));
    // Eight entries: the six checked above, "event_type", by which the event was found, and
    // "results_list", whose maps the catcher offers as results. An entry added to the event would
    // fail here.
    EXPECT_EQ(e.map.size(), 8u);
    // The expectation is built from a second parse of the same text, apart from the client's. The
    // test owns this tree and gives it back with json_object_put after the loop; the elements
    // taken from it are borrowed.
    json_object* items = json_tokener_parse(kQueryTest_Items);
    ASSERT_TRUE(items);
    // The loop below indexes three results, so a shorter list has to stop the test here.
    ASSERT_EQ(e.results.size(), 3u);
    for (size_t i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        const auto expected = QueryTest_Expected(json_object_array_get_idx(items, i));
        // A size of 27 together with the presence of each of the 27 listed keys means the two sets
        // of keys are the same, so the expectation itself is checked before it is used.
        EXPECT_EQ(expected.size(), 27u);
        for (const char* key : kQueryTest_Keys) EXPECT_TRUE(expected.count(key)) << key;
        // Comparing whole maps catches a missing key, an extra key and a wrong value alike. The
        // same index on both sides also requires the list to keep the scenario's order.
        EXPECT_EQ(e.results[i], expected);
    }
    json_object_put(items);
    // The test makes no release call, so the second line shows that the runner releases the handle
    // by itself once the answer has been handled. Comparing the whole journal also rules out a
    // second release.
    EXPECT_EQ(steam.Journal(), "SendQueryUGCRequest " + Test_Print(query.Get()) +
                                   "\nReleaseQueryUGCRequest " + Test_Print(query.Get()) + "\n");
}

// A query that matches nothing has no list; one whose third record cannot be read has a list
// one shorter than its count; one that failed on the way reports result 0. Each is released.
TEST(SteamUGCQuery, ResultsWithoutItemsOrWithAnUnreadableRecord)
{
    Harness_Start();
    CAsyncEventCatcher catcher({kAsyncSteam});
    std::string items = kQueryTest_Items;
    // Only the third item has "num_children": 1, so the flag lands in Dungeon's record. If that
    // text were changed in the items, rfind would find nothing and insert would throw, since the
    // position would lie past the end.
    items.insert(items.rfind("\"num_children\": 1"), "\"unreadable\": true, ");
    CSteamTestSession steam("{\"items\": " + items +
                            ", \"calls\": {\"SendQueryUGCRequest\": {\"io_failure\": 1}}}");
    // The order of the three sends matters: the single failure set up for the call is used by the
    // first one, and the later two are answered normally. The events are then read by index in the
    // same order.
    const CValueHolder failed = QueryTest_All();
    QueryTest_Call("steam_ugc_send_query", {failed});
    const CValueHolder none = QueryTest_All();
    EXPECT_EQ(QueryTest_Call("steam_ugc_query_set_search_text", {none, Test_Str("no such text")}), "1");
    QueryTest_Call("steam_ugc_send_query", {none});
    const CValueHolder short_ = QueryTest_All();
    QueryTest_Call("steam_ugc_send_query", {short_});
    QueryTest_Frames(steam, 1);
    const auto events = QueryTest_Events(catcher, "ugc_query");
    ASSERT_EQ(events.size(), 3u);
    EXPECT_EQ(events[0].Get("result"), "0");
    EXPECT_EQ(events[0].Get("results_list"), "<none>");
    EXPECT_EQ(events[1].Get("result"), "1");
    EXPECT_EQ(events[1].Get("num_results"), "0");
    EXPECT_EQ(events[1].Get("total_matching"), "0");
    EXPECT_EQ(events[1].Get("results_list"), "<none>");
    // The count is still the client's 3 while the list holds the two records that could be read,
    // so the count alone does not give the length of the list.
    EXPECT_EQ(events[2].Get("num_results"), "3");
    ASSERT_EQ(events[2].results.size(), 2u);
    // The records before the unreadable one keep their places, so index 1 is still the second
    // item.
    EXPECT_EQ(events[2].results[1].at("title"), "Cave");
    for (const CValueHolder* q : {&failed, &none, &short_})
        EXPECT_EQ(Test_CountLines(steam.Journal(), "ReleaseQueryUGCRequest " + Test_Print(q->Get())), 1);
}

// The setters shape what the client answers; a handle already sent takes none.
TEST(SteamUGCQuery, TheSettersShapeTheQuery)
{
    Harness_Start();
    CAsyncEventCatcher catcher({kAsyncSteam});
    // This account owns Castle and Dungeon but not Cave, which decides the count for the user
    // query further down.
    CSteamTestSession steam(QueryTest_Scenario("\"steam_id\": 76561198000000123"));
    steam.ClearJournal();
    // One query with its setters, applied in the order listed, and the two counts expected in the
    // event: the items returned and the items that match. They differ only in the case that asks
    // for the total alone.
    struct Case
    {
        const char* name;
        std::vector<std::pair<const char*, CValueHolder>> setters;
        const char* returned;
        const char* total;
    };
    // Castle has the tags maps and hard, Cave has maps, Dungeon has hard. Requiring hard leaves
    // Castle and Dungeon, requiring both leaves Castle, and matching any of the two lets the three
    // through. Excluding maps leaves Dungeon, which is also the item whose file is d.map.
    const Case cases[] = {
        {"a required tag", {{"steam_ugc_query_add_required_tag", Test_Str("hard")}}, "2", "2"},
        {"two required tags",
         {{"steam_ugc_query_add_required_tag", Test_Str("hard")},
          {"steam_ugc_query_add_required_tag", Test_Str("maps")}},
         "1",
         "1"},
        {"any of two tags",
         {{"steam_ugc_query_add_required_tag", Test_Str("hard")},
          {"steam_ugc_query_add_required_tag", Test_Str("maps")},
          {"steam_ugc_query_set_match_any_tag", Test_Real(1)}},
         "3",
         "3"},
        {"an excluded tag", {{"steam_ugc_query_add_excluded_tag", Test_Str("maps")}}, "1", "1"},
        {"a file name", {{"steam_ugc_query_set_cloud_filename_filter", Test_Str("d.map")}}, "1", "1"},
        {"the total only",
         {{"steam_ugc_query_set_return_total_only", Test_Real(1)},
          {"steam_ugc_query_set_return_long_description", Test_Real(1)},
          {"steam_ugc_query_set_ranked_by_trend_days", Test_Real(7)}},
         "0",
         "3"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case needs a query of its own, because a handle that has been sent takes no further
        // setters.
        const CValueHolder query = QueryTest_All();
        for (const auto& [setter, value] : c.setters)
            EXPECT_EQ(QueryTest_Call(setter, {query, value}), "1") << setter;
        QueryTest_Call("steam_ugc_send_query", {query});
        // This comes after the send but before the frame that answers it, so sending alone closes
        // the handle. No item has the tag late: had it been accepted, the first case would count 0
        // instead of 2.
        EXPECT_EQ(QueryTest_Call("steam_ugc_query_add_required_tag", {query, Test_Str("late")}), "0");
        QueryTest_Frames(steam, 1);
        // Taken by value, because the vector it comes from is a temporary that is gone after this
        // statement. The last event belongs to this case, as the earlier cases' events are still
        // in the catcher.
        const auto e = QueryTest_Events(catcher, "ugc_query").back();
        EXPECT_EQ(e.Get("num_results"), c.returned);
        EXPECT_EQ(e.Get("total_matching"), c.total);
    }
    // The user's own published items: the user's account and this game as the consumer.
    steam.ClearJournal();
    const CValueHolder mine = Test_CallBuiltin("steam_ugc_create_query_user",
                                               {Test_Real(0), Test_Real(0), Test_Real(0), Test_Real(1)});
    QueryTest_Call("steam_ugc_send_query", {mine});
    QueryTest_Frames(steam, 1);
    // Only the first journal line is compared, since the send and the release follow it. The
    // account is the low word of the Steam id, 39734395, and the consumer 480 is filled in by the
    // runner, as the script passes no app.
    EXPECT_EQ(
        steam.Journal().substr(0, steam.Journal().find('\n')),
        "CreateQueryUserUGCRequest " + std::to_string(uint32_t(76561198000000123ull)) + " 0 0 0 0 480 1");
    // Castle and Dungeon belong to the account, Cave to another, hence 2.
    EXPECT_EQ(QueryTest_Events(catcher, "ugc_query").back().Get("num_results"), "2");
    // The _ex forms pass the script's values.
    steam.ClearJournal();
    // The script's order differs from the client's: the page 3 is the third argument here but the
    // last value in the journal. For the user form the account 77 moves from fifth place to the
    // front and the page 2 from fourth place to the end.
    Test_CallBuiltin("steam_ugc_create_query_all_ex",
                     {Test_Real(1), Test_Real(2), Test_Real(3), Test_Real(481), Test_Real(480)});
    Test_CallBuiltin("steam_ugc_create_query_user_ex",
                     {Test_Real(6), Test_Real(2), Test_Real(4), Test_Real(2), Test_Real(77), Test_Real(481),
                      Test_Real(480)});
    EXPECT_EQ(steam.Journal(),
              "CreateQueryAllUGCRequest 1 2 481 480 3\nCreateQueryUserUGCRequest 77 6 2 4 481 480 2\n");
}

// A second request allowed to come from the cache does; an unknown item gives its result and
// no details.
TEST(SteamUGCQuery, ItemDetailsComeFromTheCacheTheSecondTime)
{
    Harness_Start();
    CAsyncEventCatcher catcher({kAsyncSteam});
    CSteamTestSession steam(QueryTest_Scenario());
    const std::string first =
        QueryTest_Call("steam_ugc_request_item_details", {Test_I64(1002), Test_Real(60)});
    // The first answer must have arrived before the second request is made, otherwise there would
    // be nothing in the cache to answer from.
    QueryTest_Frames(steam, 1);
    const std::string second =
        QueryTest_Call("steam_ugc_request_item_details", {Test_I64(1002), Test_Real(60)});
    QueryTest_Call("steam_ugc_request_item_details", {Test_I64(4444), Test_Real(0)});
    QueryTest_Frames(steam, 1);
    const auto events = QueryTest_Events(catcher, "ugc_item_details");
    ASSERT_EQ(events.size(), 3u);
    EXPECT_EQ(events[0].Get("id"), first);
    // Although the first request accepts cached data as well, nothing is stored yet, so it is
    // answered fresh.
    EXPECT_EQ(events[0].Get("cached_data"), "0");
    EXPECT_EQ(events[1].Get("id"), second);
    EXPECT_EQ(events[1].Get("cached_data"), "1");
    EXPECT_EQ(events[1].Get("title"), "Cave");
    EXPECT_EQ(events[1].Get("num_children"), "3");
    // The 4 are "id", "event_type", "result" and "cached_data". The 27 details share "result" with
    // them and so add 26, giving 30.
    EXPECT_EQ(events[1].map.size(), 4u + 26u);  // "result" is already there
    EXPECT_EQ(events[2].Get("result"), "9");
    EXPECT_EQ(events[2].map.size(), 4u);
    // The same query sent twice, the second allowed to come from the cache.
    for (int i = 0; i < 2; ++i) {
        // A query is created anew in each round, since a sent one takes no setters. The second
        // round is still answered from the cache, so the earlier answer is found again for a
        // separately created query with the same settings.
        const CValueHolder query = QueryTest_All();
        QueryTest_Call("steam_ugc_query_set_allow_cached_response", {query, Test_Real(30)});
        QueryTest_Call("steam_ugc_send_query", {query});
        QueryTest_Frames(steam, 1);
        EXPECT_EQ(QueryTest_Events(catcher, "ugc_query").back().Get("cached_data"), i == 0 ? "0" : "1");
    }
}

// Without Steam the create call still returns a 64-bit integer, so a script gets the same kind of
// value as in the good case and can test it for -1. Passing that -1 on to the send gives -1
// instead of an async id.
TEST(SteamUGCQuery, WhileSteamIsNotRunningAQueryIsMinusOneAndSendingItToo)
{
    Harness_Start();
    CSteamTestSession steam("{}", 0);
    const CValueHolder query = QueryTest_All();
    EXPECT_EQ(query.Get()->Kind(), VALUE_INT64);
    EXPECT_EQ(query.Get()->m_i64, -1);
    EXPECT_EQ(QueryTest_Call("steam_ugc_send_query", {query}), "-1");
}
