// Putting sprite frames on the screen: frame choice, culling against the view, and the
// texture-page (or texture) drawing of bitmap frames.
#include "Files/Debug/Profiler.h"
#include "Files/Sprite/Sprite_Class.h"

#include "Files/Animation/SkeletonInstance_Class.h"
#include "Files/Animation/SkeletonSprite_Class.h"
#include "Files/Animation/Skeleton_Main.h"
#include "Files/Base/Console.h"
#include "Files/Graphics/Graphics_Camera.h"
#include "Files/Graphics/Graphics_Surface.h"
#include "Files/Graphics/Graphics_Texture.h"
#include "Files/Graphics_API/Graphics_API.h"
#include "Files/Graphics_API/Graphics_Settings.h"
#include "Files/Graphics_API/Graphics_View.h"
#include "Files/Math/Math_Convert.h"
#include "Files/Object/Instance_Class.h"
#include "Files/Sprite/Sprite_Main.h"

#include <algorithm>
#include <climits>
#include <cmath>

namespace {
// DrawFrame and the general draws want radians, while the public draws take degrees, so the bitmap
// paths multiply by this at the last step: 90 becomes about 1.5708. Skeletons and vector frames
// are handed the angle unconverted.
constexpr float kSpriteDraw_DegToRad = 3.1415927f / 180.0f;

// Whether a circle of radius r about (x, y) can touch the view; a 3D camera of a version-2
// project sees what the flat test would drop.
bool SpriteDraw_Visible(float x, float y, float r)
{
    // Refreshed before it is read, so the test doesn't run on bounds left over from an earlier
    // draw.
    GR_D3D_UpdateCullRect();
    const TCullRect& c = GR_D3D_GetCullRect();
    // Each side is tested by itself, and a circle that just touches counts as visible. With r = 16
    // and minX = 0, x = -16 passes (16 >= 16) and x = -17 fails. Near a corner this accepts a
    // circle that fits both axes without reaching the view, which costs a draw but loses no
    // picture.
    if (r >= float(c.minY) - y && r >= y - float(c.maxY) && r >= float(c.minX) - x && r >= x - float(c.maxX))
        return true;
    // The camera matters only once the flat test has failed. Outside a version-2 project, or with
    // no active camera, the flat result stands.
    const CCamera* camera = g_GR_Version2Project ? g_CM.GetActiveCamera() : nullptr;
    return camera && !camera->m_is2D;
}

void SpriteDraw_Failed(const CSprite* s)
{
    // A null name is printed as an empty string, because %s needs a valid pointer.
    g_debugConsole->Output("Error attempting to draw sprite %s\n", s->m_name ? s->m_name : "");
}

// The frame a skeleton is posed at: wrapped into the frame count of the skeleton's current
// animation, when there is a skeleton with a positive count.
float SpriteDraw_SkeletonFrame(const CSprite* s, CSkeletonInstance* skeleton, float frame)
{
    // Without a skeleton the frame comes back unwrapped, so a caller with none has to wrap it
    // itself, as DrawExt does.
    return skeleton ? Skeleton_Wrap(frame, skeleton->GetAnimationFrames(s, 0)) : frame;
}

int SpriteDraw_Texture(const CSprite* s, int frame)
{
    // Ids are wider than the int the texture calls take. One that is negative or above INT32_MAX
    // becomes -1, since plain narrowing could turn it into the id of some other texture.
    const intptr_t id = s->GetTexture(frame);
    return id >= 0 && id <= INT32_MAX ? int(id) : -1;
}
}  // namespace

// Shared last step of DrawExt and DrawInstance for bitmap frames. The frame must already be
// wrapped, the angle must be in radians and any culling must be done. It reports nothing itself:
// the result goes back so that the caller can log the sprite's name.
bool CSprite::DrawFrame(int frame, float x, float y, float xscale, float yscale, float radians,
                        uint32_t colour, float alpha)
{
    if (HasPageEntries())
        return GR_TPage_Draw(GetPageEntry(frame), float(m_xorigin), float(m_yorigin), x, y, xscale, yscale,
                             radians, colour, alpha);
    return GR_Texture_Draw(SpriteDraw_Texture(this, frame), float(m_xorigin), float(m_yorigin), x, y, xscale,
                           yscale, radians, colour, alpha);
}

