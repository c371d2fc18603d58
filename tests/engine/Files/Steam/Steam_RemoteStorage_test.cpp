// Steam cloud files and workshop publishing through their built-ins and the stand-in client,
// whose cloud is a folder of the test's own: writes that replace, reads of empty files and of
// files holding a zero byte, local files from the save area or the program folder, the quota,
// sharing, and the publish that shares its files first.
#include "Files/Steam/Steam_RemoteStorage.h"

#include "harness/Harness_Call.h"
#include "support/Support_Runner.h"
#include "support/Test_SaveArea.h"
#include "support/Test_Steam.h"
#include "support/Test_Values.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>

namespace {
std::string CloudTest_Call(const char* name, std::initializer_list<CValueHolder> args = {})
{
    return Test_Print(Test_CallBuiltin(name, args).Get());
}

// A scenario whose cloud is the folder, with more keys when given (a JSON text without braces).
// The statistics never arrive, so that their line stays out of the logs.
std::string CloudTest_Scenario(const std::string& folder, const std::string& more = "")
{
    return "{\"remote_storage\": \"" + folder + "\", \"stats_received\": {\"never\": true}" +
           (more.empty() ? "" : ", " + more) + "}";
}

bool CloudTest_Has(const std::string& text, const std::string& what)
{
    return text.find(what) != std::string::npos;
}
}  // namespace

// A write forgets the old file first, replaces it whole and keeps it for every platform; a
// length beyond the data is cut to it, a negative one writes nothing.
TEST(SteamCloud, AWriteReplacesTheFileAndALengthBeyondTheDataIsCutToIt)
{
    Harness_Start();
    const std::string cloud = Test_TempDir("cloud");
    CSteamTestSession steam(CloudTest_Scenario(cloud));
    steam.ClearJournal();
    EXPECT_EQ(
        CloudTest_Call("steam_file_write", {Test_Str("save.txt"), Test_Str("a longer text"), Test_Real(13)}),
        "1");
    EXPECT_EQ(CloudTest_Call("steam_file_write", {Test_Str("save.txt"), Test_Str("second"), Test_Real(3)}),
              "1");
    EXPECT_EQ(steam.Journal(),
              "FileForget save.txt\nFileWrite save.txt 13\nSetSyncPlatforms save.txt ffffffff\n"
              "FileForget save.txt\nFileWrite save.txt 3\nSetSyncPlatforms save.txt ffffffff\n");
    EXPECT_EQ(CTestSaveArea::Slurp(cloud + "/save.txt"), "sec");
    EXPECT_EQ(CloudTest_Call("steam_file_read", {Test_Str("save.txt")}), "sec");
    EXPECT_EQ(CloudTest_Call("steam_file_exists", {Test_Str("save.txt")}), "1");
    EXPECT_EQ(CloudTest_Call("steam_file_persisted", {Test_Str("save.txt")}), "1");
    EXPECT_EQ(CloudTest_Call("steam_file_size", {Test_Str("save.txt")}), "3");

    EXPECT_EQ(CloudTest_Call("steam_file_write", {Test_Str("cut.txt"), Test_Str("abc"), Test_Real(100)}),
              "1");
    EXPECT_EQ(CTestSaveArea::Slurp(cloud + "/cut.txt"), "abc");
    steam.ClearJournal();
    EXPECT_EQ(CloudTest_Call("steam_file_write", {Test_Str("save.txt"), Test_Str("abc"), Test_Real(-1)}),
              "0");
    EXPECT_EQ(steam.Journal(), "");
    EXPECT_EQ(CTestSaveArea::Slurp(cloud + "/save.txt"), "sec");

    EXPECT_EQ(CloudTest_Call("steam_file_delete", {Test_Str("save.txt")}), "1");
    EXPECT_EQ(CloudTest_Call("steam_file_delete", {Test_Str("save.txt")}), "0");
    EXPECT_EQ(CloudTest_Call("steam_file_exists", {Test_Str("save.txt")}), "0");
    steam.ClearLog();
    EXPECT_EQ(CloudTest_Call("steam_file_read", {Test_Str("save.txt")}), "");
    EXPECT_EQ(steam.Log(), "File read failed: file does not exist\n");
}

TEST(SteamCloud, AnEmptyFileReadsAsNothingAndAZeroByteEndsTheText)
{
    Harness_Start();
    const std::string cloud = Test_TempDir("cloud");
    CTestSaveArea::Put(cloud + "/empty.bin", "");
    CTestSaveArea::Put(cloud + "/zero.bin", std::string("ab\0cd", 5));
    CSteamTestSession steam(CloudTest_Scenario(cloud));
    EXPECT_EQ(CloudTest_Call("steam_file_exists", {Test_Str("empty.bin")}), "1");
    EXPECT_EQ(CloudTest_Call("steam_file_read", {Test_Str("empty.bin")}), "");
    EXPECT_EQ(CloudTest_Call("steam_file_size", {Test_Str("zero.bin")}), "5");
    EXPECT_EQ(CloudTest_Call("steam_file_read", {Test_Str("zero.bin")}), "ab");
}

