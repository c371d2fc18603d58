/*
 * Checks how the options chunk of a data file ends up in g_options and SleepMargin. Each test
 * writes a short manifest; OptionsTest_Load turns it into a file image, finds the OPTN chunk and
 * hands it to Option_Load. The results are globals, so the fixture renews g_options before a test
 * and puts SleepMargin back after it. One test goes further and follows the chunk's constants
 * through Code_Constant_Prepare into the table that Code_Constant_Find searches.
 */
#include "Files/Runner/Runner_Options.h"

#include "Files/Code/Code_Constant.h"
#include "Files/Code/Code_Value.h"

#include "Main/Quillborn_Settings.h"
#include "Platform/Timing.h"
#include "support/Support_Runner.h"

#include <gtest/gtest.h>

namespace {
// Loads the first OPTN chunk and returns Option_Load's verdict. A file without such a chunk gives
// false and leaves *why untouched, so a test that expects a failure should check the reason as
// well.
bool OptionsTest_Load(const std::string& manifest, bool version2 = false, std::string* why = nullptr)
{
    auto file = Test_DataFile("gen8\n" + manifest);
    std::vector<TChunkRef> chunks;
    std::string reason;
    EXPECT_TRUE(Form_ReadDirectory(file.data(), file.size(), chunks, reason));
    for (const auto& c : chunks)
        if (c.tag == Form_Tag("OPTN")) {
            const bool ok = Option_Load(file.data(), file.size(), c, 15, version2, reason);
            if (why) *why = reason;
            return ok;
        }
    return false;
}

struct OptionsTest : ::testing::Test
{
    void SetUp() override
    {
        // The whole struct is replaced first, because Option_Init alone leaves collisionTracking
        // as it was.
        g_options = TOptionValues();
        Option_Init();
    }
    void TearDown() override { SleepMargin = 10; }
};
}  // namespace

TEST_F(OptionsTest, NewLayoutFlags)
{
    // bits 2 new audio, 7 display mode, 9 Alt+Enter off, 15 freeze, 21 fatal, 26 tracking, 28 file access
    const uint64_t flags = (1u << 2) | (1u << 7) | (1u << 15) | (1u << 21) | (1u << 26) | (1u << 28);
    // The six bits add up to 337674372, which the manifest carries in decimal. showCursor and
    // roundedBoundingBoxes come out false because their bits are not among them.
    ASSERT_TRUE(OptionsTest_Load("optn flags=" + std::to_string(flags) + " colour=0x123456 resolution=3\n"));
    const TOptionValues& o = g_options;
    EXPECT_TRUE(o.newAudio);
    EXPECT_FALSE(o.showCursor);
    EXPECT_TRUE(o.changeDisplayMode);
    EXPECT_FALSE(o.altEnterFullscreen);
    EXPECT_TRUE(o.freezeInactive);
    EXPECT_TRUE(o.fatalErrors);
    EXPECT_TRUE(o.collisionTracking);
    EXPECT_FALSE(o.roundedBoundingBoxes);
    EXPECT_TRUE(o.fileAccessOutsideSandbox);
    EXPECT_EQ(o.windowColour, 0x123456u);
    EXPECT_EQ(o.resolution, 3);
}

TEST_F(OptionsTest, VersionTwoProjectsTrackAndRound)
{
    // With flags=0 no bit asks for either switch; version2 alone turns them on.
    ASSERT_TRUE(OptionsTest_Load("optn flags=0\n", true));
    EXPECT_TRUE(g_options.collisionTracking);
    EXPECT_TRUE(g_options.roundedBoundingBoxes);
}

TEST_F(OptionsTest, OldLayoutKeepsTheSwitchesItDoesNotCarry)
{
    // Set by hand before the load: the old layout has no bit for it, so the value must come
    // through unchanged.
    g_options.collisionTracking = true;
    ASSERT_TRUE(OptionsTest_Load("optn layout=old flags=0x10\n"));
    EXPECT_TRUE(g_options.showCursor);
    EXPECT_FALSE(g_options.newAudio);
    EXPECT_TRUE(g_options.collisionTracking);
    Option_Init();
    EXPECT_TRUE(g_options.collisionTracking);  // not reset between data files either
}

