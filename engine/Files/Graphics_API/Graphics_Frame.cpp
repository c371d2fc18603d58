/*
 * Opens and closes the scene of a frame and decides how long to wait before showing it.
 * GR_D3D_EndFrame closes the scene and presents; on the way GR_D3D_PresentSwapChain asks
 * GR_D3D_ChooseSyncInterval, which may run GR_D3D_FrameWait. The shared g_framePacing carries the
 * drift and the recent wait times from frame to frame. When vertical-blank waits fail or run long
 * too often, vsyncFailed hands the pacing back to the main loop's sleep.
 */
#include "Files/Base/Console.h"
#include "Files/Debug/Profiler.h"
#include "Files/Graphics/Graphics_Overlay.h"
#include "Files/Graphics/Graphics_Timing.h"
#include "Files/Graphics_API/Graphics_API.h"
#include "Files/Graphics_API/TexturesM.h"
#include "Files/Graphics_API/VertexBuilderM.h"
#include "Platform/Timing.h"
#include "os/Gpu.h"

TFramePacing g_framePacing;

namespace {
int64_t GraphicsFrame_Clock()
{
    return Timing_NowMicroseconds();
}
void GraphicsFrame_Sleep(int64_t us)
{
    Timing_SleepMicroseconds(us);
}
GR_ClockFn GraphicsFrame_clock = GraphicsFrame_Clock;
GR_SleepFn GraphicsFrame_sleep = GraphicsFrame_Sleep;

void GraphicsFrame_ResetRing()
{
    g_framePacing.writeIndex = g_framePacing.readIndex = g_framePacing.overLong = 0;
}
}  // namespace

// A null argument puts the real clock or sleep back.
void GR_D3D_SetPacingClock(GR_ClockFn clock, GR_SleepFn sleep)
{
    GraphicsFrame_clock = clock ? clock : GraphicsFrame_Clock;
    GraphicsFrame_sleep = sleep ? sleep : GraphicsFrame_Sleep;
}

TDisplayPacing GR_D3D_GetPacing()
{
    TDisplayPacing p;
    p.refreshRate = g_framePacing.refreshRate;
    // Once vertical-blank waits are given up the main loop sleeps again.
    p.vsync = GR_D3D_GetVsync() && !g_framePacing.vsyncFailed;
    p.timingMethodPaces = g_framePacing.sleepTimingMethod;
    return p;
}

// Does nothing while a scene is open, so repeated calls in a frame are harmless to the batch
// counters and timing.
void GR_D3D_BeginScene()
{
    if (g_framePacing.sceneOpen || !GR_D3D_Device()) return;
    // The blit samples the screen texture, so the stages are emptied before it becomes the target.
    GR_D3D_UnbindAllStages();
    GR_D3D_SetRenderTarget(0, GR_D3D_GetScreenTexture());
    g_framePacing.sceneOpen = 1;
    GR_D3D_ResetBatchCounters();
    Timing_BeginFrame();
}

void GR_D3D_EndScene()
{
    if (!g_framePacing.sceneOpen) return;
    if (GR_D3D_Device()) {
        // The last batched draws belong to this frame, so they go out before its fence advances.
        GR_D3D_FlushBatch();
        GR_D3D_AdvanceFrameFence();
    }
    g_framePacing.sceneOpen = 0;
}

bool GR_D3D_StartFrame()
{
    CProfileSection section(kPhaseStartFrame);
    if (!GR_D3D_Device()) return false;
    GR_D3D_BeginScene();
    return true;
}

bool GR_D3D_EndFrame(bool present, bool mayTrail)
{
    CProfileSection section(kPhaseEndFrame);
    IGpu* gpu = GR_D3D_Device();
    if (!gpu) return false;
    if (g_framePacing.sceneOpen) Common_DrawOverlay();
    GR_D3D_EndScene();
    if (present) {
        const int64_t start = GraphicsFrame_clock();
        // The gate is consulted just for frames that may trail. The setting is turned off again
        // after the present, so a present made elsewhere does not trail.
        gpu->SetPresentTrailing(mayTrail && g_framePacing.trailGate.Present(start));
        GR_D3D_Present();
        gpu->SetPresentTrailing(false);
        // The pacing wait, measured in GR_D3D_ChooseSyncInterval, is taken out so that the figure
        // covers the presenting alone.
        g_framePacing.presentTime = GraphicsFrame_clock() - start - g_framePacing.presentWaitTime;
    } else {
        GR_D3D_FrameWait();
        g_framePacing.presentTime = 0;
    }
    return true;
}

void GR_D3D_FinishPresent()
{
    if (IGpu* gpu = GR_D3D_Device()) gpu->FinishPresent();
}

bool GR_D3D_PresentWaiting()
{
    const IGpu* gpu = GR_D3D_Device();
    return gpu && gpu->PresentWaiting();
}

