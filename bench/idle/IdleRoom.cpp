// The idle room: one object without a sprite in an empty room held at its room speed. Its
// Step event takes the time between two steps; after 60 warm-up frames it times the number of
// frames given by "-frames N" (600 by default), prints how even they were, then ends the game.
#include "Files/Base/Console.h"
#include "Files/Code/Code_Value.h"
#include "Files/Object/Instance_Class.h"
#include "Files/Run/Run_MainLoop.h"
#include "Main/QuillbornM.h"
#include "Platform/Timing.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

namespace {
constexpr int kIdleRoom_Warmup = 60;

struct TIdleRoomState
{
    int64_t last = 0;
    int frame = 0;
    std::vector<int64_t> times;
};
TIdleRoomState IdleRoom_state;

int IdleRoom_Frames()
{
    for (int i = 0; i + 1 < Runner_ParameterCount(); ++i)
        if (Runner_ParameterString(i) == "-frames")
            return std::max(1, std::atoi(Runner_ParameterString(i + 1).c_str()));
    return 600;
}

double IdleRoom_Ms(int64_t us)
{
    return double(us) / 1000.0;
}
}  // namespace

// The frame time is the time between two steps; late frames are those over a tenth longer
// than the room speed's period.
void IdleRoom_TimerStep(CInstance*, CInstance*, RValue*, int, RValue**)
{
    TIdleRoomState& s = IdleRoom_state;
    const int64_t now = Timing_NowMicroseconds();
    if (s.frame > kIdleRoom_Warmup) s.times.push_back(now - s.last);
    s.last = now;
    if (++s.frame <= kIdleRoom_Warmup + IdleRoom_Frames()) return;
    std::vector<int64_t> sorted = s.times;
    std::sort(sorted.begin(), sorted.end());
    const size_t n = sorted.size();
    double sum = 0, squares = 0;
    for (int64_t t : sorted) sum += double(t);
    const double mean = sum / double(n);
    for (int64_t t : sorted) squares += (double(t) - mean) * (double(t) - mean);
    const double period = 1000000.0 / double(std::max(1, g_TargetFrameRate));
    const auto late =
        std::count_if(sorted.begin(), sorted.end(), [&](int64_t t) { return double(t) > 1.1 * period; });
    g_outputConsole->Output(
        "frames %d mean %.3f ms median %.3f ms p1 %.3f ms p99 %.3f ms min %.3f ms max %.3f ms sd %.3f ms "
        "late %d "
        "spin %lld us\n",
        int(n), mean / 1000.0, IdleRoom_Ms(sorted[n / 2]), IdleRoom_Ms(sorted[n / 100]),
        IdleRoom_Ms(sorted[n - 1 - n / 100]), IdleRoom_Ms(sorted.front()), IdleRoom_Ms(sorted.back()),
        std::sqrt(squares / double(n)) / 1000.0, int(late), (long long)Timing_SpinMicroseconds(SleepMargin));
    g_pendingRoomCode = kRoomEndGame;
}
