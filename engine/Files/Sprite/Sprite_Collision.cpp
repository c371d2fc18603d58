// Bounding boxes, collision masks and the per-pixel tests the instance collision code calls
// once two boxes overlap.
#include "Files/Debug/Profiler.h"
#include "Files/Sprite/Sprite_Class.h"

#include "Files/Graphics/Graphics_Texture.h"
#include "Files/Math/Math_Convert.h"
#include "Files/Sprite/VectorSprite_Data.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {
constexpr float kSpriteCollision_Pi = 3.1415927f;

// C++ gives a remainder the sign of the dividend, so a negative frame needs count added back: with
// 4 masks, frame -1 becomes 3 and frame 9 becomes 1. The count must not be 0.
int SpriteCollision_Wrap(int frame, int count)
{
    const int f = frame % count;
    return f < 0 ? f + count : f;
}

// Fills one frame's mask from its bitmap by kind, inside the box (L, T, R, B) for the shapes.
void SpriteCollision_BuildFrame(const uint8_t* previous, std::vector<uint8_t>& mask, const CBitmap32* bitmap,
                                int w, int h, int32_t kind, uint32_t tolerance, const TBitmapRect& box)
{
    // Pixels outside the bitmap or the box are not visited below, so they have to start as not
    // solid.
    std::fill(mask.begin(), mask.end(), uint8_t(0));
    if (kind == kMaskPrecise) {
        // Alpha is compared where it sits, in the top byte, so the tolerance has to be shifted
        // there too: 0x80000000 takes alpha 0x81 and up, and 0 takes any alpha above 0. Without a
        // valid bitmap the frame adds nothing solid.
        if (bitmap && bitmap->IsValid())
            for (int y = 0; y < std::min(h, bitmap->GetHeight()); ++y)
                for (int x = 0; x < std::min(w, bitmap->GetWidth()); ++x)
                    mask[size_t(y) * size_t(w) + size_t(x)] = (bitmap->At(x, y) & 0xFF000000u) > tolerance;
    } else {
        // The extra half pixel keeps the edge pixels of the centre row and column inside the
        // shape. For a box of 0..8, cx is 4 and rx 4.5, so the pixel at x = 0 gives |dx| = 4 / 4.5
        // = 0.89, below 1. It also keeps the radius of a one-pixel box above 0.
        const int cx = (box.left + box.right) / 2, cy = (box.top + box.bottom) / 2;
        const float rx = float(cx - box.left) + 0.5f, ry = float(cy - box.top) + 0.5f;
        // The box may reach past the frame, so the loops are cut to the mask's size; writing the
        // box as given could run outside the vector.
        for (int y = std::max(box.top, 0); y <= std::min(box.bottom, h - 1); ++y)
            for (int x = std::max(box.left, 0); x <= std::min(box.right, w - 1); ++x) {
                bool solid = kind == kMaskRectangle;
                if (kind != kMaskRectangle && rx > 0 && ry > 0) {
                    const float dx = float(x - cx) / rx, dy = float(y - cy) / ry;
                    solid = kind == kMaskEllipse ? dx * dx + dy * dy < 1 : std::fabs(dx) + std::fabs(dy) < 1;
                }
                mask[size_t(y) * size_t(w) + size_t(x)] = solid;
            }
    }
    // Solid pixels of the earlier mask are added to this frame's own; nothing solid is taken away.
    if (previous)
        for (size_t i = 0; i < mask.size(); ++i)
            if (previous[i]) mask[i] = 1;
}

// Where a room pixel of one sprite's frame lands, by the test's one mapping for both sprites.
struct TSpriteCollisionPlace
{
    // Borrowed, like the mask: a placement is used within one test, while the sprite keeps its
    // masks unchanged.
    const CSprite* sprite;
    // Null means the sprite has no usable mask for the frame, and then its whole frame area counts
    // as solid.
    const uint8_t* mask;
    // The position in whole pixels, the reciprocals of the scales, and the cosine and sine of the
    // negated angle, so that a pixel can be mapped back into the frame without dividing.
    float x, y, rx, ry, c, s;

