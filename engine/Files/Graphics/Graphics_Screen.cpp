/*
 * Draws one complete frame and places everything in it: the application surface, the room's views,
 * the GUI and the cursor. GR_DrawScreen sets the order: it brings the surface up to date, runs
 * Pre-Draw on the window, draws the views or the whole room into the surface, then returns to the
 * window for Post-Draw, the surface itself, the GUI events and the cursor. The surface's settings,
 * the current view, the port scale and the drawing time are shared by these steps. Calls that
 * enable or resize the surface just record the wish, which the next frame's
 * Screen_UpdateAppSurface carries out.
 */
#include "Files/Graphics/Graphics_Screen.h"

#include "Files/Code/Code_Error.h"
#include "Files/Command/Command_Screen.h"
#include "Files/Debug/Profiler.h"
#include "Files/Graphics/Graphics_Camera.h"
#include "Files/Graphics/Graphics_Colour.h"
#include "Files/Graphics/Graphics_DrawView.h"
#include "Files/Graphics/Graphics_Surface.h"
#include "Files/Graphics_API/GPUState_Class.h"
#include "Files/Graphics_API/Graphics_API.h"
#include "Files/Graphics_API/Graphics_Settings.h"
#include "Files/Graphics_API/Graphics_View.h"
#include "Files/Graphics_API/StateManagerM.h"
#include "Files/Graphics_API/VertexBuilderM.h"
#include "Files/IO/IO_Input.h"
#include "Files/Math/Math_Convert.h"
#include "Files/Room/Room_Class.h"
#include "Main/Quillborn_Settings.h"
#include "Files/Run/Run_Events.h"
#include "Platform/Timing.h"
#include "Files/Sprite/Sprite_Main.h"
#include "Files/Graphics/Graphics_WindowM.h"

#include <algorithm>
#include <cmath>

