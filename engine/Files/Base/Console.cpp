/*
 * Formats diagnostic text and hands each piece to several places in turn: standard output, an
 * optional capture function, standard error when switched on, and an optional file. The switches
 * and the capture pointer are atomics and the file paths sit behind a lock, so settings may change
 * while other threads print. The global console pointers choose which object, and thereby which
 * file, a text goes to.
 */
#include "Files/Base/Console.h"

#include "Platform/Mutex.h"
#include "os/FileStream.h"
#include "os/Log.h"

#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>

namespace {

// Counts the terminating zero, so 4095 characters of text fit.
constexpr size_t kConsoleTextBytes = 4096;

// Initialised at compile time, so static constructors elsewhere can already print. The flag picks
// the file: true the debug output file, false the plain one.
constinit TConsole Console_debug(true);
constinit TConsole Console_output(false);
constinit DummyConsole Console_dummy;

std::atomic<bool> Console_version2{false};
std::atomic<bool> Console_outputDebug{false};
std::atomic<Console_CaptureFn> Console_capture{nullptr};

// The file paths change at start-up while workers may already print: each line copies the
// path it needs under this lock.
struct ConsoleFiles
{
    Mutex lock{"ConsoleFiles"};
    std::string output;
    std::string debugOutput;
};

ConsoleFiles& Console_Files()
{
    static ConsoleFiles* files = new ConsoleFiles;  // never destroyed: exit-time code still prints
    return *files;
}

bool Console_PathFor(bool fileFlag, char* out, size_t size)
{
    ConsoleFiles& f = Console_Files();
    MutexLock lock(f.lock);
    const std::string& path = fileFlag ? f.debugOutput : f.output;
    // An empty path means no file was asked for. A path as long as the buffer is refused too,
    // since its terminating zero would not fit.
    if (path.empty() || path.size() >= size) return false;
    std::memcpy(out, path.c_str(), path.size() + 1);
    return true;
}

void Console_AppendToFile(bool fileFlag, const char* text)
{
    char path[4096];
    // The path is copied out and the lock released before the file is touched, so slow file access
    // does not hold up other threads or a change of path.
    if (!Console_PathFor(fileFlag, path, sizeof path)) return;
    std::string why;
    // A file that cannot be opened is skipped; a FIFO or a device is never opened, so the
    // consoles cannot block on one.
    std::FILE* file = FileStream_Open(path, "a+", why);
    if (!file) return;
    std::fputs(text, file);
    std::fclose(file);
}

void Console_OsLine(const char* line)
{
    // The line goes in as an argument and not as the format, so a percent sign in it is printed as
    // it stands.
    g_debugConsole->Output("%s", line);
}

struct ConsoleOsLogInstaller
{
    ConsoleOsLogInstaller() { Os_SetLogSink(Console_OsLine); }
};
// Its constructor installs the sink during static initialisation, before main runs.
ConsoleOsLogInstaller Console_osLogInstaller;

}  // namespace

tagIConsole* g_debugConsole = &Console_debug;
tagIConsole* g_outputConsole = &Console_output;
tagIConsole* g_startupConsole = &Console_dummy;

unsigned Console_FoldLineBreaks(const char* text, char* out)
{
    unsigned n = 0;
    for (const char* p = text; *p; ++p) {
        // Stepping onto the second character drops the first: "a\r\nb" becomes "a\nb", length 3.
        // Reading p[1] stays inside the text, as p[0] is not the terminator.
        if ((p[0] == '\r' && p[1] == '\n') || (p[0] == '\n' && p[1] == '\r')) ++p;
        out[n++] = *p;
    }
    out[n] = 0;
    return n;
}

void TConsole::Output(const char* format, ...)
{
    if (!format) return;
    // Read once for the whole call: were the setting to change in between, the text could reach
    // standard output twice or not at all.
    const bool version2 = Console_version2.load();
    va_list args;
    va_start(args, format);
    if (!version2) {
        va_list whole;
        // The arguments are formatted twice, and a va_list cannot be used again after vfprintf has
        // consumed it.
        va_copy(whole, args);
        std::vfprintf(stdout, format, whole);
        va_end(whole);
    }
    char text[kConsoleTextBytes];
    // This cut copy is what the capture, standard error and the file get in either kind of
    // project; only the direct print above is uncut.
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);

    if (Console_CaptureFn capture = Console_capture.load()) capture(text);
    if (Console_outputDebug.load()) {
        std::fputs(text, stderr);
        std::fflush(stderr);
    }
    Console_AppendToFile(m_fileFlag, text);
    if (version2) {
        // Folding never lengthens the text, so a buffer of the same size is enough.
        char folded[kConsoleTextBytes];
        Console_FoldLineBreaks(text, folded);
        std::fputs(folded, stdout);
    }
    std::fflush(stdout);
}

void Console_EnableStartup()
{
    g_startupConsole = &Console_debug;
}

void Console_SetOutputFile(const char* path)
{
    ConsoleFiles& f = Console_Files();
    MutexLock lock(f.lock);
    f.output = path ? path : "";
}

void Console_SetDebugOutputFile(const char* path)
{
    ConsoleFiles& f = Console_Files();
    MutexLock lock(f.lock);
    f.debugOutput = path ? path : "";
}

void Console_SetVersion2Project(bool on)
{
    Console_version2.store(on);
}
void Console_SetOutputDebug(bool on)
{
    Console_outputDebug.store(on);
}
bool Console_OutputDebug()
{
    return Console_outputDebug.load();
}
void Console_SetCapture(Console_CaptureFn capture)
{
    Console_capture.store(capture);
}
