// The parts of the dialog service that need no window system: the headless switch, and the
// file chooser, which runs as a program of its own.
#include "os/Dialog.h"

#include "os/Process.h"

#include <atomic>
#include <cerrno>

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace {
std::atomic<bool> PosixDialog_headless{false};
}  // namespace

void Dialog_SetHeadless(bool headless)
{
    PosixDialog_headless.store(headless);
}
bool Dialog_IsHeadless()
{
    return PosixDialog_headless.load();
}

bool Dialog_ChooseFile(const std::string& title, std::string& chosen)
{
    if (Dialog_IsHeadless() || !Process_HasDisplay()) return false;
    int out[2];
    if (pipe(out) != 0) return false;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    posix_spawn_file_actions_addclose(&actions, out[1]);
    // An argument vector, never a command line: the title cannot change what runs.
    const std::string titleArg = "--title=" + title;
    char* argv[] = {const_cast<char*>("zenity"), const_cast<char*>("--file-selection"),
                    const_cast<char*>(titleArg.c_str()), nullptr};
    pid_t pid = 0;
    const int rc = posix_spawnp(&pid, "zenity", &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    close(out[1]);
    if (rc != 0) {
        close(out[0]);
        return false;
    }
    std::string text;
    char buf[1024];
    for (;;) {
        const ssize_t n = read(out[0], buf, sizeof buf);
        if (n > 0)
            text.append(buf, static_cast<size_t>(n));
        else if (n < 0 && errno == EINTR)
            continue;
        else
            break;
    }
    close(out[0]);
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return false;
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
    if (text.empty()) return false;
    chosen = text;
    return true;
}