namespace {
TAppSurfaceState Screen_app;
bool Screen_guiPass = false;
int32_t Screen_view = 0;
// Application surface pixels per port pixel while views are drawn, and 1 for drawing in window
// space.
float Screen_portScaleX = 1, Screen_portScaleY = 1;
int64_t Screen_drawingTime = 0;
// Window to GUI coordinates; the identity until GR_ApplyGUIView first fills it.
Matrix Screen_guiInverse = [] {
    Matrix m;
    m.SetIdentity();
    return m;
}();

// The view number is held twice, here and in g_common, so it should be changed through this
// function to keep both equal.
void Screen_SetCurrentView(int32_t view)
{
    Screen_view = view;
    g_common.currentView = view;
}

void Screen_ClearWithWindowColour()
{
    const int64_t start = Timing_NowMicroseconds();
    // The alpha is forced to opaque whatever the window colour holds.
    GR_D3D_Clear(Window_GetColour() | 0xFF000000u, 1.0f, 0, 1);
    Screen_drawingTime += Timing_NowMicroseconds() - start;
}

void Screen_SetWindowViewArea(int width, int height, bool throughCamera)
{
    GR_D3D_SetViewport(0, 0, width, height);
    if (throughCamera)
        GR_SetDefaultCameraView(0, 0, float(width), float(height), 0);
    else
        GR_SetViewArea(0, 0, float(width), float(height), 0);
}

// Keeps the application surface in step with its settings before the frame draws into it.
void Screen_UpdateAppSurface(int windowWidth, int windowHeight)
{
    TAppSurfaceState& a = Screen_app;
    const int id = GR_Surface_GetApplicationSurface();
    if (a.enabled) {
        // Active still tells of the previous frame, so this is the moment of switching on: the
        // size comes back from the values kept by GR_AppSurface_Enable or GR_AppSurface_Reset.
        if (!a.active) {
            a.width = a.restoreWidth;
            a.height = a.restoreHeight;
        }
        // Also covers a surface that has disappeared since the last frame. The size is raised to
        // at least 1 x 1, and the created size is recorded only on success.
        if (!GR_Surface_Exists(id) || id == kNoApplicationSurface) {
            const int made = GR_Surface_Create(std::max(1, a.width), std::max(1, a.height), -1);
            GR_Surface_SetApplicationSurface(made);
            if (made >= 0) {
                a.createdWidth = a.width;
                a.createdHeight = a.height;
            }
        }
        if (a.resizePending) {
            // Cleared before the attempt, so a resize that fails is dropped, not retried each
            // frame, and the old size stays.
            a.resizePending = false;
            const int app = GR_Surface_GetApplicationSurface();
            if (GR_Surface_Exists(app) && GR_Surface_Resize(app, a.pendingWidth, a.pendingHeight)) {
                a.width = a.createdWidth = a.pendingWidth;
                a.height = a.createdHeight = a.pendingHeight;
            }
        }
    } else {
        // With the surface off, its size follows the window, so port scales and the view without a
        // room are worked out for the window.
        a.width = windowWidth;
        a.height = windowHeight;
        if (id != kNoApplicationSurface && GR_Surface_Exists(id)) GR_Surface_Free(id, true);
        GR_Surface_SetApplicationSurface(kNoApplicationSurface);
    }
    // Set even when creating the surface failed, which is why Screen_AppSurfaceUsable also asks
    // for its texture.
    a.active = a.enabled;
    g_common.appSurface = uint32_t(GR_Surface_GetApplicationSurface());
    g_common.appSurfaceWidth = a.width;
    g_common.appSurfaceHeight = a.height;
}

bool Screen_AppSurfaceUsable()
{
    const int id = GR_Surface_GetApplicationSurface();
    return Screen_app.active && id != kNoApplicationSurface && GR_Surface_GetTexture(id) >= 0;
}

// Draws the visible views of the room, each into its surface or its port.
void Screen_DrawViews(CRoom& room)
{
    CProfileSection section(kPhaseDrawTheRoom);
    if (room.m_clearViewBackground) Screen_ClearWithWindowColour();
    for (int i = 0; i < 8; ++i) {
        TRoomView* view = &room.m_views[i];
        if (!view->visible) continue;
        Screen_SetCurrentView(i);
        // Kept per view and put back after it, so a change made by code running during the view
        // does not reach the next one.
        const float scaleX = Screen_portScaleX, scaleY = Screen_portScaleY;
        // Stays null in projects before version 2, whose views carry their own rectangle.
        CCamera* camera = g_GR_Version2Project ? g_CM.GetCamera(view->camera) : nullptr;
        bool pushed = false;
        if (view->surface >= 0 && GR_Surface_Exists(view->surface)) {
            // What is batched so far belongs to the previous target, so it is drawn before the
            // target changes. The view then fills its surface, without the port scale.
            GR_D3D_FlushBatch();
            if (camera) g_CM.SetActiveCamera(camera->m_id);
            pushed = GR_Surface_SetTarget(0, view->surface);
            GR_D3D_SetViewport(0, 0, GR_Surface_GetWidth(view->surface), GR_Surface_GetHeight(view->surface));
        } else {
            // At a scale of 1.5, a port at x 640 that is 640 wide covers 960 to 1920 of the
            // target.
            GR_D3D_SetViewport(int(float(view->portX) * scaleX), int(float(view->portY) * scaleY),
                               int(float(view->portWidth) * scaleX), int(float(view->portHeight) * scaleY));
        }
        if (camera) {
            g_CM.SetActiveCamera(camera->m_id);
            camera->RunBeginScript();
            camera->Apply();
        } else {
            if (g_GR_Version2Project) g_CM.SetActiveCamera(-1);
            GR_SetViewArea(view->x, view->y, view->width, view->height, view->angle);
        }
        GR_DrawView(GR_GetViewBounds());
        // Undone only if the target was really set; otherwise the surface stack would lose an
        // entry belonging to someone else.
        if (pushed) GR_Surface_ResetTarget();
        Screen_portScaleX = scaleX;
        Screen_portScaleY = scaleY;
        if (g_GR_Version2Project) {
            // Asked for again because drawing may have changed the active camera; the end script
            // runs on the one active now.
            if (CCamera* active = g_CM.GetActiveCamera()) active->RunEndScript();
            g_CM.SetActiveCamera(-1);
        }
    }
    GR_D3D_FlushBatch();
}

void Screen_DrawCursor(int windowWidth, int windowHeight)
{
    const int32_t sprite = Window_CursorSprite();
    if (sprite < 0) return;
    Matrix view;
    // This view puts the origin at the window's top left corner and relies on the window-sized
    // projection from GR_SetupGUIPass.
    view.SetIdentity();
    view.m[12] = -float(windowWidth) * 0.5f;
    view.m[13] = -float(windowHeight) * 0.5f;
    view.m[14] = 16000.0f;
    GR_D3D_SetMatrix(kMatrixView, view);
    // The view bounds still describe the GUI's view and not this one, so culling by them could
    // drop the cursor.
    const bool savedNoCull = g_GR_NoCullSprites;
    g_GR_NoCullSprites = true;
    Sprite_DrawExt(sprite, Window_CursorImage(), float(Window_GetMouseWindowX()),
                   float(Window_GetMouseWindowY()), 1, 1, 0, 0xFFFFFF, 1);
    g_GR_NoCullSprites = savedNoCull;
}
}  // namespace

