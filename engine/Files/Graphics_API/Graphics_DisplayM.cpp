/*
 * Brings the GPU device up on a window, resizes it, puts finished frames on screen and tears it
 * down, with one shared record holding the sizes, flags and textures. GR_D3D_Init runs through
 * GR_D3D_InitDevice and GR_D3D_CreateDevice to the swap chain, the screen textures and the
 * built-in shaders, in that order. Frames are drawn into a screen texture of the window's size,
 * which GR_D3D_Present then stretches over the swap chain. Size and full-screen requests are just
 * recorded until GR_D3D_ResizeWindow or GR_D3D_ApplyPendingWindowSize acts on them. Device objects
 * must be let go before the device itself, an order GR_D3D_ReleaseDevice keeps.
 */
#include "Files/Graphics_API/Graphics_API.h"

#include "Files/Base/Console.h"
#include "Files/Buffer/Buffer_Vertex.h"
#include "Files/Code/Code_Error.h"
#include "Files/Graphics/Graphics_3D_Model.h"
#include "Files/Graphics/Graphics_Screen.h"
#include "Files/Graphics/Graphics_Shader.h"
#include "Files/Graphics/Graphics_Surface.h"
#include "Files/Graphics/Graphics_Texture.h"
#include "Files/Graphics/Graphics_Timing.h"
#include "Files/Graphics/Graphics_Window.h"
#include "Files/Graphics/Graphics_WindowM.h"
#include "Files/Graphics_API/GPUState_Class.h"
#include "Files/Graphics_API/Graphics_Settings.h"
#include "Files/Graphics_API/Graphics_View.h"
#include "Files/Graphics_API/ShaderM.h"
#include "Files/Graphics_API/StateManagerM.h"
#include "Files/Graphics_API/TexturesM.h"
#include "Files/Graphics_API/VertexBuilderM.h"
#include "Files/Graphics_API/VertexFormatM.h"
#include "Files/Support/Support_Main.h"
#include "os/Gpu.h"
#include "os/Window.h"

#include <cstdio>
#include <cstring>
#include <vector>

bool g_GR_Version2Project = false;

namespace {
// Three sizes live side by side: swap is what GR_D3D_CreateSwapChain was last given, back is the
// back buffer the game is told of, window is the client size the screen texture is made at. A
// resize moves them at different steps, so code here must pick the one it means.
struct GraphicsDisplay
{
    std::unique_ptr<IGpu> gpu;
    std::unique_ptr<IGpu> pending;  // a device handed in by GR_D3D_InitWithBackend
    IWindow* window = nullptr;
    uint32_t flags = 0;
    int swapWidth = 0, swapHeight = 0;
    int backWidth = 0, backHeight = 0;
    int windowWidth = 0, windowHeight = 0;
    bool software = false;
    // Requested is what was asked for, achieved is what the window granted. GR_D3D_ResizeWindow
    // compares the two to see whether it is entering or leaving full screen.
    bool fullscreenRequested = false, fullscreenAchieved = false;
    uint32_t msaaMask = 0;
    int aaLevel = 0;
    bool vsync = false, interpolate = false, keepAspect = false;
    // The window stays unshown until the first present, which clears this.
    bool showPending = true;
    int rememberedWidth = 0, rememberedHeight = 0;  // the last windowed size
    // -1 when there is no windowed size to return to; a value of 0 or more also marks that full
    // screen has yet to be left.
    int savedWidth = -1, savedHeight = -1;          // to return to after a full-screen start
    int pendingWidth = -1, pendingHeight = -1;
    bool userSized = false;  // the pending size is the window's own: the reset leaves the window
    // Set around the swap chain call of a resize; it just selects the console message there.
    bool resizing = false;
    GPUTexture* screen = nullptr;
    GPUTexture* white = nullptr;
    int whiteSlot = -1;
};
GraphicsDisplay GraphicsDisplay_state;

// Needs the maximum texture size and the window size to be known, so both device paths call it
// after those are in place.
void GraphicsDisplay_CreateScreenTextures()
{
    GraphicsDisplay& d = GraphicsDisplay_state;
    // 16 texels a side, or the device's limit if that is smaller.
    const int size = GR_D3D_GetMaxTextureSize() < 16 ? GR_D3D_GetMaxTextureSize() : 16;
    d.white = GR_D3D_CreateTexture(size, size, 1, 0, kTexFormatRGBA8);
    std::vector<uint32_t> px(size_t(size) * size_t(size), 0xFFFFFFFFu);
    Texture_UploadPixels(d.white, size, size, px.data());
    // At least 1 by 1, so a window reporting a zero size still gets a texture.
    d.screen =
        GR_D3D_CreateTexture(d.windowWidth > 0 ? d.windowWidth : 1, d.windowHeight > 0 ? d.windowHeight : 1,
                             0, kTexCreateRenderTarget | kTexCreateNoFlush, kTexFormatRGBA8);
    GR_D3D_EnsureTexture(d.screen, true, -1);
}

void GraphicsDisplay_FreeScreenTextures()
{
    GraphicsDisplay& d = GraphicsDisplay_state;
    GPUTexture* screen = d.screen;
    GPUTexture* white = d.white;
    // The screen texture is the target of every level while the device lives; unbind it first
    // so that freeing it is not taken for freeing a surface still in use.
    GR_D3D_ResetRenderTargets();
    // The record drops its pointers before the frees, so nothing can fetch a texture from it that
    // is on its way out.
    d.screen = d.white = nullptr;
    GR_D3D_FreeTexture(screen);
    GR_D3D_FreeTexture(white);
}
}  // namespace