// Draws unscaled, unrotated, white and opaque. All kinds share the wrapped frame, but a skeletal
// sprite leaves before the cull test, so m_cullRadius has no say in whether it is drawn.
void CSprite::Draw(int frame, float x, float y)
{
    CProfileSection section(kPhaseSpriteDrawSimple);
    if (m_numFrames <= 0) return;
    frame = Sprite_WrapFrame(frame, m_numFrames);
    if (m_kind == kSpriteKindSkeletal) {
        if (m_skeleton) m_skeleton->Draw(float(frame), x, y, 1, 1, 0, 0xFFFFFFFFu, 1);
        return;
    }
    // With a scale of 1 the stored radius is used as it is. Unlike DrawExt, this test also runs
    // while g_GR_3DMode is set.
    if (!g_GR_NoCullSprites && !SpriteDraw_Visible(x, y, float(m_cullRadius))) return;
    if (m_kind == kSpriteKindVector) {
        DrawVector(frame, float(m_xorigin), float(m_yorigin), x, y, 1, 1, 0, 0xFFFFFFFFu, 1);
        return;
    }
    // The simple draws take the top-left corner instead of an origin, so the origin is subtracted
    // here: x = 100 with m_xorigin = 16 gives left = 84.
    const float left = x - float(m_xorigin), top = y - float(m_yorigin);
    const bool ok = HasPageEntries() ? GR_TPage_DrawSimple(GetPageEntry(frame), left, top)
                                     : GR_Texture_DrawSimple(SpriteDraw_Texture(this, frame), left, top);
    if (!ok) SpriteDraw_Failed(this);
}

// Takes a fractional image index and an angle in degrees. Each kind turns the index into a frame
// in its own way: skeletons keep the fraction, vector and bitmap sprites use a whole frame.
void CSprite::DrawExt(float image, float x, float y, float xscale, float yscale, float angle, uint32_t colour,
                      float alpha)
{
    CProfileSection section(kPhaseSpriteDraw);
    if (m_numFrames <= 0) return;
    if (m_kind == kSpriteKindSkeletal) {
        if (!m_skeleton) return;
        CInstance* current = Skeleton_CurrentInstance();
        CSkeletonInstance* skeleton = current ? current->GetSkeleton() : nullptr;
        // The current instance's animation length applies only if its skeleton was made from this
        // very sprite's. An instance showing another skeletal sprite would wrap the frame by an
        // unrelated length, so then the sprite's own frame count is used.
        const float f = skeleton && skeleton->m_sprite == m_skeleton.get()
                            ? SpriteDraw_SkeletonFrame(this, skeleton, image)
                            : Skeleton_Wrap(image, float(m_numFrames));
        m_skeleton->Draw(f, x, y, xscale, yscale, angle, colour, alpha);
        return;
    }
    // Flooring sends 2.9 to 2 and -0.5 to -1, and the wrap then brings the result into the frame
    // range.
    const int frame = Sprite_WrapFrame(Math_FloorToInt32(image), m_numFrames);
    if (!g_GR_3DMode && !g_GR_NoCullSprites) {
        // Negative scales mirror the image, so absolute values are compared and the larger one
        // covers both axes: radius 20 with scales -3 and 2 gives 60. The angle can be left out
        // because turning about (x, y) keeps the image inside the same circle.
        const float r =
            std::max(std::fabs(float(m_cullRadius) * xscale), std::fabs(float(m_cullRadius) * yscale));
        if (!SpriteDraw_Visible(x, y, r)) return;
    }
    if (m_kind == kSpriteKindVector) {
        DrawVector(frame, float(m_xorigin), float(m_yorigin), x, y, xscale, yscale, angle, colour, alpha);
        return;
    }
    if (!DrawFrame(frame, x, y, xscale, yscale, angle * kSpriteDraw_DegToRad, colour, alpha))
        SpriteDraw_Failed(this);
}