TAppSurfaceState& GR_AppSurface()
{
    return Screen_app;
}

// Puts all settings back to their defaults. The restore size is set along with the size, because
// Screen_UpdateAppSurface reads it when the surface comes on.
void GR_AppSurface_Reset(int width, int height)
{
    Screen_app = TAppSurfaceState();
    Screen_app.width = Screen_app.restoreWidth = width;
    Screen_app.height = Screen_app.restoreHeight = height;
}

void GR_AppSurface_Enable(bool on)
{
    // Saved now because, once the surface is off, its size is overwritten with the window's. A 640
    // x 360 surface switched off in a 1920 x 1080 window comes back as 640 x 360.
    if (Screen_app.enabled) {
        Screen_app.restoreWidth = Screen_app.width;
        Screen_app.restoreHeight = Screen_app.height;
    }
    Screen_app.enabled = on;
}

// Affects just the copy to the window at the end of the frame; the room is still drawn into the
// surface.
void GR_AppSurface_DrawEnable(bool on)
{
    Screen_app.drawAutomatically = on;
}

void GR_AppSurface_RequestResize(int width, int height)
{
    // A size without area is ignored. Otherwise the last request before the next frame wins, and
    // one made while the surface is off waits until it is on again.
    if (width <= 0 || height <= 0) return;
    Screen_app.resizePending = true;
    Screen_app.pendingWidth = width;
    Screen_app.pendingHeight = height;
}

bool GR_IsGUIPass()
{
    return Screen_guiPass;
}

void GR_SetupGUIPassFlagForTest(bool on)
{
    Screen_guiPass = on;
}

int32_t GR_CurrentView()
{
    return Screen_view;
}

void GR_GetPortScale(float& x, float& y)
{
    x = Screen_portScaleX;
    y = Screen_portScaleY;
}

// Microseconds since GR_DrawScreen last began, which sets the count to 0.
int64_t GR_DrawingTime()
{
    return Screen_drawingTime;
}

void GR_AddDrawingTime(int64_t us)
{
    Screen_drawingTime += us;
}

