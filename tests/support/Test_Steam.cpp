#include "support/Test_Steam.h"

#include "Main/Quillborn_Settings.h"
#include "Files/Steam/Steam_Main.h"
#include "Platform/Timing.h"
#include "os/Library.h"
#include "os/Process.h"
#include "support/Support_Runner.h"

#include <gtest/gtest.h>

#include <atomic>
#include <sstream>

namespace {
// A clock that moves a microsecond a reading and by the whole wait when the timer waits.
std::atomic<int64_t> TestSteam_now{0};
// fetch_add returns the value before the step, so readings run 0, 1, 2 and two are never equal.
int64_t TestSteam_Clock()
{
    return TestSteam_now.fetch_add(1);
}
void TestSteam_Timer(int64_t milliseconds)
{
    // Milliseconds become microseconds: a wait of 1000 moves the clock by 1000000 at once.
    TestSteam_now.fetch_add(milliseconds * 1000);
}
int TestSteam_session = 0;
}  // namespace

std::string CSteamTestSession::LibraryPath()
{
    return Process_ExecutableFolder() + "libsteam_api.so";
}

CSteamTestSession::CSteamTestSession(const std::string& scenario, uint32_t appId)
{
    Timing_SetTestClock(TestSteam_Clock, TestSteam_Timer);
    // The counter gives each session of the process a folder of its own.
    m_scenarioPath = Test_TempDir("steam_scenario_" + std::to_string(++TestSteam_session)) + "/scenario.json";
    EXPECT_TRUE(Test_WriteText(m_scenarioPath, scenario));
    Process_SetEnv("ZV_TEST_STEAM_SCENARIO", scenario.empty() ? nullptr : m_scenarioPath.c_str());
    int code = 0;
    std::string why;
    // The session holds its own handle to the library, through which the journal functions are
    // looked up later.
    m_library = Library_Open(LibraryPath(), code, why);
    EXPECT_TRUE(m_library) << why;
    g_loader.header.steamAppId = appId;
    Steam_Init();
}

CSteamTestSession::~CSteamTestSession()
{
    // A test may have called Shutdown already; the flag keeps Steam from being shut down twice.
    if (!m_shutDown) Shutdown();
    Steam_ForgetFailedStart();
    g_loader.header.steamAppId = 0;
    Process_SetEnv("ZV_TEST_STEAM_SCENARIO", nullptr);
    Library_Close(static_cast<TLibrary*>(m_library));
    Timing_SetTestClock(nullptr, nullptr);
}

void CSteamTestSession::Frames(int n)
{
    for (int i = 0; i < n; ++i) Steam_RunFrame();
}

int64_t CSteamTestSession::Shutdown()
{
    m_shutDown = true;
    // Loading the value does not move the clock, but each reading made during the shutdown does: a
    // wait of 1000 ms with three readings gives 1000003.
    const int64_t before = TestSteam_now.load();
    Steam_Shutdown();
    return TestSteam_now.load() - before;
}

std::string CSteamTestSession::Journal() const
{
    using JournalFn = const char* (*)();
    const auto journal = reinterpret_cast<JournalFn>(
        Library_Symbol(static_cast<TLibrary*>(m_library), "ZvSteamStandIn_Journal"));
    // The text is copied into a string, so the result stays valid after the journal is cleared or
    // the library closed.
    return journal ? journal() : "<no journal>";
}

void CSteamTestSession::ClearJournal()
{
    using ClearFn = void (*)();
    if (const auto clear = reinterpret_cast<ClearFn>(
            Library_Symbol(static_cast<TLibrary*>(m_library), "ZvSteamStandIn_ClearJournal")))
        clear();
}

// Compares whole lines exactly: "a" occurs twice in "a\nab\na". A newline at the end of the text
// does not count as a further empty line.
int Test_CountLines(const std::string& text, const std::string& line)
{
    std::istringstream in(text);
    std::string l;
    int n = 0;
    while (std::getline(in, l)) n += l == line;
    return n;
}