// Shortcut for an unscaled, unrotated bitmap frame on a texture page. Its checks must stay in step
// with those of DrawExt, or the same sprite would be culled differently by the two routes.
void CSprite::DrawPlain(float image, float x, float y, float alpha)
{
    // Sprites of other kinds, or without page entries, take the general route. This return comes
    // before the profile section below because DrawExt opens one of its own.
    if (m_kind != kSpriteKindBitmap || !HasPageEntries()) {
        DrawExt(image, x, y, 1, 1, 0, 0xFFFFFFu, alpha);
        return;
    }
    // DrawExt's way for a frame on a texture page, its products with the scales of 1 left out.
    CProfileSection section(kPhaseSpriteDraw);
    if (m_numFrames <= 0) return;
    const int frame = Sprite_WrapFrame(Math_FloorToInt32(image), m_numFrames);
    // With both scales at 1, DrawExt's larger-of-two radius comes down to this single absolute
    // value.
    if (!g_GR_3DMode && !g_GR_NoCullSprites && !SpriteDraw_Visible(x, y, std::fabs(float(m_cullRadius))))
        return;
    if (!GR_TPage_DrawPlain(GetPageEntry(frame), float(m_xorigin), float(m_yorigin), x, y, alpha))
        SpriteDraw_Failed(this);
}

// Instance draws truncate the image index toward zero before wrapping it.
void CSprite::DrawInstance(CInstance* instance)
{
    CProfileSection section(kPhaseSpriteDraw);
    if (!instance || m_numFrames <= 0) return;
    if (m_kind == kSpriteKindSkeletal) {
        if (!m_skeleton) return;
        // The object is named so that it lives until the return. An unnamed temporary would be
        // destroyed at the end of its own statement, before the skeleton is drawn.
        const TSkeletonCurrent current(instance);
        m_skeleton->Draw(Skeleton_InstanceFrame(instance), instance->m_x, instance->m_y,
                         instance->m_imageXScale, instance->m_imageYScale, instance->m_imageAngle,
                         instance->m_imageBlend, instance->m_imageAlpha);
        return;
    }
    // An index of -0.7 gives 0 here, where DrawExt would floor it to -1 and wrap to a different
    // frame.
    const int frame = Sprite_WrapFrame(Math_TruncToInt32(instance->m_imageIndex), m_numFrames);
    const float x = instance->m_x, y = instance->m_y;
    const float xs = instance->m_imageXScale, ys = instance->m_imageYScale;
    if (!g_GR_3DMode && !g_GR_NoCullSprites) {
        // The same bound as in DrawExt, taken from the instance's own scales.
        const float r = std::max(std::fabs(float(m_cullRadius) * xs), std::fabs(float(m_cullRadius) * ys));
        if (!SpriteDraw_Visible(x, y, r)) return;
    }
    if (m_kind == kSpriteKindVector) {
        DrawVector(frame, float(m_xorigin), float(m_yorigin), x, y, xs, ys, instance->m_imageAngle,
                   instance->m_imageBlend, instance->m_imageAlpha);
        return;
    }
    if (!DrawFrame(frame, x, y, xs, ys, instance->m_imageAngle * kSpriteDraw_DegToRad, instance->m_imageBlend,
                   instance->m_imageAlpha))
        SpriteDraw_Failed(this);
}

// Uses only the instance's position and image index. Its scale, angle, blend and alpha are not
// read, since Draw supplies fixed values for them.
void CSprite::DrawInstanceSimple(CInstance* instance)
{
    CProfileSection section(kPhaseSpriteDrawSimple);
    // The null test has to come first, as the lines below read the instance.
    if (!instance || m_numFrames <= 0) return;
    // A skeleton drawn here is the instance's own.
    const TSkeletonCurrent current(m_kind == kSpriteKindSkeletal ? instance : Skeleton_CurrentInstance());
    Draw(Sprite_WrapFrame(Math_TruncToInt32(instance->m_imageIndex), m_numFrames), instance->m_x,
         instance->m_y);
}