void GR_DrawScreen()
{
    CProfileSection section(kPhaseDrawRoom);
    // Without a device there is nothing to draw into (the null window of tests and tools).
    if (!GR_D3D_Device()) return;
    const int ww = GR_Window_GetWidth(), wh = GR_Window_GetHeight();
    const bool v2 = g_GR_Version2Project;
    CRoom* room = Room_Current();
    Screen_drawingTime = 0;

    Screen_UpdateAppSurface(ww, wh);
    // Asked once, after the update above, so the clearing, the target and the final copy agree for
    // the whole frame.
    const bool appActive = Screen_AppSurfaceUsable();

    Screen_SetWindowViewArea(ww, wh, v2);
    Screen_portScaleX = Screen_portScaleY = 1;

    // Pre-Draw, with the window cleared just before the first one that runs.
    const bool saved3D = g_GR_3DMode;
    if (v2) g_GR_3DMode = false;
    // Clearing the window separately makes sense only when the room goes to a surface; otherwise
    // the room is drawn straight into the window.
    const bool clearAsked = room && room->m_clearDisplay && appActive;
    const bool cleared = GR_PerformPreDraw(GR_GetViewBounds(), EVENT_DRAW, kDrawPre, clearAsked);
    if (v2) g_GR_3DMode = saved3D;
    // No Pre-Draw ran to trigger the clear, so it is made up for after the target is back on the
    // window.
    const bool clearMissed = clearAsked && !cleared;

    const bool appPushed = appActive && GR_Surface_SetTarget(0, GR_Surface_GetApplicationSurface());
    // Comes before the views are drawn, since it moves them and sets the port scale they use.
    GR_UpdateViews();
    if (room && !v2) room->SortTiles();

    if (room && room->m_viewsEnabled) {
        Screen_DrawViews(*room);
    } else {
        // Without views, the whole room is stretched over the target; without a room, the target's
        // own size is the area.
        Screen_SetCurrentView(0);
        GR_D3D_FlushBatch();
        GR_D3D_SetViewport(0, 0, Screen_app.width, Screen_app.height);
        const float rw = room ? float(room->m_width) : float(Screen_app.width);
        const float rh = room ? float(room->m_height) : float(Screen_app.height);
        if (v2)
            GR_SetDefaultCameraView(0, 0, rw, rh, 0);
        else
            GR_SetViewArea(0, 0, rw, rh, 0);
        GR_DrawView(GR_GetViewBounds());
    }

    if (appPushed) {
        const int64_t start = Timing_NowMicroseconds();
        GR_Surface_ResetTarget();
        Screen_drawingTime += Timing_NowMicroseconds() - start;
    }

    // Post-Draw in window space. 3D mode goes off through its setter first, so that the window
    // gets the flat view and the application surface is not drawn through the room's
    // perspective (nor at its 3D drawing depth behind the eye).
    const bool saved3DPost = g_GR_3DMode;
    // Read before the 3D mode setter runs, and restored after it at the end, so the saved value is
    // the one that stands.
    const bool savedPerspective = GR_D3D_GetPerspective();
    GR_Set3DMode(false);
    GR_D3D_SetViewport(0, 0, ww, wh);
    GR_SetViewArea(0, 0, float(ww), float(wh), 0);
    const float savedScaleX = Screen_portScaleX, savedScaleY = Screen_portScaleY;
    Screen_portScaleX = Screen_portScaleY = 1;
    if (clearMissed) Screen_ClearWithWindowColour();
    GR_PerformDrawEvent(GR_GetViewBounds(), EVENT_DRAW, kDrawPost);

    // A depth above 0 here means event code set a surface target and did not reset it. The frame
    // stops before the surface and the GUI would be drawn into that target.
    if (GR_Surface_StackDepth() != 0) {
        Error_ReportFatal("Unbalanced surface stack. You MUST use surface_reset_target() for each set.",
                          false);
        // The frame ends here; the stack is emptied so the next frame draws to its own targets.
        while (GR_Surface_StackDepth() > 0)
            if (!GR_Surface_ResetTarget()) break;
        GR_Set3DMode(saved3DPost);
        GR_D3D_SetPerspective(savedPerspective);
        Screen_portScaleX = savedScaleX;
        Screen_portScaleY = savedScaleY;
        Screen_SetCurrentView(0);
        return;
    }

    Screen_portScaleX = savedScaleX;
    Screen_portScaleY = savedScaleY;
    // Version 2 projects reset the depth before the surface is drawn, older ones after it, so
    // there the surface is drawn at the depth left by the events.
    if (v2) GR_Draw_SetDepth(0);
    if (Screen_app.drawAutomatically && appActive)
        GR_DrawAppSurface(GR_Surface_GetApplicationSurface(), 0, 0, float(ww), float(wh),
                          GR_D3D_GetKeepAspect(), true);

    // GUI in window space.
    if (!v2) GR_Draw_SetDepth(0);
    // True during the three GUI events and the setup before them, which is what GR_IsGUIPass
    // reports.
    Screen_guiPass = true;
    GR_SetupGUIPass();
    GR_PerformDrawEvent(GR_GetViewBounds(), EVENT_DRAW, kDrawGUIBegin);
    GR_PerformDrawEvent(GR_GetViewBounds(), EVENT_DRAW, kDrawGUI);
    GR_PerformDrawEvent(GR_GetViewBounds(), EVENT_DRAW, kDrawGUIEnd);
    Screen_guiPass = false;

    // Drawn after the GUI so that it lies on top.
    Screen_DrawCursor(ww, wh);
    GR_Set3DMode(saved3DPost);
    Screen_SetCurrentView(0);
    GR_D3D_SetPerspective(savedPerspective);
    // The frame is complete and not yet presented: the test switches may capture it.
    Command_TestScreenshot(int64_t(g_stepCounter) + 1);
}

