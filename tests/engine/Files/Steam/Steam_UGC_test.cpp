// Steam workshop items through their built-ins and the stand-in client: creating, updating and
// submitting an item with its progress, subscriptions and their callbacks, the install and
// download information with the folders they open to the file functions, and downloads into
// the save area, whose names go through the save area's write policy.
#include "Files/Steam/Steam_UGC.h"

#include "Files/IO/LoadSave.h"
#include "Files/Run/Run_Async.h"
#include "Files/Run/Run_Events.h"
#include "Files/Support/Support_DS.h"
#include "Files/Support/Support_DS_List.h"
#include "Files/Support/Support_DS_Map.h"
#include "harness/Harness_Call.h"
#include "support/Test_AsyncEvents.h"
#include "support/Test_SaveArea.h"
#include "support/Test_Steam.h"
#include "support/Test_Values.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <initializer_list>
#include <map>
#include <string>
#include <vector>

namespace {
// Gives a built-in's result as printed text, so that return codes, async ids and counts can be
// compared with the strings found in events and journal lines.
std::string UGCTest_Call(const char* name, std::initializer_list<CValueHolder> args = {})
{
    return Test_Print(Test_CallBuiltin(name, args).Get());
}

// Advances the client and dispatches the async events once per frame. The frame count matters here
// beyond waiting for answers, because the cues in some scenarios are tied to a frame number.
void UGCTest_Frames(CSteamTestSession& steam, int n)
{
    for (int i = 0; i < n; ++i) {
        steam.Frames(1);
        Event_Async();
    }
}

// Selects by the "event_type" entry, so the answer to a call ("ugc_subscribe_item") and the
// client's callback ("ugc_item_subscribed") are counted apart, each in the order caught.
std::vector<CAsyncEventCatcher::TEvent> UGCTest_Events(const CAsyncEventCatcher& catcher, const char* type)
{
    std::vector<CAsyncEventCatcher::TEvent> out;
    for (const auto& e : catcher.Events())
        if (e.subtype == kAsyncSteam && e.Get("event_type") == type) out.push_back(e);
    return out;
}

// The entries of a map as the runtime prints them.
std::map<std::string, std::string> UGCTest_Map(int32_t id)
{
    std::map<std::string, std::string> out;
    // Held until the function returns, so the map cannot change while its chains are walked; the
    // texts are copied out before the lock is let go.
    DS_Lock lock;
    const CDS_Map* map = DS_GetMap(id);
    // Follows the node chain of each bucket. The result is sorted by key, so comparisons do not
    // depend on the bucket order. An id without a map ends the loop at once and gives an empty
    // result, as an empty map does.
    for (int32_t b = 0; map && b < map->m_bucketCount; ++b)
        for (const CDS_Map::Node* n = map->m_buckets[b].head; n; n = n->next)
            out[Test_Print(&n->key)] = Test_Print(&n->value);
    return out;
}

// For log checks where other lines may stand around the expected one; where the log was cleared
// just before, the tests compare it whole instead.
bool UGCTest_Has(const std::string& text, const std::string& what)
{
    return text.find(what) != std::string::npos;
}

// A folder outside the save area, the program folder and the current folder.
std::string UGCTest_Workshop(const CTestSaveArea& area)
{
    // The program folder's name ends in a slash, so the first parent_path only removes that slash
    // and the second goes up one level: /base/program/ becomes /base/program, then /base, and the
    // result is /base/workshop.
    const std::string folder =
        std::filesystem::path(area.Program()).parent_path().parent_path().string() + "/workshop";
    std::filesystem::create_directories(folder);
    return folder;
}
}  // namespace

