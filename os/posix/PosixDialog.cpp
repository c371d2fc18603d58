// The parts of the dialog service that need no window system: the headless switch, and the
// file chooser, which runs as a program of its own.
#include "os/Dialog.h"

#include "os/Process.h"

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <vector>

#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

// Handed to the spawn calls so that the dialog program inherits this process's environment.
extern char** environ;

namespace {
// Atomic, so the switch may be set on one thread and read on another.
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

// Blocks until the chooser exits, without pumping events. chosen is written only when the result
// is true.
bool Dialog_ChooseFile(const std::string& title, std::string& chosen)
{
    if (Dialog_IsHeadless() || !Process_HasDisplay()) return false;
    int out[2];
    if (pipe(out) != 0) return false;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The child performs these in the order added: the pipe's write end must become its standard
    // output before the original descriptors are closed.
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
    // The parent has to drop its own write end, or the read loop below would never see the end of
    // the pipe.
    close(out[1]);
    // posix_spawnp returns the error itself. No child exists then, so only the read end is left to
    // close.
    if (rc != 0) {
        close(out[0]);
        return false;
    }
    std::string text;
    char buf[1024];
    // Reads until the child's end of the pipe closes. A read interrupted by a signal is repeated;
    // any other error ends the loop as the end of data does.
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
    // Collects the exit status, without which the finished child would stay behind as a zombie.
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    // zenity exits with 0 only when a choice was confirmed, so cancelling ends here.
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return false;
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
    if (text.empty()) return false;
    chosen = text;
    return true;
}

// ---- text dialogs ----
namespace {

// These names are also the first word of the lines in the test responder's script; renaming one
// changes what scripts must say.
const char* PosixDialog_KindName(TDialogKind kind)
{
    switch (kind) {
        case TDialogKind::Input:
            return "input";
        case TDialogKind::Question:
            return "question";
        case TDialogKind::Message:
            return "message";
        case TDialogKind::Login:
            return "login";
        case TDialogKind::OpenFile:
            return "open";
        case TDialogKind::SaveFile:
            return "save";
    }
    return "";
}

// The test responder: the answers seen last and how many of each kind were used.
struct TPosixResponder
{
    std::string source;
    // Indexed by the value of TDialogKind, so each value must stay below 6.
    int used[6] = {};
};
TPosixResponder PosixDialog_responder;

// True when the responder is on; answer is then its answer for the next dialog of the kind.
bool PosixDialog_Scripted(TDialogKind kind, TDialogAnswer& answer)
{
    if (!Process_HasEnv("ZV_TEST_DIALOG_ANSWERS")) return false;
    const std::string script = Process_GetEnv("ZV_TEST_DIALOG_ANSWERS");
    TPosixResponder& r = PosixDialog_responder;
    // A changed script starts counting afresh, while the same script carries on from one dialog to
    // the next.
    if (script != r.source) r = TPosixResponder{script, {}};
    const std::string name = PosixDialog_KindName(kind);
    int& used = r.used[static_cast<int>(kind)];
    int seen = 0;
    answer = TDialogAnswer{};
    size_t at = 0;
    // The last line needs no newline: end becomes the script's size, and at then passes it, which
    // ends the loop.
    while (at <= script.size()) {
        size_t end = script.find('\n', at);
        if (end == std::string::npos) end = script.size();
        const std::string line = script.substr(at, end - at);
        at = end + 1;
        if (line.compare(0, name.size() + 1, name + " ") != 0) continue;
        // Skips the lines of this kind already used. With used at 1, the first match is passed
        // over (0 < 1) and the second is taken (1 < 1 fails).
        if (seen++ < used) continue;
        ++used;
        const std::string rest = line.substr(name.size() + 1);
        if (rest.compare(0, 2, "ok") != 0) return true;  // cancel
        answer.ok = true;
        // The answer starts after "ok" and one separator: "ok hello" gives "hello", and a bare
        // "ok" gives an empty text.
        const std::string text = rest.size() > 3 ? rest.substr(3) : std::string();
        if (kind == TDialogKind::Login) {
            // The user name ends at the first tab and the rest is the password; without a tab the
            // whole text is the user name.
            const size_t tab = text.find('\t');
            answer.text = text.substr(0, tab);
            if (tab != std::string::npos) answer.password = text.substr(tab + 1);
        } else {
            answer.text = text;
        }
        return true;
    }
    return true;  // no line left: cancel
}

void PosixDialog_SayCancelled(const TDialogRequest& request)
{
    // Flushing stdout first keeps this message after output already written when both streams go
    // to the same place.
    std::fflush(stdout);
    std::fprintf(stderr, "%s: %s\n", request.caption.c_str(),
                 request.prompt.empty() ? PosixDialog_KindName(request.kind) : request.prompt.c_str());
    std::fflush(stderr);
}

// zenity's file filters: "name | pattern pattern" for each pair of the filter.
void PosixDialog_AddFilters(const std::string& filter, std::vector<std::string>& args)
{
    std::vector<std::string> parts;
    size_t at = 0;
    while (at <= filter.size() && !filter.empty()) {
        size_t end = filter.find('|', at);
        if (end == std::string::npos) end = filter.size();
        parts.push_back(filter.substr(at, end - at));
        at = end + 1;
    }
    // Names and patterns alternate, and a last name without patterns is dropped. "Text|*.txt;*.md"
    // becomes "--file-filter=Text | *.txt *.md"; an empty name is replaced by its patterns.
    for (size_t i = 0; i + 1 < parts.size(); i += 2) {
        std::string patterns = parts[i + 1];
        for (char& c : patterns)
            if (c == ';') c = ' ';
        args.push_back("--file-filter=" + (parts[i].empty() ? patterns : parts[i]) + " | " + patterns);
    }
}

// Builds the argument vector, program name first. Each option and its value share one string, so
// spaces or quotes in a caption cannot split it.
std::vector<std::string> PosixDialog_Arguments(const TDialogRequest& request)
{
    std::vector<std::string> args = {"zenity"};
    switch (request.kind) {
        case TDialogKind::Input:
            args.insert(args.end(), {"--entry", "--title=" + request.caption, "--text=" + request.prompt,
                                     "--entry-text=" + request.text});
            break;
        case TDialogKind::Question:
            // Markup is off so that characters such as < and & in the prompt appear as they are.
            args.insert(args.end(), {"--question", "--no-markup", "--ok-label=Yes", "--cancel-label=No",
                                     "--title=" + request.caption, "--text=" + request.prompt});
            break;
        case TDialogKind::Message:
            args.insert(args.end(),
                        {"--info", "--no-markup", "--title=" + request.caption, "--text=" + request.prompt});
            break;
        case TDialogKind::Login:
            // The dialog program offers no default user name or password.
            args.insert(args.end(), {"--password", "--username", "--title=" + request.caption});
            break;
        case TDialogKind::OpenFile:
        case TDialogKind::SaveFile: {
            args.push_back("--file-selection");
            if (request.kind == TDialogKind::SaveFile) args.push_back("--save");
            if (!request.prompt.empty()) args.push_back("--title=" + request.prompt);
            std::string start = request.folder;
            // Folder and name need one slash between them: "/tmp" and "a.txt" give "/tmp/a.txt".
            // With no folder the name stands alone.
            if (!start.empty() && start.back() != '/') start += '/';
            start += request.text;
            if (!start.empty()) args.push_back("--filename=" + start);
            PosixDialog_AddFilters(request.filter, args);
            break;
        }
    }
    return args;
}

// A running dialog program: its process and the pipe its answer comes through.
struct TPosixChild
{
    pid_t pid = -1;
    // Open while output may still come; -1 once PosixDialog_Check has seen the end of the pipe.
    int fd = -1;
    std::string out;
    TDialogKind kind = TDialogKind::Message;
    std::string filter;
};

// Starts the program without waiting for it. On success child holds the pipe and the process, and
// PosixDialog_Check must be called until it returns true to close the one and reap the other. On
// failure child is unchanged.
bool PosixDialog_Spawn(const TDialogRequest& request, TPosixChild& child)
{
    int out[2];
    if (pipe(out) != 0) return false;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    posix_spawn_file_actions_addclose(&actions, out[1]);
    const std::vector<std::string> args = PosixDialog_Arguments(request);
    std::vector<char*> argv;
    // argv only points into the strings of args, so args must stay alive and unchanged until the
    // spawn call returns.
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    pid_t pid = 0;
    const int rc = posix_spawnp(&pid, "zenity", &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    close(out[1]);
    if (rc != 0) {
        close(out[0]);
        return false;
    }
    child = TPosixChild{pid, out[0], std::string(), request.kind, request.filter};
    return true;
}

// Reads what is there and checks whether the program ended; true once it has, with the answer.
bool PosixDialog_Check(TPosixChild& child, int waitMs, TDialogAnswer& answer)
{
    pollfd p{child.fd, POLLIN, 0};
    // Waits at most waitMs and reads at most one buffer per call, so a long answer is gathered in
    // child.out over several calls.
    if (child.fd >= 0 && poll(&p, 1, waitMs) > 0) {
        char buf[1024];
        const ssize_t n = read(child.fd, buf, sizeof buf);
        if (n > 0) {
            child.out.append(buf, static_cast<size_t>(n));
        } else if (n == 0 || errno != EINTR) {
            close(child.fd);
            child.fd = -1;
        }
    }
    // An open pipe counts as a program still running, and the caller has to come back.
    if (child.fd >= 0) return false;
    int status = 0;
    pid_t done = 0;
    // This wait has no time limit, but it is reached only after the program closed its output,
    // which it normally does by exiting.
    while ((done = waitpid(child.pid, &status, 0)) < 0 && errno == EINTR) {
    }
    // A reaped process number may be given to another process; -1 keeps Dialog_CloseAll from
    // signalling it.
    child.pid = -1;
    answer = TDialogAnswer{};
    answer.ok = done > 0 && WIFEXITED(status) && WEXITSTATUS(status) == 0;
    std::string text = child.out;
    if (!text.empty() && text.back() == '\n') text.pop_back();
    if (child.kind == TDialogKind::Login) {
        // zenity prints the user name and password joined by a bar. Only the first bar splits, so
        // "ann|x|y" gives "ann" and "x|y".
        const size_t bar = text.find('|');
        answer.text = text.substr(0, bar);
        if (bar != std::string::npos) answer.password = text.substr(bar + 1);
    } else if (child.kind != TDialogKind::Question && child.kind != TDialogKind::Message) {
        answer.text = text;
    }
    // A cancelled or failed dialog hands over no text, even if the program printed some.
    if (!answer.ok) answer = TDialogAnswer{};
    return true;
}

void PosixDialog_AddExtension(const TDialogRequest& request, TDialogAnswer& answer)
{
    if (request.kind != TDialogKind::SaveFile || !answer.ok || answer.text.empty()) return;
    const std::string ext = Dialog_DefaultExtension(request.filter);
    // A wildcard is no usable extension: a filter ending in "*.*" yields "*", and the name stays
    // as typed.
    if (ext.empty() || ext.find_first_of("*?") != std::string::npos) return;
    // Only the file name is searched for a dot, not its folders: with "txt", "/tmp/a.b/report"
    // becomes "/tmp/a.b/report.txt", while "notes.md" is kept.
    const size_t slash = answer.text.rfind('/');
    const std::string base = answer.text.substr(slash == std::string::npos ? 0 : slash + 1);
    if (base.find('.') == std::string::npos) answer.text += "." + ext;
}

bool PosixDialog_CanShow()
{
    return !Dialog_IsHeadless() && Process_HasDisplay();
}

// The single dialog behind Dialog_Open and Dialog_Poll. These variables have no lock, so the calls
// that use them belong on one thread. Dialog_Run keeps a child of its own and does not touch them.
TPosixChild PosixDialog_open;
bool PosixDialog_isOpen = false;
bool PosixDialog_haveAnswer = false;
TDialogAnswer PosixDialog_answer;
TDialogRequest PosixDialog_request;

}  // namespace

// Takes the text from the first dot after the first bar up to the next bar: "Text|*.txt|All|*.*"
// gives "txt". Without a bar or such a dot the result is empty.
std::string Dialog_DefaultExtension(const std::string& filter)
{
    const size_t bar = filter.find('|');
    if (bar == std::string::npos) return std::string();
    const size_t dot = filter.find('.', bar + 1);
    if (dot == std::string::npos) return std::string();
    const size_t end = filter.find('|', dot + 1);
    return filter.substr(dot + 1, end == std::string::npos ? std::string::npos : end - dot - 1);
}

// The test responder's hold: a modal dialog stays up, pumping as a real one does, until the
// named file exists (at most two minutes).
void PosixDialog_Hold(Dialog_PumpFn pump)
{
    if (!Process_HasEnv("ZV_TEST_DIALOG_HOLD")) return;
    const std::string path = Process_GetEnv("ZV_TEST_DIALOG_HOLD");
    for (int waited = 0; waited < 120000 && access(path.c_str(), F_OK) != 0; waited += 10) {
        if (pump) pump();
        // With no descriptors to watch, this is simply a sleep of 10 ms.
        poll(nullptr, 0, 10);
    }
}

bool Dialog_Run(const TDialogRequest& request, TDialogAnswer& answer, Dialog_PumpFn pump)
{
    answer = TDialogAnswer{};
    // The script is asked before the display, so scripted dialogs also work in headless mode.
    if (PosixDialog_Scripted(request.kind, answer)) {
        PosixDialog_Hold(pump);
        PosixDialog_AddExtension(request, answer);
        return answer.ok;
    }
    TPosixChild child;
    if (!PosixDialog_CanShow() || !PosixDialog_Spawn(request, child)) {
        PosixDialog_SayCancelled(request);
        return false;
    }
    // Each round waits up to 50 ms for the program and then pumps, so the caller's events keep
    // moving while the dialog is up.
    while (!PosixDialog_Check(child, 50, answer))
        if (pump) pump();
    PosixDialog_AddExtension(request, answer);
    return answer.ok;
}

// Returns false only when a dialog is already open. One that cannot be shown still counts as
// opened, and the next Dialog_Poll delivers it as cancelled.
bool Dialog_Open(const TDialogRequest& request)
{
    if (PosixDialog_isOpen) return false;
    PosixDialog_isOpen = true;
    PosixDialog_request = request;
    PosixDialog_haveAnswer = false;
    if (PosixDialog_Scripted(request.kind, PosixDialog_answer)) {
        PosixDialog_haveAnswer = true;
    } else if (!PosixDialog_CanShow() || !PosixDialog_Spawn(request, PosixDialog_open)) {
        PosixDialog_SayCancelled(request);
        PosixDialog_answer = TDialogAnswer{};
        PosixDialog_haveAnswer = true;
    }
    return true;
}

// Returns true once for each opened dialog, cancelled or not; answer.ok tells which. That call
// frees the slot for the next Dialog_Open, and until then answer is left alone.
bool Dialog_Poll(TDialogAnswer& answer)
{
    if (!PosixDialog_isOpen) return false;
    // A wait of 0 keeps this from blocking while the program is still running.
    if (!PosixDialog_haveAnswer && !PosixDialog_Check(PosixDialog_open, 0, PosixDialog_answer)) return false;
    answer = PosixDialog_answer;
    PosixDialog_AddExtension(PosixDialog_request, answer);
    PosixDialog_isOpen = PosixDialog_haveAnswer = false;
    return true;
}

bool Dialog_IsOpen()
{
    return PosixDialog_isOpen;
}

void Dialog_CloseAll()
{
    // Only a dialog with a live program needs ending; a scripted or failed one has its answer
    // ready and no process.
    if (PosixDialog_isOpen && !PosixDialog_haveAnswer && PosixDialog_open.pid > 0) {
        kill(PosixDialog_open.pid, SIGTERM);
        TDialogAnswer ignored;
        // Keeps checking after the signal until the pipe is closed and the process reaped. The
        // answer is discarded, so a later Dialog_Poll returns false.
        while (!PosixDialog_Check(PosixDialog_open, 50, ignored)) {
        }
    }
    PosixDialog_isOpen = PosixDialog_haveAnswer = false;
}