void GR_UpdateViews()
{
    CRoom* room = Room_Current();
    if (!room || !room->m_viewsEnabled) {
        // Regions from an earlier room must not linger. The port scale is left alone here;
        // GR_DrawScreen has already set it to 1.
        for (int i = 0; i < 8; ++i) Window_ClearViewRegion(i);
        return;
    }
    for (int i = 0; i < kRoomViews; ++i) {
        TRoomView* view = &room->m_views[i];
        if (!view->visible) continue;
        if (g_GR_Version2Project) {
            // Made current first, so that the camera's update runs with its own view number.
            Screen_SetCurrentView(i);
            if (CCamera* camera = g_CM.GetCamera(view->camera)) camera->Update();
            continue;
        }
        float tx = 0, ty = 0;
        // A view without an object, or whose object has no instance to find, stays where it is.
        if (view->object < 0 || !Camera_FindTarget(view->object, tx, ty)) continue;
        // A view follows with the camera's rules, through a scratch camera.
        CCamera follower;
        follower.m_viewX = view->x;
        follower.m_viewY = view->y;
        follower.m_viewWidth = view->width;
        follower.m_viewHeight = view->height;
        follower.m_borderX = float(view->hborder);
        follower.m_borderY = float(view->vborder);
        follower.m_speedX = float(view->hspeed);
        follower.m_speedY = float(view->vspeed);
        follower.Follow(tx, ty, room->m_width, room->m_height);
        view->x = follower.m_viewX;
        view->y = follower.m_viewY;
    }
    Screen_SetCurrentView(0);
    // A second pass, after all views have moved: it hands each visible view to the window and
    // gathers the rectangle around their ports.
    bool any = false;
    int left = 0, top = 0, right = 0, bottom = 0;
    for (int i = 0; i < kRoomViews; ++i) {
        // Cleared for hidden views too, so none keeps the region of an earlier frame.
        Window_ClearViewRegion(i);
        const TRoomView& view = room->m_views[i];
        if (!view.visible) continue;
        TWindowViewRegion region;
        region.portX = view.portX;
        region.portY = view.portY;
        region.portWidth = view.portWidth;
        region.portHeight = view.portHeight;
        region.viewX = view.x;
        region.viewY = view.y;
        region.viewWidth = view.width;
        region.viewHeight = view.height;
        region.angle = view.angle;
        region.surface = view.surface;
        region.camera = view.camera;
        Window_SetViewRegion(i, region);
        if (!any) {
            left = view.portX;
            top = view.portY;
            right = view.portX + view.portWidth;
            bottom = view.portY + view.portHeight;
            any = true;
        } else {
            left = std::min(left, view.portX);
            top = std::min(top, view.portY);
            right = std::max(right, view.portX + view.portWidth);
            bottom = std::max(bottom, view.portY + view.portHeight);
        }
    }
    // Ports without area keep the scale at 1 rather than dividing by zero.
    if (any && right > left && bottom > top) {
        // Two ports 640 wide side by side span 1280; on a 1920-wide surface the scale is 1.5.
        Screen_portScaleX = float(Screen_app.width) / float(right - left);
        Screen_portScaleY = float(Screen_app.height) / float(bottom - top);
    }
}