// Draws a rectangle of the frame with its place given by x and y. The sprite's origin is not
// applied, the angle is fixed at 0 and there is no cull test. Vector and skeletal sprites draw
// nothing and log nothing.
void CSprite::DrawPart(int frame, float left, float top, float width, float height, float x, float y,
                       float xscale, float yscale, uint32_t colour, float alpha)
{
    if (m_numFrames <= 0 || m_kind != kSpriteKindBitmap) return;
    frame = Sprite_WrapFrame(frame, m_numFrames);
    const bool ok = HasPageEntries() ? GR_TPage_DrawPart(GetPageEntry(frame), left, top, width, height, x, y,
                                                         xscale, yscale, 0, colour, alpha)
                                     : GR_Texture_DrawPart(SpriteDraw_Texture(this, frame), left, top, width,
                                                           height, x, y, xscale, yscale, 0, colour, alpha);
    if (!ok) SpriteDraw_Failed(this);
}

// Like DrawPart, with rotation and four separate colours, which are passed on in the order given.
// The origin is not applied, so the part turns about (x, y).
void CSprite::DrawGeneral(int frame, float left, float top, float width, float height, float x, float y,
                          float xscale, float yscale, float angle, uint32_t c1, uint32_t c2, uint32_t c3,
                          uint32_t c4, float alpha)
{
    if (m_numFrames <= 0 || m_kind != kSpriteKindBitmap) return;
    frame = Sprite_WrapFrame(frame, m_numFrames);
    const float a = angle * kSpriteDraw_DegToRad;
    if (!g_GR_NoCullSprites) {
        // The cull circle sits on the centre of the turned part, with one scale for both axes. For
        // a 40 by 20 part at (100, 50), angle 0 and scale 2, the centre is (140, 70) and the
        // radius about 44.7. At 90 degrees and scale 1 the centre moves to (110, 30), since
        // positive angles turn towards smaller y.
        const float m = std::max(xscale, yscale);
        const float cx = x + (std::cos(a) * width / 2 + std::sin(a) * height / 2) * m;
        const float cy = y - (std::sin(a) * width / 2 - std::cos(a) * height / 2) * m;
        const float r = std::sqrt(width * width + height * height) / 2 * std::fabs(m);
        if (!SpriteDraw_Visible(cx, cy, r)) return;
    }
    const bool ok = HasPageEntries()
                        ? GR_TPage_DrawGeneral(GetPageEntry(frame), left, top, width, height, x, y, xscale,
                                               yscale, a, c1, c2, c3, c4, alpha)
                        : GR_Texture_DrawGeneral(SpriteDraw_Texture(this, frame), left, top, width, height, x,
                                                 y, xscale, yscale, a, c1, c2, c3, c4, alpha);
    if (!ok) SpriteDraw_Failed(this);
}

// The caller gives all four corners, so origin, scale and angle play no part and nothing is
// culled. Only page entries can be drawn this way; a bitmap sprite with plain textures is skipped
// without a message.
void CSprite::DrawPos(int frame, float x1, float y1, float x2, float y2, float x3, float y3, float x4,
                      float y4, uint32_t colour, float alpha)
{
    if (m_numFrames <= 0 || m_kind != kSpriteKindBitmap || !HasPageEntries()) return;
    frame = Sprite_WrapFrame(frame, m_numFrames);
    if (!GR_TPage_DrawPos(GetPageEntry(frame), x1, y1, x2, y2, x3, y3, x4, y4, colour, alpha))
        SpriteDraw_Failed(this);
}

