/*
 * Loads whole data files through the loader and checks the global state that results. Most tests
 * build the file in memory and call FormTest_Load, which runs the pre-scan and then the chunk
 * walk. Those about paths, links, FIFOs and options.ini write real files and go through
 * RunnerLoadGame instead. Both ways fill the same globals, such as g_loader, g_runnerSettings and
 * the frame timer, so the fixture resets them after each test, and tests that load several files
 * clean up or compare between loads.
 */
#include "Files/Graphics/Graphics_Texture.h"
#include "Files/Runner/Runner_Form.h"

#include "Files/Background/Background_Main.h"
#include "Files/Base/IniFile_Class.h"
#include "Files/Code/Code_Function.h"
#include "Files/Run/FrameTimer_Class.h"
#include "Main/Quillborn_Settings.h"
#include "Main/QuillbornM.h"
#include "Platform/Timing.h"
#include "support/Support_Runner.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace {
// Pre-scans and walks a file the test owns; returns the walk's result.
bool FormTest_Load(std::vector<uint8_t>& file, std::string* log = nullptr)
{
    // Takes the console output for the length of this call, so that the loader's messages can be
    // searched.
    CConsoleCapture capture;
    std::string why;
    // The walk runs only if the pre-scan accepts the file, so false may come from either stage.
    bool ok = Loader_PreScan(file.data(), file.size(), why) && Loader_ProcessChunks(file.data(), file.size());
    // Console text and pre-scan reason are joined, so a test can search one string whichever stage
    // failed.
    if (log) *log = capture.Text() + why;
    return ok;
}

// Puts back the process-wide values that a load changes. Without this, one test's frame rate,
// command-line settings or sleep margin would carry over into the next.
struct FormTest : ::testing::Test
{
    void TearDown() override
    {
        Test_ResetLoader();
        g_FrameTimer.SetFPS(0);
        g_runnerSettings = TRunnerSettings();
        SleepMargin = 10;
        // The options file read goes with the test: a game a later test starts reads its own.
        delete g_loader.ini;
        // Every test in the fixture ends with this delete, so the pointer must not be left
        // dangling; deleting null does nothing.
        g_loader.ini = nullptr;
    }
};
}  // namespace

TEST_F(FormTest, UnknownTagFailsAfterTheWholeWalk)
{
    auto file = Test_DataFile(Test_MinimalManifest() + "raw ABCD 00\nqben 4\n");
    std::string log;
    EXPECT_FALSE(FormTest_Load(file, &log));
    // The number is the tag read as a little-endian integer: the bytes 41 42 43 44 give
    // 0x44434241, which is 1145258561.
    EXPECT_NE(log.find("unknown Chunk ABCD:1145258561\n"), std::string::npos) << log;
    // The walk went on past the unknown chunk.
    EXPECT_EQ(g_loader.gameEndScripts, std::vector<uint32_t>{4});
}

TEST_F(FormTest, SkippedAndEmptyChunksLoadAsIfAbsent)
{
    auto file = Test_DataFile(Test_MinimalManifest() + "raw STAT 0102\nraw RASP 03\nraw WXYZ\nglob 7\n");
    std::string log;
    // STAT and RASP have contents but are skipped. WXYZ is not a known tag, yet it passes because
    // it is empty; ABCD with one byte fails in the test above.
    EXPECT_TRUE(FormTest_Load(file, &log)) << log;
    EXPECT_NE(log.find("Process Chunk: WXYZ   0\n"), std::string::npos);
    EXPECT_EQ(log.find("unknown Chunk"), std::string::npos);
    EXPECT_EQ(g_loader.globalInitScripts, std::vector<uint32_t>{7});
}

TEST_F(FormTest, HeaderSetsWindowFlagsAndGameSpeed)
{
    auto file =
        Test_DataFile("gen8 bv=15 major=2 width=320 height=240 flags=0x8001 speed=30 rooms=0\noptn\n");
    // Has to be set before the load, because the flag is applied while the header is processed.
    g_runnerSettings.inAWindow = true;
    ASSERT_TRUE(FormTest_Load(file));
    EXPECT_TRUE(g_loader.version2);
    EXPECT_TRUE(g_loader.gcOn);
    EXPECT_EQ(g_loader.windowWidth, 320u);
    EXPECT_EQ(g_loader.infoFlags, 0x8000u);  // "-inawindow" clears the full-screen bit
    EXPECT_DOUBLE_EQ(g_FrameTimer.GetFPS(), 30.0);
    EXPECT_TRUE(g_options.collisionTracking);
}