    bool Solid(int px, int py) const
    {
        if (px < 0 || py < 0 || px >= sprite->m_width || py >= sprite->m_height) return false;
        return !mask || mask[size_t(py) * size_t(sprite->m_width) + size_t(px)] != 0;
    }
    // For scale 1 and angle 0. With the sprite at x = 100 and an x origin of 8, room column 95
    // lands on frame column 95 - 100 + 8 = 3.
    bool Plain(int i, int j) const
    {
        return Solid(i - int(x) + sprite->m_xorigin, j - int(y) + sprite->m_yorigin);
    }
    // Undoes the scale around the origin. At x = 100, scale 2 and origin 8, room column 95 gives
    // -5 * 0.5 + 8 = 5.5, which is frame column 5.
    bool Scaled(int i, int j) const
    {
        return Solid(int((float(i) - x) * rx + float(sprite->m_xorigin)),
                     int((float(j) - y) * ry + float(sprite->m_yorigin)));
    }
    // Undoes the rotation first and the scale second. At angle 90, c is 0 and s is -1, so a room
    // pixel 5 above the position maps to the frame pixel 5 to the right of the origin (scale 1).
    bool Turned(int i, int j) const
    {
        const float dx = float(i) - x, dy = float(j) - y;
        const float px = (dx * c + dy * s) * rx + float(sprite->m_xorigin);
        const float py = (dy * c - dx * s) * ry + float(sprite->m_yorigin);
        // The range is tested on the floats because converting one outside int's range is
        // undefined. Written as a negated conjunction, it refuses NaN as well.
        if (!(px >= 0 && py >= 0 && px < float(sprite->m_width) && py < float(sprite->m_height)))
            return false;
        return Solid(int(px), int(py));
    }
};

// Prepares one sprite for the per-pixel loop. Both scales must be nonzero, as they are divided by
// here, and packed masks must be unpacked beforehand, since GetMask does not do that itself.
TSpriteCollisionPlace SpriteCollision_Place(const CSprite* s, int frame, float x, float y, float xs, float ys,
                                            float angle)
{
    TSpriteCollisionPlace p;
    p.sprite = s;
    p.mask = s->GetMask(frame);
    // A mirrored frame covers the pixels before its position, hence the step back by one. With
    // scale -1, x = 100 and origin 0, the stored x is 99: room column 99 maps to frame column 0
    // and column 98 to column 1.
    p.x = float(Math_TruncToInt32(x)) - (xs < 0 ? 1.0f : 0.0f);
    p.y = float(Math_TruncToInt32(y)) - (ys < 0 ? 1.0f : 0.0f);
    p.rx = 1.0f / xs;
    p.ry = 1.0f / ys;
    const float a = -angle * kSpriteCollision_Pi / 180.0f;
    p.c = std::cos(a);
    p.s = std::sin(a);
    return p;
}
}  // namespace

// ---- boxes ----

void CSprite::ComputeBoundingBox()
{
    // The same radius the data file's sprites get.
    float radius = 0;
    // The distance from the origin to the farthest corner, rounded up, found by trying both sides
    // on each axis. A 32 x 32 sprite gives 23 with its origin at (16, 16) and 46 with it at (0,
    // 0). The subtraction is done in 64 bits so that an extreme origin cannot overflow.
    for (float dx : {float(m_xorigin), float(int64_t(m_width) - m_xorigin)})
        for (float dy : {float(m_yorigin), float(int64_t(m_height) - m_yorigin)})
            radius = std::max(radius, std::ceil(std::sqrt(dx * dx + dy * dy)));
    // 2147483520 is the largest float below 2^31; a radius from there on is capped, because
    // converting a larger float to int32_t would be undefined.
    m_cullRadius = radius < 2147483520.0f ? int32_t(radius) : INT32_MAX;
    // A manual box is left alone, but the radius above has already been renewed, as it depends on
    // the size and origin and not on the box mode.
    if (m_bboxMode == 2) return;
    if (!m_transparent || m_bboxMode == 1) {
        m_bboxLeft = m_bboxTop = 0;
        m_bboxRight = m_width - 1;
        m_bboxBottom = m_height - 1;
        return;
    }
    if (m_numFrames == 0) {
        m_bboxLeft = m_bboxTop = m_bboxRight = m_bboxBottom = 0;
        return;
    }
    if (m_kind == kSpriteKindVector) {
        // The timeline's bounds: left, right, top, bottom.
        if (const TVectorData* d = VectorData()) {
            m_bboxLeft = Math_TruncToInt32(d->bounds[0]), m_bboxRight = Math_TruncToInt32(d->bounds[1]);
            m_bboxTop = Math_TruncToInt32(d->bounds[2]), m_bboxBottom = Math_TruncToInt32(d->bounds[3]);
        }
        return;
    }
    // A skeleton sprite in automatic mode keeps the box it has.
    if (m_kind != kSpriteKindBitmap) return;
    // A sprite without bitmaps in memory has them read back from its texture pages here. If that
    // yields none, the old box stays.
    if (m_bitmaps.empty()) BitmapsFromPages();
    if (m_bitmaps.empty()) return;
    // Starts reversed, with the left at the far right and the right at 0, so that the union grows
    // from the frames' own bounds: frames opaque over columns 3..10 and 5..14 give 3..14.
    TBitmapRect box = {m_width - 1, m_height - 1, 0, 0};
    for (const auto& b : m_bitmaps) {
        if (!b) continue;
        const TBitmapRect r = b->GetOpaqueBounds();
        box.left = std::min(box.left, r.left);
        box.top = std::min(box.top, r.top);
        box.right = std::max(box.right, r.right);
        box.bottom = std::max(box.bottom, r.bottom);
    }
    m_bboxLeft = box.left, m_bboxTop = box.top, m_bboxRight = box.right, m_bboxBottom = box.bottom;
}

