// Workshop items stand for remote data, and so do the client's answers about them. Scenarios
// made from a fixed seed give items whose texts run from nothing to 10,000 bytes (longer than
// their fields, which the client then fills without a terminating zero) of quotation marks,
// control characters, separators, ".." and bytes that are no UTF-8; install folders that are
// "/", relative, climb with "..", do not exist or are longer than any path; UGC files with such
// names; destinations that try to leave the save area; results that fail, come late or never.
// Nothing may read or write past a buffer (the sanitizer build runs this too), no text of an
// event may exceed its field, no file may appear outside the save area, and only existing
// folders named exactly may be opened to the file functions.
#include "Files/Steam/Steam_UGCQuery.h"

#include "Files/IO/LoadSave.h"
#include "Files/Run/Run_Async.h"
#include "Files/Run/Run_Events.h"
#include "harness/Harness_Call.h"
#include "support/Test_AsyncEvents.h"
#include "support/Test_SaveArea.h"
#include "support/Test_Steam.h"
#include "support/Test_Values.h"

#include <gtest/gtest.h>

#include <json-c/json.h>

#include <cstdio>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

namespace {
// One generator seeded with this runs through all rounds, so a round's scenario depends on every
// draw before it. Adding, removing or reordering a Pick changes all that follows, and the minimum
// counts at the end of the test must then still hold.
constexpr uint32_t kHostileWorkshop_Seed = 6901;

class CHostileWorkshopScenario
{
public:
    CHostileWorkshopScenario(std::mt19937& rng, const std::string& folders) : m_rng(rng), m_folders(folders)
    {
    }

    // Adds whole pieces until the length is reached, then cuts to it exactly. The cut may split a
    // character: for length 1, a first piece "\xc3\xa9" leaves the lone lead byte 0xc3. Length 0
    // gives an empty text without drawing a piece, and no piece contains a zero byte.
    std::string Text()
    {
        static const char* const kPieces[] = {"\"", "\\", "\x01",     "\n",   "/",    "..",   "a",
                                              "%s", " ",  "\xc3\xa9", "\xff", "\x80", "\xc3", "../"};
        static const size_t kLengths[] = {0, 1, 128, 129, 300, 10000};
        const size_t length = kLengths[Pick(6)];
        std::string out;
        while (out.size() < length) out += kPieces[Pick(sizeof kPieces / sizeof kPieces[0])];
        out.resize(length);
        return out;
    }

    // Draws one of seven kinds of install folder, and only the last one is created on disk. The
    // others are the root, a relative path, a climb with "..", a missing folder, a path of 5001
    // bytes (Linux takes at most 4096) and arbitrary bytes. The item number keeps the created
    // folders apart.
    std::string Folder(int item)
    {
        switch (Pick(7)) {
            case 0:
                return "/";
            case 1:
                return "relative/folder";
            case 2:
                return m_folders + "/" + std::to_string(item) + "/..";
            case 3:
                return m_folders + "/missing" + std::to_string(item);
            case 4:
                return "/" + std::string(5000, 'x');
            case 5:
                return Text();
            default: {
                const std::string folder = m_folders + "/" + std::to_string(item);
                std::filesystem::create_directories(folder);
                return folder;
            }
        }
    }

    // Writes each byte as two hex digits, since bytes such as 0xff are not valid in JSON text. The
    // loop variable must be unsigned: a negative char 0x80 would print as ffffff80 and be cut to
    // "ff" by the three-byte buffer.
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

    // Gives 0 to n - 1, both included. n must be at least 1, because 0 - 1 wraps round to the
    // largest size_t. Where the result indexes an array, n must not exceed the array's length.
    size_t Pick(size_t n) { return std::uniform_int_distribution<size_t>(0, n - 1)(m_rng); }

