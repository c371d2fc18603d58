/*
 * Keeps a table of surfaces, each an id with a render-target texture and a size, and the stack of
 * targets that drawing goes to. The draw functions look up a surface's texture and hand it to the
 * texture code. Setting target slot 0 saves the viewport, the view and all four targets before
 * switching, and a reset restores the newest saved entry, so sets and resets must pair up. Slots 1
 * to 3 change without an entry of their own. The application surface is an ordinary entry whose
 * size is also kept outside the table.
 */
#include "Files/Graphics/Graphics_Surface.h"

#include "Files/Base/Console.h"
#include "Files/Code/Code_Error.h"
#include "Files/Graphics/Graphics_Camera.h"
#include "Files/Graphics/Graphics_Screen.h"
#include "Files/Graphics/Graphics_Texture.h"
#include "Files/Graphics_API/Graphics_API.h"
#include "Files/Graphics_API/Graphics_View.h"
#include "Files/Graphics_API/TexturesM.h"
#include "Files/Graphics_API/VertexBuilderM.h"

#include <map>
#include <vector>

// Saved when target slot 0 is set and put back by the matching reset, so a change made in between
// does not outlast the target.
bool g_GR_NoCullSprites = false;

namespace {
// What was active before a target was set, not the new target itself. GR_Surface_ResetTarget reads
// it back.
struct SurfaceStackEntry
{
    int32_t viewport[4] = {};
    TViewArea area;
    Matrix view, projection;  // of the active camera, when there was one
    bool noCull = false;
    // -1 marks a slot without a surface.
    int32_t targets[4] = {-1, -1, -1, -1};
};

// Sorted by id. Map entries stay in place when others are added or erased, so a reference to one
// holds until that entry itself goes.
std::map<int32_t, SurfaceEntry> Surface_table;
// Where the search for a free id starts. GR_Surface_FreeAll leaves it alone, so later surfaces do
// not start again from 0.
int32_t Surface_nextId = 0;
int32_t Surface_targets[4] = {-1, -1, -1, -1};
int32_t Surface_appId = kNoApplicationSurface;
// Size queries for the application surface are answered from here, even while its table entry is
// missing. It falls to 1 x 1 when its texture is lost in a resize or cannot be made.
int32_t Surface_appWidth = 1, Surface_appHeight = 1;
SurfaceStackEntry Surface_stack[kSurfaceStackSize];
// Number of entries in use; the next reset restores entry Surface_depth - 1.
int Surface_depth = 0;

// A negative id asks for a new surface. Any other id must already be in the table and gets a new
// texture under the same number, which is how a resize keeps the id; an unknown one gives -1.
int Surface_Make(int width, int height, int id, bool special, int formatType)
{
    if (id < 0) {
        id = Surface_nextId;
        while (Surface_table.count(id)) ++id;
        Surface_table[id] = SurfaceEntry{id, -1, 0, 0};
        // Moves on before the texture is made, so an id whose texture fails is not the next one
        // tried.
        Surface_nextId = id + 1;
    } else if (!Surface_table.count(id)) {
        return -1;
    }
    // Ordinary surfaces use format 4 whatever formatType holds; only special ones pass their own.
    const int texture = GR_Texture_CreateRenderTarget(width, height, true, special, special ? formatType : 4);
    if (texture < 0) {
        if (id == Surface_appId) Surface_appWidth = Surface_appHeight = 1;
        // Removes the entry even if it existed before the call, so a failed resize loses the
        // surface altogether.
        Surface_table.erase(id);
        return -1;
    }
    SurfaceEntry& e = Surface_table[id];
    e.texture = texture;
    e.width = width;
    e.height = height;
    if (id == Surface_appId) {
        Surface_appWidth = width;
        Surface_appHeight = height;
    }
    return id;
}

bool Surface_IsCurrentTarget(int id)
{
    for (int32_t t : Surface_targets)
        if (t == id) return true;
    return false;
}

// The flush comes first because queued vertices may still use the texture, then the surface stops
// being a target, and only then is the texture freed. The entry stays in the table, and the caller
// erases or refills it.
void Surface_ReleaseTexture(SurfaceEntry& e)
{
    GR_D3D_FlushBatch();
    if (Surface_IsCurrentTarget(e.id)) GR_Surface_ResetTarget();
    GR_Texture_Free(e.texture);
    e.texture = -1;
}

// Null both for an unknown id and for an entry that has no texture at the moment.
GPUTexture* Surface_TargetTexture(int id)
{
    const SurfaceEntry* e = GR_Surface_Get(id);
    return e && e->texture >= 0 ? GR_Texture_GetGPUTexture(e->texture) : nullptr;
}
}  // namespace