// An unknown mode or the current one changes nothing. Going to mode 2 keeps the present box as the
// starting point for SetBBox. The collision masks are not rebuilt.
void CSprite::SetBBoxMode(int32_t mode)
{
    if (mode < 0 || mode > 2 || mode == m_bboxMode) return;
    m_bboxMode = mode;
    ComputeBoundingBox();
}

void CSprite::SetBBox(int32_t left, int32_t top, int32_t right, int32_t bottom)
{
    // The box can be set by hand in manual mode alone, so SetBBoxMode(2) has to come before this
    // call; in the other modes the values are dropped.
    if (m_bboxMode != 2) return;
    m_bboxLeft = left, m_bboxTop = top, m_bboxRight = right, m_bboxBottom = bottom;
}

void CSprite::SetPrecise(bool precise)
{
    if (precise == m_precise) return;
    m_precise = precise;
    // BuildMasks also handles turning precision off: it frees the held masks and then stops before
    // making new ones.
    if (m_kind == kSpriteKindBitmap) BuildMasks();
}

// ---- masks ----

void CSprite::FreeMasks() const
{
    // Drops the unpacked bytes only. The packed masks remain, so UnpackMasks can restore those of
    // a data-file sprite; this works on a const sprite because the cleared members are mutable.
    if (!m_masksPresent) return;
    m_collisionMasks.clear();
    m_masksPresent = false;
}

void CSprite::BuildMasks()
{
    // The old masks go before any of the checks, so each early return leaves the sprite with none
    // held instead of with masks of an earlier state. Where packed masks exist, the next test
    // unpacks them again.
    FreeMasks();
    if (!m_precise || !m_transparent || m_numFrames <= 0 || m_kind != kSpriteKindBitmap || !OwnsFrames())
        return;
    if (m_width <= 0 || m_height <= 0) return;
    // The precise kind does not read the box, so this is passed just to fill the parameter.
    const TBitmapRect unused;
    m_collisionMasks.resize(size_t(m_numFrames));
    for (int i = 0; i < m_numFrames; ++i) {
        m_collisionMasks[size_t(i)].resize(size_t(m_width) * size_t(m_height));
        SpriteCollision_BuildFrame(nullptr, m_collisionMasks[size_t(i)], GetBitmap(i), m_width, m_height,
                                   kMaskPrecise, 0, unused);
    }
    m_masksPresent = true;
}