IGpu* GR_D3D_Device()
{
    return GraphicsDisplay_state.gpu.get();
}
bool GR_D3D_IsSoftwareDevice()
{
    return GraphicsDisplay_state.software;
}
IWindow* GR_D3D_Window()
{
    return GraphicsDisplay_state.window;
}
int GR_D3D_GetBackBufferWidth()
{
    return GraphicsDisplay_state.backWidth;
}
int GR_D3D_GetBackBufferHeight()
{
    return GraphicsDisplay_state.backHeight;
}
int GR_Window_GetWidth()
{
    return GraphicsDisplay_state.windowWidth;
}
int GR_Window_GetHeight()
{
    return GraphicsDisplay_state.windowHeight;
}
bool GR_D3D_GetVsync()
{
    return GraphicsDisplay_state.vsync;
}
// No device call is made here; the pacing code reads the value when it chooses a sync interval.
void GR_D3D_SetVsync(bool on)
{
    GraphicsDisplay_state.vsync = on;
}
int GR_D3D_GetAALevel()
{
    return GraphicsDisplay_state.aaLevel;
}
uint32_t GR_D3D_GetMSAAMask()
{
    return GraphicsDisplay_state.msaaMask;
}
// A level the mask does not hold turns antialiasing off. With a mask of 14 (2, 4 and 8 samples), 4
// is kept, while 16 and negative levels become 0.
void GR_D3D_SetAALevel(int level)
{
    GraphicsDisplay_state.aaLevel =
        (level > 0 && (GraphicsDisplay_state.msaaMask & uint32_t(level))) ? level : 0;
}
bool GR_D3D_GetInterpolate()
{
    return GraphicsDisplay_state.interpolate;
}
bool GR_D3D_GetKeepAspect()
{
    return GraphicsDisplay_state.keepAspect;
}
void GR_D3D_SetKeepAspect(bool on)
{
    GraphicsDisplay_state.keepAspect = on;
}
GPUTexture* GR_D3D_GetScreenTexture()
{
    return GraphicsDisplay_state.screen;
}
GPUTexture* GR_D3D_GetWhiteTexture()
{
    return GraphicsDisplay_state.white;
}
int GR_D3D_GetWhiteTextureSlot()
{
    return GraphicsDisplay_state.whiteSlot;
}

void GR_D3D_CheckResult(bool ok, const std::string& reason, const char* call, const char* path, int line)
{
    if (ok) return;
    const char* tail = path ? path : "";
    // Moves on to the last separator, which stays in the text: "a/b/c.cpp" is reported as
    // "/c.cpp".
    for (const char* p = tail; *p; ++p)
        if (*p == '/' || *p == '\\') tail = p;
    // A longer reason is cut at 1023 characters by snprintf.
    char text[1024];
    std::snprintf(text, sizeof text, "GPU call failed: %s\n\nCall: %s at line %d in file %s", reason.c_str(),
                  call ? call : "", line, tail);
    Graphics_MessageBox(text);
}