// Sleeps through most of the spare time, then waits for the vertical blank. True means no wait was
// made, because the frame was late or no vertical blanks are asked for; false means it waited or a
// display reset is due.
bool GR_D3D_FrameWait()
{
    TFramePacing& p = g_framePacing;
    const float refreshPeriod = 1000000.0f / p.refreshRate;
    const int64_t framePeriod = int64_t(1000000.0 / double(p.targetFrameRate > 0 ? p.targetFrameRate : 1));
    const int64_t startOfLast = p.previousTime;
    const int64_t now = GraphicsFrame_clock();
    if (p.previousTime == -1) p.previousTime = now;
    bool result;
    if (p.displayResetCountdown == 1) {
        result = false;
    } else if (p.vblanksPerFrame <= 0) {
        result = true;
    } else if (now - p.previousTime - p.drift >= framePeriod) {
        result = true;  // already late: neither sleep nor wait
    } else {
        const int64_t elapsed = now - p.previousTime;
        // Stops 0.9 of a refresh early, leaving the rest to the vertical blank. At 60 frames and
        // 60 Hz, 1000 us into the frame with no drift, that is 16666 - 15000 - 1000, about 666 us.
        float sleep = float(framePeriod) - 0.9f * refreshPeriod - float(elapsed) + float(p.drift);
        int64_t us = int64_t(sleep);
        us = us < 0 ? 0 : us > 1000000 ? 1000000 : us;
        GraphicsFrame_sleep(us);
        result = false;
        IGpu* gpu = GR_D3D_Device();
        const int64_t waitStart = GraphicsFrame_clock();
        if (!gpu || !gpu->WaitForVerticalBlank()) {
            g_debugConsole->Output(
                "Vsync timing not supported in this output configuration - reverting to sleep-based "
                "timing\n");
            p.vsyncFailed = true;
            GraphicsFrame_ResetRing();
        } else {
            const int64_t took = GraphicsFrame_clock() - waitStart;
            const float limit = 1.1f * refreshPeriod;
            const int newWrite = (p.writeIndex + 1) % 60;
            // The ring is full at 59 samples, as equal indexes mean empty. The oldest leaves, and
            // its share of the overLong count with it, before the new one is counted.
            if (newWrite == p.readIndex) {
                if (float(p.waitSamples[p.readIndex]) > limit) --p.overLong;
                p.readIndex = (p.readIndex + 1) % 60;
            }
            p.waitSamples[p.writeIndex] = took;
            if (float(took) > limit) ++p.overLong;
            p.writeIndex = newWrite;
            if (p.overLong >= 10) {
                g_debugConsole->Output("Vsync wait times out of bounds - reverting to sleep based timing\n");
                p.vsyncFailed = true;
                GraphicsFrame_ResetRing();
            }
        }
    }
    const int64_t now2 = GraphicsFrame_clock();
    p.previousTime = now2;
    if (startOfLast != -1) {
        // A long frame makes the drift negative and shortens the next sleep: 18000 us against
        // 16666 adds -1334. The bound of one refresh either way keeps a long stall from being made
        // up over many frames.
        p.drift += framePeriod - (now2 - startOfLast);
        const int64_t bound = int64_t(refreshPeriod);
        if (p.drift > bound) p.drift = bound;
        if (p.drift < -bound) p.drift = -bound;
    }
    return result;
}

int GR_D3D_ChooseSyncInterval()
{
    TFramePacing& p = g_framePacing;
    p.presentWaitTime = 0;
    if (p.displayResetCountdown == 1) return -1;
    if (!p.sleepTimingMethod && !p.vsyncFailed) {
        const int64_t start = GraphicsFrame_clock();
        const bool late = GR_D3D_FrameWait();
        p.presentWaitTime = GraphicsFrame_clock() - start;
        // A late frame still syncs when vertical blanks are asked for; the interval is 0 when
        // vblanksPerFrame is 0.
        return !late ? 1 : (p.vblanksPerFrame != 0 ? 1 : 0);
    }
    return GR_D3D_GetVsync() ? 1 : 0;
}

void GR_D3D_PresentSwapChain()
{
    const int interval = GR_D3D_ChooseSyncInterval();
    if (interval < 0) return;
    if (IGpu* gpu = GR_D3D_Device()) gpu->Present(interval);
}

void GR_D3D_UpdateRefreshRate()
{
    TFramePacing& p = g_framePacing;
    IGpu* gpu = GR_D3D_Device();
    if (!gpu) return;
    int display = -1;
    const float rate = gpu->DisplayRefreshRate(display);
    // The display's own mode stands for the compositor's rate, which no Linux call reports.
    if (rate > 0.0f) p.compositionRate = p.refreshRate = rate;
    // Wait times measured on another display say nothing about this one, so the samples go and
    // vertical-blank waits get a new try.
    if (display != p.currentDisplay) {
        p.currentDisplay = display;
        p.vsyncFailed = false;
        GraphicsFrame_ResetRing();
    }
    if (p.compositionRate < p.refreshRate) p.refreshRate = p.compositionRate;
}