int GR_Surface_Create(int width, int height, int id)
{
    return Surface_Make(width, height, id, false, 4);
}

int GR_Surface_CreateSpecial(int width, int height, int id, int formatType)
{
    return Surface_Make(width, height, id, true, formatType);
}

// The application surface is left alone unless force is set, and unknown ids are ignored.
void GR_Surface_Free(int id, bool force)
{
    if (id == Surface_appId && !force) return;
    const auto it = Surface_table.find(id);
    if (it == Surface_table.end()) return;
    Surface_ReleaseTexture(it->second);
    Surface_table.erase(id);
}

void GR_Surface_FreeAll()
{
    for (auto& [id, e] : Surface_table) {
        if (Surface_IsCurrentTarget(id)) GR_Surface_ResetTarget();
        GR_Texture_Free(e.texture);
    }
    Surface_table.clear();
    Surface_appId = kNoApplicationSurface;
}

SurfaceEntry* GR_Surface_Get(int id)
{
    const auto it = Surface_table.find(id);
    return it == Surface_table.end() ? nullptr : &it->second;
}

bool GR_Surface_Exists(int id)
{
    return GR_Surface_Get(id) != nullptr;
}

int GR_Surface_Count()
{
    return int(Surface_table.size());
}

// Returns a copy in ascending order, so the caller can free surfaces while walking it.
std::vector<int32_t> GR_Surface_Ids()
{
    std::vector<int32_t> ids;
    ids.reserve(Surface_table.size());
    for (const auto& [id, entry] : Surface_table) ids.push_back(id);
    return ids;
}

int GR_Surface_GetWidth(int id)
{
    // The second test stops a query for kNoApplicationSurface itself from matching while no
    // application surface is set.
    if (id == Surface_appId && id != kNoApplicationSurface) return Surface_appWidth;
    const SurfaceEntry* e = GR_Surface_Get(id);
    return e ? e->width : -1;
}

int GR_Surface_GetHeight(int id)
{
    if (id == Surface_appId && id != kNoApplicationSurface) return Surface_appHeight;
    const SurfaceEntry* e = GR_Surface_Get(id);
    return e ? e->height : -1;
}

int GR_Surface_GetTexture(int id)
{
    const SurfaceEntry* e = GR_Surface_Get(id);
    return e ? e->texture : -1;
}

// Both places are needed: the stack entries hold only targets that were replaced, while those in
// use now are in Surface_targets.
bool GR_Surface_IsOnStack(int id)
{
    if (Surface_IsCurrentTarget(id)) return true;
    for (int i = 0; i < Surface_depth; ++i)
        for (int32_t t : Surface_stack[i].targets)
            if (t == id) return true;
    return false;
}

// Keeps the id but not the picture: the old texture is freed and a new one made in its place. A
// surface in use as a target is refused, since the stack would later return to it.
bool GR_Surface_Resize(int id, int width, int height)
{
    if (GR_Surface_IsOnStack(id)) {
        Error_ReportFatal(
            "Surface in use via surface_set_target(). It can not be resized until it has been removed "
            "from the surface stack.",
            false);
        return false;
    }
    SurfaceEntry* e = GR_Surface_Get(id);
    if (!e) return false;
    Surface_ReleaseTexture(*e);
    e->width = e->height = 0;
    if (id == Surface_appId) Surface_appWidth = Surface_appHeight = 1;
    // On failure this erases the entry that e points to, so e must not be used after the call.
    return GR_Surface_Create(width, height, id) >= 0;
}

bool GR_Surface_GrabBitmap(int id, int x, int y, int width, int height, TPixelBlock& out)
{
    GPUTexture* t = GR_D3D_Device() ? Surface_TargetTexture(id) : nullptr;
    if (!t || width <= 0 || height <= 0) return false;
    // Drawing still waiting in the batch has to reach the surface before its pixels are read.
    GR_D3D_FlushBatch();
    GR_D3D_EnsureTexture(t, true, -1);
    const int tw = t->record ? t->record->desc.width : 0, th = t->record ? t->record->desc.height : 0;
    // Only logs; the read still goes ahead. On a surface 64 wide, x = 60 with width 10 ends at 70
    // and is logged.
    if (x < 0 || y < 0 || x + width > tw || y + height > th)
        g_debugConsole->Output(
            "Trying to grab data from outside surface bounds: x = %d, y = %d, w = %d, h = %d\n", x, y, width,
            height);
    if (GR_D3D_ReadTextureRegion(t, x, y, width, height, out)) return true;
    // Nothing of the rectangle lies inside: every pixel stays 0.
    out.width = width;
    out.height = height;
    out.pixels.assign(size_t(width) * size_t(height), 0);
    return true;
}