// The device waits in the record until GR_D3D_CreateDevice moves it out. It serves one creation; a
// later GR_D3D_RecreateDevice finds none pending and makes a standard back end.
bool GR_D3D_InitWithBackend(std::unique_ptr<IGpu> gpu, IWindow* window, int width, int height, uint32_t flags)
{
    GraphicsDisplay_state.pending = std::move(gpu);
    return GR_D3D_Init(window, width, height, flags);
}

bool GR_D3D_Init(IWindow* window, int width, int height, uint32_t flags)
{
    GraphicsDisplay& d = GraphicsDisplay_state;
    int cw = width, ch = height;
    if (window) window->GetSize(cw, ch);
    d.windowWidth = cw;
    d.windowHeight = ch;
    // The render size is the smaller of the game's size and the client area, per axis: 1280 by 720
    // asked for in a 1024 by 768 window gives 1024 by 720.
    const int rw = width < cw ? width : cw, rh = height < ch ? height : ch;
    if (!GR_D3D_InitDevice(window, rw, rh, flags)) return false;
    GR_D3D_ResetWorldMatrix();
    GR_Texture_ClearTable();
    g_GPUState.SetDefaults();
    GR_D3D_RestoreStates();
    GR_D3D_SetRenderSize(rw, rh);
    GR_D3D_Clear(0, 1.0f, 0, 3);
    if (d.gpu) {
        GR_D3D_FlushBatch();
        GR_D3D_SetViewport(0, 0, rw, rh);
    }
    GR_SetViewArea(0, 0, float(rw), float(rh), 0);
    // The slot number is kept until shutdown, so a further start without one in between reuses it.
    if (d.whiteSlot < 0) {
        const uint32_t pixel = 0xFFFFFFFFu;
        d.whiteSlot = GR_Texture_CreateFromPixels(1, 1, reinterpret_cast<const uint8_t*>(&pixel), 4);
    }
    // The application surface starts at the game's window size; the overlay gets its font.
    GR_AppSurface_Reset(width, height);
    Timing_Setup();
    return d.gpu != nullptr;
}

// Full screen comes first because it changes the size that the swap chain and screen texture are
// then made with. On failure it returns before any device object is made.
bool GR_D3D_InitDevice(IWindow* window, int width, int height, uint32_t flags)
{
    GraphicsDisplay& d = GraphicsDisplay_state;
    d.fullscreenRequested = d.fullscreenAchieved = (flags & kGRFlagFullscreen) != 0;
    d.rememberedWidth = width;
    d.rememberedHeight = height;
    if (d.fullscreenRequested && window) {
        // The windowed size is noted before the switch, for GR_D3D_ResizeWindow to go back to.
        d.savedWidth = width;
        d.savedHeight = height;
        d.fullscreenAchieved = window->SetFullscreen(true);
        // Read back whether or not full screen was granted, so the sizes below are the window's
        // real ones.
        window->GetSize(d.windowWidth, d.windowHeight);
        width = d.windowWidth;
        height = d.windowHeight;
    }
    d.aaLevel = 0;
    d.vsync = (flags & kGRFlagVsync) != 0;
    // GR_D3D_CreateDevice takes the window from the record, so this must be set before it.
    d.window = window;
    if (!GR_D3D_CreateDevice()) return false;
    GR_D3D_CreateSwapChain(window, width, height, flags);
    // Must precede the screen textures, whose white one is sized from this limit. Larger device
    // limits are capped at 16384.
    GR_D3D_SetMaxTextureSize(d.gpu->MaxTextureSize() < 16384 ? d.gpu->MaxTextureSize() : 16384);
    GR_D3D_ResetRenderTargets();
    GraphicsDisplay_CreateScreenTextures();
    GR_D3D_CreateBuiltinShaders();
    // A fresh device holds none of the states set so far, so all of them are marked to be sent
    // again.
    g_StateManager.MarkDirty(0xFFFFFFFFu);
    d.interpolate = (flags & kGRFlagInterpolate) != 0;
    d.keepAspect = (flags & kGRFlagKeepAspect) != 0;
    d.msaaMask = d.gpu->MultisampleMask();
    d.showPending = true;
    return true;
}