// The item is made, its update is set up and submitted, and the progress walks the statuses
// of the client, each with its text (7 is none the runner knows).
TEST(SteamUGCItems, CreateUpdateAndSubmitWithProgress)
{
    Harness_Start();
    CTestSaveArea area("SteamItems");
    // The content folder is put into the save area and the preview into the program folder, so the
    // two setters below have to find their relative names in different places.
    std::filesystem::create_directories(area.Area() + "mod");
    CTestSaveArea::Put(area.Program() + "preview.png", "png");
    CAsyncEventCatcher catcher({kAsyncSteam});
    // Each progress query after the submission takes the next entry of this list, so its order is
    // the order of the expected texts below.
    CSteamTestSession steam(R"({"legal_agreement_required": true, "update_progress": [
        {"status": 1, "processed": 0, "total": 10}, {"status": 2}, {"status": 3, "processed": 512, "total": 1024},
        {"status": 4}, {"status": 5}, {"status": 0}, {"status": 7}, {"status": -1}]})");
    steam.ClearJournal();
    const std::string created = UGCTest_Call("steam_ugc_create_item", {Test_Real(480), Test_Real(0)});
    UGCTest_Frames(steam, 1);
    const auto made = UGCTest_Events(catcher, "ugc_create_item");
    ASSERT_EQ(made.size(), 1u);
    // The whole map is compared, so an additional entry in the event would fail as well as a wrong
    // one.
    const std::map<std::string, std::string> madeMap = {{"id", created},
                                                        {"event_type", "ugc_create_item"},
                                                        {"result", "1"},
                                                        {"legal_agreement_required", "1"},
                                                        {"published_file_id", "900000001"}};
    EXPECT_EQ(made[0].map, madeMap);

    const CValueHolder update =
        Test_CallBuiltin("steam_ugc_start_item_update", {Test_Real(480), Test_I64(900000001)});
    EXPECT_EQ(update.Get()->Kind(), VALUE_INT64);
    const std::string h = Test_Print(update.Get());
    // The 5 in the middle is not a text and is left out: the journal below shows two tags,
    // maps,hard, and the call still succeeds.
    const CValueHolder tags = Test_Array({{Test_Str("maps"), Test_Real(5), Test_Str("hard")}});
    EXPECT_EQ(UGCTest_Call("steam_ugc_set_item_title", {update, Test_Str("Castle")}), "1");
    EXPECT_EQ(UGCTest_Call("steam_ugc_set_item_description", {update, Test_Str("A castle")}), "1");
    EXPECT_EQ(UGCTest_Call("steam_ugc_set_item_visibility", {update, Test_Real(2)}), "1");
    EXPECT_EQ(UGCTest_Call("steam_ugc_set_item_tags", {update, tags}), "1");
    // An array without a single text is refused, and so is a value that is no array. Neither
    // reaches the client, as the journal has one SetItemTags line.
    EXPECT_EQ(UGCTest_Call("steam_ugc_set_item_tags", {update, Test_Array({{Test_Real(1)}})}), "0");
    EXPECT_EQ(UGCTest_Call("steam_ugc_set_item_tags", {update, Test_Str("maps")}), "0");
    // A relative name is resolved before the client sees it, so the journal has the full path. A
    // name that is not found gives 0 and a log line and leaves the journal untouched.
    EXPECT_EQ(UGCTest_Call("steam_ugc_set_item_content", {update, Test_Str("mod")}), "1");
    EXPECT_EQ(UGCTest_Call("steam_ugc_set_item_content", {update, Test_Str("nothere")}), "0");
    EXPECT_EQ(UGCTest_Call("steam_ugc_set_item_preview", {update, Test_Str("preview.png")}), "1");
    EXPECT_EQ(UGCTest_Call("steam_ugc_set_item_preview", {update, Test_Str("none.png")}), "0");
    // Compared as a whole, this proves both the order of the calls and that the four refused ones
    // above never got to the client.
    EXPECT_EQ(steam.Journal(), "CreateItem 480 0\nStartItemUpdate 480 900000001\nSetItemTitle " + h +
                                   " Castle\nSetItemDescription " + h + " A castle\nSetItemVisibility " + h +
                                   " 2\nSetItemTags " + h + " 2 maps,hard\nSetItemContent " + h + " " +
                                   area.Area() + "mod\nSetItemPreview " + h + " " + area.Program() +
                                   "preview.png\n");
    EXPECT_TRUE(UGCTest_Has(steam.Log(),
                            "Found content directory: " + area.Area() + "mod\nSetItemContent result=1\n"));
    EXPECT_TRUE(UGCTest_Has(steam.Log(), "ERROR:failed to find content directory nothere\n"));
    EXPECT_TRUE(UGCTest_Has(
        steam.Log(), "found preview file: " + area.Program() + "preview.png\nSetItemPreview result=1\n"));
    EXPECT_TRUE(UGCTest_Has(steam.Log(), "ERROR:failed to find preview file none.png\n"));

    const int32_t map = int32_t(Test_CallBuiltin("ds_map_create", {}).Get()->m_real);
    // Before the submission the status is Invalid, and asking for it uses up no entry of the
    // progress list: the first query after the submission still gets the first entry.
    EXPECT_EQ(UGCTest_Call("steam_ugc_get_item_update_progress", {update, Test_Real(map)}), "1");
    EXPECT_EQ(UGCTest_Map(map).at("status_string"), "Invalid");
    const std::string submitted = UGCTest_Call("steam_ugc_submit_item_update", {update, Test_Str("first")});
    // The client's codes are 1, 2, 3, 4, 5, 0, 7 and -1 in that order. Code 0 has a text of its
    // own, Invalid, while 7 and -1 both fall back to unknown.
    const char* const kTexts[] = {
        "PreparingConfig",   "PreparingContent", "UploadingContent", "UploadingPreviewFile",
        "CommittingChanges", "Invalid",          "unknown",          "unknown"};
    for (int i = 0; i < 8; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(UGCTest_Call("steam_ugc_get_item_update_progress", {update, Test_Real(map)}), "1");
        const auto progress = UGCTest_Map(map);
        // The same map is filled on each round and stays at four entries, so new values replace
        // the old ones instead of piling up.
        EXPECT_EQ(progress.size(), 4u);
        EXPECT_EQ(progress.at("status_string"), kTexts[i]);
        // The third entry of the list, index 2, is the one with status 3 and both byte counts
        // given.
        if (i == 2) {
            EXPECT_EQ(progress.at("status_code"), "3");
            EXPECT_EQ(progress.at("bytes_processed"), "512");
            EXPECT_EQ(progress.at("bytes_total"), "1024");
        }
    }
    // Without a map to fill the query still succeeds; the progress is simply not stored anywhere.
    EXPECT_EQ(UGCTest_Call("steam_ugc_get_item_update_progress", {update, Test_Real(-1)}), "1");
    // No frame has passed since the submission, so its result arrives only now, after the progress
    // has been walked.
    UGCTest_Frames(steam, 1);
    const auto updated = UGCTest_Events(catcher, "ugc_update_item");
    ASSERT_EQ(updated.size(), 1u);
    const std::map<std::string, std::string> updatedMap = {{"id", submitted},
                                                           {"event_type", "ugc_update_item"},
                                                           {"result", "1"},
                                                           {"legal_agreement_required", "1"}};
    EXPECT_EQ(updated[0].map, updatedMap);
}