TEST_F(FormTest, AGameSpeedThatIsNotAPositiveNumberIsTheDefault)
{
    // Infinity is refused along with the rest, although it is greater than zero.
    for (const char* speed : {"inf", "nan", "-5", "0"}) {
        SCOPED_TRACE(speed);
        auto file = Test_DataFile(std::string("gen8 bv=15 major=2 speed=") + speed + " rooms=0\noptn\n");
        std::string log;
        ASSERT_TRUE(FormTest_Load(file, &log));
        EXPECT_DOUBLE_EQ(g_FrameTimer.GetFPS(), 60.0);
        EXPECT_FLOAT_EQ(g_loader.header.gameSpeed, 60.0f);  // a game restart sets the same
        EXPECT_NE(log.find("is not a positive number; 60 is used\n"), std::string::npos) << log;
        // The next speed must not find the header left by this one.
        Test_ResetLoader();
    }
}

TEST_F(FormTest, FilesThatAreNotRegularAreNeitherOpenedNorRead)
{
    struct Case
    {
        const char* name;
        const char* fifo;  // made a FIFO beside the game; opening it would block
        bool gameIsFolder;
    };
    const Case cases[] = {
        {"game file is a FIFO", "g.win", false},
        {"game file is a folder", nullptr, true},
        {"options.ini is a FIFO", "options.ini", false},
        {"debug file is a FIFO", "g.zvdebug", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string dir = Test_TempDir(c.name);
        const std::string game = dir + "/g.win";
        if (c.gameIsFolder) std::filesystem::create_directory(game);
        if (c.fifo) ASSERT_TRUE(Test_MakeFifo(dir + "/" + c.fifo));
        // The folder case has a null fifo, and std::string must not be built from null, so the
        // folder test has to come first.
        const bool gameUsable = !c.gameIsFolder && std::string(c.fifo) != "g.win";
        if (gameUsable) ASSERT_TRUE(Test_WriteFile(game, Test_DataFile(Test_MinimalManifest())));
        // Fresh settings for each case, so an exit code of 1 from a failed load cannot carry over
        // to the next.
        g_runnerSettings = TRunnerSettings();
        g_runnerSettings.gameFileName = game;
        CConsoleCapture capture;
        // Only the game file itself decides the result. A FIFO in place of options.ini or the
        // debug file is passed over and the load still succeeds.
        EXPECT_EQ(RunnerLoadGame(), gameUsable);
        EXPECT_EQ(g_runnerSettings.exitCode, gameUsable ? 0 : 1);
        // This text is printed when an options file is read, so its absence shows that the FIFO
        // was left alone.
        EXPECT_EQ(capture.Text().find(" Exists, loading"), std::string::npos) << capture.Text();
        if (!gameUsable) EXPECT_NE(capture.Text().find("FAILED to load File " + game), std::string::npos);
        EXPECT_EQ(g_loader.debugImage, nullptr);
        Loader_FreeTables();
    }
}

// The data file's name is resolved in one place: a relative name from the current folder (a
// file of that name beside the program is not looked for), made absolute. The file named is
// read through a link; options.ini beside it is not, as no file below the data file's folder is.
TEST_F(FormTest, TheDataFileIsResolvedOnceAndReadThroughALink)
{
    const std::string dir = Test_TempDir("resolved");
    ASSERT_TRUE(Test_WriteFile(dir + "/real.win", Test_DataFile(Test_MinimalManifest())));
    std::filesystem::create_symlink(dir + "/real.win", dir + "/g.win");
    ASSERT_TRUE(Test_WriteText(dir + "/real.ini", "[Windows]\nSleepMargin=3\n"));
    std::filesystem::create_symlink(dir + "/real.ini", dir + "/options.ini");
    // The current folder belongs to the whole process, so it is kept here and put back before the
    // final checks.
    const std::filesystem::path before = std::filesystem::current_path();
    std::filesystem::current_path(dir);
    g_runnerSettings.gameFileName = "./g.win";
    {
        CConsoleCapture capture;
        EXPECT_TRUE(RunnerLoadGame());
        // The log names the link, not real.win behind it, and the leading "./" is gone.
        EXPECT_NE(capture.Text().find("Loaded File " + dir + "/g.win("), std::string::npos) << capture.Text();
    }
    std::filesystem::current_path(before);
    // The setting itself is rewritten to the absolute name, so it still holds after the current
    // folder has changed back.
    EXPECT_EQ(g_runnerSettings.gameFileName, dir + "/g.win");
    // The linked options file asks for 3; the margin stays at 10 because that file is not read.
    EXPECT_EQ(SleepMargin, 10);
    Loader_FreeTables();
}

TEST_F(FormTest, BadChunkContentsFailTheLoadNamingTheChunk)
{
    struct Case
    {
        const char* name;
        const char* manifest;
        const char* line;
    };
    // The GLOB list claims five entries but ends after its count. The TXTR table claims one record
    // at offset 0x00ffffff, far beyond the end of such a small file.
    const Case cases[] = {
        {"options of an unknown layout", "optn version=3\n", "Chunk OPTN could not be read"},
        {"list count past its chunk", "raw GLOB 05000000\n", "Chunk GLOB could not be read"},
        {"texture record outside the file", "raw TXTR 01000000ffffff00\n", "Chunk TXTR could not be read"},
        {"no header", "optn\n", "no header chunk"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The minimal manifest brings a header of its own, so the case without one must use its
        // manifest line alone.
        auto file = Test_DataFile(std::string(c.name) == std::string("no header")
                                      ? c.manifest
                                      : Test_MinimalManifest() + c.manifest);
        std::string log;
        EXPECT_FALSE(FormTest_Load(file, &log));
        EXPECT_NE(log.find(c.line), std::string::npos) << log;
        Test_ResetLoader();
    }
}

TEST_F(FormTest, TexturePagesTakeTheTextureIds)
{
    auto file = Test_DataFile(Test_MinimalManifest() +
                              "tpag 0 0 8 8 0 0 8 8 8 8 1\ntpag 0 0 8 8 0 0 8 8 8 8 5\n"
                              "txtr raw=1x1\ntxtr raw=1x1\n");
    std::string log;
    ASSERT_TRUE(FormTest_Load(file, &log)) << log;
    ASSERT_EQ(TXTR_Count(), 2);
    ASSERT_EQ(TPAG_Count(), 2);
    // The entry was written with page number 1; the load replaces that with the id of the texture
    // made for page 1.
    EXPECT_EQ(TPAG_Get(0)->tp, TXTR_GetTextureId(1));
    EXPECT_EQ(TPAG_Get(1)->tp, 5);  // outside the table: left as it was
    EXPECT_NE(log.find("what!!!!\n"), std::string::npos);
}

TEST_F(FormTest, BackgroundsTakeTheirSizeFromAPageTableThatFollowsThem)
{
    auto file = Test_DataFile(Test_MinimalManifest() +
                              "bgnd sky tpag=1\nbgnd bare\n"
                              "tpag 0 0 8 8 0 0 8 8 8 8 0\ntpag 0 0 8 8 0 0 8 8 40 30 0\n");
    std::string log;
    ASSERT_TRUE(FormTest_Load(file, &log)) << log;
    ASSERT_EQ(Background_Count(), 2);
    // The page table comes after the backgrounds in the file, so page 1 can be linked only once
    // that table has been read.
    EXPECT_EQ(Background_Data(0)->m_page, TPAG_Get(1));
    // The size is the last pair of the page entry, 40 x 30, not the 8 x 8 area stored on the
    // texture. The background without a page has width 0.
    EXPECT_EQ(Background_Data(0)->GetWidth(), 40);
    EXPECT_EQ(Background_Data(0)->GetHeight(), 30);
    EXPECT_EQ(Background_Data(1)->GetWidth(), 0);
    // A background points into the page table, so it is freed before TearDown resets the loader.
    Background_Free();
}

TEST_F(FormTest, OptionsIniBesideTheGameIsRead)
{
    const std::string dir = Test_TempDir("game");
    ASSERT_TRUE(Test_WriteFile(dir + "/g.win", Test_DataFile(Test_MinimalManifest())));
    ASSERT_TRUE(Test_WriteText(dir + "/options.ini", "[Windows]\nSleepMargin=3\n[DEFAULT]\nTrace=1\n"));
    {
        g_runnerSettings.gameFileName = dir + "/g.win";
        CConsoleCapture capture;
        ASSERT_TRUE(RunnerLoadGame());
        EXPECT_NE(capture.Text().find("INIFile " + dir + "/options.ini Exists, loading....\n"),
                  std::string::npos);
    }
    EXPECT_EQ(SleepMargin, 3);
    EXPECT_TRUE(g_runnerSettings.traceFlag);
    // Drops the first load's tables before the same game is loaded a second time.
    Loader_FreeTables();

    // Given on the command line, the sleep margin wins over the ini file.
    Runner_ParseTokens({"runner", "-sleepmargin", "7", "-game", dir + "/g.win"});
    {
        CConsoleCapture capture;
        ASSERT_TRUE(RunnerLoadGame());
    }
    // The file still says 3 and is read after the command line was parsed, yet it must not
    // overwrite the 7.
    EXPECT_EQ(SleepMargin, 7);
    Loader_FreeTables();
}

TEST_F(FormTest, MissingGameFileShowsTheMessageAndSetsExitCode)
{
    // The folder exists and only the file is absent.
    g_runnerSettings.gameFileName = Test_TempDir("none") + "/absent.win";
    CConsoleCapture capture;
    EXPECT_FALSE(RunnerLoadGame());
    EXPECT_EQ(g_runnerSettings.exitCode, 1);
    EXPECT_NE(capture.Text().find("FAILED to load File "), std::string::npos);
}

// Mended: a texture whose stated size is past the pixel limit fails the load, and the reason
// names the texture.
TEST_F(FormTest, TexturePastThePixelLimitFailsTheLoadNamingIt)
{
    const std::string dir = Test_TempDir("png");
    // Only the signature and the size header are present, with no pixel data, so the size must be
    // judged before decoding. 16384 x 16384 is 268435456 pixels, four times the limit.
    std::vector<uint8_t> header = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n', 0, 0, 0,
                                   13,   'I', 'H', 'D', 'R',  0,    0,    0x40, 0, 0, 0,
                                   0x40, 0,   8,   6,   0,    0,    0,    0,    0, 0, 0};  // 16384 x 16384
    ASSERT_TRUE(Test_WriteFile(dir + "/huge.png", header));
    const std::string file = std::filesystem::relative(dir + "/huge.png").string();
    auto data = Test_DataFile(Test_MinimalManifest() + "txtr raw=1x1\ntxtr file=" + file + "\n");
    std::string log;
    EXPECT_FALSE(FormTest_Load(data, &log));
    EXPECT_NE(
        log.find("TXTR: texture 1 is 16384 x 16384 pixels, more than the 67108864 one texture may have"),
        std::string::npos)
        << log;
    // Texture 0 was good, but a failed load keeps none of the textures.
    EXPECT_EQ(TXTR_Count(), 0);
}

// The built-in table is made for each file's header: a second file loaded in the same process
// neither keeps the first one's names in front nor grows the table.
TEST_F(FormTest, EachLoadRegistersTheBuiltinsForItsOwnHeader)
{
    auto version2 = Test_DataFile("gen8 bv=15 major=2 rooms=0\noptn\n");
    auto version1 = Test_DataFile("gen8 bv=15 major=1 rooms=0\noptn\n");
    int32_t id = -1;
    // The loads alternate between versions 1 and 2 with no reset between them. The third must
    // shrink the table back and the fourth must grow it to the same count as before, so leftovers
    // from an earlier load would show in either direction.
    ASSERT_TRUE(FormTest_Load(version1));
    const int32_t version1Count = g_builtinCount;
    // This name is registered only for a version 2 header, so finding it tells which table is in
    // place.
    EXPECT_FALSE(Code_Function_Find("texture_prefetch", &id));
    ASSERT_TRUE(FormTest_Load(version2));
    EXPECT_TRUE(Code_Function_Find("texture_prefetch", &id));
    const int32_t version2Count = g_builtinCount;
    EXPECT_GT(version2Count, version1Count);
    ASSERT_TRUE(FormTest_Load(version1));
    EXPECT_FALSE(Code_Function_Find("texture_prefetch", &id));
    EXPECT_EQ(g_builtinCount, version1Count);
    ASSERT_TRUE(FormTest_Load(version2));
    EXPECT_EQ(g_builtinCount, version2Count);
}