bool GR_D3D_CreateDevice()
{
    GraphicsDisplay& d = GraphicsDisplay_state;
    std::string why;
    if (d.pending) {
        d.gpu = std::move(d.pending);
        // A handed-in device that will not open is dropped, which leaves the same null as a failed
        // creation and takes the same error path below.
        if (!d.gpu->Open(d.window, why)) d.gpu.reset();
    } else {
        d.gpu = Gpu_CreateBackend(d.window, why);
    }
    GR_D3D_CheckResult(d.gpu != nullptr, why, "", __FILE__, __LINE__);
    if (!d.gpu) return false;
    const std::string name = d.gpu->RendererName();
    // Mesa's software rasterisers stand where a software device would.
    d.software = name.find("llvmpipe") != std::string::npos || name.find("softpipe") != std::string::npos;
    g_debugConsole->Output(d.software ? "DirectX11: Using warp device\n"
                                      : "DirectX11: Using hardware device\n");
    return true;
}

// Records the sizes and flags, then blackens the output. The record is updated even without a
// device, in which case the result is false.
bool GR_D3D_CreateSwapChain(IWindow* window, int width, int height, uint32_t flags)
{
    GraphicsDisplay& d = GraphicsDisplay_state;
    d.window = window;
    d.flags = flags;
    d.swapWidth = d.backWidth = width;
    d.swapHeight = d.backHeight = height;
    if (!d.gpu) return false;
    if (d.resizing) g_debugConsole->Output("Resizing swap chain...");
    const GpuHandle none[4] = {0, 0, 0, 0};
    // Unbound first, so the clear does not land on a texture left as a target.
    d.gpu->SetRenderTargets(none, 0);
    GR_D3D_SetViewportRect(0, 0, width, height);
    const float black[4] = {0, 0, 0, 1};
    d.gpu->Clear(1, black, 1.0f, 0);
    // The pending size ends here, so a caller must have copied what it needs from it beforehand.
    d.pendingWidth = d.pendingHeight = -1;
    return true;
}

void GR_D3D_SetPendingWindowSize(int width, int height)
{
    GraphicsDisplay_state.pendingWidth = width;
    GraphicsDisplay_state.pendingHeight = height;
}

void GR_D3D_SetUserSized(bool on)
{
    GraphicsDisplay_state.userSized = on;
}
bool GR_D3D_GetUserSized()
{
    return GraphicsDisplay_state.userSized;
}

// Takes effect at the next GR_D3D_ResizeWindow; the window is not touched here.
void GR_D3D_SetFullscreenRequest(bool on)
{
    GraphicsDisplay_state.fullscreenRequested = on;
}
bool GR_D3D_IsFullscreen()
{
    return GraphicsDisplay_state.fullscreenAchieved;
}