// A subscription's result and the client's callback both reach the game; callbacks of another
// game do not. The list of subscribed items is asked for only with a list to fill.
TEST(SteamUGCItems, SubscribeAndUnsubscribe)
{
    Harness_Start();
    CAsyncEventCatcher catcher({kAsyncSteam});
    // Item 12 starts out subscribed through its state 1, item 11 does not. The cues name app 7, a
    // different app from the one the game runs as, and play in frame 3.
    CSteamTestSession steam(R"({"items": [{"published_file_id": 11}, {"published_file_id": 12, "state": 1}],
        "cues": [{"frame": 3, "callback": "item_subscribed", "published_file_id": 11, "app_id": 7},
                 {"frame": 3, "callback": "item_installed", "published_file_id": 11, "app_id": 7},
                 {"frame": 3, "callback": "item_unsubscribed", "published_file_id": 12, "app_id": 7}]})");
    steam.ClearJournal();
    EXPECT_EQ(UGCTest_Call("steam_ugc_num_subscribed_items"), "1");
    // One item is subscribed, yet the answer is 0 because there is no list to fill. The empty
    // journal shows that the client was not asked for the items.
    EXPECT_EQ(UGCTest_Call("steam_ugc_get_subscribed_items", {Test_Real(-1)}), "0");
    EXPECT_EQ(steam.Journal(), "");
    const std::string subscribed = UGCTest_Call("steam_ugc_subscribe_item", {Test_I64(11)});
    const std::string unknown = UGCTest_Call("steam_ugc_subscribe_item", {Test_I64(99)});
    UGCTest_Frames(steam, 1);
    EXPECT_EQ(UGCTest_Call("steam_ugc_num_subscribed_items"), "2");
    const int32_t list = int32_t(Test_CallBuiltin("ds_list_create", {}).Get()->m_real);
    EXPECT_EQ(UGCTest_Call("steam_ugc_get_subscribed_items", {Test_Real(list)}), "2");
    {
        // The block ends the lock before the next built-in is called. The size is asserted first
        // because the items are then read by index.
        DS_Lock lock;
        CDS_List* items = g_dsLists.Get(list);
        ASSERT_TRUE(items && items->Size() == 2);
        EXPECT_EQ(items->GetItem(0)->Kind(), VALUE_INT64);
        // Item 11 comes first although 12 was subscribed earlier, so the list follows the
        // scenario's order here. The ids are stored as 64-bit integers, not as reals.
        EXPECT_EQ(items->GetItem(0)->m_i64, 11);
        EXPECT_EQ(items->GetItem(1)->m_i64, 12);
    }
    const std::string unsubscribed = UGCTest_Call("steam_ugc_unsubscribe_item", {Test_I64(12)});
    // Together with the frame before, this makes four, enough for the cues of frame 3 to have
    // played before the callbacks are counted.
    UGCTest_Frames(steam, 3);
    EXPECT_EQ(UGCTest_Call("steam_ugc_num_subscribed_items"), "1");

    const auto results = UGCTest_Events(catcher, "ugc_subscribe_item");
    ASSERT_EQ(results.size(), 2u);
    const std::map<std::string, std::string> ok = {{"id", subscribed},
                                                   {"event_type", "ugc_subscribe_item"},
                                                   {"result", "1"},
                                                   {"published_file_id", "11"}};
    EXPECT_EQ(results[0].map, ok);
    // The unknown item 99 still gets an event under its own id, with a result other than 1, and
    // raises no callback: the list of callbacks below has one entry, for item 11.
    EXPECT_EQ(results[1].Get("id"), unknown);
    EXPECT_EQ(results[1].Get("result"), "9");
    const auto gone = UGCTest_Events(catcher, "ugc_unsubscribe_item");
    ASSERT_EQ(gone.size(), 1u);
    EXPECT_EQ(gone[0].Get("id"), unsubscribed);
    EXPECT_EQ(gone[0].Get("published_file_id"), "12");
    // One callback each, from the client's own subscription changes; the cues of app 7 raise none.
    const auto callbacks = UGCTest_Events(catcher, "ugc_item_subscribed");
    ASSERT_EQ(callbacks.size(), 1u);
    // The callback answers no call of the script, so its map has no "id". The parentheses keep the
    // commas of the braces from being taken as separate macro arguments.
    EXPECT_EQ(callbacks[0].map, (std::map<std::string, std::string>{{"event_type", "ugc_item_subscribed"},
                                                                    {"published_file_id", "11"}}));
    EXPECT_EQ(UGCTest_Events(catcher, "ugc_item_unsubscribed").size(), 1u);
    EXPECT_EQ(UGCTest_Events(catcher, "ugc_item_installed").size(), 0u);
    EXPECT_EQ(Test_CountLines(steam.Log(), "Steam UGC - an item was subscribed (11)"), 1);
    EXPECT_EQ(Test_CountLines(steam.Log(), "Steam UGC - an item was unsubscribed (12)"), 1);
}

