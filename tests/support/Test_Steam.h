#pragma once

#include "support/Test_Console.h"

#include <cstdint>
#include <string>

// Steam started in the test's own process with the stand-in client library (beside the test
// program) and a scenario (JSON text, see tools/steamstandin/README.md; an empty one names no
// scenario file at all): the header's app id is
// set, Steam_Init runs, and the destructor shuts Steam down again and forgets a failed start, so
// the next session starts afresh. A test clock is installed for the session's life, so the
// second the shutdown waits takes no real time.
class CSteamTestSession
{
public:
    explicit CSteamTestSession(const std::string& scenario, uint32_t appId = 480);
    ~CSteamTestSession();
    CSteamTestSession(const CSteamTestSession&) = delete;
    CSteamTestSession& operator=(const CSteamTestSession&) = delete;

    // The frame's Steam phase, n times.
    void Frames(int n = 1);
    // Steam_Shutdown now (the destructor then only cleans up); the microseconds it took on
    // the test clock.
    int64_t Shutdown();
    // What the debug console received since the session began.
    const std::string& Log() const { return m_console.Text(); }
    void ClearLog() { m_console.Clear(); }
    // The stand-in's journal of notable calls since its start-up, one line each.
    std::string Journal() const;
    void ClearJournal();

    static std::string LibraryPath();

private:
    CConsoleRecorder m_console;
    std::string m_scenarioPath;
    void* m_library = nullptr;
    bool m_shutDown = false;
};

// How often line occurs in text as a whole line.
int Test_CountLines(const std::string& text, const std::string& line);
