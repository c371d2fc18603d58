/*
 * Runs the profiler through scripted frames on an artificial clock and compares the section tree,
 * the text report and the debugger's byte stream with exact figures. The fixture installs the
 * clock, and its helpers enter and leave sections while moving time forward, so each total can be
 * worked out by hand. Profiler, clock and settings are global: a test calls Init first, and the
 * fixture frees and restores them afterwards. Giving Init a report path is enough to start
 * profiling; with an empty path SetEnabled has to follow.
 */
#include "Files/Debug/Profiler.h"

#include "Main/Quillborn_Settings.h"
#include "Platform/Timing.h"
#include "support/Support_Runner.h"
#include "support/Test_SaveArea.h"

#include <gtest/gtest.h>

#include <cstring>
#include <sstream>

namespace {
// The clock: it moves when a test advances it, and by ProfilerTest_readCost at each reading
// (the cost of the profiler's own clock readings).
int64_t ProfilerTest_now = 1000;
int64_t ProfilerTest_readCost = 0;
int64_t ProfilerTest_Clock()
{
    // The reading is returned before its cost is added, so the cost falls into the time after it.
    // With a cost of 5, two readings in a row from 1000 return 1000 and 1005.
    const int64_t t = ProfilerTest_now;
    ProfilerTest_now += ProfilerTest_readCost;
    return t;
}

class ProfilerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ProfilerTest_now = 1000;
        ProfilerTest_readCost = 0;
        Timing_SetTestClock(ProfilerTest_Clock, nullptr);
        // The game file name appears in the report's first line, so it is pinned to a known value.
        // Both old settings are kept for TearDown, as other tests share them.
        m_gameFile = g_runnerSettings.gameFileName;
        m_version2 = g_loader.version2;
        g_runnerSettings.gameFileName = "game.win";
        g_loader.version2 = false;
    }
    void TearDown() override
    {
        Profiler::Free();
        Timing_SetTestClock(nullptr, nullptr);
        g_runnerSettings.gameFileName = m_gameFile;
        g_loader.version2 = m_version2;
    }
    // As the engine does: sections only while the profiler is active. An after of -1 leaves the
    // section open.
    static void Section(int kind, int32_t id, int64_t before, int64_t after = 0)
    {
        if (g_profilerActive) Profiler::EnterSection(kind, id);
        ProfilerTest_now += before;
        if (after >= 0) {
            Leave();
            ProfilerTest_now += after;
        }
    }
    static void Leave()
    {
        if (g_profilerActive) Profiler::LeaveSection();
    }
    // One frame of 660 us: a step holding HandleStep (100 us, with a 300 us collision inside),
    // HandleAlarm (a 200 us collision inside, then 50 us) and an unknown built-in (10 us).
    static void Frame()
    {
        Profiler::FrameStart();
        // Read after FrameStart, which decides whether this frame is profiled, and kept for the
        // whole frame so that StepStart and StepEnd stay paired.
        const bool active = g_profilerActive;
        if (active) Profiler::StepStart();
        Section(kProfileKindPhase, kPhaseHandleStep, 100, -1);
        Section(kProfileKindPhase, kPhaseHandleCollision, 300);
        Leave();
        Section(kProfileKindPhase, kPhaseHandleAlarm, 0, -1);
        Section(kProfileKindPhase, kPhaseHandleCollision, 200, 50);
        Leave();
        Section(kProfileKindBuiltin, 0x0FFFFFF, 10);
        if (active) Profiler::StepEnd();
        Profiler::FrameEnd();
    }
    // Searches only the direct children of the given node, where 0 is the root and a negative
    // index ends the chain. The result points into the profiler's own node array, so use it before
    // further sections are entered or the tree is cleared.
    const ProfileNode* Node(uint32_t key, int32_t parent = 0) const
    {
        const auto& nodes = Profiler::Nodes();
        for (int32_t c = nodes[size_t(parent)].firstChild; c >= 0; c = nodes[size_t(c)].nextSibling)
            if (nodes[size_t(c)].key == key) return &nodes[size_t(c)];
        return nullptr;
    }

    std::string m_gameFile;
    bool m_version2 = false;
};