// The folders of the subscribed and installed items are open from the start; the install
// information opens an item's folder too, also when no map is filled; for a legacy item the
// folder of its file, never the file or the folder above.
TEST(SteamUGCItems, InstallInformationOpensExactlyTheItemsFolder)
{
    Harness_Start();
    CTestSaveArea area("SteamInstall");
    const std::string workshop = UGCTest_Workshop(area);
    // The folders must exist before the session is made, because starting it already opens those
    // of the subscribed and installed items.
    for (const char* id : {"20", "21", "22"}) std::filesystem::create_directories(workshop + "/" + id);
    CTestSaveArea::Put(workshop + "/22/legacy.bin", "old");
    // The states are sums of flags: 1 subscribed, 2 legacy, 4 installed, 8 needs an update. So 13
    // is subscribed, installed and out of date, and 6 is a legacy item that is installed but not
    // subscribed. Items 24 and 25 name the root and the folder above item 20.
    const std::string scenario = R"({"items": [
        {"published_file_id": 20, "state": 13, "folder": ")" +
                                 workshop + R"(/20",
         "bytes_downloaded": 10, "bytes_total": 20},
        {"published_file_id": 21, "state": 4, "folder": ")" +
                                 workshop + R"(/21"},
        {"published_file_id": 22, "state": 6, "folder": ")" +
                                 workshop + R"(/22/legacy.bin", "size_on_disk": 4096},
        {"published_file_id": 23, "state": 1},
        {"published_file_id": 24, "state": 5, "folder": "/"},
        {"published_file_id": 25, "state": 5, "folder": ")" +
                                 workshop + R"(/20/.."}]})";
    CSteamTestSession steam(scenario);
    // Items 20, 23, 24 and 25 have the subscribed flag, which makes 4; 21 and 22 are installed
    // only.
    EXPECT_TRUE(UGCTest_Has(steam.Log(), "Found 4 subscribed items\n")) << steam.Log();
    EXPECT_TRUE(UGCTest_Has(steam.Log(), "Adding Workshop Item to whitelist: " + workshop + "/20\n"));
    // A path inside an open folder comes back unchanged, even though level.txt does not exist. A
    // path outside the open places gives an empty text.
    EXPECT_EQ(LoadSave_MakeSavePath(workshop + "/20/level.txt"), workshop + "/20/level.txt");
    // The root and a folder above the item's are never opened.
    EXPECT_FALSE(UGCTest_Has(steam.Log(), "Adding Workshop Item to whitelist: /\n"));
    EXPECT_FALSE(UGCTest_Has(steam.Log(), "Adding Workshop Item to whitelist: " + workshop + "/20/..\n"));
    // This name would be allowed if item 24 had opened the root, and sibling.txt if item 25 had
    // opened the workshop folder through its /20/.. path.
    EXPECT_EQ(LoadSave_MakeSavePath("/outside.txt"), "");
    EXPECT_EQ(LoadSave_MakeSavePath(workshop + "/sibling.txt"), "");

    // Item 21 is installed but not subscribed, so it was left closed at the start. This has to be
    // checked before the install information is asked for, as that opens it.
    EXPECT_EQ(LoadSave_MakeSavePath(workshop + "/21/level.txt"), "");
    steam.ClearLog();
    EXPECT_EQ(UGCTest_Call("steam_ugc_get_item_install_info", {Test_I64(21), Test_Real(-1)}), "1");
    EXPECT_EQ(steam.Log(), "Adding Workshop Item to whitelist: " + workshop + "/21\n");
    EXPECT_EQ(LoadSave_MakeSavePath(workshop + "/21/level.txt"), workshop + "/21/level.txt");
    steam.ClearLog();
    // A second request succeeds again but adds no entry, since the folder is already on the list.
    EXPECT_EQ(UGCTest_Call("steam_ugc_get_item_install_info", {Test_I64(21), Test_Real(-1)}), "1");
    EXPECT_EQ(steam.Log(), "") << "already open";

    const int32_t map = int32_t(Test_CallBuiltin("ds_map_create", {}).Get()->m_real);
    EXPECT_EQ(UGCTest_Call("steam_ugc_get_item_install_info", {Test_I64(22), Test_Real(map)}), "1");
    // The client gives the path of the file, 22/legacy.bin, and the folder that holds it is
    // opened. The map below still reports the file's path unchanged.
    EXPECT_EQ(steam.Log(), "Adding Workshop Item to whitelist: " + workshop + "/22\n");
    EXPECT_EQ(UGCTest_Map(map),
              (std::map<std::string, std::string>{
                  {"size_on_disk", "4096"}, {"legacy_item", "1"}, {"folder", workshop + "/22/legacy.bin"}}));
    EXPECT_EQ(LoadSave_MakeSavePath(workshop + "/22/other.txt"), workshop + "/22/other.txt");
    // The open folder counts for names looked up through the bundle path as well as for the save
    // path.
    EXPECT_EQ(LoadSave_MakeBundlePath(workshop + "/22/legacy.bin"), workshop + "/22/legacy.bin");
    EXPECT_EQ(LoadSave_MakeSavePath(workshop + "/sibling.txt"), "");
    // Item 23 is subscribed but not installed, so the answer is 0. The map still held the three
    // entries of item 22 and is emptied, so a script finds no values of another item in it.
    EXPECT_EQ(UGCTest_Call("steam_ugc_get_item_install_info", {Test_I64(23), Test_Real(map)}), "0");
    EXPECT_TRUE(UGCTest_Map(map).empty());

    EXPECT_EQ(UGCTest_Call("steam_ugc_get_item_update_info", {Test_I64(20), Test_Real(map)}), "1");
    // State 13 is 1 + 4 + 8: the installed and needs-update flags are set, the legacy, downloading
    // and pending ones are not. The byte counts come from the scenario.
    EXPECT_EQ(UGCTest_Map(map), (std::map<std::string, std::string>{{"needs_update", "1"},
                                                                    {"is_downloading", "0"},
                                                                    {"bytes_downloaded", "10"},
                                                                    {"bytes_total", "20"},
                                                                    {"is_legacy", "0"},
                                                                    {"is_download_pending", "0"},
                                                                    {"is_installed", "1"}}));
    // The scenario gives no byte counts for item 21. The call answers 0 and clears the seven
    // entries left from item 20.
    EXPECT_EQ(UGCTest_Call("steam_ugc_get_item_update_info", {Test_I64(21), Test_Real(map)}), "0");
    EXPECT_TRUE(UGCTest_Map(map).empty());
}