// Called at the start of the per-pixel tests, so the masks are expanded on first use and kept.
// Masks already held, including ones made at run time, take precedence over the packed ones.
void CSprite::UnpackMasks() const
{
    if (m_masksPresent || m_packedMaskCount <= 0 || m_width <= 0 || m_height <= 0) return;
    // Rows are padded to whole bytes: a width of 10 takes 2 bytes a row, and pixel x = 9 is then
    // in byte 1, shifted down by 7 - 1 = 6.
    const size_t rowBytes = (size_t(m_width) + 7) / 8, maskBytes = rowBytes * size_t(m_height);
    // The box the masks were read for may have been changed since: never read past them.
    if (maskBytes * size_t(m_packedMaskCount) > m_packedMasks.size()) return;
    m_collisionMasks.assign(size_t(m_packedMaskCount),
                            std::vector<uint8_t>(size_t(m_width) * size_t(m_height)));
    for (int m = 0; m < m_packedMaskCount; ++m) {
        const uint8_t* in = m_packedMasks.data() + size_t(m) * maskBytes;
        uint8_t* out = m_collisionMasks[size_t(m)].data();
        for (int y = 0; y < m_height; ++y)
            for (int x = 0; x < m_width; ++x)
                out[size_t(y) * size_t(m_width) + size_t(x)] =
                    (in[size_t(y) * rowBytes + size_t(x / 8)] >> (7 - x % 8)) & 1;
    }
    // One mask per frame is told from a shared one by the count alone. The cast is needed because
    // this flag, unlike the mask members, is not mutable.
    const_cast<CSprite*>(this)->m_perFrameMasks = m_packedMaskCount == m_numFrames;
    m_masksPresent = true;
}

// Wrapping by the number of masks lets one shared mask serve every frame: with a single mask,
// frame 7 uses mask 0. The pointer is borrowed and ends with the next freeing or rebuilding of the
// masks.
const uint8_t* CSprite::GetMask(int frame) const
{
    if (!m_masksPresent || m_collisionMasks.empty()) return nullptr;
    const std::vector<uint8_t>& m =
        m_collisionMasks[size_t(SpriteCollision_Wrap(frame, int(m_collisionMasks.size())))];
    // The sprite's size may differ from what it was when the masks were made; such a mask is
    // withheld, since callers index it by the current width and height.
    return m.size() == size_t(m_width) * size_t(m_height) ? m.data() : nullptr;
}

// The box is settled first and the masks second, because rectangle, ellipse and diamond masks are
// drawn inside that box. The mode applies to this call and is not stored in m_bboxMode; a mode
// outside 0..2 uses the box the sprite already has.
void CSprite::CreateCollisionMask(bool separate, int32_t bboxMode, const TBitmapRect& rect, int32_t kind,
                                  uint32_t tolerance)
{
    if (m_kind != kSpriteKindBitmap) return;
    FreeMasks();
    // A sprite of the data file keeps its own masks, unpacked again on the next test.
    if (!OwnsFrames() || m_numFrames <= 0 || m_width <= 0 || m_height <= 0) return;
    const int w = m_width, h = m_height;
    if (bboxMode == 1) {
        m_bboxLeft = m_bboxTop = 0, m_bboxRight = w - 1, m_bboxBottom = h - 1;
    } else if (bboxMode == 2) {
        // Clamping keeps both edges on the frame. It needs w and h of at least 1, which the check
        // above ensures, as std::clamp requires its low bound not to exceed its high one.
        m_bboxLeft = std::clamp(rect.left, 0, w - 1), m_bboxRight = std::clamp(rect.right, 0, w - 1);
        m_bboxTop = std::clamp(rect.top, 0, h - 1), m_bboxBottom = std::clamp(rect.bottom, 0, h - 1);
    } else if (bboxMode == 0) {
        // An empty, reversed box: right stays at -1 until some pixel's alpha exceeds the
        // tolerance.
        TBitmapRect box = {w, h, -1, -1};
        for (int f = 0; f < m_numFrames; ++f) {
            const CBitmap32* b = GetBitmap(f);
            if (!b || !b->IsValid()) continue;
            for (int y = 0; y < std::min(h, b->GetHeight()); ++y)
                for (int x = 0; x < std::min(w, b->GetWidth()); ++x)
                    if ((b->At(x, y) & 0xFF000000u) > tolerance) {
                        box.left = std::min(box.left, x), box.right = std::max(box.right, x);
                        box.top = std::min(box.top, y), box.bottom = std::max(box.bottom, y);
                    }
            // The frame's own entry is trimmed to what it shows.
            if (f < int(m_ownedEntries.size())) {
                const TBitmapRect o = b->GetOpaqueBounds();
                TPageEntry& e = m_ownedEntries[size_t(f)];
                if (o.left <= o.right && o.top <= o.bottom) {
                    e.x = int16_t(e.x + o.left), e.y = int16_t(e.y + o.top);
                    e.xOffset = int16_t(o.left), e.yOffset = int16_t(o.top);
                    e.w = e.cropWidth = int16_t(o.right - o.left + 1);
                    e.h = e.cropHeight = int16_t(o.bottom - o.top + 1);
                } else {
                    e.cropWidth = e.cropHeight = 1;
                    e.xOffset = e.yOffset = 0;
                }
            }
        }
        // No pixel in any frame passed the tolerance, so the box falls back to the single pixel
        // (0, 0).
        if (box.right < 0) box = {0, 0, 0, 0};
        m_bboxLeft = box.left, m_bboxTop = box.top, m_bboxRight = box.right, m_bboxBottom = box.bottom;
    }
    const TBitmapRect box = {m_bboxLeft, m_bboxTop, m_bboxRight, m_bboxBottom};
    // All masks are allocated before the loop, so the pointer to frame 0's data stays valid while
    // the later frames are filled.
    m_collisionMasks.assign(size_t(m_numFrames), std::vector<uint8_t>(size_t(w) * size_t(h)));
    for (int f = 0; f < m_numFrames; ++f) {
        // When merging, each later frame gets frame 0's solid pixels plus its own, not those of
        // the frames between: frame 2 holds 0 and 2, but not 1. Frame 0 must therefore be built
        // first, and it keeps only its own pixels.
        const uint8_t* previous = !separate && f > 0 ? m_collisionMasks[0].data() : nullptr;
        SpriteCollision_BuildFrame(previous, m_collisionMasks[size_t(f)], GetBitmap(f), w, h, kind, tolerance,
                                   box);
    }
    m_masksPresent = true;
}

