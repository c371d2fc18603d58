// The surface, texture and texture-query members of the graphics family.
#include "Files/Function/Function_Graphics.h"

#include "Files/Code/Code_Args.h"
#include "Files/Code/Code_Error.h"
#include "Files/Code/Code_Function.h"
#include "Files/Graphics/Graphics_Colour.h"
#include "Files/Graphics/Graphics_Surface.h"
#include "Files/Background/Background_Class.h"
#include "Files/Code/Code_Value.h"
#include "Files/Font/Font_Class.h"
#include "Files/Font/Font_Main.h"
#include "Files/Graphics/Graphics_Screen.h"
#include "Files/Graphics/Graphics_Texture.h"
#include "Files/Graphics/Graphics_TextureHandle.h"
#include "Files/Graphics/PNG_Reader.h"
#include "Files/Graphics/PNG_Writer.h"
#include "Files/Graphics_API/GPUState_Class.h"
#include "Files/Graphics_API/Graphics_Settings.h"
#include "Files/Graphics_API/VertexBuilderM.h"
#include "Files/Room/Room_Class.h"
#include "Files/Sprite/Sprite_Class.h"
#include "Files/Sprite/Sprite_Main.h"

#include <cstdio>
#include <iterator>
#include <string>

namespace {
// Reads script argument i as a float for the draw members below, in which argument 0 is the
// surface id and the drawing values start at 1.
float FunctionGraphicsSurface_F(const RValue* a, int i)
{
    return Arg_GetFloat(a, i);
}
// Reads a colour argument through a signed 32-bit integer; the cast then wraps, so -1 becomes
// 0xFFFFFFFF and no bits are lost.
uint32_t FunctionGraphicsSurface_C(const RValue* a, int i)
{
    return uint32_t(Arg_GetInt32(a, i));
}

// The surface of a draw member, or -1 after reporting a missing one.
int FunctionGraphicsSurface_Checked(const RValue* a)
{
    const int id = Arg_GetInt32(a, 0);
    if (GR_Surface_Exists(id)) return id;
    Error_ReportFatal("Trying to use non-existing surface.", false);
    // Callers accept an id of 0, so the failure value has to be negative. Control can come back
    // here after the report, which is why each draw member tests the id before it draws.
    return -1;
}

// Second half of the draw pattern: the id was checked before the call, and this turns a false
// result from the draw routine itself into the same report.
void FunctionGraphicsSurface_Drawn(bool ok)
{
    if (!ok) Error_ReportFatal("Trying to use non-existing surface.", false);
}

// Shared by both tiled members. It hands the current room's size to the draw routine as the
// extent, so the same script call covers a different area in a room of another size.
void FunctionGraphicsSurface_Tiled(int id, float x, float y, float xs, float ys, uint32_t colour, float alpha)
{
    const CRoom* room = Room_Current();
    // With no current room the extent is 0 by 0, which avoids reading through a null room.
    const float w = room ? float(room->m_width) : 0.0f, h = room ? float(room->m_height) : 0.0f;
    FunctionGraphicsSurface_Drawn(
        GR_Surface_DrawTiled(id, x, y, xs, ys, true, true, 0, 0, w, h, colour, alpha));
}
}  // namespace