TEST(SteamCloud, ALocalFileIsTakenFromTheSaveAreaElseTheProgramFolder)
{
    Harness_Start();
    CTestSaveArea area("SteamCloud");
    CTestSaveArea::Put(area.Area() + "both.txt", "saved");
    CTestSaveArea::Put(area.Program() + "both.txt", "shipped");
    CTestSaveArea::Put(area.Program() + "shipped.txt", "from the program");
    const std::string cloud = Test_TempDir("cloud");
    CSteamTestSession steam(CloudTest_Scenario(cloud));
    EXPECT_EQ(CloudTest_Call("steam_file_write_file", {Test_Str("a"), Test_Str("both.txt")}), "1");
    EXPECT_EQ(CloudTest_Call("steam_file_write_file", {Test_Str("b"), Test_Str("shipped.txt")}), "1");
    EXPECT_EQ(CTestSaveArea::Slurp(cloud + "/a"), "saved");
    EXPECT_EQ(CTestSaveArea::Slurp(cloud + "/b"), "from the program");
    steam.ClearLog();
    EXPECT_EQ(CloudTest_Call("steam_file_write_file", {Test_Str("c"), Test_Str("none.txt")}), "0");
    EXPECT_EQ(steam.Log(), "Failed to find local file none.txt\n");
    EXPECT_EQ(CloudTest_Call("steam_file_exists", {Test_Str("c")}), "0");
}

// The quota shrinks as files are written and a write beyond it fails; when the client cannot
// give the quota both answers are -1.
TEST(SteamCloud, TheQuotaCountsTheFilesAndIsMinusOneWhenTheClientCannotSay)
{
    Harness_Start();
    const std::string cloud = Test_TempDir("cloud");
    {
        CSteamTestSession steam(CloudTest_Scenario(
            cloud,
            "\"quota_total\": 1000, \"cloud_enabled_for_account\": false, \"cloud_enabled_for_app\": true"));
        EXPECT_EQ(CloudTest_Call("steam_get_quota_total"), "1000");
        EXPECT_EQ(CloudTest_Call("steam_get_quota_free"), "1000");
        const std::string hundred(100, 'x');
        EXPECT_EQ(
            CloudTest_Call("steam_file_write", {Test_Str("f"), Test_Str(hundred.c_str()), Test_Real(100)}),
            "1");
        EXPECT_EQ(CloudTest_Call("steam_get_quota_free"), "900");
        const std::string big(901, 'y');
        EXPECT_EQ(CloudTest_Call("steam_file_write", {Test_Str("g"), Test_Str(big.c_str()), Test_Real(901)}),
                  "0");
        EXPECT_EQ(CloudTest_Call("steam_file_exists", {Test_Str("g")}), "0");
        EXPECT_EQ(CloudTest_Call("steam_is_cloud_enabled_for_account"), "0");
        EXPECT_EQ(CloudTest_Call("steam_is_cloud_enabled_for_app"), "1");
    }
    CSteamTestSession steam(CloudTest_Scenario(cloud, "\"calls\": {\"GetQuota\": {\"fail\": -1}}"));
    EXPECT_EQ(CloudTest_Call("steam_get_quota_total"), "-1");
    EXPECT_EQ(CloudTest_Call("steam_get_quota_free"), "-1");
}

// Each share's result is only logged; a share needs the user logged on and a written file.
TEST(SteamCloud, SharesLogTheirResults)
{
    Harness_Start();
    const std::string cloud = Test_TempDir("cloud");
    CTestSaveArea::Put(cloud + "/f.txt", "data");
    {
        CSteamTestSession steam(CloudTest_Scenario(
            cloud,
            "\"calls\": {\"FileShare\": {\"fail\": 1, \"io_failure\": 1, \"refuse\": 1, \"result\": 15}}"));
        steam.ClearLog();
        for (int i = 0; i < 4; ++i) {
            SCOPED_TRACE(i);
            EXPECT_EQ(CloudTest_Call("steam_file_share", {Test_Str("f.txt")}), i == 0 ? "0" : "1");
        }
        steam.Frames(2);
        EXPECT_EQ(steam.Log(),
                  "Uploading f.txt to cloud...\nFile share failed: the request could not be made\n"
                  "Uploading f.txt to cloud...\nUploading f.txt to cloud...\nUploading f.txt to cloud...\n"
                  "File share failed : IO Failure\nFile share failed with error: 15\nFile share success\n");
        steam.ClearLog();
        EXPECT_EQ(CloudTest_Call("steam_file_share", {Test_Str("none.txt")}), "0");
        EXPECT_EQ(steam.Log(), "File share failed: \"none.txt\" does not exist, must write first\n");
    }
    CSteamTestSession steam(CloudTest_Scenario(cloud, "\"logged_on\": false"));
    steam.ClearLog();
    EXPECT_EQ(CloudTest_Call("steam_file_share", {Test_Str("f.txt")}), "0");
    EXPECT_EQ(steam.Log(), "File share failed: must be logged on\n");
}