// Settles the new sizes first, then the window, then the swap chain, and last the screen texture.
// For example, a game started at 1280 by 720 in full screen on a 1920 by 1080 display gets 1280 by
// 720 as its pending size on leaving, and its window is placed at 320, 180.
void GR_D3D_ResizeWindow()
{
    GraphicsDisplay& d = GraphicsDisplay_state;
    GR_D3D_FinishPresent();  // the frame trailing is shown at the size it was drawn for
    g_framePacing.vsyncFailed = false;
    const bool leaving = !d.fullscreenRequested && d.savedWidth >= 0;
    if (leaving) {
        // A size asked for explicitly wins over the one saved when full screen began.
        if (d.pendingWidth < 0) {
            d.pendingWidth = d.savedWidth;
            d.pendingHeight = d.savedHeight;
        }
        d.savedWidth = d.savedHeight = -1;
    }
    const bool pending = d.pendingWidth >= 0;
    const int tw = pending ? d.pendingWidth : d.backWidth, th = pending ? d.pendingHeight : d.backHeight;
    // Worked out now, because the branches below overwrite the back buffer size it is compared
    // with.
    const bool unchanged = tw == d.backWidth && th == d.backHeight;
    if (d.fullscreenRequested) {
        if (!d.fullscreenAchieved && d.window) {
            // The client size is still the windowed one at this point; GetSize below replaces it
            // with the full-screen size.
            d.rememberedWidth = d.windowWidth;
            d.rememberedHeight = d.windowHeight;
            // A size saved earlier is kept, so repeated resets in full screen do not replace it.
            if (d.savedWidth < 0) {
                d.savedWidth = d.windowWidth;
                d.savedHeight = d.windowHeight;
            }
        }
        d.fullscreenAchieved = d.window && d.window->SetFullscreen(true);
        if (d.window) d.window->GetSize(d.windowWidth, d.windowHeight);
        d.backWidth = d.windowWidth;
        d.backHeight = d.windowHeight;
        // A size asked for during full screen does not reach the window; it is stored as the
        // remembered size.
        if (pending) {
            d.rememberedWidth = d.pendingWidth;
            d.rememberedHeight = d.pendingHeight;
        }
        if (!unchanged) g_debugConsole->Output("Resizing fullscreen window...");
    } else {
        if (d.fullscreenAchieved && d.window) d.window->SetFullscreen(false);
        d.fullscreenAchieved = false;
        if (pending) {
            d.backWidth = d.rememberedWidth = d.pendingWidth;
            d.backHeight = d.rememberedHeight = d.pendingHeight;
            if (!unchanged) {
                d.windowWidth = d.pendingWidth;
                d.windowHeight = d.pendingHeight;
            }
        } else if (!unchanged) {
            d.backWidth = d.windowWidth = d.rememberedWidth;
            d.backHeight = d.windowHeight = d.rememberedHeight;
        }
        // A size the user gave the window (or a script with its position) is already the
        // window's: only the swap chain follows. Coming back from full screen always resizes.
        if (!unchanged && d.window && (!d.userSized || leaving)) {
            g_debugConsole->Output("Resizing window...");
            d.window->SetSize(d.windowWidth, d.windowHeight);
            int dw = 0, dh = 0;
            if (d.window->GetDisplaySize(dw, dh))
                d.window->SetPosition((dw - d.windowWidth) / 2, (dh - d.windowHeight) / 2);
        }
    }
    d.resizing = true;
    GR_D3D_CreateSwapChain(d.window, d.backWidth, d.backHeight, d.flags);
    d.resizing = false;
    // The screen texture follows the window's client size.
    if (d.gpu) {
        // The old texture leaves the record and the target slots before it is freed, so neither is
        // left pointing at it.
        GPUTexture* old = d.screen;
        d.screen = nullptr;
        for (int i = 0; i < 4; ++i)
            if (GR_D3D_GetRenderTarget(i) == old) GR_D3D_SetRenderTarget(i, nullptr);
        GR_D3D_FreeTexture(old);
        d.screen = GR_D3D_CreateTexture(d.windowWidth > 0 ? d.windowWidth : 1,
                                        d.windowHeight > 0 ? d.windowHeight : 1, 0,
                                        kTexCreateRenderTarget | kTexCreateNoFlush, kTexFormatRGBA8);
        GR_D3D_EnsureTexture(d.screen, true, -1);
    }
    GR_D3D_SetRenderSize(d.backWidth, d.backHeight);
    GR_D3D_Clear(0, 1.0f, 0, 3);
    d.pendingWidth = d.pendingHeight = -1;
    d.userSized = false;
}

// Resizes just the window and the render size. The pending size stays set and the back buffer size
// stays old, so the reset that follows still sees a change and brings the swap chain along.
void GR_D3D_ApplyPendingWindowSize()
{
    GraphicsDisplay& d = GraphicsDisplay_state;
    if (d.fullscreenRequested || d.pendingWidth < 0 || !d.window) return;
    GR_D3D_FinishPresent();
    d.window->SetSize(d.pendingWidth, d.pendingHeight);
    // Read back, since the window may end up at another size than the one asked for.
    d.window->GetSize(d.windowWidth, d.windowHeight);
    GR_D3D_SetRenderSize(d.pendingWidth, d.pendingHeight);
}