void F_draw_surface(RValue&, CInstance*, CInstance*, int, RValue* a)
{
    const int id = FunctionGraphicsSurface_Checked(a);
    // The plain draw passes only the position; unlike the stretched, part and tiled forms it hands
    // over no colour or alpha from here.
    if (id >= 0)
        FunctionGraphicsSurface_Drawn(
            GR_Surface_Draw(id, FunctionGraphicsSurface_F(a, 1), FunctionGraphicsSurface_F(a, 2)));
}
void F_draw_surface_ext(RValue&, CInstance*, CInstance*, int, RValue* a)
{
    const int id = FunctionGraphicsSurface_Checked(a);
    if (id < 0) return;
    // Argument 6 goes through the colour reader and all the others through the float reader. The
    // order matches the script's argument order, so a change to one must be made to the other.
    FunctionGraphicsSurface_Drawn(GR_Surface_DrawExt(
        id, FunctionGraphicsSurface_F(a, 1), FunctionGraphicsSurface_F(a, 2), FunctionGraphicsSurface_F(a, 3),
        FunctionGraphicsSurface_F(a, 4), FunctionGraphicsSurface_F(a, 5), FunctionGraphicsSurface_C(a, 6),
        FunctionGraphicsSurface_F(a, 7)));
}
void F_draw_surface_general(RValue&, CInstance*, CInstance*, int, RValue* a)
{
    const int id = FunctionGraphicsSurface_Checked(a);
    if (id < 0) return;
    // Arguments 10 to 13 are four separate colours, and the alpha is the last argument, 14.
    // Everything before the colours is read as a float.
    FunctionGraphicsSurface_Drawn(GR_Surface_DrawGeneral(
        id, FunctionGraphicsSurface_F(a, 1), FunctionGraphicsSurface_F(a, 2), FunctionGraphicsSurface_F(a, 3),
        FunctionGraphicsSurface_F(a, 4), FunctionGraphicsSurface_F(a, 5), FunctionGraphicsSurface_F(a, 6),
        FunctionGraphicsSurface_F(a, 7), FunctionGraphicsSurface_F(a, 8), FunctionGraphicsSurface_F(a, 9),
        FunctionGraphicsSurface_C(a, 10), FunctionGraphicsSurface_C(a, 11), FunctionGraphicsSurface_C(a, 12),
        FunctionGraphicsSurface_C(a, 13), FunctionGraphicsSurface_F(a, 14)));
}
void F_draw_surface_part(RValue&, CInstance*, CInstance*, int, RValue* a)
{
    const int id = FunctionGraphicsSurface_Checked(a);
    if (id < 0) return;
    // Uses the same routine as draw_surface_part_ext, with the last four values fixed: 1, 1, white
    // and the current draw alpha. The extended form takes those four from script arguments 7 to
    // 10.
    FunctionGraphicsSurface_Drawn(GR_Surface_DrawPartExt(
        id, FunctionGraphicsSurface_F(a, 1), FunctionGraphicsSurface_F(a, 2), FunctionGraphicsSurface_F(a, 3),
        FunctionGraphicsSurface_F(a, 4), FunctionGraphicsSurface_F(a, 5), FunctionGraphicsSurface_F(a, 6), 1,
        1, 0xFFFFFFu, GR_Draw_GetAlpha()));
}
void F_draw_surface_part_ext(RValue&, CInstance*, CInstance*, int, RValue* a)
{
    const int id = FunctionGraphicsSurface_Checked(a);
    if (id < 0) return;
    FunctionGraphicsSurface_Drawn(GR_Surface_DrawPartExt(
        id, FunctionGraphicsSurface_F(a, 1), FunctionGraphicsSurface_F(a, 2), FunctionGraphicsSurface_F(a, 3),
        FunctionGraphicsSurface_F(a, 4), FunctionGraphicsSurface_F(a, 5), FunctionGraphicsSurface_F(a, 6),
        FunctionGraphicsSurface_F(a, 7), FunctionGraphicsSurface_F(a, 8), FunctionGraphicsSurface_C(a, 9),
        FunctionGraphicsSurface_F(a, 10)));
}
void F_draw_surface_stretched(RValue&, CInstance*, CInstance*, int, RValue* a)
{
    const int id = FunctionGraphicsSurface_Checked(a);
    if (id < 0) return;
    // White and the current draw alpha stand in for the two values that the extended form reads
    // from arguments 5 and 6.
    FunctionGraphicsSurface_Drawn(GR_Surface_DrawStretched(
        id, FunctionGraphicsSurface_F(a, 1), FunctionGraphicsSurface_F(a, 2), FunctionGraphicsSurface_F(a, 3),
        FunctionGraphicsSurface_F(a, 4), 0xFFFFFFu, GR_Draw_GetAlpha()));
}
void F_draw_surface_stretched_ext(RValue&, CInstance*, CInstance*, int, RValue* a)
{
    const int id = FunctionGraphicsSurface_Checked(a);
    if (id < 0) return;
    FunctionGraphicsSurface_Drawn(GR_Surface_DrawStretched(
        id, FunctionGraphicsSurface_F(a, 1), FunctionGraphicsSurface_F(a, 2), FunctionGraphicsSurface_F(a, 3),
        FunctionGraphicsSurface_F(a, 4), FunctionGraphicsSurface_C(a, 5), FunctionGraphicsSurface_F(a, 6)));
}
void F_draw_surface_tiled(RValue&, CInstance*, CInstance*, int, RValue* a)
{
    const int id = FunctionGraphicsSurface_Checked(a);
    // The tiled members need only this test on the id, since the helper reports a failed draw
    // itself. Scale is fixed at 1 on both axes here, with white and the current draw alpha.
    if (id >= 0)
        FunctionGraphicsSurface_Tiled(id, FunctionGraphicsSurface_F(a, 1), FunctionGraphicsSurface_F(a, 2), 1,
                                      1, 0xFFFFFFu, GR_Draw_GetAlpha());
}
void F_draw_surface_tiled_ext(RValue&, CInstance*, CInstance*, int, RValue* a)
{
    const int id = FunctionGraphicsSurface_Checked(a);
    if (id >= 0)
        FunctionGraphicsSurface_Tiled(id, FunctionGraphicsSurface_F(a, 1), FunctionGraphicsSurface_F(a, 2),
                                      FunctionGraphicsSurface_F(a, 3), FunctionGraphicsSurface_F(a, 4),
                                      FunctionGraphicsSurface_C(a, 5), FunctionGraphicsSurface_F(a, 6));
}