// A publish without a preview shares one file and publishes once its share has succeeded; a
// second publish while the first is under way is refused.
TEST(SteamPublish, AnEmptyPreviewSharesOneFileAndASecondPublishWaitsItsTurn)
{
    Harness_Start();
    const std::string cloud = Test_TempDir("cloud");
    CTestSaveArea::Put(cloud + "/level.dat", "level");
    CSteamTestSession steam(CloudTest_Scenario(cloud));
    steam.ClearJournal();
    steam.ClearLog();
    const auto publish = [] {
        return CloudTest_Call("steam_publish_workshop_file",
                              {Test_Str("level.dat"), Test_Str(""), Test_Str("My level"), Test_Str("Hard")});
    };
    EXPECT_EQ(publish(), "1");
    EXPECT_EQ(publish(), "0");
    EXPECT_EQ(steam.Journal(), "FileShare level.dat\n");
    steam.Frames(1);
    EXPECT_EQ(publish(), "0");
    EXPECT_EQ(steam.Journal(),
              "FileShare level.dat\nPublishWorkshopFile level.dat [] 480 [My level] [Hard] 0 0 0\n");
    steam.Frames(1);
    EXPECT_EQ(steam.Log(),
              "workshop publish - uploading to cloud...\nWorkshop publish already in progress...\n"
              "File share success\nWorkshop publish already in progress...\nworkshop publish success\n");
    EXPECT_EQ(publish(), "1");
}

// A failed share of either file ends the publish without publishing, once both have answered;
// a refused publish is logged with its code; missing files and a user not logged on refuse it.
TEST(SteamPublish, AFailedShareOrPublishEndsIt)
{
    Harness_Start();
    const std::string cloud = Test_TempDir("cloud");
    CTestSaveArea::Put(cloud + "/level.dat", "level");
    CTestSaveArea::Put(cloud + "/shot.png", "png");
    const auto publish = [](const char* preview) {
        return CloudTest_Call("steam_publish_workshop_file",
                              {Test_Str("level.dat"), Test_Str(preview), Test_Str("t"), Test_Str("d")});
    };
    {
        CSteamTestSession steam(CloudTest_Scenario(
            cloud,
            "\"calls\": {\"FileShare\": {\"io_failure\": 1}, \"PublishWorkshopFile\": {\"refuse\": 1}}"));
        steam.ClearJournal();
        steam.ClearLog();
        EXPECT_EQ(publish("shot.png"), "1");
        steam.Frames(2);
        EXPECT_EQ(steam.Journal(), "FileShare level.dat\nFileShare shot.png\n");
        EXPECT_EQ(
            steam.Log(),
            "workshop publish - uploading to cloud...\nFile share failed: IO Failure\nFile share success\n");
        steam.ClearLog();
        EXPECT_EQ(publish(""), "1");
        steam.Frames(2);
        EXPECT_EQ(steam.Log(),
                  "workshop publish - uploading to cloud...\nFile share success\n"
                  "Error publishing to workshop - error code 2\n");
        EXPECT_EQ(publish(""), "1");
    }
    {
        CSteamTestSession steam(CloudTest_Scenario(cloud, "\"calls\": {\"FileShare\": {\"fail\": 1}}"));
        steam.ClearLog();
        // The only share failed at once: the publish never started.
        EXPECT_EQ(publish(""), "0");
        EXPECT_TRUE(CloudTest_Has(steam.Log(), "File share failed: the request could not be made\n"))
            << steam.Log();
        EXPECT_EQ(publish(""), "1");
        steam.ClearLog();
        EXPECT_EQ(publish("none.png"), "0");
        EXPECT_EQ(steam.Log(), "Workshop publish already in progress...\n");
        steam.Frames(3);
        steam.ClearLog();
        EXPECT_EQ(publish("none.png"), "0");
        EXPECT_EQ(steam.Log(), "Write file \"none.png\" to remote storage first\n");
    }
    CSteamTestSession steam(CloudTest_Scenario(cloud, "\"logged_on\": false"));
    steam.ClearLog();
    EXPECT_EQ(publish(""), "0");
    EXPECT_EQ(steam.Log(), "Workshop publish error - user must be logged on\n");
}