// Matches the last GR_ApplyGUIView; the reference is to the shared matrix, so its contents change
// with the next call.
const Matrix& GR_GetWindowToGUIMatrix()
{
    return Screen_guiInverse;
}

void GR_LetterboxRect(int sw, int sh, int w, int h, bool keepAspect, float& x, float& y, float& width,
                      float& height)
{
    x = y = 0;
    width = float(w);
    height = float(h);
    if (!keepAspect || sw <= 0 || sh <= 0) return;
    // The height the source would have at full width. For 640 x 480 into 1920 x 1080 it is 1440,
    // too tall, so the width becomes 1440 with 240 left on each side. For 1920 x 1080 into 1000 x
    // 1000 it is 562.5, leaving 218.75 above and below.
    const float a = float(w) * float(sh) / float(sw);
    if (float(h) > a) {
        height = a;
        y = (float(h) - a) / 2;
    } else if (float(h) < a) {
        width = float(h) * float(sw) / float(sh);
        x = (float(w) - width) / 2;
    }
}

void GR_DrawAppSurface(int id, float x, float y, float width, float height, bool keepAspect, bool resetStates)
{
    GR_D3D_FlushBatch();
    if (GR_Surface_GetTexture(id) < 0) return;
    // The zeros go straight to g_StateManager, past g_GPUState, whose states are flushed once the
    // surface has been drawn.
    if (resetStates)
        for (int index : {8, 1, 21, 13, 12, 5, 25}) g_StateManager.SetRenderState(index, 0);
    float px, py, dw, dh;
    GR_LetterboxRect(GR_Surface_GetWidth(id), GR_Surface_GetHeight(id), int(width), int(height), keepAspect,
                     px, py, dw, dh);
    GR_Surface_DrawStretched(id, x + px, y + py, dw, dh, 0xFFFFFF, 1.0f);
    GR_D3D_FlushBatch();
    if (resetStates) g_GPUState.FlushAll();
}

void GR_SetupGUIPass()
{
    const int ww = GR_Window_GetWidth(), wh = GR_Window_GetHeight();
    GR_D3D_SetViewport(0, 0, ww, wh);
    Matrix projection;
    // The negative height makes y grow downwards, as in the window.
    Matrix::BuildOrtho(projection, float(ww), -float(wh), 1.0f, 32000.0f);
    GR_D3D_SetMatrix(kMatrixProjection, projection);
    GR_ApplyGUIView();
}