// Packs the kind into the top four bits and the id into the lower 28, so kind 1 with id 7 gives
// 0x10000007. An id must fit those 28 bits, or it would spill into the kind.
uint32_t ProfilerTest_Key(int kind, int32_t id)
{
    return uint32_t(kind) << 28 | uint32_t(id);
}

// Reads the stream as little-endian 32-bit words. It only refers to the bytes, so the vector must
// outlive it, and reading past the end gives zeros instead of failing.
struct TProfilerTestReader
{
    const std::vector<uint8_t>& bytes;
    size_t at = 0;
    uint32_t U32()
    {
        uint32_t v = 0;
        for (int i = 0; i < 4 && at < bytes.size(); ++i) v |= uint32_t(bytes[at++]) << (8 * i);
        return v;
    }
    float F32()
    {
        const uint32_t v = U32();
        float f;
        std::memcpy(&f, &v, 4);
        return f;
    }
};
}  // namespace

TEST_F(ProfilerTest, SectionsFormATreeTimedWithoutTheProfilersOwnReadings)
{
    ProfilerTest_readCost = 5;
    Profiler::Init("", 0);
    Profiler::SetEnabled(true);
    Profiler::FrameStart();
    EXPECT_TRUE(g_profilerActive);
    Section(kProfileKindPhase, kPhaseHandleStep, 1000, -1);
    Section(kProfileKindBuiltin, 7, 200, 100);
    Leave();
    Profiler::FrameEnd();
    const ProfileNode* step = Node(ProfilerTest_Key(kProfileKindPhase, kPhaseHandleStep));
    ASSERT_NE(step, nullptr);
    // The pointer difference turns the step node into its index, so this lookup succeeds only if
    // the built-in was recorded below the step and not beside it.
    const ProfileNode* builtin =
        Node(ProfilerTest_Key(kProfileKindBuiltin, 7), int32_t(step - &Profiler::Nodes()[0]));
    ASSERT_NE(builtin, nullptr);
    // An entry's time between its two readings is taken out; the readings after that (the
    // entry's second, a leave's) stay in whatever section holds them.
    EXPECT_EQ(builtin->total, 200u + 5u);
    // The three readings are the step entry's second, the built-in entry's second and the
    // built-in's leave: 1000 + 200 + 100 + 15 = 1315. The first reading of the built-in's entry
    // also falls within the step, but is taken out.
    EXPECT_EQ(step->total, 1000u + 200u + 100u + 3 * 5u);
    EXPECT_EQ(step->calls, 1u);
    // The next frame hands the entries' cost (5 us each) to the main loop.
    Profiler::FrameStart();
    EXPECT_EQ(g_profilerLastOverhead, 10);
}

TEST_F(ProfilerTest, ASectionUnderTwoParentsIsOneReportLineSortedByTotal)
{
    CTestSaveArea area("ProfilerTest");
    Profiler::Init("prof.txt", 5);
    Frame();
    Frame();
    Profiler::EndRun();
    const std::string report = CTestSaveArea::Slurp(area.Area() + "prof.txt");
    // Totals include nested sections, so the lines add up to more than the frame. HandleCollision
    // merges 300 us under HandleStep and 200 us under HandleAlarm: 0.500 ms per frame over two
    // calls, or 0.250 each. Two frames make 1.32 ms, shown as 1 in the whole-millisecond line.
    const std::string want =
        area.Program() +
        "game.win (Linux)\n"
        "Frame Count:                   2\n"
        "Frame total ms:                1\n"
        "Average frame time(ms):        0.66\n"
        "Average step time(ms):         0.66\n"
        "\n"
        "CALL                                               MS/FRAME     MS/CALL      CALLS/FRAME\n"
        "[DoAStep]                                          0.660        0.660        1.000\n"
        "[HandleCollision]                                  0.500        0.250        2.000\n"
        "[HandleStep]                                       0.400        0.400        1.000\n"
        "[HandleAlarm]                                      0.250        0.250        1.000\n"
        "<?>                                                0.010        0.010        1.000\n";
    EXPECT_EQ(report, want);
}

