/*
 * Clock readings taken at points of a frame are held in one shared state and written as a line of
 * text when the frame ends. The first call to a function here builds that state, which reads the
 * environment and opens the file. The start mark has to come first in a frame, because it clears
 * the flag that tells whether the draw times belong to it.
 */
#include "Files/Run/Run_FrameTimes.h"

#include "Files/Base/Console.h"
#include "os/Clock.h"
#include "os/FileWrite.h"
#include "os/Process.h"

#include <cstdio>
#include <string>

namespace {
struct TFrameTimes
{
    bool on = false;
    CFolderFileWriter file;
    int64_t frameStart = 0, drawStart = 0, drawEnd = 0, presentStart = 0;
    bool drawn = false;

    TFrameTimes()
    {
        const std::string path = Process_GetEnv("ZV_TEST_FRAME_TIMES");
        if (path.empty()) return;
        // "/tmp/a.txt" splits into "/tmp" and "a.txt", "/a.txt" into "/" and "a.txt", and a bare
        // "a.txt" goes to ".".
        const size_t slash = path.rfind('/');
        const std::string folder =
            slash == std::string::npos ? "." : (slash == 0 ? "/" : path.substr(0, slash));
        const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
        std::string why;
        bool link = false;
        if (name.empty() || !file.Open(folder, name, link, why)) {
            g_debugConsole->Output("Frame times: cannot write \"%s\": %s\n", path.c_str(),
                                   name.empty() ? "no file name" : why.c_str());
            return;
        }
        static const char kHead[] = "frame room step_us draw_us present_us\n";
        // Marks stay off unless the header was written; the - 1 leaves out the terminating zero.
        on = file.Write(kHead, sizeof(kHead) - 1, why);
    }
};

TFrameTimes& FrameTimes_State()
{
    static TFrameTimes state;
    return state;
}

int64_t FrameTimes_Now()
{
    return Clock_MonotonicNanoseconds() / 1000;
}
}  // namespace

bool FrameTimes_On()
{
    return FrameTimes_State().on;
}

void FrameTimes_FrameStart()
{
    TFrameTimes& s = FrameTimes_State();
    if (!s.on) return;
    s.frameStart = FrameTimes_Now();
    s.drawn = false;
}

void FrameTimes_DrawStart()
{
    TFrameTimes& s = FrameTimes_State();
    if (s.on) s.drawStart = FrameTimes_Now();
}

void FrameTimes_DrawEnd()
{
    TFrameTimes& s = FrameTimes_State();
    if (!s.on) return;
    s.drawEnd = FrameTimes_Now();
    // Set only here, so a draw that started but never ended counts as 0.
    s.drawn = true;
}

void FrameTimes_PresentStart()
{
    TFrameTimes& s = FrameTimes_State();
    if (s.on) s.presentStart = FrameTimes_Now();
}

void FrameTimes_FrameEnd(int64_t frame, int32_t room)
{
    TFrameTimes& s = FrameTimes_State();
    if (!s.on) return;
    const int64_t end = FrameTimes_Now();
    // A frame whose step ended early (a room change, the game's end) draws nothing.
    const int64_t draw = s.drawn ? s.drawEnd - s.drawStart : 0;
    // With marks at 1000, 5000, 9000 and 9500, draw is 4000 and step 4500, including the 500 after
    // the draw.
    const int64_t step = s.presentStart - s.frameStart - draw;
    char line[96];
    const int n = std::snprintf(line, sizeof(line), "%lld %d %lld %lld %lld\n", (long long)frame, int(room),
                                (long long)step, (long long)draw, (long long)(end - s.presentStart));
    std::string why;
    if (!s.file.Write(line, size_t(n), why)) {
        g_debugConsole->Output("Frame times: writing stopped: %s\n", why.c_str());
        // Later marks return early, so the message appears once.
        s.on = false;
    }
}
