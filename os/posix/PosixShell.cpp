/*
 * Splits command lines into arguments and starts other programs, either pumping a callback until
 * the child ends or leaving it to run. Shell_Open is a Shell_Start of xdg-open that does not wait.
 * Pids of children left running sit in one mutex-guarded list, and each later start first goes
 * through it to collect those that have ended.
 */
#include "os/Shell.h"

#include <cerrno>
#include <cstddef>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include <pthread.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace {

// Children started without waiting, reaped by later calls so that none stays a zombie.
pthread_mutex_t PosixShell_lock = PTHREAD_MUTEX_INITIALIZER;
std::vector<pid_t> PosixShell_children;

void PosixShell_ReapFinished()
{
    pthread_mutex_lock(&PosixShell_lock);
    // The index moves on only past a child that still runs, since an erase shifts the next pid
    // into the same slot.
    for (size_t i = 0; i < PosixShell_children.size();) {
        int status = 0;
        const pid_t done = waitpid(PosixShell_children[i], &status, WNOHANG);
        if (done == 0) {
            ++i;
            continue;
        }
        // Also reached when waitpid fails, for instance because the child was already collected
        // elsewhere; the pid is of no more use then.
        PosixShell_children.erase(PosixShell_children.begin() + static_cast<std::ptrdiff_t>(i));
    }
    pthread_mutex_unlock(&PosixShell_lock);
}

void PosixShell_Sleep50ms()
{
    timespec pause{0, 50 * 1000 * 1000};
    // The time left is written back into the same variable, so an interrupted sleep resumes
    // instead of starting over.
    while (nanosleep(&pause, &pause) != 0 && errno == EINTR) {
    }
}

}  // namespace

// Blanks outside quotes separate arguments: x "" "a b" gives x, an empty argument and a b. A quote
// left open runs to the end of the text.
std::vector<std::string> Shell_SplitCommandLine(const std::string& text)
{
    std::vector<std::string> args;
    std::string current;
    bool inArgument = false;  // an argument has begun (an empty "" counts)
    bool quoted = false;
    for (size_t i = 0; i < text.size();) {
        const char c = text[i];
        if (c == '\\') {
            size_t count = 0;
            while (i < text.size() && text[i] == '\\') ++count, ++i;
            inArgument = true;
            if (i < text.size() && text[i] == '"') {
                // Each pair before a quote yields one backslash, and an odd one left over makes
                // the quote literal: three backslashes and a quote give one backslash and a quote
                // character.
                current.append(count / 2, '\\');
                if (count % 2 == 1) {
                    current += '"';
                    ++i;
                }
                // An even count leaves the quote for the next turn, where it groups.
            } else {
                current.append(count, '\\');
            }
            continue;
        }
        if (c == '"') {
            quoted = !quoted;
            inArgument = true;
        } else if ((c == ' ' || c == '\t') && !quoted) {
            if (inArgument) args.push_back(current);
            current.clear();
            inArgument = false;
        } else {
            current += c;
            inArgument = true;
        }
        ++i;
    }
    if (inArgument) args.push_back(current);
    return args;
}

bool Shell_Start(const std::vector<std::string>& argv, const std::string& folder, bool wait,
                 Shell_PumpFn pump, int* exitCode, std::string& why)
{
    PosixShell_ReapFinished();
    if (argv.empty() || argv[0].empty()) {
        why = "no program to start";
        return false;
    }
    // The child gets C strings, so an argument would silently end at an embedded NUL.
    for (const std::string& arg : argv)
        if (arg.find('\0') != std::string::npos) {
            why = "an argument holds a NUL byte";
            return false;
        }
    // These pointers borrow the strings in argv, which must stay unchanged until the spawn
    // returns; the list has to end in a null pointer.
    std::vector<char*> args;
    for (const std::string& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
    args.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The child keeps only standard input, output and error; every other descriptor is closed
    // before the program runs.
    posix_spawn_file_actions_addclosefrom_np(&actions, 3);
    if (!folder.empty()) posix_spawn_file_actions_addchdir_np(&actions, folder.c_str());
    pid_t pid = 0;
    // A failed chdir or exec in the child comes back here as the error.
    const int error = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (error != 0) {
        why =
            "cannot start " + argv[0] + (folder.empty() ? "" : " in " + folder) + ": " + std::strerror(error);
        return false;
    }
    if (!wait) {
        pthread_mutex_lock(&PosixShell_lock);
        PosixShell_children.push_back(pid);
        pthread_mutex_unlock(&PosixShell_lock);
        return true;
    }
    // Polling with WNOHANG keeps the pump running while the child lives, at the price of noticing
    // its end up to about 50 ms late.
    for (;;) {
        int status = 0;
        const pid_t done = waitpid(pid, &status, WNOHANG);
        if (done == pid) {
            // A child killed by a signal reports 128 plus its number, as shells do: SIGKILL, 9,
            // gives 137.
            if (exitCode) *exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
            return true;
        }
        if (done < 0 && errno != EINTR) {
            // Someone else reaped it (a SIGCHLD handler): it has ended all the same.
            if (exitCode) *exitCode = -1;
            return true;
        }
        if (pump) pump();
        PosixShell_Sleep50ms();
    }
}

// True means that xdg-open was started, not that it managed to open the file.
bool Shell_Open(const std::string& file, const std::string& folder, std::string& why)
{
    if (file.empty()) {
        why = "no file to open";
        return false;
    }
    // A leading dash would be read as an option, so -a.txt is passed as ./-a.txt.
    const std::string target = file[0] == '-' ? "./" + file : file;
    return Shell_Start({"xdg-open", target}, folder, false, nullptr, nullptr, why);
}