// An item installed while the game runs is opened and announced; the same for another game
// is ignored.
TEST(SteamUGCItems, AnItemInstalledLaterIsOpenedAndAnnounced)
{
    Harness_Start();
    CTestSaveArea area("SteamInstalled");
    const std::string workshop = UGCTest_Workshop(area);
    std::filesystem::create_directories(workshop + "/31");
    std::filesystem::create_directories(workshop + "/32");
    CAsyncEventCatcher catcher({kAsyncSteam});
    // Item 31 has no state, so it is not opened at the start. Both cues play in frame 1 and differ
    // in the app: the first belongs to the running game, the second names app 7.
    CSteamTestSession steam(R"({"items": [{"published_file_id": 31, "folder": ")" + workshop + R"(/31"},
                                          {"published_file_id": 32, "state": 4, "folder": ")" +
                            workshop + R"(/32"}],
        "cues": [{"frame": 1, "callback": "item_installed", "published_file_id": 31},
                 {"frame": 1, "callback": "item_installed", "published_file_id": 32, "app_id": 7}]})");
    EXPECT_EQ(LoadSave_MakeSavePath(workshop + "/31/x"), "");
    UGCTest_Frames(steam, 2);
    EXPECT_EQ(LoadSave_MakeSavePath(workshop + "/31/x"), workshop + "/31/x");
    // Item 32 is installed according to its state, but neither the start, as it is not subscribed,
    // nor the other game's callback opens its folder.
    EXPECT_EQ(LoadSave_MakeSavePath(workshop + "/32/x"), "");
    const auto installed = UGCTest_Events(catcher, "ugc_item_installed");
    ASSERT_EQ(installed.size(), 1u);
    EXPECT_EQ(installed[0].Get("published_file_id"), "31");
    // This log line prints the id in hexadecimal: 31 is 1 * 16 + 15, so 1f. The lines for
    // subscribing and unsubscribing print theirs in decimal.
    EXPECT_EQ(Test_CountLines(steam.Log(), "SteamUGC - an item was installed (1f)"), 1);
}

