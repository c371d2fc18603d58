// The bunnymark game: a controller makes N bunnies (N from the command line's "-bunnies N"),
// each moves with its velocity and gravity and bounces off the room's edges in its Step event
// and draws its sprite in its Draw event with the draw_sprite built-in, called by id as the
// game's compiled functions call built-ins. Start places, speeds and bounces are those of the
// bunnymark anchors (the raw GL loop and the peer engine): a bunny stays wholly inside the room. After 30
// warm-up frames the controller times 300 frames (with "-frames F", the F - 30 frames after the warm-up) and
// prints their mean and median, then ends the game.
#include "Files/Base/Console.h"
#include "Files/Command/Command_Instance.h"
#include "Files/Object/Instance_Class.h"
#include "Files/Room/Room_Class.h"
#include "Files/Run/Run_MainLoop.h"
#include "Files/Sprite/Sprite_Class.h"
#include "Main/QuillbornM.h"
#include "Platform/Timing.h"
#include "game/common/Game_Code.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

namespace {
constexpr int kBunnymark_Warmup = 30, kBunnymark_Frames = 300;
constexpr float kBunnymark_Gravity = 0.5f;

struct TBunnymarkState
{
    uint32_t seed = 12345;
    float maxX = 0, maxY = 0;  // the highest place of a bunny's top left corner
    int64_t last = 0;
    int frame = 0;
    std::vector<int64_t> times;
};
TBunnymarkState Bunnymark_state;

float Bunnymark_Random(float range)
{
    uint32_t& s = Bunnymark_state.seed;
    s = s * 1664525u + 1013904223u;
    return float(s >> 8) / float(1 << 24) * range;
}

// The number after the option on the command line, or fallback.
int Bunnymark_Option(const char* option, int fallback)
{
    for (int i = 0; i + 1 < Runner_ParameterCount(); ++i)
        if (Runner_ParameterString(i) == option) return std::atoi(Runner_ParameterString(i + 1).c_str());
    return fallback;
}

int Bunnymark_Count()
{
    return std::max(1, Bunnymark_Option("-bunnies", 500));
}

int Bunnymark_Timed()
{
    static const int timed =
        std::max(1, Bunnymark_Option("-frames", kBunnymark_Warmup + kBunnymark_Frames) - kBunnymark_Warmup);
    return timed;
}
}  // namespace

void Bunnymark_ControllerCreate(CInstance*, CInstance*, RValue*, int, RValue**)
{
    const CRoom* room = Room_Current();
    const CSprite* sprite = Sprite_Data(0);
    const float w = room ? float(room->m_width) : 640, h = room ? float(room->m_height) : 480;
    Bunnymark_state.maxX = w - float(sprite ? sprite->m_width : 0);
    Bunnymark_state.maxY = h - float(sprite ? sprite->m_height : 0);
    const int n = Bunnymark_Count();
    for (int i = 0; i < n; ++i) Command_CreateInstance(1, 0, 0);
    g_outputConsole->Output("bunnies: %d\n", n);
}

// The frame time is the time between two of the controller's steps.
void Bunnymark_ControllerStep(CInstance*, CInstance*, RValue*, int, RValue**)
{
    TBunnymarkState& s = Bunnymark_state;
    const int64_t now = Timing_NowMicroseconds();
    if (s.frame > kBunnymark_Warmup) s.times.push_back(now - s.last);
    s.last = now;
    if (++s.frame <= kBunnymark_Warmup + Bunnymark_Timed()) return;
    std::vector<int64_t> sorted = s.times;
    std::sort(sorted.begin(), sorted.end());
    int64_t sum = 0;
    for (int64_t t : sorted) sum += t;
    g_outputConsole->Output("frames %d mean %.3f ms median %.3f ms\n", int(sorted.size()),
                            double(sum) / double(sorted.size()) / 1000.0,
                            double(sorted[sorted.size() / 2]) / 1000.0);
    g_pendingRoomCode = kRoomEndGame;
}

void Bunnymark_BunnyCreate(CInstance* self, CInstance*, RValue*, int, RValue**)
{
    self->m_hspeed = 0;
    self->m_vspeed = 0;
    self->m_imageSpeed = 0;
    self->m_x = Bunnymark_Random(Bunnymark_state.maxX);
    self->m_y = Bunnymark_Random(Bunnymark_state.maxY);
    self->m_xstart = Bunnymark_Random(10);  // the velocity, kept in the start fields
    self->m_ystart = Bunnymark_Random(10) - 5;
}

void Bunnymark_BunnyStep(CInstance* self, CInstance*, RValue*, int, RValue**)
{
    const float w = Bunnymark_state.maxX, h = Bunnymark_state.maxY;
    float x = self->m_x + self->m_xstart, y = self->m_y + self->m_ystart;
    self->m_ystart += kBunnymark_Gravity;
    if (x < 0 || x > w) {
        self->m_xstart = -self->m_xstart;
        x = std::clamp(x, 0.0f, w);
    }
    if (y > h) {
        self->m_ystart = -0.85f * self->m_ystart;
        y = h;
        if (Bunnymark_Random(1) > 0.5f) self->m_ystart -= Bunnymark_Random(6);
    } else if (y < 0) {
        self->m_ystart = 0;
        y = 0;
    }
    self->m_x = x;
    self->m_y = y;
}

void Bunnymark_BunnyDraw(CInstance* self, CInstance* other, RValue*, int, RValue**)
{
    Game_Builtin<"draw_sprite">(self, other, {self->m_spriteIndex, 0, double(self->m_x), double(self->m_y)});
}
