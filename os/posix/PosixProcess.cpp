#include "os/Process.h"

#include "os/Window.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <dlfcn.h>
#include <limits.h>
#include <link.h>
#include <malloc.h>
#include <sched.h>
#include <signal.h>
#include <unistd.h>

namespace {

Process_CrashReportFn PosixProcess_crashReport = nullptr;
volatile sig_atomic_t PosixProcess_crashing = 0;

void PosixProcess_OnQuitSignal(int sig)
{
    // A second request while the first still waits means the game is not pumping (stuck in a
    // long load, say): the signal then does what it does by default, so the player can stop it.
    if (Window_QuitPending()) {
        signal(sig, SIG_DFL);
        raise(sig);
        return;
    }
    Window_PostQuit();
}

// Writes the decimal value; async-signal-safe.
void PosixProcess_WriteNumber(int fd, long value)
{
    char digits[24];
    int n = 0;
    bool negative = value < 0;
    unsigned long v = negative ? 0UL - static_cast<unsigned long>(value) : static_cast<unsigned long>(value);
    do {
        digits[n++] = static_cast<char>('0' + v % 10);
        v /= 10;
    } while (v && n < 22);
    char out[26];
    int o = 0;
    if (negative) out[o++] = '-';
    while (n) out[o++] = digits[--n];
    out[o] = 0;
    Process_WriteRaw(fd, out);
}

void PosixProcess_OnCrashSignal(int sig, siginfo_t* info, void*)
{
    // A fault inside the report itself must not loop back into it.
    if (PosixProcess_crashing) _exit(1);
    PosixProcess_crashing = 1;
    void* address = info ? info->si_addr : nullptr;
    if (PosixProcess_crashReport) {
        PosixProcess_crashReport(sig, address);
    } else {
        Process_WriteRaw(1, "\nFatal signal ");
        PosixProcess_WriteNumber(1, sig);
        Process_WriteRaw(1, "\n");
    }
    _exit(1);
}

}  // namespace

std::string Process_ExecutablePath()
{
    char path[PATH_MAX + 1];
    const ssize_t n = readlink("/proc/self/exe", path, PATH_MAX);
    if (n <= 0) return std::string();
    return std::string(path, static_cast<size_t>(n));
}

std::string Process_ExecutableFolder()
{
    std::string folder = Process_ExecutablePath();
    const size_t slash = folder.rfind('/');
    if (slash == std::string::npos) return "./";
    folder.resize(slash + 1);
    return folder;
}

std::string Process_GetEnv(const char* name)
{
    if (!name) return std::string();
    const char* value = std::getenv(name);
    return value ? std::string(value) : std::string();
}

bool Process_HasEnv(const char* name)
{
    return name && std::getenv(name) != nullptr;
}

bool Process_SetEnv(const char* name, const char* value)
{
    if (!name) return false;
    return value ? setenv(name, value, 1) == 0 : unsetenv(name) == 0;
}

void Process_ExitNow(int code)
{
    _exit(code);
}

size_t Process_AllocatedBytes()
{
    return mallinfo2().uordblks;
}

bool Process_HasDisplay()
{
    const char* x11 = std::getenv("DISPLAY");
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    return (x11 && *x11) || (wayland && *wayland);
}

void Process_InstallQuitSignals()
{
    struct sigaction action
    {
    };
    action.sa_handler = PosixProcess_OnQuitSignal;
    sigemptyset(&action.sa_mask);
    // No SA_RESTART: a blocking call that the signal interrupts returns (EINTR) instead of
    // blocking again, so that the quit it posted is seen.
    action.sa_flags = 0;
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
}

void Process_InstallCrashHooks(Process_CrashReportFn report)
{
    PosixProcess_crashReport = report;
    // A stack overflow leaves no stack to run the handler on: give it one of its own.
    static char altStack[64 * 1024];
    stack_t ss{};
    ss.ss_sp = altStack;
    ss.ss_size = sizeof altStack;
    ss.ss_flags = 0;
    sigaltstack(&ss, nullptr);

    struct sigaction action
    {
    };
    action.sa_sigaction = PosixProcess_OnCrashSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_SIGINFO | SA_ONSTACK;
    for (int sig : {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT}) sigaction(sig, &action, nullptr);
}

bool Process_DebuggerAttached()
{
    FILE* status = std::fopen("/proc/self/status", "r");
    if (!status) return false;
    char line[256];
    bool traced = false;
    while (std::fgets(line, sizeof line, status)) {
        if (std::strncmp(line, "TracerPid:", 10) == 0) {
            traced = std::strtol(line + 10, nullptr, 10) != 0;
            break;
        }
    }
    std::fclose(status);
    return traced;
}

void Process_BreakIntoDebugger()
{
    if (Process_DebuggerAttached()) raise(SIGTRAP);
}

void Process_WriteRaw(int fd, const char* text)
{
    if (!text) return;
    size_t left = std::strlen(text);
    while (left > 0) {
        const ssize_t n = write(fd, text, left);
        if (n < 0) {
            if (errno == EINTR) continue;
            return;
        }
        left -= static_cast<size_t>(n);
        text += n;
    }
}

void Process_KeepModulesLoaded(const char* suffix)
{
    dl_iterate_phdr(
        [](dl_phdr_info* info, size_t, void* data) -> int {
            const char* want = static_cast<const char*>(data);
            const size_t length = std::strlen(want);
            const char* name = info->dlpi_name;
            const size_t size = name ? std::strlen(name) : 0;
            if (size >= length && std::strcmp(name + size - length, want) == 0) {
                // A reference that is never given back; RTLD_NODELETE keeps the module mapped
                // even when its other users unload it.
                dlopen(name, RTLD_LAZY | RTLD_NOLOAD | RTLD_NODELETE);
            }
            return 0;
        },
        const_cast<char*>(suffix));
}

int Process_UsableCoreCount()
{
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof set, &set) == 0) {
        const int n = CPU_COUNT(&set);
        if (n > 0) return n;
    }
    const long online = sysconf(_SC_NPROCESSORS_ONLN);
    return online > 0 ? int(online) : 1;
}