// ---- tests ----

bool CSprite::CollideInstance(int frame, const int32_t box[4], float x, float y, float xscale, float yscale,
                              float angle, const CSprite* other, int otherFrame, const int32_t otherBox[4],
                              float otherX, float otherY, float otherXScale, float otherYScale,
                              float otherAngle) const
{
    CProfileSection section(kPhasePreciseCollision);
    if (!other || m_numFrames <= 0 || other->m_numFrames <= 0) return false;
    // SpriteCollision_Place divides by the scales, so a zero scale has to be refused before it is
    // called.
    if (xscale == 0 || yscale == 0 || otherXScale == 0 || otherYScale == 0) return false;
    // Both sprites are unpacked before they are placed, because a placement holds on to the mask
    // pointer. Placed earlier, a sprite still packed would have a null mask and count as solid
    // throughout.
    UnpackMasks();
    other->UnpackMasks();
    const TSpriteCollisionPlace a = SpriteCollision_Place(this, frame, x, y, xscale, yscale, angle);
    const TSpriteCollisionPlace b =
        SpriteCollision_Place(other, otherFrame, otherX, otherY, otherXScale, otherYScale, otherAngle);
    // Only the overlap of the two inclusive boxes can hold a shared pixel: 0..31 and 20..51 leave
    // 20..31. Boxes that do not meet give left > right or top > bottom, so the loops do not run
    // and the result is false.
    const int left = std::max(box[0], otherBox[0]), right = std::min(box[2], otherBox[2]);
    const int top = std::max(box[1], otherBox[1]), bottom = std::min(box[3], otherBox[3]);
    // One angle is enough to send both sprites through the turned mapping, and one scale other
    // than 1 takes both off the plain one. The two frames are thus always sampled with the same
    // rounding.
    const bool turned = angle != 0 || otherAngle != 0;
    const bool plain = !turned && xscale == 1 && yscale == 1 && otherXScale == 1 && otherYScale == 1;
    for (int j = top; j <= bottom; ++j)
        for (int i = left; i <= right; ++i) {
            const bool hit = plain    ? a.Plain(i, j) && b.Plain(i, j)
                             : turned ? a.Turned(i, j) && b.Turned(i, j)
                                      : a.Scaled(i, j) && b.Scaled(i, j);
            if (hit) return true;
        }
    return false;
}