// Fits the whole sprite into the given size. The origin is passed as 0, which makes (x, y) the
// top-left corner of the result.
void CSprite::DrawStretched(int frame, float x, float y, float width, float height, uint32_t colour,
                            float alpha)
{
    // The checks on m_width and m_height guard the divisions below; a target size of zero or less
    // draws nothing.
    if (m_numFrames <= 0 || width <= 0 || height <= 0 || m_width <= 0 || m_height <= 0) return;
    frame = Sprite_WrapFrame(frame, m_numFrames);
    // A sprite 32 wide stretched to 96 gets a horizontal scale of 3.
    const float xs = width / float(m_width), ys = height / float(m_height);
    if (m_kind == kSpriteKindVector) {
        DrawVector(frame, 0, 0, x, y, xs, ys, 0, colour, alpha);
        return;
    }
    if (m_kind != kSpriteKindBitmap) return;
    const bool ok =
        HasPageEntries()
            ? GR_TPage_Draw(GetPageEntry(frame), 0, 0, x, y, xs, ys, 0, colour, alpha)
            : GR_Texture_Draw(SpriteDraw_Texture(this, frame), 0, 0, x, y, xs, ys, 0, colour, alpha);
    if (!ok) SpriteDraw_Failed(this);
}

// There is no cull test here, as one circle about (x, y) says nothing about where the repeats
// fall; the area goes on to the tiling calls. Bitmap tiling is handed the origin, while
// DrawVectorTiled is called without it.
void CSprite::DrawTiled(int frame, float x, float y, float xscale, float yscale, bool tileX, bool tileY,
                        float left, float top, float width, float height, uint32_t colour, float alpha)
{
    if (m_numFrames <= 0) return;
    frame = Sprite_WrapFrame(frame, m_numFrames);
    if (m_kind == kSpriteKindVector) {
        DrawVectorTiled(frame, x, y, xscale, yscale, tileX, tileY, left, top, width, height, colour, alpha);
        return;
    }
    if (m_kind != kSpriteKindBitmap) return;
    const float ox = float(m_xorigin), oy = float(m_yorigin);
    const bool ok = HasPageEntries()
                        ? GR_TPage_DrawTiled(GetPageEntry(frame), ox, oy, x, y, xscale, yscale, tileX, tileY,
                                             left, top, width, height, colour, alpha)
                        : GR_Texture_DrawTiled(SpriteDraw_Texture(this, frame), ox, oy, x, y, xscale, yscale,
                                               tileX, tileY, left, top, width, height, colour, alpha);
    if (!ok) SpriteDraw_Failed(this);
}

// ---- the registry's drawing entry points ----

void Sprite_DrawInstance(int32_t sprite, CInstance* instance)
{
    // Sprite_Data gives null for an index out of range and for an emptied slot, so a stale index
    // draws nothing in these entry points.
    if (CSprite* s = Sprite_Data(sprite)) s->DrawInstance(instance);
}

void Sprite_DrawInstanceSimple(int32_t sprite, CInstance* instance)
{
    if (CSprite* s = Sprite_Data(sprite)) s->DrawInstanceSimple(instance);
}

void Sprite_DrawExt(int32_t sprite, float image, float x, float y, float xscale, float yscale, float angle,
                    uint32_t colour, float alpha)
{
    if (CSprite* s = Sprite_Data(sprite)) s->DrawExt(image, x, y, xscale, yscale, angle, colour, alpha);
}

// The fractional index is floored here because CSprite::DrawTiled takes a whole frame, which it
// then wraps.
void Sprite_DrawTiled(int32_t sprite, float image, float x, float y, float xscale, float yscale, bool tileX,
                      bool tileY, float left, float top, float width, float height, uint32_t colour,
                      float alpha)
{
    if (CSprite* s = Sprite_Data(sprite))
        s->DrawTiled(Math_FloorToInt32(image), x, y, xscale, yscale, tileX, tileY, left, top, width, height,
                     colour, alpha);
}

void Sprite_DrawPart(int32_t sprite, float image, float left, float top, float width, float height, float x,
                     float y, float xscale, float yscale, uint32_t colour, float alpha)
{
    if (CSprite* s = Sprite_Data(sprite))
        s->DrawPart(Math_FloorToInt32(image), left, top, width, height, x, y, xscale, yscale, colour, alpha);
}