// Follows the device part of start-up again with the stored window, sizes and flags. If no device
// can be made, the record is left with a null one and the frame calls return early.
void GR_D3D_RecreateDevice()
{
    GraphicsDisplay& d = GraphicsDisplay_state;
    GR_D3D_ReleaseDevice();
    if (!GR_D3D_CreateDevice()) return;
    GR_D3D_CreateSwapChain(d.window, d.swapWidth, d.swapHeight, d.flags);
    GR_D3D_ResetRenderTargets();
    GraphicsDisplay_CreateScreenTextures();
    GR_D3D_CreateBuiltinShaders();
    g_StateManager.MarkDirty(0xFFFFFFFFu);
    // Sends the kept GPU state to the new device, which starts without it.
    g_GPUState.FlushAll();
}

namespace {
// Sorts one event drained while the window first appears. The quit flag is set but not cleared
// here, so it survives the events that follow it.
void GraphicsDisplay_KeepShowingEvent(const TWindowEvent& ev, bool& quit)
{
    switch (ev.kind) {
        case TWindowEvent::Quit:
            quit = true;
            break;
        case TWindowEvent::Resized:
        case TWindowEvent::FocusGained:
        case TWindowEvent::FocusLost:
        case TWindowEvent::Other:
            break;
        default:
            Window_HoldForPump(ev);
            break;
    }
}
}  // namespace

void GR_D3D_Present()
{
    GraphicsDisplay& d = GraphicsDisplay_state;
    if (d.showPending && d.window) {
        d.window->Show();
        TWindowEvent ev;
        // Kept from the window's first showing: let the pump settle it once (or ten times).
        // The showing's own size and focus changes go; a quit is posted again, and the input
        // (keys, mouse, a close asked for) waits for the main loop's pump, so nothing the
        // player did during start-up is lost.
        bool quit = false;
        // The inner loop empties the queue; the outer one repeats that to catch events arriving a
        // little later.
        for (int i = 0, n = (d.flags & kGRFlagShowOnce) ? 1 : 10; i < n; ++i)
            while (d.window->PollEvent(ev)) GraphicsDisplay_KeepShowingEvent(ev, quit);
        // Posted after the draining, and once, however many quits were taken out.
        if (quit) Window_PostQuit();
    }
    d.showPending = false;
    GR_D3D_BlitScreenTexture();
    GR_D3D_PresentSwapChain();
    GR_D3D_UpdateRefreshRate();
}

// Draws the screen texture as one quad over the whole swap chain, then puts targets, matrices and
// viewport back for the game's next draws.
void GR_D3D_BlitScreenTexture()
{
    GraphicsDisplay& d = GraphicsDisplay_state;
    if (!d.gpu || !d.screen) return;
    // Draws still batched belong to the current target, so they go out before it is changed.
    GR_D3D_FlushBatch();
    GR_D3D_PushRenderTargets();
    for (int i = 0; i < 4; ++i) GR_D3D_SetRenderTarget(i, nullptr);
    Matrix saved[3], id;
    for (int i = 0; i < 3; ++i) GR_D3D_GetMatrix(i, saved[i]);
    id.SetIdentity();
    // With all three matrices at identity, the corner positions of -1 to 1 span the viewport
    // exactly.
    GR_D3D_SetMatrices(&id, &id, &id);
    GR_D3D_InvalidateCullRect();
    // Turned off before Save, so the saved set has blending off too. That is why it is switched on
    // again after Restore, whatever it was on entry.
    g_StateManager.EditValues().blendEnable = false;
    g_StateManager.Save();
    TStateValues& v = g_StateManager.EditValues();
    v.colourWriteMask = 15;
    v.alphaTestEnable = false;
    v.cullMode = 0;
    v.depthEnable = false;
    g_StateManager.MarkDirty(kSMDirtyAllStates);
    int vx, vy, vw, vh;
    GR_D3D_GetViewport(vx, vy, vw, vh);
    GR_D3D_SetViewportRect(0, 0, d.swapWidth, d.swapHeight);
    auto* q = static_cast<VertexPosColourTex*>(
        GR_D3D_AllocVerts(kPrimTriangleStrip, d.screen, kVertexFormatPosColourTex, 4));
    // The lower left corner (-1, -1) takes texture coordinate (0, 1), so the texture's v runs
    // downwards on screen.
    q[0] = {0, 1, 0xFFFFFFFFu, -1, -1, 0};
    q[1] = {0, 0, 0xFFFFFFFFu, -1, 1, 0};
    q[2] = {1, 1, 0xFFFFFFFFu, 1, -1, 0};
    q[3] = {1, 0, 0xFFFFFFFFu, 1, 1, 0};
    // The quad must go out before the matrices and states it relies on are put back.
    GR_D3D_FlushBatch();
    GR_D3D_SetMatrices(&saved[kMatrixWorld], &saved[kMatrixView], &saved[kMatrixProjection]);
    g_StateManager.Restore();
    g_StateManager.EditValues().blendEnable = true;
    GR_D3D_SetViewportRect(0, 0, d.backWidth, d.backHeight);
    GR_D3D_PopRenderTargets();
    // Set last, so the viewport read on entry is what stands after the targets are popped.
    GR_D3D_SetViewportRect(vx, vy, vw, vh);
}