// A download goes to its name in the save area; names that would leave it are refused before
// the client is asked.
TEST(SteamUGCItems, ADownloadGoesIntoTheSaveAreaAndNamesLeavingItAreRefused)
{
    Harness_Start();
    CTestSaveArea area("SteamDownload");
    const std::string outside = UGCTest_Workshop(area);
    // Gives the save area a name that looks local but leads out of it, for the link/x case below.
    std::filesystem::create_directory_symlink(outside, area.Area() + "link");
    CAsyncEventCatcher catcher({kAsyncSteam});
    // The file's own name on the client climbs out of its folder. It must have no say in where the
    // file goes; it is only passed on to the script as "original_filename".
    CSteamTestSession steam(
        R"({"ugc_files": [{"handle": 77, "name": "../../etc/original.bin", "content": "DATA"}]})");
    steam.ClearJournal();
    const std::string id = UGCTest_Call("steam_ugc_download", {Test_I64(77), Test_Str("mods/got.bin")});
    // The script's relative name has been turned into a full path inside the save area before the
    // client is called.
    EXPECT_EQ(steam.Journal(), "UGCDownloadToLocation 77 " + area.Area() + "mods/got.bin 0\n");
    UGCTest_Frames(steam, 1);
    EXPECT_EQ(CTestSaveArea::Slurp(area.Area() + "mods/got.bin"), "DATA");
    const auto done = UGCTest_Events(catcher, "ugc_download");
    ASSERT_EQ(done.size(), 1u);
    // "dest_filename" is the name as the script gave it, not the full path handed to the client.
    const std::map<std::string, std::string> event = {{"id", id},
                                                      {"event_type", "ugc_download"},
                                                      {"result", "1"},
                                                      {"original_filename", "../../etc/original.bin"},
                                                      {"dest_filename", "mods/got.bin"},
                                                      {"ugc_handle", "77"}};
    EXPECT_EQ(done[0].map, event);

    // A destination and the reason the log must give for refusing it. The reason is compared too,
    // so a name turned down by a different check than the intended one fails the test.
    struct Case
    {
        const char* name;
        std::string destination;
        const char* why;
    };
    // The folder case relies on the download above, which left a folder mods in the save area.
    // Backslashes separate parts just as slashes do, so mods\..\..\x is caught like its slash
    // form. The last name has 1024 bytes, one more than the longest allowed.
    const Case cases[] = {
        {"a parent part", "../x", "a \"..\" part is not allowed"},
        {"a parent part inside", "mods/../../x", "a \"..\" part is not allowed"},
        {"a parent part with backslashes", "mods\\..\\..\\x", "a \"..\" part is not allowed"},
        {"an absolute name", "/tmp/x", "absolute names are not allowed"},
        {"a drive", "C:\\x", "absolute names are not allowed"},
        {"no name", "", "no file name"},
        {"a folder", "mods", "it names a folder"},
        {"through a link", "link/x", "it lies outside the save area"},
        {"too long", std::string(1024, 'a'), "the name is longer than 1023 bytes"},
    };
    steam.ClearJournal();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Cleared for each case, so a message from an earlier case cannot satisfy the check.
        steam.ClearLog();
        // A refusal is known at once: the call returns -1 in place of an async id, and no event
        // follows for it.
        EXPECT_EQ(UGCTest_Call("steam_ugc_download", {Test_I64(77), Test_Str(c.destination.c_str())}), "-1");
        EXPECT_TRUE(UGCTest_Has(steam.Log(), "steam_ugc_download: the destination \"" + c.destination +
                                                 "\" is refused: " + c.why + "\n"))
            << steam.Log();
    }
    // None of the nine names led to a call to the client.
    EXPECT_EQ(steam.Journal(), "");
    // Following the link would have put the file here, so this looks at the disk itself and not
    // only at the return value.
    EXPECT_FALSE(std::filesystem::exists(outside + "/x"));
    // A handle the client does not know reports its failure in the event.
    UGCTest_Call("steam_ugc_download", {Test_I64(78), Test_Str("other.bin")});
    UGCTest_Frames(steam, 1);
    // The first event is the good download and the second this one, which also shows that the
    // refused names raised none.
    ASSERT_EQ(UGCTest_Events(catcher, "ugc_download").size(), 2u);
    EXPECT_EQ(UGCTest_Events(catcher, "ugc_download")[1].Get("result"), "9");
}