    // Builds one JSON tree of items, UGC files and rules for the client's calls. Adding an object
    // to a parent hands over its ownership, so nothing but the root is released at the end.
    std::string Make(int items, int files)
    {
        json_object* root = json_object_new_object();
        json_object* list = json_object_new_array();
        for (int i = 0; i < items; ++i) {
            json_object* item = json_object_new_object();
            // Ids run from 1000 without gaps; the test asks for items by the same numbers.
            json_object_object_add(item, "published_file_id", json_object_new_int64(1000 + i));
            for (const char* key : {"title_hex", "description_hex", "tags_hex", "filename_hex", "url_hex"})
                json_object_object_add(item, key, Hex(Text()));
            json_object_object_add(item, "folder_hex", Hex(Folder(i)));
            json_object_object_add(item, "state", json_object_new_int(int(Pick(64))));
            // Three items in four report result 1. The rest get any 32-bit pattern, which as an
            // int may be negative; the same holds for file_size below.
            json_object_object_add(item, "result", json_object_new_int(Pick(4) ? 1 : int(m_rng())));
            json_object_object_add(item, "file_size", json_object_new_int(int(m_rng())));
            json_object_object_add(item, "votes_up", json_object_new_int64(int64_t(m_rng())));
            json_object_object_add(item, "unreadable", json_object_new_boolean(Pick(5) == 0));
            json_object_array_add(list, item);
        }
        json_object_object_add(root, "items", list);
        json_object* ugc = json_object_new_array();
        for (int i = 0; i < files; ++i) {
            json_object* file = json_object_new_object();
            // Handles run from 500, and the test's downloads count on that start.
            json_object_object_add(file, "handle", json_object_new_int64(500 + i));
            json_object_object_add(file, "name_hex", Hex(Text()));
            json_object_object_add(file, "content_hex", Hex(Text()));
            json_object_array_add(ugc, file);
        }
        json_object_object_add(root, "ugc_files", ugc);
        json_object* calls = json_object_new_object();
        for (const char* method : {"SendQueryUGCRequest", "RequestUGCDetails", "UGCDownloadToLocation"}) {
            // Each call draws its own rule: it fails in half of the cases, is delayed by 0 to 2
            // and, one time in six, does not answer at all. So a query may fail in a round whose
            // downloads succeed.
            json_object* rule = json_object_new_object();
            json_object_object_add(rule, "io_failure", json_object_new_int(int(Pick(2))));
            json_object_object_add(rule, "delay", json_object_new_int(int(Pick(3))));
            json_object_object_add(rule, "never", json_object_new_boolean(Pick(6) == 0));
            json_object_object_add(calls, method, rule);
        }
        json_object_object_add(root, "calls", calls);
        json_object* received = json_object_new_object();
        json_object_object_add(received, "never", json_object_new_boolean(true));
        json_object_object_add(root, "stats_received", received);
        // The returned text belongs to root, so it is copied into a std::string before root is
        // released.
        const std::string text = json_object_to_json_string_ext(root, JSON_C_TO_STRING_PLAIN);
        json_object_put(root);
        return text;
    }

    // A destination a script might take from an item's remote data.
    std::string Destination()
    {
        // Two names stay inside the save area, "ok.bin" and "mods/ok.bin". "a/../../escape.bin"
        // looks harmless at its start but goes down one folder and up two. One destination in four
        // is an arbitrary text instead.
        static const char* const kNames[] = {"ok.bin",
                                             "mods/ok.bin",
                                             "../escape.bin",
                                             "/tmp/escape.bin",
                                             "a/../../escape.bin",
                                             "..\\escape.bin",
                                             ""};
        return Pick(4) ? kNames[Pick(sizeof kNames / sizeof kNames[0])] : Text();
    }

private:
    std::mt19937& m_rng;
    std::string m_folders;
};

// Holds each text field that is present to its limit, counted in bytes. A missing field passes,
// because events of different types carry different fields.
void HostileWorkshop_CheckTexts(const std::map<std::string, std::string>& map)
{
    const std::pair<const char*, size_t> kLimits[] = {
        {"title", kWorkshopTitleMax}, {"description", kWorkshopDescriptionMax},
        {"tags", kWorkshopTagsMax},   {"filename", kWorkshopFileNameMax},
        {"url", kWorkshopUrlMax},     {"original_filename", kWorkshopFileNameMax}};
    for (const auto& [key, limit] : kLimits) {
        const auto at = map.find(key);
        if (at != map.end()) EXPECT_LE(at->second.size(), limit) << key;
    }
}

// Accepts an absolute path that ends in "/", is longer than the root alone, has no ".." part and
// names an existing folder. "/w/3/" passes if it exists; "/w/3" fails for its missing slash. Whole
// parts are compared, so a folder named "a..b" is not refused.
bool HostileWorkshop_PlainFolder(const std::string& path)
{
    if (path.size() < 2 || path[0] != '/' || path.back() != '/') return false;
    for (const auto& part : std::filesystem::path(path))
        if (part == "..") return false;
    return std::filesystem::is_directory(path);
}
}  // namespace