// Whether room pixel (i, j) falls on a solid mask pixel. Unscaled and unturned frames map by a
// plain shift (of half a pixel unless the test is an ellipse's); otherwise, and always for
// lines, the scale and angle are undone. A zero scale has no pixels (the callers refuse it).
bool CSprite::ShapePixel(const uint8_t* mask, int i, int j, int x, int y, float xscale, float yscale,
                         float angle, int mapping) const
{
    int px, py;
    if (mapping != kShapeMapTransform && xscale == 1 && yscale == 1 && std::fabs(angle) < 0.0001f) {
        // With x = 100, an x origin of 8 and i = 95, the shifted form gives 3.5 and the plain one
        // 3; both truncate to frame column 3.
        const float half = mapping == kShapeMapShifted ? 0.5f : 0.0f;
        px = int(float(i) - (float(x) - half) + float(m_xorigin));
        py = int(float(j) - (float(y) - half) + float(m_yorigin));
    } else {
        const float a = -angle * kSpriteCollision_Pi / 180.0f;
        // The half pixel samples the room pixel at its centre. At x = 100, scale 2 and origin 8, i
        // = 95 gives -4.5 / 2 + 8 = 5.75, so frame column 5.
        const float u = float(i) - (float(x) - 0.5f), v = float(j) - (float(y) - 0.5f);
        // floor, unlike a cast, sends -0.25 to -1, so a point just left of the frame is refused
        // and not taken for column 0.
        const float fx = std::floor((u * std::cos(a) + v * std::sin(a)) / xscale + float(m_xorigin));
        const float fy = std::floor((v * std::cos(a) - u * std::sin(a)) / yscale + float(m_yorigin));
        if (!(fx >= 0 && fy >= 0 && fx < float(m_width) && fy < float(m_height))) return false;
        px = int(fx), py = int(fy);
    }
    if (px < 0 || py < 0 || px >= m_width || py >= m_height) return false;
    // Comparing with 1 is enough, since the building and unpacking code stores nothing but 0 and
    // 1.
    return mask[size_t(py) * size_t(m_width) + size_t(px)] == 1;
}

// The corners may come in any order. The scan covers the part of the rectangle inside the
// instance's box and stops at the first solid pixel.
bool CSprite::CollideRectangle(int frame, const int32_t box[4], int x, int y, float xscale, float yscale,
                               float angle, int x1, int y1, int x2, int y2) const
{
    UnpackMasks();
    // A sprite that holds no masks is solid over its whole box. No overlap is checked here, so the
    // caller must have found that the box and the rectangle meet.
    if (!m_masksPresent) return true;
    if (m_numFrames <= 0 || xscale == 0 || yscale == 0) return false;
    const uint8_t* mask = GetMask(frame);
    // Masks exist but this one does not fit the sprite's current size: that counts as no hit, in
    // contrast to having no masks at all.
    if (!mask) return false;
    const int left = std::max(box[0], std::min(x1, x2)), right = std::min(box[2], std::max(x1, x2));
    const int top = std::max(box[1], std::min(y1, y2)), bottom = std::min(box[3], std::max(y1, y2));
    for (int j = top; j <= bottom; ++j)
        for (int i = left; i <= right; ++i)
            if (ShapePixel(mask, i, j, x, y, xscale, yscale, angle, kShapeMapShifted)) return true;
    return false;
}

bool CSprite::CollideEllipse(int frame, const int32_t box[4], int x, int y, float xscale, float yscale,
                             float angle, int x1, int y1, int x2, int y2) const
{
    UnpackMasks();
    if (!m_masksPresent) return true;
    if (m_numFrames <= 0 || xscale == 0 || yscale == 0) return false;
    const uint8_t* mask = GetMask(frame);
    if (!mask) return false;
    const int l = std::min(x1, x2), r = std::max(x1, x2), t = std::min(y1, y2), b = std::max(y1, y2);
    // Sums and differences of two ints may overflow, so the centre and radii are worked out in 64
    // bits.
    const int64_t cx = (int64_t(l) + r) / 2, cy = (int64_t(t) + b) / 2;
    // Halving drops the remainder, so corners one pixel apart also give a radius of 0 and take the
    // rectangle path, which keeps the divisions below away from zero.
    const int64_t rx = (int64_t(r) - l) / 2, ry = (int64_t(b) - t) / 2;
    // An ellipse of no width or height is tested as its box.
    if (rx == 0 || ry == 0) return CollideRectangle(frame, box, x, y, xscale, yscale, angle, l, t, r, b);
    const int left = std::max(box[0], l), right = std::min(box[2], r);
    const int top = std::max(box[1], t), bottom = std::min(box[3], b);
    for (int j = top; j <= bottom; ++j)
        for (int i = left; i <= right; ++i) {
            const double dx = double(i - cx) / double(rx), dy = double(j - cy) / double(ry);
            // The rim belongs to the ellipse: corners at 0 and 10 give centre 5 and radius 5, so
            // columns 0 and 10 reach exactly 1 on the centre row. The shape is tested first, which
            // spares the mapping for pixels outside it.
            if (dx * dx + dy * dy <= 1 && ShapePixel(mask, i, j, x, y, xscale, yscale, angle, kShapeMapPlain))
                return true;
        }
    return false;
}