namespace {
// Shared text for the read and copy helpers below, which test existence themselves because they
// work on more than argument 0.
constexpr char kSurfaceMissing[] = "Trying to use non-existing surface.";
// Inclusive limit for F_surface_resize: a side of 8192 is accepted and 8193 is refused.
constexpr int kSurfaceMaxSide = 8192;
// Render-state indices of the GPU state block.
constexpr int kStateDepthTest = 1, kStateBlendEnable = 12;

void FunctionGraphicsSurface_Real(RValue& r, double v)
{
    RValue_SetReal(&r, v);
}
// Returns a texture handle as a pointer value. The number is either the address of a page entry or
// a plain texture slot id, and GR_Texture_ResolveHandle later tells them apart. The value does not
// own what it points at.
void FunctionGraphicsSurface_Pointer(RValue& r, intptr_t v)
{
    // Releases whatever the result held before its fields are overwritten directly; without this a
    // previous value that owns storage would be lost.
    RValue_Free(&r);
    r.m_ptr = reinterpret_cast<void*>(v);
    r.m_flags = 0;
    r.m_kind = VALUE_PTR;
}

// Width and height must both be non-zero; negative sizes go on to the back end.
bool FunctionGraphicsSurface_SizeOk(const RValue* a)
{
    // Only zero is refused: 64 by 0 is reported, while 64 by 64 goes on to creation.
    if (Arg_GetInt32(a, 0) != 0 && Arg_GetInt32(a, 1) != 0) return true;
    Error_ReportFatal("Can't create a surface with either a width or height of 0", true);
    return false;
}

void F_surface_create(RValue& r, CInstance*, CInstance*, int, RValue* a)
{
    // The result is set to -1 first, so a refused size still leaves the script with a defined,
    // invalid id. A successful creation then overwrites it.
    FunctionGraphicsSurface_Real(r, -1);
    if (FunctionGraphicsSurface_SizeOk(a))
        FunctionGraphicsSurface_Real(r, GR_Surface_Create(Arg_GetInt32(a, 0), Arg_GetInt32(a, 1), -1));
}
void F_surface_create_special(RValue& r, CInstance*, CInstance*, int, RValue* a)
{
    FunctionGraphicsSurface_Real(r, -1);
    // Same size rule as surface_create; argument 2 is passed on unchanged as the extra value of
    // the special form.
    if (FunctionGraphicsSurface_SizeOk(a))
        FunctionGraphicsSurface_Real(
            r, GR_Surface_CreateSpecial(Arg_GetInt32(a, 0), Arg_GetInt32(a, 1), -1, Arg_GetInt32(a, 2)));
}
void F_surface_create_ext(RValue& r, CInstance*, CInstance*, int, RValue*)
{
    // Reports on each call and creates nothing; the script gets -1, the same result as a refused
    // surface_create.
    FunctionGraphicsSurface_Real(r, -1);
    Error_ReportFatal("surface_create_ext() not supported", false);
}
void F_surface_free(RValue&, CInstance*, CInstance*, int, RValue* a)
{
    const int id = Arg_GetInt32(a, 0);
    // Negative ids are ignored without a report, so freeing a variable that still holds the -1 of
    // a failed creation does no harm.
    if (id < 0) return;
    // A surface still on the target stack must stay alive, because it is a current or saved render
    // target. The script has to call surface_reset_target before the free is accepted.
    if (GR_Surface_IsOnStack(id)) {
        Error_ReportFatal(
            "Surface in use via surface_set_target(). It can not be freed until it has been "
            "removed from the surface stack.",
            false);
        return;
    }
    GR_Surface_Free(id, false);
}
void F_surface_exists(RValue& r, CInstance*, CInstance*, int, RValue* a)
{
    FunctionGraphicsSurface_Real(r, GR_Surface_Exists(Arg_GetInt32(a, 0)) ? 1 : 0);
}
void F_surface_get_width(RValue& r, CInstance*, CInstance*, int, RValue* a)
{
    FunctionGraphicsSurface_Real(r, GR_Surface_GetWidth(Arg_GetInt32(a, 0)));
}
void F_surface_get_height(RValue& r, CInstance*, CInstance*, int, RValue* a)
{
    FunctionGraphicsSurface_Real(r, GR_Surface_GetHeight(Arg_GetInt32(a, 0)));
}
void F_surface_get_texture(RValue& r, CInstance*, CInstance*, int, RValue* a)
{
    // Returned as a pointer value so the result can be given straight to the texture_ functions,
    // which read their handle with Arg_GetPtr.
    FunctionGraphicsSurface_Pointer(r, GR_Surface_GetTexture(Arg_GetInt32(a, 0)));
}
void F_surface_set_target(RValue& r, CInstance*, CInstance*, int, RValue* a)
{
    // The plain form is the extended form with target index 0. The result is 1 or 0, so a script
    // can tell whether the target was really set.
    FunctionGraphicsSurface_Real(r, GR_Surface_SetTarget(0, Arg_GetInt32(a, 0)) ? 1 : 0);
}
void F_surface_set_target_ext(RValue& r, CInstance*, CInstance*, int, RValue* a)
{
    FunctionGraphicsSurface_Real(r, GR_Surface_SetTarget(Arg_GetInt32(a, 0), Arg_GetInt32(a, 1)) ? 1 : 0);
}
void F_surface_get_target(RValue& r, CInstance*, CInstance*, int, RValue*)
{
    FunctionGraphicsSurface_Real(r, GR_Surface_GetTarget(-1));
}
void F_surface_get_target_ext(RValue& r, CInstance*, CInstance*, int, RValue* a)
{
    const int i = Arg_GetInt32(a, 0);
    // Only indexes 0 to 3 are looked up. Anything else, such as 4 or -1, gives -1; the check
    // matters for -1 because surface_get_target passes that value itself as a request of its own.
    FunctionGraphicsSurface_Real(r, i >= 0 && i <= 3 ? GR_Surface_GetTarget(i) : -1);
}
void F_surface_reset_target(RValue& r, CInstance*, CInstance*, int, RValue*)
{
    FunctionGraphicsSurface_Real(r, GR_Surface_ResetTarget() ? 1 : 0);
}
void F_surface_depth_disable(RValue&, CInstance*, CInstance*, int, RValue* a)
{
    // The global holds the opposite sense of the script argument: disabling depth stores false.
    // The getter below inverts it again, so surface_depth_disable(true) reads back as 1.
    g_GR_SurfaceDepth = !Arg_GetBool(a, 0);
}
void F_surface_get_depth_disable(RValue& r, CInstance*, CInstance*, int, RValue*)
{
    FunctionGraphicsSurface_Real(r, g_GR_SurfaceDepth ? 0 : 1);
}
void F_surface_resize(RValue& r, CInstance*, CInstance*, int, RValue* a)
{
    // Undefined is the failure result here, in place of the -1 used by the creation members; only
    // the success paths set 1.
    RValue_SetUndefined(&r);
    const int id = Arg_GetInt32(a, 0), w = Arg_GetInt32(a, 1), h = Arg_GetInt32(a, 2);
    // Sizes are checked before the id, so a bad size on a missing surface is reported as a bad
    // size. The check also covers the application surface, whose branch returns early.
    if (w < 1 || h < 1 || w > kSurfaceMaxSide || h > kSurfaceMaxSide) {
        Error_ReportFatal("Invalid surface dimensions", false);
        return;
    }
    // The application surface is resized through a request instead of GR_Surface_Resize. The 1
    // means the request was made; no outcome is tested here.
    if (id == GR_Surface_GetApplicationSurface()) {
        GR_AppSurface_RequestResize(w, h);
        FunctionGraphicsSurface_Real(r, 1);
        return;
    }
    if (!GR_Surface_Exists(id)) {
        Error_ReportFatal("Surface does not exist", false);
        return;
    }
    // The stack check and its fatal text are the resize's own.
    if (GR_Surface_Resize(id, w, h)) FunctionGraphicsSurface_Real(r, 1);
}

// The surface's texture, or null when it has none (or no device runs).
GPUTexture* FunctionGraphicsSurface_Texture(int id)
{
    // The existence test comes first so that the texture lookup is never made for a missing
    // surface. Null therefore covers both a missing surface and one without a texture.
    return GR_Surface_Exists(id) ? GR_Texture_GetGPUTexture(GR_Surface_GetTexture(id)) : nullptr;
}

// The region of the surface, left zero where it leaves the texture; false when nothing lies
// inside or the surface is missing (reported).
bool FunctionGraphicsSurface_Read(int id, int x, int y, int w, int h, TPixelBlock& out)
{
    // Tested here as well as in the texture helper, because that helper returns null silently and
    // the script needs a report for a missing surface.
    if (!GR_Surface_Exists(id)) {
        Error_ReportFatal(kSurfaceMissing, false);
        return false;
    }
    GPUTexture* t = FunctionGraphicsSurface_Texture(id);
    // The tests short-circuit, so a null texture or an empty region never reaches the read. These
    // cases return false without a report, unlike a missing surface.
    return t && w > 0 && h > 0 && GR_D3D_ReadTextureRegion(t, x, y, w, h, out);
}

// Reads a 1 by 1 region at the position in arguments 1 and 2. Any failure gives 0, which a pixel
// whose bits are all zero gives too, so callers cannot tell the two apart.
uint32_t FunctionGraphicsSurface_Pixel(const RValue* a)
{
    TPixelBlock px;
    // The empty test guards the access to the first element below, even when the read itself
    // reports success.
    if (!FunctionGraphicsSurface_Read(Arg_GetInt32(a, 0), Arg_GetInt32(a, 1), Arg_GetInt32(a, 2), 1, 1, px) ||
        px.pixels.empty())
        return 0;
    return px.pixels[0];
}
void F_surface_getpixel(RValue& r, CInstance*, CInstance*, int, RValue* a)
{
    // Keeps the low 24 bits and drops the top byte: 0x80112233 becomes 0x112233. The extended form
    // below returns all 32 bits.
    FunctionGraphicsSurface_Real(r, FunctionGraphicsSurface_Pixel(a) & 0xFFFFFFu);
}
void F_surface_getpixel_ext(RValue& r, CInstance*, CInstance*, int, RValue* a)
{
    // The pixel is unsigned, so it converts to a non-negative real; a double holds every 32-bit
    // value exactly.
    FunctionGraphicsSurface_Real(r, FunctionGraphicsSurface_Pixel(a));
}

// Common path of both save members: argument 0 is the surface and argument 1 the file name in
// each, while the region comes from the caller. A region that partly leaves the texture is still
// written, with zero pixels outside.
void FunctionGraphicsSurface_Save(const RValue* a, int x, int y, int w, int h)
{
    const char* file = Arg_GetString(a, 1);
    TPixelBlock px;
    // The name is tested first, so a null name ends the call before any pixels are read back. A
    // failed read writes no file.
    if (file && FunctionGraphicsSurface_Read(Arg_GetInt32(a, 0), x, y, w, h, px))
        FunctionGraphics_WritePng(file, px);
}
void F_surface_save(RValue&, CInstance*, CInstance*, int, RValue* a)
{
    const int id = Arg_GetInt32(a, 0);
    // The size is queried before the surface is known to exist. That order works because the read
    // helper tests existence before it looks at the region, so a missing surface is still
    // reported.
    FunctionGraphicsSurface_Save(a, 0, 0, GR_Surface_GetWidth(id), GR_Surface_GetHeight(id));
}
void F_surface_save_part(RValue&, CInstance*, CInstance*, int, RValue* a)
{
    FunctionGraphicsSurface_Save(a, Arg_GetInt32(a, 2), Arg_GetInt32(a, 3), Arg_GetInt32(a, 4),
                                 Arg_GetInt32(a, 5));
}

// Copies always replace the destination's pixels: blending and the depth test are off
// whatever the destination, and the GPU state is put back afterwards.
void FunctionGraphicsSurface_Copy(int dest, int x, int y, int src, int sx, int sy, int w, int h)
{
    // Both surfaces are checked before any state changes, so a refused copy leaves the render
    // target and the GPU state untouched.
    if (!GR_Surface_Exists(dest) || !GR_Surface_Exists(src)) {
        Error_ReportFatal(kSurfaceMissing, false);
        return;
    }
    // Making the destination the target is the first step that can fail. Returning here, before
    // the push, keeps the state stack balanced.
    if (!GR_Surface_SetTarget(0, dest)) return;
    // From here on the steps must unwind in reverse: the state is popped first and the target
    // reset last. An early return added between push and pop would leave blending and depth
    // testing off for later drawing and the destination still set as target.
    g_GPUState.Push();
    g_GPUState.SetRenderState(kStateBlendEnable, 0);
    g_GPUState.SetRenderState(kStateDepthTest, 0);
    GR_D3D_CopySurfaceRegion(dest, x, y, src, sx, sy, w, h);
    g_GPUState.Pop();
    GR_Surface_ResetTarget();
}
void F_surface_copy(RValue&, CInstance*, CInstance*, int, RValue* a)
{
    // The source is argument 3, after the destination and its position. The whole source is copied
    // from its origin, using its current width and height.
    const int src = Arg_GetInt32(a, 3);
    FunctionGraphicsSurface_Copy(Arg_GetInt32(a, 0), Arg_GetInt32(a, 1), Arg_GetInt32(a, 2), src, 0, 0,
                                 GR_Surface_GetWidth(src), GR_Surface_GetHeight(src));
}
void F_surface_copy_part(RValue&, CInstance*, CInstance*, int, RValue* a)
{
    // Script order is destination, x, y, source, source x, source y, width, height, which is
    // exactly the parameter order of the copy helper.
    FunctionGraphicsSurface_Copy(Arg_GetInt32(a, 0), Arg_GetInt32(a, 1), Arg_GetInt32(a, 2),
                                 Arg_GetInt32(a, 3), Arg_GetInt32(a, 4), Arg_GetInt32(a, 5),
                                 Arg_GetInt32(a, 6), Arg_GetInt32(a, 7));
}

// ---- textures ----

// The uv result of a page entry: the source rectangle as fractions of the page, then the
// trim offsets and the drawn-to-untrimmed size ratios.
void FunctionGraphicsSurface_Uvs(RValue& r, const TPageEntry* e, int count)
{
    // These defaults describe the full texture with no trim: corners 0,0 to 1,1, offsets 0 and
    // ratios 1. They are returned whenever there is no page entry or its texture slot cannot be
    // found.
    double v[8] = {0, 0, 1, 1, 0, 0, 1, 1};
    const TextureSlot* slot = e ? GR_Texture_GetSlot(e->tp) : nullptr;
    if (e && slot) {
        const float rw = slot->texelWidth, rh = slot->texelHeight;
        v[0] = double(float(e->x) * rw);
        v[1] = double(float(e->y) * rh);
        // The right and bottom edges add the crop size in integers before scaling, so they mark
        // the end of the rectangle and are not a width and height.
        v[2] = double(float(e->x + e->cropWidth) * rw);
        v[3] = double(float(e->y + e->cropHeight) * rh);
        v[4] = e->xOffset;
        v[5] = e->yOffset;
        // An original size of zero would divide by zero, so the ratio falls back to 1, meaning
        // untrimmed.
        v[6] = e->originalWidth ? double(e->w) / double(e->originalWidth) : 1.0;
        v[7] = e->originalHeight ? double(e->h) / double(e->originalHeight) : 1.0;
    }
    Function_ReturnRealArray(r, count, v);
}

// Live page entries only; slot ids, -1 and anything unknown have none.
const TPageEntry* FunctionGraphicsSurface_Entry(const RValue* a, int i)
{
    // The argument may be an arbitrary number from a script, so it is resolved before any field is
    // read; casting it directly to an entry could read through a bad address.
    const TTextureHandle h = GR_Texture_ResolveHandle(Arg_GetPtr(a, i));
    return h.kind == ETextureHandle::PageEntry ? h.entry : nullptr;
}

void F_texture_exists(RValue& r, CInstance*, CInstance*, int, RValue* a)
{
    const TTextureHandle h = GR_Texture_ResolveHandle(Arg_GetPtr(a, 0));
    // Both kinds of handle count as existing: a plain slot id and the address of a page entry. Any
    // other result of the resolve gives 0.
    FunctionGraphicsSurface_Real(
        r, h.kind == ETextureHandle::Slot || h.kind == ETextureHandle::PageEntry ? 1 : 0);
}
// The used fraction of the texture: image size times the reciprocal texture size.
double FunctionGraphicsSurface_UsedFraction(const RValue* a, bool width)
{
    // An image 768 wide in a texture 1024 wide gives 768 * (1/1024) = 0.75. Only slot handles are
    // measured; page entries, unknown handles and slots not in use all give 1.
    const TTextureHandle h = GR_Texture_ResolveHandle(Arg_GetPtr(a, 0));
    const TextureSlot* slot = h.kind == ETextureHandle::Slot ? GR_Texture_GetSlot(h.slot) : nullptr;
    if (!slot || !slot->inUse) return 1.0;
    return width ? double(float(slot->width) * slot->texelWidth)
                 : double(float(slot->height) * slot->texelHeight);
}
void F_texture_get_width(RValue& r, CInstance*, CInstance*, int, RValue* a)
{
    FunctionGraphicsSurface_Real(r, FunctionGraphicsSurface_UsedFraction(a, true));
}
void F_texture_get_height(RValue& r, CInstance*, CInstance*, int, RValue* a)
{
    FunctionGraphicsSurface_Real(r, FunctionGraphicsSurface_UsedFraction(a, false));
}
void F_texture_get_uvs(RValue& r, CInstance*, CInstance*, int, RValue* a)
{
    // A handle that is not a live page entry arrives as null, so a plain slot id yields the
    // full-texture defaults and no report.
    FunctionGraphicsSurface_Uvs(r, FunctionGraphicsSurface_Entry(a, 0), 8);
}
void F_texture_preload(RValue&, CInstance*, CInstance*, int, RValue* a)
{
    const TTextureHandle h = GR_Texture_ResolveHandle(Arg_GetPtr(a, 0));
    // The resolved handle supplies a slot for page entries too, so both kinds preload through the
    // same call. Other handles are ignored silently.
    if (h.kind == ETextureHandle::Slot || h.kind == ETextureHandle::PageEntry) GR_Texture_Preload(h.slot);
}
void F_texture_set_blending(RValue&, CInstance*, CInstance*, int, RValue*)
{
    // The argument is not read; the one effect of the call is to flush the current batch.
    GR_D3D_FlushBatch();
}
void F_texture_set_interpolation(RValue&, CInstance*, CInstance*, int, RValue* a)
{
    GR_D3D_SetInterpolation(Arg_GetBool(a, 0));
}
void F_texture_set_interpolation_ext(RValue&, CInstance*, CInstance*, int, RValue* a)
{
    // Argument 0 selects which sampler setting to change and argument 1 is the switch; the plain
    // form above has only the switch.
    GR_D3D_SetInterpolationExt(Arg_GetInt32(a, 0), Arg_GetBool(a, 1));
}
void F_texture_set_repeat(RValue&, CInstance*, CInstance*, int, RValue* a)
{
    GR_D3D_SetTextureRepeat(Arg_GetBool(a, 0));
}
void F_texture_set_repeat_ext(RValue&, CInstance*, CInstance*, int, RValue* a)
{
    GR_D3D_SetTextureRepeatExt(Arg_GetInt32(a, 0), Arg_GetBool(a, 1));
}
// The value is stored even when it is refused, as the image decoder has always seen it.
void F_texture_global_scale(RValue&, CInstance*, CInstance*, int, RValue* a)
{
    const int n = Arg_GetInt32(a, 0);
    // A power of two has a single bit set, so n & (n - 1) is zero: 8 & 7 is 0, but 6 & 5 is 4. The
    // test for n <= 0 has to come first, since 0 would pass the bit test and n - 1 would overflow
    // for the lowest integer.
    if (n <= 0 || (n & (n - 1)) != 0)
        Error_ReportFatal(
            "texture global scale needs to be a positive power of 2 integer (i.e. 1, 2, 4, 8....)", true);
    g_PNG_TextureScale = n;
}

// ---- texture queries of sprites and backgrounds ----

// The sprite of a texture query, or null after reporting a missing one.
CSprite* FunctionGraphicsSurface_Sprite(const RValue* a)
{
    // The data is fetched only for an id that exists, and a null record is treated like a missing
    // sprite, so callers have a single null test to make.
    CSprite* s = Sprite_Exists(Arg_GetInt32(a, 0)) ? Sprite_Data(Arg_GetInt32(a, 0)) : nullptr;
    if (!s) Error_ReportFatal("Trying to get texture from non-existing sprite.", false);
    return s;
}
void F_sprite_get_texture(RValue& r, CInstance* self, CInstance*, int, RValue* a)
{
    // Set before any check, so a missing sprite or a refused kind leaves -1 as a real; only
    // success replaces it with a pointer value.
    FunctionGraphicsSurface_Real(r, -1);
    CSprite* s = FunctionGraphicsSurface_Sprite(a);
    if (!s) return;
    // Vector and skeletal sprites are turned away, each with its own message; the inner test on
    // the kind only picks the text.
    if (s->m_kind == 1 || s->m_kind == kSpriteKindSkeletal) {
        Error_ReportFatal(s->m_kind == 1 ? "sprite_get_texture: not supported for vector sprites"
                                         : "sprite_get_texture: not supported for skeleton based sprites",
                          false);
        return;
    }
    FunctionGraphicsSurface_Pointer(r, s->GetTexture(FunctionGraphics_Frame(self, a, 1)));
}
void F_sprite_get_uvs(RValue& r, CInstance* self, CInstance*, int, RValue* a)
{
    RValue_SetReal(&r, 0);
    CSprite* s = FunctionGraphicsSurface_Sprite(a);
    if (!s) return;
    // Stricter than sprite_get_texture: anything but a bitmap sprite is refused, skeletal ones
    // included, under the one message. The result then stays 0 and not an array.
    if (s->m_kind != kSpriteKindBitmap) {
        Error_ReportFatal("sprite_get_uvs: not supported for vector sprites", false);
        return;
    }
    const TPageEntry* e = nullptr;
    // Skipping a sprite without frames avoids a modulo by zero. The entry then stays null and the
    // result is the full-texture defaults.
    if (s->m_numFrames > 0) {
        int frame = FunctionGraphics_Frame(self, a, 1) % s->m_numFrames;
        // The remainder keeps the sign of the frame in C++, so a negative one is shifted into
        // range: with 4 frames, -1 % 4 is -1 and becomes 3, while 5 becomes 1.
        if (frame < 0) frame += s->m_numFrames;
        e = s->GetPageEntry(frame);
    }
    FunctionGraphicsSurface_Uvs(r, e, 8);
}
// Same contract as the sprite lookup: a usable background, or null once the report has been made.
CBackground* FunctionGraphicsSurface_Background(const RValue* a)
{
    CBackground* b = Background_Exists(Arg_GetInt32(a, 0)) ? Background_Data(Arg_GetInt32(a, 0)) : nullptr;
    if (!b) Error_ReportFatal("Trying to get texture from non-existing background.", false);
    return b;
}
void F_background_get_texture(RValue& r, CInstance*, CInstance*, int, RValue* a)
{
    FunctionGraphicsSurface_Real(r, -1);
    // Prefers the page entry's address and falls back to the background's own texture slot id.
    // Only the first form lets texture_get_uvs find a rectangle, because a slot id has no page
    // entry.
    if (CBackground* b = FunctionGraphicsSurface_Background(a))
        FunctionGraphicsSurface_Pointer(r,
                                        b->m_page ? reinterpret_cast<intptr_t>(b->m_page) : b->m_textureId);
}
void F_background_get_uvs(RValue& r, CInstance*, CInstance*, int, RValue* a)
{
    RValue_SetReal(&r, 0);
    // A background without a page passes null and gets the full-texture defaults; a missing one
    // leaves the 0 set above.
    if (CBackground* b = FunctionGraphicsSurface_Background(a)) FunctionGraphicsSurface_Uvs(r, b->m_page, 8);
}

CFontQB* FunctionGraphicsSurface_Font(const RValue* a)
{
    // Unlike sprites and backgrounds, fonts have no separate existence test here: a null from the
    // lookup is what marks a missing font.
    CFontQB* f = Font_Data(Arg_GetInt32(a, 0));
    if (!f) Error_ReportFatal("trying to get texture from non-existing font", false);
    return f;
}
// The font's page entry when it has one, else its own texture slot.
void F_font_get_texture(RValue& r, CInstance*, CInstance*, int, RValue* a)
{
    FunctionGraphicsSurface_Real(r, -1);
    if (CFontQB* f = FunctionGraphicsSurface_Font(a)) {
        TPageEntry* e = f->GetPageEntry();
        FunctionGraphicsSurface_Pointer(r, e ? reinterpret_cast<intptr_t>(e) : f->m_textureId);
    }
}
void F_font_get_uvs(RValue& r, CInstance*, CInstance*, int, RValue* a)
{
    RValue_SetReal(&r, 0);
    // Asks for 4 values where the sprite and background forms ask for 8, so a font yields the
    // corners of its rectangle without the trim offsets and ratios.
    if (CFontQB* f = FunctionGraphicsSurface_Font(a)) FunctionGraphicsSurface_Uvs(r, f->GetPageEntry(), 4);
}

// Each row ties a script name to its handler and an argument count. The handlers ignore the count
// they are called with and index the arguments directly.
const TBuiltinReg kGraphicsTextureQueryRows[] = {
    {"sprite_get_uvs", F_sprite_get_uvs, 2},
    {"background_get_uvs", F_background_get_uvs, 2},
    {"font_get_uvs", F_font_get_uvs, 2},
    {"sprite_get_texture", F_sprite_get_texture, 2},
    {"background_get_texture", F_background_get_texture, 1},
    {"font_get_texture", F_font_get_texture, 1},
};
// texture_set_priority has no handler of its own here and shares FunctionGraphics_Undefined.
const TBuiltinReg kGraphicsTextureRows[] = {
    {"texture_exists", F_texture_exists, 1},
    {"texture_set_interpolation", F_texture_set_interpolation, 1},
    {"texture_set_interpolation_ext", F_texture_set_interpolation_ext, 2},
    {"texture_set_blending", F_texture_set_blending, 1},
    {"texture_set_repeat", F_texture_set_repeat, 1},
    {"texture_set_repeat_ext", F_texture_set_repeat_ext, 2},
    {"texture_get_width", F_texture_get_width, 1},
    {"texture_get_height", F_texture_get_height, 1},
    {"texture_preload", F_texture_preload, 1},
    {"texture_set_priority", FunctionGraphics_Undefined, 2},
    {"texture_global_scale", F_texture_global_scale, 1},
    {"texture_get_uvs", F_texture_get_uvs, 1},
};
// When a handler starts reading a further argument, its count here has to grow with it:
// draw_surface_general reads indexes 0 to 14 and is listed with 15.
const TBuiltinReg kGraphicsSurfaceRows[] = {
    {"surface_create", F_surface_create, 2},
    {"surface_create_ext", F_surface_create_ext, 3},
    {"surface_create_special", F_surface_create_special, 3},
    {"surface_resize", F_surface_resize, 3},
    {"surface_free", F_surface_free, 1},
    {"surface_exists", F_surface_exists, 1},
    {"surface_get_width", F_surface_get_width, 1},
    {"surface_get_height", F_surface_get_height, 1},
    {"surface_get_texture", F_surface_get_texture, 1},
    {"surface_get_target", F_surface_get_target, 0},
    {"surface_set_target", F_surface_set_target, 1},
    {"surface_get_target_ext", F_surface_get_target_ext, 1},
    {"surface_set_target_ext", F_surface_set_target_ext, 2},
    {"surface_reset_target", F_surface_reset_target, 0},
    {"surface_depth_disable", F_surface_depth_disable, 1},
    {"surface_get_depth_disable", F_surface_get_depth_disable, 0},
    {"draw_surface", F_draw_surface, 3},
    {"draw_surface_ext", F_draw_surface_ext, 8},
    {"draw_surface_stretched", F_draw_surface_stretched, 5},
    {"draw_surface_stretched_ext", F_draw_surface_stretched_ext, 7},
    {"draw_surface_part", F_draw_surface_part, 7},
    {"draw_surface_part_ext", F_draw_surface_part_ext, 11},
    {"draw_surface_general", F_draw_surface_general, 15},
    {"draw_surface_tiled", F_draw_surface_tiled, 3},
    {"draw_surface_tiled_ext", F_draw_surface_tiled_ext, 7},
    {"surface_save", F_surface_save, 2},
    {"surface_save_part", F_surface_save_part, 6},
    {"surface_getpixel", F_surface_getpixel, 3},
    {"surface_getpixel_ext", F_surface_getpixel_ext, 3},
    {"surface_copy", F_surface_copy, 4},
    {"surface_copy_part", F_surface_copy_part, 8},
};
}  // namespace

// The writer takes blue in the low byte.
void FunctionGraphics_WritePng(const char* file, TPixelBlock& px)
{
    // Swaps the lowest and third bytes and keeps the other two, so 0xFF112233 becomes 0xFF332211.
    // The swap is done in place, so the caller's block is changed, and writing the same block a
    // second time would swap it back.
    for (uint32_t& p : px.pixels) p = (p & 0xFF00FF00u) | ((p & 0xFFu) << 16) | ((p >> 16) & 0xFFu);
    std::string why;
    // The writer fills in the reason when it fails, and that text is what gets reported.
    if (!write_png_file(file, px.pixels.data(), px.width, px.height, why))
        Error_ReportFatal(why.c_str(), false);
}

// The count is taken from the array itself, so a row added above is included without a change
// here.
const TGraphicsTable kGraphicsTextureQueryBuiltins = {kGraphicsTextureQueryRows,
                                                      std::size(kGraphicsTextureQueryRows)};
const TGraphicsTable kGraphicsTextureBuiltins = {kGraphicsTextureRows, std::size(kGraphicsTextureRows)};
const TGraphicsTable kGraphicsSurfaceBuiltins = {kGraphicsSurfaceRows, std::size(kGraphicsSurfaceRows)};
