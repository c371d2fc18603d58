/*
 * Formats each message into a 1024-byte buffer, cutting longer text short, and passes it to the
 * installed sink, or to stderr while none is set.
 */
#include "os/Log.h"

#include <atomic>
#include <cstdarg>
#include <cstdio>

namespace {
std::atomic<OsLogFn> PosixLog_sink{nullptr};
}  // namespace

void Os_SetLogSink(OsLogFn sink)
{
    PosixLog_sink.store(sink);
}

void Os_Log(const char* format, ...)
{
    char line[1024];
    va_list args;
    va_start(args, format);
    std::vsnprintf(line, sizeof line, format, args);
    va_end(args);
    if (OsLogFn sink = PosixLog_sink.load()) {
        sink(line);
    } else {
        std::fputs(line, stderr);
        std::fflush(stderr);
    }
}