// A missing surface gives false without an error, unlike GR_Surface_DrawPartExt.
bool GR_Surface_Draw(int id, float x, float y)
{
    const int t = GR_Surface_GetTexture(id);
    return t >= 0 && GR_Texture_DrawSimple(t, x, y);
}

bool GR_Surface_DrawExt(int id, float x, float y, float xscale, float yscale, float angle, uint32_t colour,
                        float alpha)
{
    const int t = GR_Surface_GetTexture(id);
    // Angles arrive in degrees and the factor is pi / 180: 90 becomes about 1.5708.
    return t >= 0 && GR_Texture_Draw(t, 0, 0, x, y, xscale, yscale, angle * 0.017453292f, colour, alpha);
}

bool GR_Surface_DrawGeneral(int id, float left, float top, float width, float height, float x, float y,
                            float xscale, float yscale, float angle, uint32_t c1, uint32_t c2, uint32_t c3,
                            uint32_t c4, float alpha)
{
    const int t = GR_Surface_GetTexture(id);
    return t >= 0 && GR_Texture_DrawGeneral(t, left, top, width, height, x, y, xscale, yscale,
                                            angle * 0.017453292f, c1, c2, c3, c4, alpha);
}

bool GR_Surface_DrawStretched(int id, float x, float y, float width, float height, uint32_t colour,
                              float alpha)
{
    const SurfaceEntry* e = GR_Surface_Get(id);
    if (!e || e->texture < 0) return false;
    // An empty size counts as success with nothing to draw. The test also keeps the division below
    // away from zero.
    if (width <= 0 || height <= 0 || e->width <= 0 || e->height <= 0) return true;
    // The wanted size becomes a scale: a surface 320 wide drawn 160 wide gets 0.5.
    return GR_Texture_Draw(e->texture, 0, 0, x, y, width / float(e->width), height / float(e->height), 0,
                           colour, alpha);
}

bool GR_Surface_DrawTiled(int id, float x, float y, float xscale, float yscale, bool tileX, bool tileY,
                          float regionLeft, float regionTop, float regionWidth, float regionHeight,
                          uint32_t colour, float alpha)
{
    const int t = GR_Surface_GetTexture(id);
    return t >= 0 && GR_Texture_DrawTiled(t, 0, 0, x, y, xscale, yscale, tileX, tileY, regionLeft, regionTop,
                                          regionWidth, regionHeight, colour, alpha);
}

bool GR_Surface_DrawPartExt(int id, float left, float top, float width, float height, float x, float y,
                            float xscale, float yscale, uint32_t colour, float alpha)
{
    const int t = GR_Surface_GetTexture(id);
    // Here a missing surface is reported as fatal, where the other draw functions just return
    // false.
    if (t < 0) {
        Error_ReportFatal("Trying to use non-existing surface.", false);
        return false;
    }
    return GR_Texture_DrawPart(t, left, top, width, height, x, y, xscale, yscale, 0, colour, alpha);
}

int GR_Surface_GetTarget(int index)
{
    // A negative index means slot 0; one above 3 gives -1, the same as an empty slot.
    if (index < 0) return Surface_targets[0];
    return index > 3 ? -1 : Surface_targets[index];
}