void GR_D3D_SettleAfterTextures()
{
    if (!GR_D3D_Device()) return;
    // Making the start-up textures leaves them bound on the stages they were uploaded through.
    GR_D3D_FlushBatch();
    GR_D3D_UnbindAllStages();
    GR_D3D_RestoreStates();
}

// The surfaces, textures, buffers, state and shader objects go while the device still exists to
// release them; resetting it must stay the last step. A second call finds no device and does
// nothing.
void GR_D3D_ReleaseDevice()
{
    GraphicsDisplay& d = GraphicsDisplay_state;
    if (!d.gpu) return;
    GR_Surface_FreeAll();
    GraphicsDisplay_FreeScreenTextures();
    VertexBuffer_ReleaseGPUBuffers();
    Model_ReleaseGPUBuffers();
    GR_D3D_ReleaseBatchObjects();
    g_StateManager.ReleaseAll();
    GR_D3D_FlushAllTextures(true);
    GR_D3D_ResetRenderTargets();
    ShaderObject_ReleaseDeviceObjects();
    d.gpu.reset();
}

void GR_D3D_Shutdown()
{
    GraphicsDisplay& d = GraphicsDisplay_state;
    if (d.whiteSlot >= 0) GR_Texture_Free(d.whiteSlot);
    // Back to -1, so that the next GR_D3D_Init makes a new white texture.
    d.whiteSlot = -1;
    Timing_Shutdown();
    GR_D3D_ReleaseDevice();
    // A scene still open goes with the device: the next device's first frame begins its own.
    g_framePacing.sceneOpen = 0;
    // After the device is gone: the shader objects' device parts went with it.
    Shader_FreeAll();
    VertexBuffer_FreeAll();
    Model_FreeAll();
    VertexFormat_FreeAll();
    d.window = nullptr;
    d.userSized = false;
}

void Graphics_MessageBox(const char* text)
{
    Support_ShowMessageBox(text);
}

void Graphics_RuntimeError(const char* text)
{
    Error_ReportFatal(text, false);
}

void GR_Display_PrepareForDialog() {}

// One record for the whole program, made with its defaults on the first call. Callers change it
// through the reference.
TGUISettings& Display_GUISettings()
{
    static TGUISettings settings;
    return settings;
}

bool GR_D3D_ChangeDisplayMode(int width, int height, int refresh, int depth)
{
    IWindow* window = Window_Get();
    // Negative fields become 0, the value for keeping the desktop's: 1280, 720, -1, 0 is passed on
    // as 1280, 720, 0, 0. If all four end up 0, nothing was asked for and the result is false.
    const auto keep = [](int v) { return v > 0 ? v : 0; };
    if (!window || (keep(width) | keep(height) | keep(refresh) | keep(depth)) == 0) return false;
    return window->RequestDisplayMode(keep(width), keep(height), keep(refresh), keep(depth));
}
