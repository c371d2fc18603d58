#pragma once

#include "Files/Graphics_API/Graphics_TrailGate.h"

#include <cstdint>
#include <memory>
#include <string>

class IGpu;
class IWindow;
struct GPUTexture;

// Creation flags of GR_D3D_Init.
enum : uint32_t {
    kGRFlagFullscreen = 1u << 0,
    kGRFlagVsync = 1u << 1,
    kGRFlagInterpolate = 1u << 3,
    kGRFlagKeepAspect = 1u << 4,
    kGRFlagShowOnce = 0x4000u,
};

// Start-up of the whole back end on the game window; false when no device can be made.
bool GR_D3D_Init(IWindow* window, int width, int height, uint32_t flags);
// The same on a device the caller made and opened (tests and benchmarks).
bool GR_D3D_InitWithBackend(std::unique_ptr<IGpu> gpu, IWindow* window, int width, int height,
                            uint32_t flags);
bool GR_D3D_StartFrame();
// With mayTrail, the present may trail (IGpu::SetPresentTrailing): the frame goes to the GPU
// and is shown at the next device call that needs it made, so the next frame's own work runs
// beside the GPU's. The main loop's frames trail while g_framePacing.trailGate finds it pays,
// and are finished before the loop waits.
bool GR_D3D_EndFrame(bool present, bool mayTrail = false);
// Shows a trailing frame now; nothing when none waits.
void GR_D3D_FinishPresent();
bool GR_D3D_PresentWaiting();
void GR_D3D_Shutdown();

bool GR_D3D_InitDevice(IWindow* window, int width, int height, uint32_t flags);
bool GR_D3D_CreateDevice();
bool GR_D3D_CreateSwapChain(IWindow* window, int width, int height, uint32_t flags);
void GR_D3D_ReleaseDevice();
// Releases every device object and makes the device again on the same window; textures are
// rebuilt from their sources when next used.
void GR_D3D_RecreateDevice();
// The display-reset path: applies the full-screen request and the pending or remembered size.
void GR_D3D_ResizeWindow();
// Applies a pending windowed size in place (while a display reset counts down).
void GR_D3D_ApplyPendingWindowSize();
// A size asked for by the window layer or a script, applied at the next resize; -1 = none.
void GR_D3D_SetPendingWindowSize(int width, int height);
// Set when the pending size comes from the window itself (the user resized it, or a script
// placed it with window_set_rectangle): the display reset then resizes the swap chain and
// leaves the window where and as it is. Cleared by the reset.
void GR_D3D_SetUserSized(bool on);
bool GR_D3D_GetUserSized();
void GR_D3D_SetFullscreenRequest(bool on);
bool GR_D3D_IsFullscreen();
void GR_D3D_Present();
void GR_D3D_BlitScreenTexture();
void GR_D3D_PresentSwapChain();
// Reports a failed device call: "GPU call failed: <reason>\n\nCall: <call> at line <n> in file <tail>".
void GR_D3D_CheckResult(bool ok, const std::string& reason, const char* call, const char* path, int line);

// The device, or null before start-up and after release.
IGpu* GR_D3D_Device();
bool GR_D3D_IsSoftwareDevice();
IWindow* GR_D3D_Window();

int GR_D3D_GetBackBufferWidth();
int GR_D3D_GetBackBufferHeight();
int GR_Window_GetWidth();  // window client size
int GR_Window_GetHeight();
bool GR_D3D_GetVsync();
void GR_D3D_SetVsync(bool on);
int GR_D3D_GetAALevel();
// The sample counts (2, 4, 8, 16) the device supports, one bit each.
uint32_t GR_D3D_GetMSAAMask();
void GR_D3D_SetAALevel(int level);
bool GR_D3D_GetInterpolate();
bool GR_D3D_GetKeepAspect();
void GR_D3D_SetKeepAspect(bool on);
GPUTexture* GR_D3D_GetScreenTexture();
GPUTexture* GR_D3D_GetWhiteTexture();
// The 1x1 white texture slot made at start-up for untextured drawing, -1 before.
int GR_D3D_GetWhiteTextureSlot();

// The data file's header switches on layers and cameras; set by the loader.
extern bool g_GR_Version2Project;

// What the main loop's pacing reads of the display: the refresh rate, whether vertical sync is
// on (and vertical-blank timing has not been given up), and the two ways pacing is handed to
// the back end (the sleep timing method of display_set_timing_method, the back end's own wait).
struct TDisplayPacing
{
    float refreshRate = 60;
    bool vsync = true;
    bool baseSyncInterval = true;
    bool timingMethodPaces = false;
    bool backEndFrameWait = false;
};
TDisplayPacing GR_D3D_GetPacing();
// After the start-up textures are made: the pending draws go and the stages and render states
// are back at their start values.
void GR_D3D_SettleAfterTextures();

// Frame begin, end and pacing. The main loop sets the four inputs each pass.
struct TFramePacing
{
    int targetFrameRate = 60;
    int vblanksPerFrame = 0;  // 0: do not wait for vertical blank
    bool sleepTimingMethod = false;
    int displayResetCountdown = 0;  // 1: a display reset happens in this pass
    float refreshRate = 60.0f;
    float compositionRate = 60.0f;
    int currentDisplay = -1;
    bool vsyncFailed = false;
    int sceneOpen = 0;
    int64_t previousTime = -1;
    int64_t drift = 0;
    int64_t waitSamples[60] = {};
    int writeIndex = 0, readIndex = 0, overLong = 0;
    int64_t presentWaitTime = 0;
    int64_t presentTime = 0;
    CPresentTrailGate trailGate;  // whether the main loop's present trails
};
extern TFramePacing g_framePacing;

void GR_D3D_BeginScene();
void GR_D3D_EndScene();
bool GR_D3D_FrameWait();
// Sync interval for this present: -1 when nothing is presented this pass.
int GR_D3D_ChooseSyncInterval();
void GR_D3D_UpdateRefreshRate();
// Test seam: the clock and the sleep the pacing uses (microseconds).
using GR_ClockFn = int64_t (*)();
using GR_SleepFn = void (*)(int64_t us);
void GR_D3D_SetPacingClock(GR_ClockFn clock, GR_SleepFn sleep);

// Reports of the back end that reach the player: a message box, and the non-fatal
// runtime error route.
void Graphics_MessageBox(const char* text);
void Graphics_RuntimeError(const char* text);
// Called before any dialog or message box is shown, so the display can give way to it; a
// desktop window needs nothing.
void GR_Display_PrepareForDialog();

// The data file's display mode at start: full screen then uses the closest mode the display
// offers; a field of -1 (or 0) keeps the desktop's. The desktop's own mode is never changed.
// False when there is no window or no such mode.
bool GR_D3D_ChangeDisplayMode(int width, int height, int refresh, int depth);

// The GUI layer's size and its maximise setting (display_set_gui_size and
// display_set_gui_maximise); an offset of kGUINoOffset means none.
constexpr float kGUINoOffset = 2147483648.0f;
struct TGUISettings
{
    int32_t width = -1, height = -1;  // -1: not set
    bool maximise = false;
    float xscale = 1, yscale = 1;
    float xoffset = kGUINoOffset, yoffset = kGUINoOffset;
};
TGUISettings& Display_GUISettings();