// The box is not read, so the caller has to have checked the point against it. That matters most
// without masks, where the answer is true for any point.
bool CSprite::CollidePoint(int frame, const int32_t*, int x, int y, float xscale, float yscale, float angle,
                           int px, int py) const
{
    UnpackMasks();
    if (!m_masksPresent) return true;
    if (m_numFrames <= 0 || xscale == 0 || yscale == 0) return false;
    const uint8_t* mask = GetMask(frame);
    if (!mask) return false;
    float fx, fy;
    // Below this angle the sine and cosine are skipped. The scale is still undone, mirrored ones
    // included: at x = 100, scale -1 and origin 8, px = 95 gives 4.5 + 8 = 12.5, so frame column
    // 12.
    if (std::fabs(angle) < 0.0001f) {
        fx = std::floor((float(px) - (float(x) - 0.5f)) / xscale + float(m_xorigin));
        fy = std::floor((float(py) - (float(y) - 0.5f)) / yscale + float(m_yorigin));
    } else {
        const float a = -angle * kSpriteCollision_Pi / 180.0f;
        const float u = float(px) - (float(x) - 0.5f), v = float(py) - (float(y) - 0.5f);
        fx = std::floor((u * std::cos(a) + v * std::sin(a)) / xscale + float(m_xorigin));
        fy = std::floor((v * std::cos(a) - u * std::sin(a)) / yscale + float(m_yorigin));
    }
    // Tested before the casts below, since a negative or huge float cannot be converted to an
    // index; NaN is refused too.
    if (!(fx >= 0 && fy >= 0 && fx < float(m_width) && fy < float(m_height))) return false;
    return mask[size_t(fy) * size_t(m_width) + size_t(fx)] == 1;
}

bool CSprite::CollideLine(int frame, const int32_t box[4], int x, int y, float xscale, float yscale,
                          float angle, int x1, int y1, int x2, int y2) const
{
    // A horizontal or vertical line, or a single point, is a rectangle one pixel thick. Taking it
    // out here also means that neither division below can be by zero.
    if (x1 == x2 || y1 == y2)
        return CollideRectangle(frame, box, x, y, xscale, yscale, angle, x1, std::min(y1, y2), x2,
                                std::max(y1, y2));
    UnpackMasks();
    if (!m_masksPresent) return true;
    if (m_numFrames <= 0 || xscale == 0 || yscale == 0) return false;
    const uint8_t* mask = GetMask(frame);
    if (!mask) return false;
    // Walked one room pixel at a time along the longer axis, within the box on that axis; the
    // other coordinate is taken to the nearest pixel.
    const int64_t dx = int64_t(x2) - x1, dy = int64_t(y2) - y1;
    // Stepping along the longer axis leaves no gaps between the pixels visited; a line at exactly
    // 45 degrees is walked along x.
    if (std::llabs(dx) < std::llabs(dy)) {
        // A steep line can run upwards even with x1 <= x2, so both ends are swapped together,
        // which keeps it the same line while y ascends.
        if (y1 > y2) std::swap(x1, x2), std::swap(y1, y2);
        for (int j = std::max(y1, box[1]); j <= std::min(y2, box[3]); ++j) {
            // Interpolated from the line's end and not from the clipped start, so the box does not
            // bend the line: from (0, 0) to (3, 9), row 4 gives 1.33, so column 1.
            const int i = Math_RoundToInt32(double(x1) + double(j - y1) * double(x2 - x1) / double(y2 - y1));
            if (ShapePixel(mask, i, j, x, y, xscale, yscale, angle, kShapeMapTransform)) return true;
        }
    } else {
        // No swap is made on this axis: the loop depends on the caller passing x1 <= x2.
        for (int i = std::max(x1, box[0]); i <= std::min(x2, box[2]); ++i) {
            const int j = Math_RoundToInt32(double(y1) + double(i - x1) * double(y2 - y1) / double(x2 - x1));
            if (ShapePixel(mask, i, j, x, y, xscale, yscale, angle, kShapeMapTransform)) return true;
        }
    }
    return false;
}