TEST(SteamHostile, WorkshopItemsFromAHostileClientNeverOverrunOrLeaveTheirPlace)
{
    Harness_Start();
    std::mt19937 rng(kHostileWorkshop_Seed);
    int details = 0;
    size_t opened = 0;
    for (int round = 0; round < 6; ++round) {
        SCOPED_TRACE("seed " + std::to_string(kHostileWorkshop_Seed) + ", round " + std::to_string(round));
        CTestSaveArea area("SteamHostileWorkshop");
        // The program folder's path ends in "/", so the first parent_path removes just that slash
        // and the second the folder's name: "/t/program/" becomes "/t/program", then "/t".
        const std::string base = std::filesystem::path(area.Program()).parent_path().parent_path().string();
        const std::string folders = base + "/workshop";
        std::filesystem::create_directories(folders);
        CHostileWorkshopScenario maker(rng, folders);
        const int items = int(maker.Pick(60)), files = int(maker.Pick(6));
        const std::string scenario = maker.Make(items, files);
        // Both lists are global and may hold entries from before this round. Their sizes are noted
        // before the session starts, so that the loops below look at the entries added since.
        const size_t writeBefore = LoadSave_WriteWhitelist.size(), readBefore = LoadSave_ReadWhitelist.size();
        CAsyncEventCatcher catcher({kAsyncSteam});
        CSteamTestSession steam(scenario);
        // Without a loaded client there would be no results, and the checks of this round would
        // pass over nothing.
        ASSERT_NE(steam.Log().find("LoadSteamLib and _steamInit both ok"), std::string::npos) << steam.Log();
        const int32_t map = int32_t(Test_CallBuiltin("ds_map_create", {}).Get()->m_real);
        for (uint32_t page = 1; page <= 2; ++page) {
            const CValueHolder query =
                Test_CallBuiltin("steam_ugc_create_query_all", {Test_Real(0), Test_Real(0), Test_Real(page)});
            Test_CallBuiltin("steam_ugc_send_query", {query});
        }
        // Asks for every item, also those the scenario makes unreadable or failing. About half of
        // the install queries pass -1 in place of a map; the others share one map, which is filled
        // again and again.
        for (int i = 0; i < items; ++i) {
            Test_CallBuiltin("steam_ugc_request_item_details",
                             {Test_I64(1000 + i), Test_Real(double(maker.Pick(2)))});
            Test_CallBuiltin("steam_ugc_get_item_install_info",
                             {Test_I64(1000 + i), Test_Real(maker.Pick(2) ? map : -1)});
            Test_CallBuiltin("steam_ugc_get_item_update_info", {Test_I64(1000 + i), Test_Real(map)});
        }
        // Goes one handle past the scenario's files: with two files it asks for 500, 501 and 502,
        // the last of which the client does not have. With no files, one such request is still
        // made.
        for (int i = 0; i < files + 1; ++i)
            Test_CallBuiltin("steam_ugc_download",
                             {Test_I64(500 + i), Test_Str(maker.Destination().c_str())});
        // The client's frame comes first, then the delivery of what it queued. Six frames leave
        // room for the longest delay a rule can draw, 2.
        for (int frame = 0; frame < 6; ++frame) {
            steam.Frames(1);
            Event_Async();
        }
        for (const auto& e : catcher.Events()) {
            HostileWorkshop_CheckTexts(e.map);
            for (const auto& item : e.results) HostileWorkshop_CheckTexts(item);
            if (e.Get("event_type") == "ugc_query" && e.Get("results_list") != "<none>")
                EXPECT_LE(e.results.size(), std::stoul(e.Get("num_results")));
            // Adds one for each result map and one for each item details event, so a query with 12
            // results counts 12. The total later shows that the limits were tested on real maps.
            details += int(e.results.size()) + (e.Get("event_type") == "ugc_item_details");
        }
        // Whatever was opened is an existing folder, named without "..", never the root.
        for (size_t i = writeBefore; i < LoadSave_WriteWhitelist.size(); ++i)
            EXPECT_TRUE(HostileWorkshop_PlainFolder(LoadSave_WriteWhitelist[i].path))
                << LoadSave_WriteWhitelist[i].path;
        opened += LoadSave_WriteWhitelist.size() - writeBefore;
        for (size_t i = readBefore; i < LoadSave_ReadWhitelist.size(); ++i)
            EXPECT_TRUE(HostileWorkshop_PlainFolder(LoadSave_ReadWhitelist[i].path))
                << LoadSave_ReadWhitelist[i].path;
        // Nothing was written beside the save area or at the names' absolute places.
        for (const auto& entry : std::filesystem::directory_iterator(base + "/xdg"))
            EXPECT_EQ(entry.path().filename(), "SteamHostileWorkshop");
        // This is the absolute name among the destinations. The check cannot tell who made the
        // file, so one already there before the run fails it too.
        EXPECT_FALSE(std::filesystem::exists("/tmp/escape.bin"));
    }
    // The seed gives results that arrive: the maps were checked, not skipped.
    EXPECT_GT(details, 50);
    // A loop over no entries passes silently, so at least one folder must really have been opened
    // in the six rounds.
    EXPECT_GT(opened, 0u);
}
