/*
 * Checks how the process finds its own program, reads its environment, counts usable cores, keeps
 * modules loaded, and ends on crashes and quit signals. Whatever ends a process runs in a death
 * test's child, so the hooks and handlers installed there never reach the test process, which sees
 * just the exit code and standard error.
 */
#include "os/Process.h"

#include "os/Thread.h"
#include "os/Window.h"

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <string>

#include <dlfcn.h>
#include <sched.h>
#include <signal.h>
#include <unistd.h>

#include <gtest/gtest.h>

TEST(Process, ExecutableFolderHoldsTheRunningProgram)
{
    const std::string folder = Process_ExecutableFolder();
    ASSERT_FALSE(folder.empty());
    EXPECT_EQ(folder.back(), '/');
    EXPECT_TRUE(std::filesystem::exists(folder + "zv_tests")) << folder;
    EXPECT_EQ(Process_ExecutablePath(), folder + "zv_tests");
    EXPECT_FALSE(Process_DebuggerAttached());
    Process_BreakIntoDebugger();  // with no debugger this must not end the process
}

TEST(Process, EnvironmentLookups)
{
    setenv("ZV_PROCESS_TEST", "value", 1);
    EXPECT_TRUE(Process_HasEnv("ZV_PROCESS_TEST"));
    EXPECT_EQ(Process_GetEnv("ZV_PROCESS_TEST"), "value");
    unsetenv("ZV_PROCESS_TEST");
    EXPECT_FALSE(Process_HasEnv("ZV_PROCESS_TEST"));
    EXPECT_EQ(Process_GetEnv("ZV_PROCESS_TEST"), "");
    EXPECT_FALSE(Process_HasEnv(nullptr));
}

TEST(Process, UsableCoresFollowTheAffinityMaskNotTheMachine)
{
    cpu_set_t saved;
    ASSERT_EQ(sched_getaffinity(0, sizeof saved, &saved), 0);
    const int allowed = CPU_COUNT(&saved);
    EXPECT_EQ(Process_UsableCoreCount(), allowed);
    // CPU 0 need not be in the mask, so the first allowed one is looked up. The search ends
    // because the mask of a running thread holds at least one CPU.
    int first = 0;
    while (!CPU_ISSET(first, &saved)) ++first;
    cpu_set_t one;
    CPU_ZERO(&one);
    CPU_SET(first, &one);
    ASSERT_EQ(sched_setaffinity(0, sizeof one, &one), 0);
    // An EXPECT, so that a wrong count still lets the next line restore the mask; otherwise later
    // tests on this thread would stay on one core.
    EXPECT_EQ(Process_UsableCoreCount(), 1);
    ASSERT_EQ(sched_setaffinity(0, sizeof saved, &saved), 0);
}

namespace {
// Runs while the process is crashing, so it writes a fixed text straight to descriptor 2 and uses
// no stream or allocation.
void ProcessTest_Report(int sig, void*)
{
    Process_WriteRaw(2, sig == SIGSEGV ? "report: segv\n" : "report: other\n");
}
// Deep enough to run off any thread's stack; the array keeps each frame real.
volatile int g_processTestLimit = 1 << 30;
// Adding frame[0] after the inner call keeps that from being a tail call, which could become a
// loop that uses no stack. At 1,024 bytes or more a level, 1 << 30 levels would need at least 1
// TiB, so the stack runs out long before the limit.
int ProcessTest_Recurse(int depth)
{
    volatile char frame[1024];
    frame[0] = static_cast<char>(depth);
    if (depth >= g_processTestLimit) return frame[0];
    return ProcessTest_Recurse(depth + 1) + frame[0];
}

void ProcessTest_OverflowEntry(void*)
{
    ProcessTest_Recurse(0);
}
}  // namespace

// A handler cannot run on the stack that has just overflowed, and an alternate signal stack
// belongs to a single thread. Hooks installed on the main thread are therefore not enough: the
// worker needs such a stack of its own for the report to appear.
TEST(ProcessDeathTest, StackOverflowOnAWorkerIsStillReported)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            Process_InstallCrashHooks(ProcessTest_Report);
            TOsThread t;
            uint32_t error = 0;
            if (OsThread_Create(t, ProcessTest_OverflowEntry, nullptr, TOsThreadPriority::Normal, error))
                OsThread_Join(t);
        },
        testing::ExitedWithCode(1), "report: segv");
}

TEST(ProcessDeathTest, CrashHooksReportThenExitWithOne)
{
    // This style starts the test program afresh for the child and does not just fork it.
    // ExitedWithCode also fails for a process killed by a signal, so the hooks must turn the crash
    // into an ordinary exit.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            Process_InstallCrashHooks(ProcessTest_Report);
            std::raise(SIGSEGV);
        },
        testing::ExitedWithCode(1), "report: segv");
    EXPECT_EXIT(
        {
            Process_InstallCrashHooks(ProcessTest_Report);
            std::abort();
        },
        testing::ExitedWithCode(1), "report: other");
    EXPECT_EXIT(Process_ExitNow(3), testing::ExitedWithCode(3), "");
}

// The child folds two checks into its exit code: 3 when neither handler has SA_RESTART and the
// quit is pending after SIGTERM, otherwise 4.
TEST(ProcessDeathTest, AQuitSignalInterruptsABlockingCall)
{
    // Installed with SA_RESTART, a blocking call the signal interrupts would be restarted and
    // the posted quit would wait behind it; without it the call returns with EINTR.
    EXPECT_EXIT(
        {
            Process_InstallQuitSignals();
            struct sigaction term = {};
            struct sigaction interrupt = {};
            sigaction(SIGTERM, nullptr, &term);
            sigaction(SIGINT, nullptr, &interrupt);
            const bool restarts = (term.sa_flags | interrupt.sa_flags) & SA_RESTART;
            std::raise(SIGTERM);  // delivered to this thread before raise returns
            _exit(!restarts && Window_QuitPending() ? 3 : 4);
        },
        testing::ExitedWithCode(3), "");
}

TEST(Process, KeptModulesStayLoadedAfterTheirLastUserUnloadsThem)
{
    // A system library the tests do not otherwise load.
    const char* kName = "libsensors.so.5";
    void* first = dlopen(kName, RTLD_NOW);
    if (!first) GTEST_SKIP() << kName << " is not installed";
    dlclose(first);
    // RTLD_NOLOAD loads nothing and gives null unless the library is still in memory. Without this
    // check the last one would also pass for a library that never unloads.
    ASSERT_EQ(dlopen(kName, RTLD_NOW | RTLD_NOLOAD), nullptr) << "unloaded with its last user";

    void* again = dlopen(kName, RTLD_NOW);
    ASSERT_NE(again, nullptr);
    // Has to come while the library is loaded, before the dlclose that would otherwise unload it.
    Process_KeepModulesLoaded("/libsensors.so.5");
    dlclose(again);
    EXPECT_NE(dlopen(kName, RTLD_NOW | RTLD_NOLOAD), nullptr);
}
