// Temporary bodies of the OS layer so the runner links and runs before the real backends land.
// TODO(issue 1, OS layer): replaced by os/posix, os/sdl and os/null.
#include "os/Dialog.h"
#include "os/Process.h"
#include "os/Window.h"

#include <atomic>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>

namespace {
// Atomic because a signal handler sets it through Window_PostQuit and may interrupt PollEvent. It
// is a flag and not a count, so two posts before the next poll give a single Quit event.
std::atomic<bool> OsStub_quitPosted{false};
Process_CrashReportFn OsStub_crashReport = nullptr;

// A window that opens nowhere and yields only the quit events that were posted.
class OsStub_NullWindow : public IWindow
{
public:
    bool Create(const TWindowDesc& desc, std::string&) override
    {
        m_width = desc.width;
        m_height = desc.height;
        OsStub_quitPosted = false;  // a quit posted to an earlier window does not end this one
        return true;
    }
    void Destroy() override {}
    void Show() override {}
    void SetCaption(const std::string&) override {}
    void SetSize(int width, int height) override
    {
        m_width = width;
        m_height = height;
    }
    void GetSize(int& width, int& height) const override
    {
        width = m_width;
        height = m_height;
    }
    // Answers whether the window is now in the asked mode. It stays windowed, so asking for
    // fullscreen gives false and asking for windowed gives true.
    bool SetFullscreen(bool on) override { return !on; }
    bool IsFullscreen() const override { return false; }
    bool PollEvent(TWindowEvent& out) override
    {
        // The exchange reads and clears in one step, so a quit posted between a separate read and
        // clear cannot be lost.
        if (!OsStub_quitPosted.exchange(false)) return false;
        out = TWindowEvent();
        out.kind = TWindowEvent::Quit;
        return true;
    }
    void* NativeHandle() const override { return nullptr; }
    std::string DriverName() const override { return "null"; }

private:
    int m_width = 0, m_height = 0;
};

void OsStub_OnQuitSignal(int) { Window_PostQuit(); }

void OsStub_OnCrash(int signal)
{
    // The report function is null when none was given to Process_InstallCrashHooks.
    if (OsStub_crashReport) OsStub_crashReport(signal, nullptr);
    // The process must end here: returning from a SIGSEGV handler would run the faulting
    // instruction again. _Exit skips static destructors and atexit handlers, which could touch
    // broken state.
    std::_Exit(1);
}
}  // namespace

std::unique_ptr<IWindow> Window_CreateBackend(std::string&) { return std::make_unique<OsStub_NullWindow>(); }
void Window_PostQuit() { OsStub_quitPosted = true; }

void Dialog_SetHeadless(bool) {}
void Dialog_MessageBox(const std::string& caption, const std::string& text)
{
    std::fprintf(stderr, "%s: %s\n", caption.c_str(), text.c_str());
}
int Dialog_ShowButtons(const std::string& caption, const std::string& text, const std::vector<std::string>&)
{
    Dialog_MessageBox(caption, text);
    // Index 0 is the answer whatever the buttons are, even for an empty list.
    return 0;
}
bool Dialog_SetClipboardText(const std::string&) { return false; }

std::string Process_ExecutableFolder()
{
    std::error_code ec;
    // With the error_code overload a failed read gives an empty path instead of throwing; no slash
    // is then found and the answer is "./". A target of /opt/game/runner gives /opt/game/, with
    // the slash kept.
    std::string path = std::filesystem::read_symlink("/proc/self/exe", ec).string();
    const size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? std::string("./") : path.substr(0, slash + 1);
}
std::string Process_GetEnv(const char* name)
{
    const char* v = std::getenv(name);
    // An unset variable and an empty one both give "" here; Process_HasEnv tells them apart.
    return v ? v : "";
}
bool Process_HasEnv(const char* name) { return std::getenv(name) != nullptr; }
void Process_ExitNow(int code) { std::_Exit(code); }
bool Process_HasDisplay() { return Process_HasEnv("DISPLAY") || Process_HasEnv("WAYLAND_DISPLAY"); }
void Process_InstallQuitSignals()
{
    std::signal(SIGINT, OsStub_OnQuitSignal);
    std::signal(SIGTERM, OsStub_OnQuitSignal);
}
void Process_InstallCrashHooks(Process_CrashReportFn report)
{
    // Stored before the handlers go in, so a crash right after the first signal call already finds
    // it.
    OsStub_crashReport = report;
    for (int s : {SIGSEGV, SIGFPE, SIGILL, SIGABRT}) std::signal(s, OsStub_OnCrash);
}
void Process_WriteRaw(int fd, const char* text)
{
    std::FILE* f = fd == 2 ? stderr : stdout;
    std::fputs(text, f);
    std::fflush(f);
}