TEST_F(ProfilerTest, TheReportIsRewrittenEveryIntervalAndAtExit)
{
    CTestSaveArea area("ProfilerTest");
    CConsoleCapture console;
    Profiler::Init("prof.txt", 5);
    // Thirteen frames a second apart: the first starts the interval, and a report follows once
    // more than five seconds have passed (frames 7 and 13).
    for (int i = 0; i < 13; ++i) {
        Frame();
        // The frame itself took 660 us, so this fills up the second exactly. Frame 6 then starts
        // just five seconds after frame 1, which is not yet more than the interval.
        ProfilerTest_now += 1000000 - 660;
    }
    Profiler::EndRun();
    const std::string line = "Dumping profile data to " + area.Area() + "prof.txt\n";
    // Two reports come from the interval and the third from EndRun. The last one counts all 13
    // frames, so writing a report does not restart the figures.
    EXPECT_EQ(console.Text(), line + line + line);
    EXPECT_NE(CTestSaveArea::Slurp(area.Area() + "prof.txt").find("Frame Count:                   13\n"),
              std::string::npos);
}

TEST_F(ProfilerTest, TheReportPathGoesThroughTheSaveArea)
{
    struct Case
    {
        const char* name;
        std::string given;
        std::string written;  // empty: refused
    };
    CTestSaveArea area("ProfilerTest");
    const CTestClosedSandbox closed;  // the last case needs the way out shut
    const std::string outside = area.Area() + "../../elsewhere/prof.txt";
    const Case cases[] = {
        {"a bare name", "prof.txt", area.Area() + "prof.txt"},
        {"a folder below the working folder", "logs/prof.txt", area.Area() + "logs/prof.txt"},
        {"a folder inside the save area", area.Area() + "deep/prof.txt", area.Area() + "deep/prof.txt"},
        {"outside the save area", outside, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CConsoleCapture console;
        Profiler::Init(c.given, 0);
        Frame();
        Profiler::EndRun();
        // A refused path is cleared rather than kept, so the empty expectation holds for the last
        // case. The console message and the check on the outside file confirm that nothing was
        // written there.
        EXPECT_EQ(Profiler::DumpPath(), c.written);
        if (c.written.empty()) {
            EXPECT_NE(console.Text().find("...FAILED to open file\n"), std::string::npos) << console.Text();
            EXPECT_EQ(CTestSaveArea::Slurp(outside), "<none>");
        } else {
            EXPECT_EQ(CTestSaveArea::Slurp(c.written).rfind(area.Program() + "game.win (Linux)\n", 0), 0u);
        }
    }
}

TEST_F(ProfilerTest, TheDebuggerStreamIsZeroUntilAFrameEndsThenTheNodesAndTheFrameItems)
{
    Profiler::Init("", 0);
    Profiler::SetEnabled(true);
    std::vector<uint8_t> before, inside, after, again;
    Profiler::StreamToDebugger(before);
    EXPECT_EQ(before, std::vector<uint8_t>(4, 0));
    Profiler::FrameStart();
    Profiler::StreamToDebugger(inside);
    // An open frame does not count yet, so the stream is still a lone zero frame count.
    EXPECT_EQ(inside, std::vector<uint8_t>(4, 0));
    Section(kProfileKindPhase, kPhaseHandleStep, 100, -1);
    Section(kProfileKindCode, 3, 40);
    // Closes HandleStep, which was left open above so that the code section nests in it. The 60 us
    // that follow belong to no section: HandleStep has 100 + 40 = 140, the frame 200.
    Profiler::LeaveSection();
    ProfilerTest_now += 60;
    Profiler::FrameEnd();
    Profiler::StreamToDebugger(after);

    TProfilerTestReader in{after};
    EXPECT_EQ(in.U32(), 1u);          // frames
    EXPECT_FLOAT_EQ(in.F32(), 0.2f);  // frame ms
    // The frame was run without StepStart, so its step time is zero; as the first frame it has no
    // earlier start to measure from either.
    EXPECT_FLOAT_EQ(in.F32(), 0.0f);  // step ms
    EXPECT_FLOAT_EQ(in.F32(), 0.0f);  // ms between frame starts
    ASSERT_EQ(in.U32(), 3u);          // root, HandleStep, the code
    struct Want
    {
        uint32_t id, calls, total;
        int32_t child, sibling;
    };
    // The child and sibling fields are indexes into this same list, with -1 for none. The root
    // leads to node 1, HandleStep, and that to node 2, the code with id 3, sent as 100003.
    const Want nodes[] = {
        {0, 0, 0, 1, -1}, {600000 + kPhaseHandleStep, 1, 140, 2, -1}, {100003, 1, 40, -1, -1}};
    for (const Want& w : nodes) {
        EXPECT_EQ(in.U32(), w.id);
        EXPECT_EQ(in.U32(), w.calls);
        EXPECT_EQ(in.U32(), w.total);
        EXPECT_EQ(int32_t(in.U32()), w.child);
        EXPECT_EQ(int32_t(in.U32()), w.sibling);
    }
    EXPECT_EQ(in.U32(), 1u);  // per-frame items follow
    EXPECT_EQ(in.U32(), 200u);
    EXPECT_EQ(in.U32(), 0u);
    EXPECT_EQ(in.U32(), 3u);
    // The last word packs the links of the node list into 16 bits each, child low and sibling
    // high: child 1 with no sibling becomes 0xFFFF0001, and neither becomes 0xFFFFFFFF.
    const uint32_t items[][3] = {{0, 0, 0xFFFF0001u}, {600004, 140, 0xFFFF0002u}, {100003, 40, 0xFFFFFFFFu}};
    for (const auto& item : items)
        for (uint32_t v : item) EXPECT_EQ(in.U32(), v);
    // Every byte must have been consumed. A stream that ends early is caught before this, since
    // the reader would return zero where the last word expects 0xFFFFFFFF.
    EXPECT_EQ(in.at, after.size());
    // The stream started the counts over.
    Profiler::StreamToDebugger(again);
    EXPECT_EQ(again, std::vector<uint8_t>(4, 0));
    // Only the root is left, so the next frame builds its tree from nothing.
    EXPECT_EQ(Profiler::Nodes().size(), 1u);
}

TEST_F(ProfilerTest, NoFrameIsCountedWhileSuspendedOrDisabled)
{
    Profiler::Init("", 0);
    Frame();  // not enabled yet
    Profiler::SetEnabled(true);
    Profiler::SetSuspended(true);
    Frame();
    EXPECT_FALSE(g_profilerActive);
    EXPECT_EQ(Profiler::FrameCount(), 0);
    // The lone node is the root: neither the frame before enabling nor the suspended one added a
    // section, though both ran the same calls.
    EXPECT_EQ(Profiler::Nodes().size(), 1u);
    Profiler::SetSuspended(false);
    Frame();
    EXPECT_EQ(Profiler::FrameCount(), 1);
    // Suspending inside a frame switches the sections off at once.
    Profiler::FrameStart();
    Profiler::SetSuspended(true);
    EXPECT_FALSE(g_profilerActive);
    Profiler::FrameEnd();
    // The frame that was suspended halfway is dropped altogether, so the count stays at the one
    // full frame before it.
    EXPECT_EQ(Profiler::FrameCount(), 1);
}
