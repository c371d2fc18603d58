/*
 * Records nested time spans for one frame in a fixed array, with a stack of pointers into it for
 * the spans still open. The first push after a frame ends starts the next one, which empties both
 * and opens the outermost span. Closing the frame turns the length of the innermost open span into
 * the frame rate and leaves the recorded spans in the array for drawing.
 */
#include "Files/Graphics/Graphics_Timing.h"

#include "Files/Graphics/Graphics_Overlay.h"
#include "Files/Graphics_API/TexturesM.h"
#include "Files/Graphics_API/VertexBuilderM.h"
#include "Platform/Timing.h"

namespace {
struct TimingState
{
    float fullScale = 0;
    TTimingMarker markers[kTimingMaxMarkers];
    int used = 0;
    TTimingMarker* stack[kTimingMaxMarkers] = {};
    int depth = 0;
    bool frameStarted = false;
    int64_t frameStart = 0;
    float frameRate = 0;
    int64_t frames = 0;
};
TimingState Timing_state;

void Timing_Push(uint32_t colour, const char* name)
{
    TimingState& s = Timing_state;
    if (!s.frameStarted) Timing_BeginFrame();
    if (s.used >= kTimingMaxMarkers) return;
    TTimingMarker& m = s.markers[s.used++];
    m.start = Timing_NowMicroseconds();
    m.end = m.start;
    m.colour = colour;
    m.name = name;
    // Depth cannot pass used here, since each push raises both and a frame start clears both, so
    // the check on used also bounds the stack.
    s.stack[s.depth++] = &m;
}
}  // namespace

void Timing_Setup()
{
    Timing_state.fullScale = 66666.664f;
    Timing_state.used = 0;
    Overlay_Setup();
    Timing_state.frameStarted = false;
}

void Timing_Shutdown()
{
    Overlay_Shutdown();
    // A game started after this one in the same process has no frame before its first.
    Timing_state = TimingState();
}

void Timing_BeginFrame()
{
    TimingState& s = Timing_state;
    s.depth = 0;
    // Set before the push below, which would otherwise begin the frame again and recurse without
    // end.
    s.frameStarted = true;
    s.frameStart = Timing_NowMicroseconds();
    s.used = 0;
    GR_D3D_ResetBatchCounters();
    GR_D3D_ResetStageChangeCount();
    Timing_Push(0xFF000080u, "Total");
}

void Timing_PushMarker(const char* name, uint32_t colour)
{
    Timing_Push(colour, name);
}

void Timing_PopMarker()
{
    TimingState& s = Timing_state;
    if (s.depth == 0) return;
    s.stack[--s.depth]->end = Timing_NowMicroseconds();
}

int Timing_MarkerCount()
{
    return Timing_state.used;
}

float Timing_FrameRate()
{
    return Timing_state.frameRate;
}

int64_t Timing_OverlayFrames()
{
    return Timing_state.frames;
}

const TTimingMarker* Timing_Markers()
{
    return Timing_state.markers;
}

int64_t Timing_FrameStart()
{
    return Timing_state.frameStart;
}

float Timing_FullScale()
{
    return Timing_state.fullScale;
}

float Timing_CloseFrame()
{
    TimingState& s = Timing_state;
    if (!s.frameStarted) Timing_BeginFrame();
    // Taken before the pop, which lowers the depth but stamps the end time into this same marker;
    // a span of 16000 microseconds then gives a rate of 62.5.
    TTimingMarker* total = s.depth > 0 ? s.stack[s.depth - 1] : nullptr;
    Timing_PopMarker();
    const float previousRate = s.frameRate;
    if (total) {
        const int64_t duration = total->end - total->start;
        s.frameRate = duration > 0 ? 1000000.0f / float(duration) : 0.0f;
    }
    ++s.frames;
    return previousRate;
}

void Timing_EndFrame()
{
    Timing_state.frameStarted = false;
}