TEST_F(OptionsTest, SpecialConstantsAreTakenOut)
{
    // Names that start with @@ set engine values and are dropped from the list. VersionMajor and
    // VersionMinor below are read too, but stay in the list as ordinary constants; "14x" counts as
    // 14, its leading digits.
    ASSERT_TRUE(OptionsTest_Load("optn\nconstant @@SleepMargin 4\nconstant @@DrawColour 0x0000FF\n"));
    EXPECT_EQ(SleepMargin, 4);
    EXPECT_EQ(g_options.startDrawColour, 255u);
    EXPECT_TRUE(g_options.constantNames.empty());

    ASSERT_TRUE(
        OptionsTest_Load("optn layout=old\nconstant VersionMajor 3\nconstant Speed 12\n"
                         "constant VersionMinor 14x\n"));
    EXPECT_EQ(g_options.versionMajor, 3);
    EXPECT_EQ(g_options.versionMinor, 14);
    EXPECT_EQ(g_options.constantNames, (std::vector<std::string>{"VersionMajor", "Speed", "VersionMinor"}));
    EXPECT_EQ(g_options.constantValues[1], "12");
}

TEST_F(OptionsTest, TheNextFilesOptionResetLeavesNoneOfTheLastFilesConstants)
{
    // The constants are defined when the game is prepared: a file read after another whose
    // options chunk held constants, and that holds none itself, defines none of them (they were
    // also kept by their texts, which the reset frees).
    const bool hadConstants = g_constantCount > 0;
    // The table is emptied first, so that a constant found later can come only from this test's
    // files. hadConstants tells the end of the test whether to build the table again.
    Code_Constant_Free();
    ASSERT_TRUE(OptionsTest_Load("optn\nconstant opt_speed 12\nconstant opt_title Deck\n"));
    Option_Init();
    g_options.constantNames.assign(4, std::string(64, '#'));  // what the freed texts become
    EXPECT_TRUE(Code_Constant_Prepare());
    EXPECT_EQ(Code_Constant_Find("opt_speed"), nullptr);

    // Handed over, the constants are the game's even once the chunk reader's texts are gone.
    ASSERT_TRUE(OptionsTest_Load("optn\nconstant opt_speed 12\nconstant opt_title Deck\n"));
    g_options = TOptionValues();
    ASSERT_TRUE(Code_Constant_Prepare());
    const RValue* speed = Code_Constant_Find("opt_speed");
    ASSERT_NE(speed, nullptr);
    EXPECT_EQ(speed->m_real, 12);
    const RValue* title = Code_Constant_Find("opt_title");
    ASSERT_NE(title, nullptr);
    EXPECT_STREQ(RValue_GetStringPtr(title), "Deck");
    // The handed-over list is withdrawn before the table is freed, so that a later prepare does
    // not define these two again.
    Code_Constant_SetOptionConstants(nullptr, 0);
    Code_Constant_Free();
    if (hadConstants) Code_Constant_Init();
}

TEST_F(OptionsTest, TheDataFilesSleepMarginIsClampedAsTheOthersAre)
{
    // The margin is held to 0..1000. The value 99999999999 does not fit in 32 bits and must still
    // end at 1000 instead of wrapping.
    for (const auto& [text, want] : {std::pair{"-2147483648", 0}, std::pair{"-1", 0},
                                     std::pair{"99999999999", 1000}, std::pair{"12", 12}}) {
        SCOPED_TRACE(text);
        // No case expects 10, so a load that left the margin alone would fail.
        SleepMargin = 10;
        ASSERT_TRUE(OptionsTest_Load(std::string("optn\nconstant @@SleepMargin ") + text + "\n"));
        EXPECT_EQ(SleepMargin, want);
    }
}

TEST_F(OptionsTest, MalformedChunksAreRefused)
{
    struct Case
    {
        const char* name;
        const char* manifest;
        const char* why;
    };
    const Case cases[] = {
        {"layout version 3", "optn version=3\n", "layout version 3"},
        {"new layout cut short", "raw OPTN ffffffff020000000000000000000000\n", "too short"},
        {"old layout cut short", "raw OPTN 0000000001000000\n", "too short"},
        {"constant count too large", "", "too short"},
        {"constant name outside the file", "", "outside the file"},
    };
    // A new-layout chunk's fixed part is 0x3c bytes; the constant count follows it.
    const std::string fixed = "ffffffff02000000" + std::string(2 * (0x3c - 8), '0');
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::string manifest = c.manifest;
        // An empty manifest marks the cases built here. 05000000 is a little-endian count of 5
        // with no entries behind it; the other image declares one constant whose name offset is
        // 0x7fffffff, far beyond the end of the file.
        if (manifest.empty())
            manifest = "raw OPTN " + fixed +
                       (std::string(c.name) == "constant count too large" ? "05000000\n"
                                                                          : "01000000ffffff7f00000000\n");
        std::string why;
        EXPECT_FALSE(OptionsTest_Load(manifest, false, &why));
        EXPECT_NE(why.find(c.why), std::string::npos) << why;
    }
}