// Slot 0 pushes the present state and then points viewport and view at the surface. Slots 1 to 3
// are only swapped, and the next reset puts them back because an entry saves all four.
bool GR_Surface_SetTarget(int index, int id)
{
    if (index < 0 || index > 3) return false;
    if (id != Surface_targets[index]) {
        if (!GR_D3D_Device()) return false;
        // Queued vertices belong to the old target and must be drawn before it changes.
        GR_D3D_FlushBatch();
    }
    const SurfaceEntry* e = GR_Surface_Get(id);
    if (!e) {
        Error_ReportFatal("Trying to set a surface target that does not exist.", false);
        return false;
    }
    GPUTexture* texture = Surface_TargetTexture(id);
    if (!texture) return false;
    if (index != 0) {
        if (id == Surface_targets[index]) return true;
        Surface_targets[index] = id;
        return GR_D3D_SetRenderTarget(index, texture);
    }
    if (Surface_depth >= kSurfaceStackSize) {
        Error_ReportFatal(
            "Surface stack is full - ensure surface_reset_target() is called for each surface_set_target().",
            false);
        return false;
    }
    SurfaceStackEntry& s = Surface_stack[Surface_depth];
    // Everything is saved before the first change below, and the entry counts only once
    // Surface_depth goes up.
    GR_D3D_GetViewport(s.viewport[0], s.viewport[1], s.viewport[2], s.viewport[3]);
    s.area = GR_GetViewArea();
    if (const CCamera* c = g_GR_Version2Project ? g_CM.GetActiveCamera() : nullptr) {
        // With an active camera its own values replace the general view area, and its matrices are
        // kept as well, because the area alone may not reproduce them.
        s.area = {c->m_viewX, c->m_viewY, c->m_viewWidth, c->m_viewHeight, c->m_angle};
        s.view = c->m_view;
        s.projection = c->m_projection;
    }
    s.noCull = g_GR_NoCullSprites;
    for (int i = 0; i < 4; ++i) s.targets[i] = Surface_targets[i];
    // Setting the same surface again still takes an entry, so that its reset has something to pop,
    // but the device targets and the view stay as they are.
    if (id == Surface_targets[0]) {
        ++Surface_depth;
        return true;
    }
    if (!GR_D3D_PushRenderTargets()) {
        Error_ReportFatal(
            "surface stack is full - ensure surface_reset_target() is called for each surface_set_target().",
            false);
        return false;
    }
    ++Surface_depth;
    if (!GR_D3D_SetRenderTarget(0, texture)) return false;
    // The view matches the surface one to one: on a 320 x 240 surface, view coordinates run from
    // 0, 0 to 320, 240.
    GR_D3D_SetViewportRect(0, 0, e->width, e->height);
    if (g_GR_Version2Project)
        GR_SetDefaultCameraView(0, 0, float(e->width), float(e->height), 0);
    else
        GR_SetViewArea(0, 0, float(e->width), float(e->height), 0);
    Surface_targets[0] = id;
    // The cull rectangle belongs to the previous view and would drop sprites that are visible in
    // the new one.
    GR_D3D_InvalidateCullRect();
    return true;
}

// Undoes the latest set of slot 0. The device and the view are touched only if a target really
// differs from the saved ones.
bool GR_Surface_ResetTarget()
{
    if (Surface_depth == 0) {
        Error_ReportFatal("Unbalanced surface stack. you are trying to pop a surface that has not been set.",
                          false);
        return false;
    }
    // Refers into the fixed array, so it stays readable after Surface_depth drops below.
    const SurfaceStackEntry& s = Surface_stack[Surface_depth - 1];
    bool changed = false;
    for (int i = 3; i >= 0; --i)
        if (s.targets[i] != Surface_targets[i]) changed = true;
    if (changed) {
        if (!GR_D3D_Device()) return false;
        // Drawing meant for the surface has to be sent before the device returns to the earlier
        // targets.
        GR_D3D_FlushBatch();
        GR_D3D_PopRenderTargets();
    }
    // Lowered before the GUI test below, which asks whether the stack is now empty.
    --Surface_depth;
    for (int i = 0; i < 4; ++i) Surface_targets[i] = s.targets[i];
    g_GR_NoCullSprites = s.noCull;
    // Back at the window during the GUI events: the GUI's own set-up, not the saved view.
    if (GR_IsGUIPass() && Surface_depth == 0) {
        if (changed) {
            GR_SetupGUIPass();
            GR_D3D_InvalidateCullRect();
        }
        return true;
    }
    // Nothing was switched, so the viewport and view in force are kept.
    if (!changed) return true;
    GR_D3D_SetViewportRect(s.viewport[0], s.viewport[1], s.viewport[2], s.viewport[3]);
    if (CCamera* c = g_GR_Version2Project ? g_CM.GetActiveCamera() : nullptr) {
        // The area is set first and the saved matrices then replace the camera's own, so a custom
        // view or projection survives the trip to the surface. Apply comes last, once both are in
        // place.
        GR_SetViewAreaWithCamera(s.area.x, s.area.y, s.area.w, s.area.h, s.area.angle, c);
        c->SetViewMat(s.view);
        c->SetProjMat(s.projection);
        c->Apply();
    } else {
        GR_SetViewArea(s.area.x, s.area.y, s.area.w, s.area.h, s.area.angle);
    }
    GR_D3D_InvalidateCullRect();
    return true;
}

int GR_Surface_StackDepth()
{
    return Surface_depth;
}
int GR_Surface_GetApplicationSurface()
{
    return Surface_appId;
}
// Takes over the size of an existing surface. If the id is not in the table, the size kept from
// before remains.
void GR_Surface_SetApplicationSurface(int id)
{
    Surface_appId = id;
    if (const SurfaceEntry* e = GR_Surface_Get(id)) {
        Surface_appWidth = e->width;
        Surface_appHeight = e->height;
    }
}