void GR_ApplyGUIView()
{
    const int ww = GR_Window_GetWidth(), wh = GR_Window_GetHeight();
    const TGUISettings& gui = Display_GUISettings();
    const bool app = Screen_app.active && GR_Surface_Exists(GR_Surface_GetApplicationSurface());
    // An explicit GUI size comes first, then the application surface's, then the window's; each
    // axis decides for itself.
    float gw = float(gui.width > 0 ? gui.width : app ? Screen_app.width : ww);
    float gh = float(gui.height > 0 ? gui.height : app ? Screen_app.height : wh);
    if (gw <= 0) gw = 1;
    if (gh <= 0) gh = 1;
    int left, top, right, bottom;
    Window_GetAppSurfaceRect(left, top, right, bottom);
    float xs, ys, xo, yo;
    // By default the GUI is stretched over the rectangle of the application surface and centred in
    // the window. When maximised, it takes the given scales and starts at the window's top left
    // corner, moved by the offsets if they are set.
    if (!gui.maximise) {
        xs = float(right - left) / gw;
        ys = float(bottom - top) / gh;
        xo = -std::floor(float(right - left) / 2);
        yo = -std::floor(float(bottom - top) / 2);
    } else {
        xs = gui.xscale;
        ys = gui.yscale;
        xo = -std::floor(float(ww) / 2) + (gui.xoffset != kGUINoOffset ? gui.xoffset : 0);
        yo = -std::floor(float(wh) / 2) + (gui.yoffset != kGUINoOffset ? gui.yoffset : 0);
    }
    // A zero scale could not be inverted below.
    if (xs == 0) xs = 1;
    if (ys == 0) ys = 1;
    Matrix view;
    view.SetIdentity();
    view.m[0] = xs;
    view.m[5] = ys;
    view.m[12] = xo;
    view.m[13] = yo;
    view.m[14] = 16000.0f;
    // Undoes the view in window pixels. With a window 1920 wide, a rectangle 1440 wide and a GUI
    // of 640, the scale is 2.25 and the offset -720, so m[12] is about -106.67 and window x 240
    // becomes GUI x 0.
    Screen_guiInverse.SetIdentity();
    Screen_guiInverse.m[0] = 1 / xs;
    Screen_guiInverse.m[5] = 1 / ys;
    Screen_guiInverse.m[12] = -(float(ww) / 2 + xo) / xs;
    Screen_guiInverse.m[13] = -(float(wh) / 2 + yo) / ys;
    Screen_guiInverse.m[14] = -1;
    GR_D3D_SetMatrix(kMatrixView, view);
    TViewBounds bounds;
    // The window's edges in GUI coordinates, rounded outwards so that a partly visible unit
    // counts. In the same example they are -107 and 747, so the side bars are included. Very small
    // scales saturate instead of overflowing.
    bounds.left = Math_SaturateInt32(std::floor((-float(ww) / 2 - xo) / xs));
    bounds.right = Math_SaturateInt32(std::ceil((float(ww) / 2 - xo) / xs));
    bounds.top = Math_SaturateInt32(std::floor((-float(wh) / 2 - yo) / ys));
    bounds.bottom = Math_SaturateInt32(std::ceil((float(wh) / 2 - yo) / ys));
    GR_SetViewBoundsRect(bounds);
    // The cull rectangle depends on the bounds just replaced.
    GR_D3D_InvalidateCullRect();
}

void GR_FitRenderSizeToRoom()
{
    CRoom* room = Room_Current();
    if (!room) return;
    // The floor for views: with no visible one, the size stays 8 x 8. Without views, the room's
    // size replaces it.
    int width = 8, height = 8;
    if (room->m_viewsEnabled) {
        for (const TRoomView& view : room->m_views) {
            if (!view.visible) continue;
            width = std::max(width, view.portX + view.portWidth);
            height = std::max(height, view.portY + view.portHeight);
        }
    } else {
        width = room->m_width;
        height = room->m_height;
    }
    int dw, dh;
    Display_GetSize(dw, dh);
    // Limited to the display: ports that reach 2560 on a display 1920 wide give 1920.
    width = std::min(width, dw);
    height = std::min(height, dh);
    int cw, ch;
    GR_D3D_GetRenderSize(cw, ch);
    // Skipped when nothing changes, which avoids setting the same render size again.
    if (width != cw || height != ch) GR_D3D_SetRenderSize(width, height);
}
