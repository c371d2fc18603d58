// The text, sprite and background members of the graphics family, and the direct entries
// compiled game code calls for sprites, fonts and alignment.
#include "Files/Function/Function_Graphics.h"

#include "Files/Background/Background_Class.h"
#include "Files/Code/Code_Args.h"
#include "Files/Code/Code_Error.h"
#include "Files/Code/Code_Function.h"
#include "Files/Code/Code_Value.h"
#include "Files/Graphics/Graphics_Colour.h"
#include "Files/Graphics/Graphics_Surface.h"
#include "Files/Object/Instance_Class.h"
#include "Files/Room/Room_Class.h"
#include "Main/Quillborn_Settings.h"
#include "Files/Sprite/Sprite_Class.h"
#include "Files/Sprite/Sprite_Main.h"
#include "Files/Background/Background_Main.h"
#include "Files/Graphics/Graphics_Text.h"
#include "Files/Graphics/Graphics_WindowM.h"

#include <cstdio>
#include <iterator>

namespace {
// White in 24 bits, with the top byte left clear. Opacity travels separately, as the alpha
// argument beside the colour.
constexpr uint32_t kGraphicsSpriteWhite = 0xFFFFFFu;

// Short forms for reading one argument as a real or as a colour, used to keep the long argument
// lists below readable.
float FunctionGraphicsSprite_F(const RValue* a, int i)
{
    return Arg_GetFloat(a, i);
}
// Colours are read as int32 and then cast, so a negative value keeps its bit pattern: -1 becomes
// 0xFFFFFFFF.
uint32_t FunctionGraphicsSprite_C(const RValue* a, int i)
{
    return uint32_t(Arg_GetInt32(a, i));
}

// The sprite of a draw member, or null after reporting a missing one.
CSprite* FunctionGraphicsSprite_CheckedData(const RValue* a)
{
    // Gives the pointer itself, for members that call a method on the sprite and would otherwise
    // look it up twice.
    CSprite* sprite = Sprite_Data(Arg_GetInt32(a, 0));
    if (!sprite) Error_ReportFatal("Trying to draw non-existing sprite.", false);
    return sprite;
}

// The same as an index, or -1.
int32_t FunctionGraphicsSprite_Checked(const RValue* a)
{
    const int32_t sprite = Arg_GetInt32(a, 0);
    // Callers need only test for a value below 0, because the index comes back unchanged when the
    // sprite exists.
    if (Sprite_Exists(sprite)) return sprite;
    Error_ReportFatal("Trying to draw non-existing sprite.", false);
    return -1;
}

// Vector and skeleton sprites cannot be cut into parts or placed on four corners.
bool FunctionGraphicsSprite_KindAllowed(int32_t sprite, const char* member)
{
    const CSprite* s = Sprite_Data(sprite);
    // Any other kind passes. A missing sprite gives false without a report, since the draw members
    // have already reported it before they ask about the kind.
    if (!s || (s->m_kind != 1 && s->m_kind != kSpriteKindSkeletal)) return s != nullptr;
    // The longest text built by the callers here, for draw_sprite_part_ext on a skeleton sprite,
    // is 62 characters, so it fits. snprintf would cut a longer one short instead of writing past
    // the end.
    char text[96];
    std::snprintf(text, sizeof text, "%s: not supported for %s", member,
                  s->m_kind == 1 ? "vector sprites" : "skeleton based sprites");
    Error_ReportFatal(text, false);
    return false;
}

// Width and height of the current room give the area that tiled drawing has to fill. With no
// current room they are 0.
float FunctionGraphicsSprite_RoomWidth()
{
    const CRoom* room = Room_Current();
    return room ? float(room->m_width) : 0.0f;
}
float FunctionGraphicsSprite_RoomHeight()
{
    const CRoom* room = Room_Current();
    return room ? float(room->m_height) : 0.0f;
}

// The frame scaled to width x height with its top-left at (x, y), whatever its origin.
void FunctionGraphicsSprite_Stretched(int32_t sprite, int32_t frame, float x, float y, float w, float h,
                                      uint32_t colour, float alpha)
{
    int32_t sw = 0, sh = 0, ox = 0, oy = 0;
    Sprite_GetSize(sprite, sw, sh);
    // This must come before the divisions below: a sprite size of 0 would divide by zero. A target
    // size of 0 or less draws nothing, so this function cannot be used to mirror a sprite.
    if (w <= 0 || h <= 0 || sw <= 0 || sh <= 0) return;
    Sprite_GetOrigin(sprite, ox, oy);
    const float xs = w / float(sw), ys = h / float(sh);
    // Sprite_DrawExt places the origin at the given point, so the scaled origin is added to keep
    // the top-left corner at (x, y). A 32x16 sprite with origin (16, 8), stretched to 64x48 at
    // (10, 20), has scales 2 and 3 and is drawn at (10 + 32, 20 + 24) = (42, 44).
    Sprite_DrawExt(sprite, float(frame), x + float(ox) * xs, y + float(oy) * ys, xs, ys, 0, colour, alpha);
}

// Repeats the frame in both directions over the area from (0, 0) to the room's size. The position
// only shifts the pattern; it does not limit where tiles appear.
void FunctionGraphicsSprite_Tiled(int32_t sprite, int32_t frame, float x, float y, float xs, float ys,
                                  uint32_t colour, float alpha)
{
    Sprite_DrawTiled(sprite, float(frame), x, y, xs, ys, true, true, 0, 0, FunctionGraphicsSprite_RoomWidth(),
                     FunctionGraphicsSprite_RoomHeight(), colour, alpha);
}

// Whether the index names a background (a sprite in a version-2 project); a missing one is
// reported in the same words in both.
bool FunctionGraphicsSprite_BackgroundChecked(int32_t index)
{
    // The same index is looked up among the sprites or among the backgrounds, depending on the
    // project. Each background member makes this check before it draws, and the helpers further
    // down choose by the same flag.
    const bool exists = g_loader.version2 ? Sprite_Exists(index) : Background_Exists(index);
    if (!exists) Error_ReportFatal("Trying to draw non-existing background.", false);
    return exists;
}
}  // namespace

// --- text ---

void F_string_width(RValue& r, CInstance*, CInstance*, int, RValue* a)
{
    // The -1 stands where the _ext member passes its line width, so the plain member measures with
    // that setting left at its default.
    RValue_SetReal(&r, GR_Text_Width(Arg_GetString(a, 0), -1));
}
void F_string_height(RValue& r, CInstance*, CInstance*, int, RValue* a)
{
    // Both -1 values stand for the settings the _ext member takes from a[1] and a[2], the line
    // separation and the line width.
    RValue_SetReal(&r, GR_Text_Height(Arg_GetString(a, 0), -1, -1));
}
void F_string_width_ext(RValue& r, CInstance*, CInstance*, int, RValue* a)
{
    // a[1], the separation, is not read, because it matters to the height of a text and
    // GR_Text_Width has no parameter for it.
    RValue_SetReal(&r, GR_Text_Width(Arg_GetString(a, 0), FunctionGraphicsSprite_F(a, 2)));
}
void F_string_height_ext(RValue& r, CInstance*, CInstance*, int, RValue* a)
{
    // Unlike the width, the height depends on both numbers: the line width decides where lines
    // break, and the separation how far apart they stand.
    RValue_SetReal(&r, GR_Text_Height(Arg_GetString(a, 0), FunctionGraphicsSprite_F(a, 1),
                                      FunctionGraphicsSprite_F(a, 2)));
}
// The text members return nothing and leave the result as it came in. Their argument order is
// position, text, then the extras, and members without _ext pass -1 for separation and width.
void F_draw_text(RValue&, CInstance*, CInstance*, int, RValue* a)
{
    GR_Text_Draw(FunctionGraphicsSprite_F(a, 0), FunctionGraphicsSprite_F(a, 1), Arg_GetString(a, 2), -1, -1);
}
void F_draw_text_ext(RValue&, CInstance*, CInstance*, int, RValue* a)
{
    // Separation and width must be the same values that were given to string_height_ext if the
    // measured height is to match the drawn text.
    GR_Text_Draw(FunctionGraphicsSprite_F(a, 0), FunctionGraphicsSprite_F(a, 1), Arg_GetString(a, 2),
                 FunctionGraphicsSprite_F(a, 3), FunctionGraphicsSprite_F(a, 4));
}
// With separation and width fixed at -1, the three numbers after the text go on as the two scales
// and the angle.
void F_draw_text_transformed(RValue&, CInstance*, CInstance*, int, RValue* a)
{
    GR_Text_DrawTransformed(FunctionGraphicsSprite_F(a, 0), FunctionGraphicsSprite_F(a, 1),
                            Arg_GetString(a, 2), -1, -1, FunctionGraphicsSprite_F(a, 3),
                            FunctionGraphicsSprite_F(a, 4), FunctionGraphicsSprite_F(a, 5));
}
// Separation and width sit between the text and the transform, which moves the scales to a[5] and
// a[6] and the angle to a[7].
void F_draw_text_ext_transformed(RValue&, CInstance*, CInstance*, int, RValue* a)
{
    GR_Text_DrawTransformed(FunctionGraphicsSprite_F(a, 0), FunctionGraphicsSprite_F(a, 1),
                            Arg_GetString(a, 2), FunctionGraphicsSprite_F(a, 3),
                            FunctionGraphicsSprite_F(a, 4), FunctionGraphicsSprite_F(a, 5),
                            FunctionGraphicsSprite_F(a, 6), FunctionGraphicsSprite_F(a, 7));
}
// Takes four colours and an alpha after the text. The alpha comes from the script here, while the
// members without colours pass none.
void F_draw_text_colour(RValue&, CInstance*, CInstance*, int, RValue* a)
{
    GR_Text_DrawColour(FunctionGraphicsSprite_F(a, 0), FunctionGraphicsSprite_F(a, 1), Arg_GetString(a, 2),
                       -1, -1, FunctionGraphicsSprite_C(a, 3), FunctionGraphicsSprite_C(a, 4),
                       FunctionGraphicsSprite_C(a, 5), FunctionGraphicsSprite_C(a, 6),
                       FunctionGraphicsSprite_F(a, 7));
}
// Transform first, then colours: a[3] to a[5] are the scales and the angle, a[6] to a[9] the
// colours, and a[10] the alpha.
void F_draw_text_transformed_colour(RValue&, CInstance*, CInstance*, int, RValue* a)
{
    GR_Text_DrawTransformedColour(
        FunctionGraphicsSprite_F(a, 0), FunctionGraphicsSprite_F(a, 1), Arg_GetString(a, 2), -1, -1,
        FunctionGraphicsSprite_F(a, 3), FunctionGraphicsSprite_F(a, 4), FunctionGraphicsSprite_F(a, 5),
        FunctionGraphicsSprite_C(a, 6), FunctionGraphicsSprite_C(a, 7), FunctionGraphicsSprite_C(a, 8),
        FunctionGraphicsSprite_C(a, 9), FunctionGraphicsSprite_F(a, 10));
}
// Separation and width come before the four colours, so the colours start at a[5] and the alpha is
// a[9].
void F_draw_text_ext_colour(RValue&, CInstance*, CInstance*, int, RValue* a)
{
    GR_Text_DrawColour(FunctionGraphicsSprite_F(a, 0), FunctionGraphicsSprite_F(a, 1), Arg_GetString(a, 2),
                       FunctionGraphicsSprite_F(a, 3), FunctionGraphicsSprite_F(a, 4),
                       FunctionGraphicsSprite_C(a, 5), FunctionGraphicsSprite_C(a, 6),
                       FunctionGraphicsSprite_C(a, 7), FunctionGraphicsSprite_C(a, 8),
                       FunctionGraphicsSprite_F(a, 9));
}
// The fullest text member. The others are the same draw with some of these arguments fixed, so a
// change to the order here has to be matched in its table row, which promises 13 arguments.
void F_draw_text_ext_transformed_colour(RValue&, CInstance*, CInstance*, int, RValue* a)
{
    GR_Text_DrawTransformedColour(
        FunctionGraphicsSprite_F(a, 0), FunctionGraphicsSprite_F(a, 1), Arg_GetString(a, 2),
        FunctionGraphicsSprite_F(a, 3), FunctionGraphicsSprite_F(a, 4), FunctionGraphicsSprite_F(a, 5),
        FunctionGraphicsSprite_F(a, 6), FunctionGraphicsSprite_F(a, 7), FunctionGraphicsSprite_C(a, 8),
        FunctionGraphicsSprite_C(a, 9), FunctionGraphicsSprite_C(a, 10), FunctionGraphicsSprite_C(a, 11),
        FunctionGraphicsSprite_F(a, 12));
}

// --- sprites ---

void F_collision_shape(RValue& r, CInstance*, CInstance*, int, RValue* a)
{
    const int32_t sprite = FunctionGraphicsSprite_Checked(a);
    // On a missing sprite the result is left as it came in; only a finished test writes one.
    if (sprite < 0) return;
    // Sprite_Data's pointer is used without a test of its own, which depends on the existence
    // check just above.
    const bool hit = Sprite_Data(sprite)->CollisionShape(
        Arg_GetInt32(a, 1), FunctionGraphicsSprite_F(a, 2), FunctionGraphicsSprite_F(a, 3),
        FunctionGraphicsSprite_F(a, 4), FunctionGraphicsSprite_F(a, 5), FunctionGraphicsSprite_F(a, 6),
        FunctionGraphicsSprite_F(a, 7), FunctionGraphicsSprite_F(a, 8));
    // The result is filled in by hand to give it the boolean kind and not a real. The old value
    // has to be freed first, while its kind still says what it holds; changing m_kind before that
    // would hide a string from RValue_Free.
    RValue_Free(&r);
    r.m_i64 = hit ? 1 : 0;
    r.m_flags = 0;
    r.m_kind = VALUE_BOOL;
}
void F_draw_self(RValue&, CInstance* self, CInstance*, int, RValue*)
{
    // Hands over to the entry that compiled code uses, so both ways of calling share one check and
    // one error text.
    GR_Draw_Self(self);
}
void F_draw_sprite(RValue&, CInstance* self, CInstance*, int, RValue* a)
{
    // The frame is worked out from a[1] with the calling instance at hand, before the sprite is
    // checked.
    const int32_t frame = FunctionGraphics_Frame(self, a, 1);
    CSprite* sprite = FunctionGraphicsSprite_CheckedData(a);
    if (!sprite) return;
    // No scale, angle or colour is involved, so the sprite's plain draw is called directly. The
    // alpha is the current draw alpha, as in each sprite member here that has no alpha argument of
    // its own, draw_self aside.
    sprite->DrawPlain(float(frame), FunctionGraphicsSprite_F(a, 2), FunctionGraphicsSprite_F(a, 3),
                      GR_Draw_GetAlpha());
}
// Shortcut for draw_sprite with four plain reals. False means that nothing was drawn and nothing
// was reported, so the caller is free to go the ordinary way, which does the reporting.
bool Function_DrawSpriteReals(double sprite, double frame, double x, double y)
{
    // The arguments as the built-in reads them in line: reals inside the int32 range truncated.
    if (!(sprite > -2147483649.0 && sprite < 2147483648.0) || !(frame > -1.0 && frame < 2147483648.0))
        return false;
    // The range test above has to come first, since converting a double outside the int32 range is
    // undefined in C++. A NaN fails the comparisons and is turned away too. Frames of -1 or lower
    // are refused, because there is no instance here to take a frame from, while -0.5 passes and
    // truncates to 0.
    CSprite* s = Sprite_Data(int32_t(sprite));
    // Only bitmap sprites with page entries take the shortcut; a missing sprite, another kind or a
    // bitmap without entries is left to the caller.
    if (!s || s->m_kind != kSpriteKindBitmap || !s->HasPageEntries()) return false;
    // The inner cast cuts the fraction off before the frame becomes a float, so 2.9 draws frame 2.
    s->DrawPlain(float(int32_t(frame)), float(x), float(y), GR_Draw_GetAlpha());
    return true;
}
void F_draw_shape(RValue&, CInstance*, CInstance*, int, RValue* a)
{
    // Takes no frame from the calling instance: the three integers a[1] to a[3] go to the sprite
    // as the script gave them.
    const int32_t sprite = FunctionGraphicsSprite_Checked(a);
    if (sprite < 0) return;
    Sprite_Data(sprite)->DrawShape(Arg_GetInt32(a, 1), Arg_GetInt32(a, 2), Arg_GetInt32(a, 3),
                                   FunctionGraphicsSprite_F(a, 4), FunctionGraphicsSprite_F(a, 5),
                                   FunctionGraphicsSprite_F(a, 6), FunctionGraphicsSprite_F(a, 7),
                                   FunctionGraphicsSprite_F(a, 8), FunctionGraphicsSprite_C(a, 9),
                                   FunctionGraphicsSprite_C(a, 10), FunctionGraphicsSprite_F(a, 11));
}
void F_draw_shape_string(RValue&, CInstance*, CInstance*, int, RValue*) {}
void F_draw_sprite_ext(RValue&, CInstance* self, CInstance*, int, RValue* a)
{
    const int32_t frame = FunctionGraphics_Frame(self, a, 1);
    const int32_t sprite = FunctionGraphicsSprite_Checked(a);
    if (sprite < 0) return;
    // The colour is passed with all its bits, whereas GR_Draw_SpriteExt, the direct entry for the
    // same draw, clears the top byte first.
    Sprite_DrawExt(sprite, float(frame), FunctionGraphicsSprite_F(a, 2), FunctionGraphicsSprite_F(a, 3),
                   FunctionGraphicsSprite_F(a, 4), FunctionGraphicsSprite_F(a, 5),
                   FunctionGraphicsSprite_F(a, 6), FunctionGraphicsSprite_C(a, 7),
                   FunctionGraphicsSprite_F(a, 8));
}
// The frame is used as given, negative too.
void F_draw_sprite_pos(RValue&, CInstance*, CInstance*, int, RValue* a)
{
    // Index and pointer are both needed: the kind check takes the index, the draw the pointer. A
    // missing sprite is therefore reported here and not through the shared helpers.
    const int32_t sprite = Arg_GetInt32(a, 0);
    CSprite* s = Sprite_Data(sprite);
    if (!s) {
        Error_ReportFatal("Trying to draw non-existing sprite.", false);
        return;
    }
    if (!FunctionGraphicsSprite_KindAllowed(sprite, "draw_sprite_pos")) return;
    // a[2] to a[9] are the x and y of the four corners and a[10] is the alpha. There is no colour
    // argument, so white is passed with all 32 bits set.
    s->DrawPos(Arg_GetInt32(a, 1), FunctionGraphicsSprite_F(a, 2), FunctionGraphicsSprite_F(a, 3),
               FunctionGraphicsSprite_F(a, 4), FunctionGraphicsSprite_F(a, 5), FunctionGraphicsSprite_F(a, 6),
               FunctionGraphicsSprite_F(a, 7), FunctionGraphicsSprite_F(a, 8), FunctionGraphicsSprite_F(a, 9),
               0xFFFFFFFFu, FunctionGraphicsSprite_F(a, 10));
}
void F_draw_sprite_stretched(RValue&, CInstance* self, CInstance*, int, RValue* a)
{
    const int32_t frame = FunctionGraphics_Frame(self, a, 1);
    const int32_t sprite = FunctionGraphicsSprite_Checked(a);
    if (sprite < 0) return;
    // a[4] and a[5] are the wanted size in pixels, not scales; the helper turns them into scales
    // from the sprite's own size.
    FunctionGraphicsSprite_Stretched(sprite, frame, FunctionGraphicsSprite_F(a, 2),
                                     FunctionGraphicsSprite_F(a, 3), FunctionGraphicsSprite_F(a, 4),
                                     FunctionGraphicsSprite_F(a, 5), kGraphicsSpriteWhite,
                                     GR_Draw_GetAlpha());
}
void F_draw_sprite_stretched_ext(RValue&, CInstance* self, CInstance*, int, RValue* a)
{
    const int32_t frame = FunctionGraphics_Frame(self, a, 1);
    const int32_t sprite = FunctionGraphicsSprite_Checked(a);
    if (sprite < 0) return;
    // Same draw with the script's colour and alpha in place of white and the current draw alpha.
    FunctionGraphicsSprite_Stretched(sprite, frame, FunctionGraphicsSprite_F(a, 2),
                                     FunctionGraphicsSprite_F(a, 3), FunctionGraphicsSprite_F(a, 4),
                                     FunctionGraphicsSprite_F(a, 5), FunctionGraphicsSprite_C(a, 6),
                                     FunctionGraphicsSprite_F(a, 7));
}
void F_draw_sprite_part(RValue&, CInstance* self, CInstance*, int, RValue* a)
{
    const int32_t frame = FunctionGraphics_Frame(self, a, 1);
    const int32_t sprite = FunctionGraphicsSprite_Checked(a);
    // The order of the two tests matters: a missing sprite has been reported by then, and the
    // short circuit keeps the kind check from running on index -1.
    if (sprite < 0 || !FunctionGraphicsSprite_KindAllowed(sprite, "draw_sprite_part")) return;
    // a[2] to a[5] choose the part as left, top, width and height, and a[6] and a[7] place it. The
    // two 1s are the scales.
    Sprite_DrawPart(sprite, float(frame), FunctionGraphicsSprite_F(a, 2), FunctionGraphicsSprite_F(a, 3),
                    FunctionGraphicsSprite_F(a, 4), FunctionGraphicsSprite_F(a, 5),
                    FunctionGraphicsSprite_F(a, 6), FunctionGraphicsSprite_F(a, 7), 1, 1,
                    kGraphicsSpriteWhite, GR_Draw_GetAlpha());
}
void F_draw_sprite_part_ext(RValue&, CInstance* self, CInstance*, int, RValue* a)
{
    const int32_t frame = FunctionGraphics_Frame(self, a, 1);
    const int32_t sprite = FunctionGraphicsSprite_Checked(a);
    if (sprite < 0 || !FunctionGraphicsSprite_KindAllowed(sprite, "draw_sprite_part_ext")) return;
    // Scales, colour and alpha follow the position, from a[8] to a[11]. The name given to the kind
    // check differs from the plain member's, so that the report names the call the script made.
    Sprite_DrawPart(sprite, float(frame), FunctionGraphicsSprite_F(a, 2), FunctionGraphicsSprite_F(a, 3),
                    FunctionGraphicsSprite_F(a, 4), FunctionGraphicsSprite_F(a, 5),
                    FunctionGraphicsSprite_F(a, 6), FunctionGraphicsSprite_F(a, 7),
                    FunctionGraphicsSprite_F(a, 8), FunctionGraphicsSprite_F(a, 9),
                    FunctionGraphicsSprite_C(a, 10), FunctionGraphicsSprite_F(a, 11));
}
void F_draw_sprite_general(RValue&, CInstance* self, CInstance*, int, RValue* a)
{
    const int32_t frame = FunctionGraphics_Frame(self, a, 1);
    const int32_t sprite = FunctionGraphicsSprite_Checked(a);
    if (sprite < 0 || !FunctionGraphicsSprite_KindAllowed(sprite, "draw_sprite_general")) return;
    // Nine reals describe the part, position, scales and angle, then come four colours and the
    // alpha. The sprite pointer is used directly because the checks above have ruled out a missing
    // one.
    Sprite_Data(sprite)->DrawGeneral(
        frame, FunctionGraphicsSprite_F(a, 2), FunctionGraphicsSprite_F(a, 3), FunctionGraphicsSprite_F(a, 4),
        FunctionGraphicsSprite_F(a, 5), FunctionGraphicsSprite_F(a, 6), FunctionGraphicsSprite_F(a, 7),
        FunctionGraphicsSprite_F(a, 8), FunctionGraphicsSprite_F(a, 9), FunctionGraphicsSprite_F(a, 10),
        FunctionGraphicsSprite_C(a, 11), FunctionGraphicsSprite_C(a, 12), FunctionGraphicsSprite_C(a, 13),
        FunctionGraphicsSprite_C(a, 14), FunctionGraphicsSprite_F(a, 15));
}
void F_draw_sprite_tiled(RValue&, CInstance* self, CInstance*, int, RValue* a)
{
    const int32_t frame = FunctionGraphics_Frame(self, a, 1);
    const int32_t sprite = FunctionGraphicsSprite_Checked(a);
    if (sprite < 0) return;
    // Scale 1 by 1 in white. Vector and skeleton sprites are not turned away here, unlike in the
    // part and general members.
    FunctionGraphicsSprite_Tiled(sprite, frame, FunctionGraphicsSprite_F(a, 2),
                                 FunctionGraphicsSprite_F(a, 3), 1, 1, kGraphicsSpriteWhite,
                                 GR_Draw_GetAlpha());
}
void F_draw_sprite_tiled_ext(RValue&, CInstance* self, CInstance*, int, RValue* a)
{
    const int32_t frame = FunctionGraphics_Frame(self, a, 1);
    const int32_t sprite = FunctionGraphicsSprite_Checked(a);
    if (sprite < 0) return;
    // a[4] and a[5] are scales here, not a size in pixels as they are for the stretched members.
    FunctionGraphicsSprite_Tiled(sprite, frame, FunctionGraphicsSprite_F(a, 2),
                                 FunctionGraphicsSprite_F(a, 3), FunctionGraphicsSprite_F(a, 4),
                                 FunctionGraphicsSprite_F(a, 5), FunctionGraphicsSprite_C(a, 6),
                                 FunctionGraphicsSprite_F(a, 7));
}

// --- backgrounds: sprites (frame 0) in version-2 projects, backgrounds in legacy ones ---

namespace {
// Size of a legacy background, or 0 by 0 when there is none. The version-2 branches do not come
// here, since their index names a sprite.
void FunctionGraphicsSprite_BackgroundSize(int32_t index, float& w, float& h)
{
    const CBackground* b = Background_Data(index);
    w = b ? float(b->m_width) : 0.0f;
    h = b ? float(b->m_height) : 0.0f;
}

// Picks the sprite or the background routine for the same part. The arguments match one for one,
// except that the sprite call also needs a frame, fixed at 0.
void FunctionGraphicsSprite_BackgroundPart(int32_t b, float left, float top, float w, float h, float x,
                                           float y, float xs, float ys, uint32_t colour, float alpha)
{
    if (g_loader.version2)
        Sprite_DrawPart(b, 0, left, top, w, h, x, y, xs, ys, colour, alpha);
    else
        Background_DrawPart(b, left, top, w, h, x, y, xs, ys, colour, alpha);
}

void FunctionGraphicsSprite_BackgroundExt(int32_t b, float x, float y, float xs, float ys, float angle,
                                          uint32_t colour, float alpha)
{
    if (g_loader.version2) {
        Sprite_DrawExt(b, 0, x, y, xs, ys, angle, colour, alpha);
        return;
    }
    // Legacy backgrounds have no whole-image call here, so the image is drawn as a part that
    // starts at (0, 0) and has the full size.
    float w = 0, h = 0;
    FunctionGraphicsSprite_BackgroundSize(b, w, h);
    Background_DrawPartTurned(b, 0, 0, w, h, x, y, xs, ys, angle, colour, alpha);
}

void FunctionGraphicsSprite_BackgroundStretched(int32_t b, float x, float y, float w, float h,
                                                uint32_t colour, float alpha)
{
    // The sprite helper allows for the origin and makes its own test for empty sizes, so neither
    // is repeated on this path.
    if (g_loader.version2) {
        FunctionGraphicsSprite_Stretched(b, 0, x, y, w, h, colour, alpha);
        return;
    }
    float bw = 0, bh = 0;
    FunctionGraphicsSprite_BackgroundSize(b, bw, bh);
    // Guards the divisions below, since a missing background reports size 0. It also leaves
    // targets of 0 or less undrawn, in line with the sprite path.
    if (w <= 0 || h <= 0 || bw <= 0 || bh <= 0) return;
    // No origin is added in the legacy case; (x, y) is used as the top-left directly. A 64x64
    // background stretched to 320x32 gets the scales 5 and 0.5.
    Background_DrawPart(b, 0, 0, bw, bh, x, y, w / bw, h / bh, colour, alpha);
}

// Both branches fill the same area, from (0, 0) to the size of the current room, in both
// directions.
void FunctionGraphicsSprite_BackgroundTiled(int32_t b, float x, float y, float xs, float ys, uint32_t colour,
                                            float alpha)
{
    if (g_loader.version2)
        FunctionGraphicsSprite_Tiled(b, 0, x, y, xs, ys, colour, alpha);
    else
        Background_DrawTiled(b, x, y, xs, ys, true, true, 0, 0, FunctionGraphicsSprite_RoomWidth(),
                             FunctionGraphicsSprite_RoomHeight(), colour, alpha);
}
}  // namespace

// The background members have no frame argument and ignore the calling instance, so their position
// starts at a[1] where the sprite members have it at a[2].
void F_draw_background(RValue&, CInstance*, CInstance*, int, RValue* a)
{
    const int32_t b = Arg_GetInt32(a, 0);
    if (!FunctionGraphicsSprite_BackgroundChecked(b)) return;
    // A plain draw is the extended one with scale 1, angle 0, white and the current draw alpha.
    FunctionGraphicsSprite_BackgroundExt(b, FunctionGraphicsSprite_F(a, 1), FunctionGraphicsSprite_F(a, 2), 1,
                                         1, 0, kGraphicsSpriteWhite, GR_Draw_GetAlpha());
}
void F_draw_background_ext(RValue&, CInstance*, CInstance*, int, RValue* a)
{
    const int32_t b = Arg_GetInt32(a, 0);
    if (!FunctionGraphicsSprite_BackgroundChecked(b)) return;
    // After the position come two scales, the angle, the colour and the alpha, the order of
    // draw_sprite_ext without its frame.
    FunctionGraphicsSprite_BackgroundExt(b, FunctionGraphicsSprite_F(a, 1), FunctionGraphicsSprite_F(a, 2),
                                         FunctionGraphicsSprite_F(a, 3), FunctionGraphicsSprite_F(a, 4),
                                         FunctionGraphicsSprite_F(a, 5), FunctionGraphicsSprite_C(a, 6),
                                         FunctionGraphicsSprite_F(a, 7));
}
void F_draw_background_stretched(RValue&, CInstance*, CInstance*, int, RValue* a)
{
    const int32_t b = Arg_GetInt32(a, 0);
    if (!FunctionGraphicsSprite_BackgroundChecked(b)) return;
    // a[3] and a[4] are the target size in pixels.
    FunctionGraphicsSprite_BackgroundStretched(
        b, FunctionGraphicsSprite_F(a, 1), FunctionGraphicsSprite_F(a, 2), FunctionGraphicsSprite_F(a, 3),
        FunctionGraphicsSprite_F(a, 4), kGraphicsSpriteWhite, GR_Draw_GetAlpha());
}
void F_draw_background_stretched_ext(RValue&, CInstance*, CInstance*, int, RValue* a)
{
    const int32_t b = Arg_GetInt32(a, 0);
    if (!FunctionGraphicsSprite_BackgroundChecked(b)) return;
    // Colour and alpha follow the size directly, at a[5] and a[6].
    FunctionGraphicsSprite_BackgroundStretched(
        b, FunctionGraphicsSprite_F(a, 1), FunctionGraphicsSprite_F(a, 2), FunctionGraphicsSprite_F(a, 3),
        FunctionGraphicsSprite_F(a, 4), FunctionGraphicsSprite_C(a, 5), FunctionGraphicsSprite_F(a, 6));
}
void F_draw_background_part(RValue&, CInstance*, CInstance*, int, RValue* a)
{
    const int32_t b = Arg_GetInt32(a, 0);
    if (!FunctionGraphicsSprite_BackgroundChecked(b)) return;
    // a[1] to a[4] choose the part and a[5] and a[6] its position; the scales are fixed at 1.
    FunctionGraphicsSprite_BackgroundPart(b, FunctionGraphicsSprite_F(a, 1), FunctionGraphicsSprite_F(a, 2),
                                          FunctionGraphicsSprite_F(a, 3), FunctionGraphicsSprite_F(a, 4),
                                          FunctionGraphicsSprite_F(a, 5), FunctionGraphicsSprite_F(a, 6), 1,
                                          1, kGraphicsSpriteWhite, GR_Draw_GetAlpha());
}
void F_draw_background_part_ext(RValue&, CInstance*, CInstance*, int, RValue* a)
{
    const int32_t b = Arg_GetInt32(a, 0);
    if (!FunctionGraphicsSprite_BackgroundChecked(b)) return;
    // Adds the scales, colour and alpha, at a[7] to a[10].
    FunctionGraphicsSprite_BackgroundPart(b, FunctionGraphicsSprite_F(a, 1), FunctionGraphicsSprite_F(a, 2),
                                          FunctionGraphicsSprite_F(a, 3), FunctionGraphicsSprite_F(a, 4),
                                          FunctionGraphicsSprite_F(a, 5), FunctionGraphicsSprite_F(a, 6),
                                          FunctionGraphicsSprite_F(a, 7), FunctionGraphicsSprite_F(a, 8),
                                          FunctionGraphicsSprite_C(a, 9), FunctionGraphicsSprite_F(a, 10));
}
void F_draw_background_general(RValue&, CInstance*, CInstance*, int, RValue* a)
{
    const int32_t b = Arg_GetInt32(a, 0);
    if (!FunctionGraphicsSprite_BackgroundChecked(b)) return;
    float f[10];
    for (int i = 0; i < 10; ++i) f[i] = FunctionGraphicsSprite_F(a, i + 1);
    // The four corner colours and the alpha follow the nine reals of the part, position, scales
    // and angle, so the colours start at a[10].
    const uint32_t c1 = FunctionGraphicsSprite_C(a, 10), c2 = FunctionGraphicsSprite_C(a, 11),
                   c3 = FunctionGraphicsSprite_C(a, 12), c4 = FunctionGraphicsSprite_C(a, 13);
    const float alpha = FunctionGraphicsSprite_F(a, 14);
    // There is no shared helper for this draw, so the choice by project version is made here. The
    // sprite pointer may be used directly because the check above tested the same index under the
    // same flag.
    if (g_loader.version2)
        Sprite_Data(b)->DrawGeneral(0, f[0], f[1], f[2], f[3], f[4], f[5], f[6], f[7], f[8], c1, c2, c3, c4,
                                    alpha);
    else
        Background_DrawGeneral(b, f[0], f[1], f[2], f[3], f[4], f[5], f[6], f[7], f[8], c1, c2, c3, c4,
                               alpha);
}
void F_draw_background_tiled(RValue&, CInstance*, CInstance*, int, RValue* a)
{
    const int32_t b = Arg_GetInt32(a, 0);
    if (!FunctionGraphicsSprite_BackgroundChecked(b)) return;
    // The position is the offset of the pattern, and the tiles keep their own size.
    FunctionGraphicsSprite_BackgroundTiled(b, FunctionGraphicsSprite_F(a, 1), FunctionGraphicsSprite_F(a, 2),
                                           1, 1, kGraphicsSpriteWhite, GR_Draw_GetAlpha());
}
void F_draw_background_tiled_ext(RValue&, CInstance*, CInstance*, int, RValue* a)
{
    const int32_t b = Arg_GetInt32(a, 0);
    if (!FunctionGraphicsSprite_BackgroundChecked(b)) return;
    // a[3] and a[4] are scales, followed by the colour and the alpha.
    FunctionGraphicsSprite_BackgroundTiled(b, FunctionGraphicsSprite_F(a, 1), FunctionGraphicsSprite_F(a, 2),
                                           FunctionGraphicsSprite_F(a, 3), FunctionGraphicsSprite_F(a, 4),
                                           FunctionGraphicsSprite_C(a, 5), FunctionGraphicsSprite_F(a, 6));
}

// --- direct entries ---

namespace {
// A negative frame means the calling instance's current image: frame -1 with an image index of 3
// gives 3, while frame 5 stays 5.
int32_t FunctionGraphicsSprite_DirectFrame(CInstance* self, int32_t frame)
{
    self = FunctionGraphics_Instance(self);
    // Without an instance a negative frame is passed on as it is, since there is no image index to
    // take its place.
    return frame >= 0 || !self ? frame : FunctionGraphics_ToInt(self->GetImageIndex());
}
}  // namespace

// Draws the instance with its own sprite. Position, scale and the rest are not passed separately,
// because Sprite_DrawInstance gets the instance itself.
void GR_Draw_Self(CInstance* self)
{
    self = FunctionGraphics_Instance(self);
    // The null test has to come first, because the second test reads the sprite index from the
    // instance. Both failures give the same report.
    if (!self || !Sprite_Exists(self->m_spriteIndex)) {
        Error_ReportFatal("Trying to draw non-existing sprite.", false);
        return;
    }
    Sprite_DrawInstance(self->m_spriteIndex, self);
}

// The entries from here on get typed values instead of RValues, so there is no argument
// conversion. A missing sprite goes to Runtime_Error with its index in the text, while the script
// members use the fixed message.
void GR_Draw_Sprite(CInstance* self, int32_t sprite, int32_t frame, float x, float y)
{
    frame = FunctionGraphicsSprite_DirectFrame(self, frame);
    if (!Sprite_Exists(sprite)) {
        Runtime_Error("Unable to render sprite %d\n", sprite);
        return;
    }
    Sprite_DrawExt(sprite, float(frame), x, y, 1, 1, 0, kGraphicsSpriteWhite, GR_Draw_GetAlpha());
}

void GR_Draw_SpriteExt(CInstance* self, int32_t sprite, int32_t frame, float x, float y, float xscale,
                       float yscale, float angle, uint32_t colour, float alpha)
{
    frame = FunctionGraphicsSprite_DirectFrame(self, frame);
    if (!Sprite_Exists(sprite)) {
        Runtime_Error("Unable to render sprite %d\n", sprite);
        return;
    }
    // The mask keeps the 24 colour bits and drops the top byte, so 0xFF0000FF becomes 0x0000FF;
    // opacity comes from alpha alone.
    Sprite_DrawExt(sprite, float(frame), x, y, xscale, yscale, angle, colour & 0xFFFFFFu, alpha);
}

void GR_Draw_SpritePart(CInstance* self, int32_t sprite, int32_t frame, float left, float top, float width,
                        float height, float x, float y)
{
    frame = FunctionGraphicsSprite_DirectFrame(self, frame);
    if (!Sprite_Exists(sprite)) {
        Runtime_Error("Unable to render sprite %d\n", sprite);
        return;
    }
    // The direct form of draw_sprite_part: unscaled, white and with the current draw alpha.
    Sprite_DrawPart(sprite, float(frame), left, top, width, height, x, y, 1, 1, kGraphicsSpriteWhite,
                    GR_Draw_GetAlpha());
}

// Font and alignment are state that stays set for later text draws, so these entries must run
// before the text they are meant for.
void GR_Draw_SetFont(int32_t font)
{
    GR_Text_SetFont(font);
}
void GR_Draw_SetHAlign(int32_t align)
{
    GR_Text_SetHAlign(align);
}
void GR_Draw_SetVAlign(int32_t align)
{
    GR_Text_SetVAlign(align);
}
// Compiled code names just the surface; the first argument of GR_Surface_SetTarget is fixed at 0.
void GR_Surface_SetTargetCompiled(int32_t surface)
{
    GR_Surface_SetTarget(0, surface);
}
void GR_Window_SetCaption(const char* text)
{
    Window_SetCaption(text);
}

namespace {
// The number in a row is the argument count, and the functions index a[] without testing its
// length. For each row it is one more than the highest index read: draw_text_ext_transformed reads
// up to a[7] and has 8. Both spellings of colour lead to the same function.
const TBuiltinReg kGraphicsTextRows[] = {
    {"string_width", F_string_width, 1},
    {"string_height", F_string_height, 1},
    {"string_width_ext", F_string_width_ext, 3},
    {"string_height_ext", F_string_height_ext, 3},
    {"draw_text", F_draw_text, 3},
    {"draw_text_ext", F_draw_text_ext, 5},
    {"draw_text_transformed", F_draw_text_transformed, 6},
    {"draw_text_ext_transformed", F_draw_text_ext_transformed, 8},
    {"draw_text_color", F_draw_text_colour, 8},
    {"draw_text_colour", F_draw_text_colour, 8},
    {"draw_text_transformed_color", F_draw_text_transformed_colour, 11},
    {"draw_text_transformed_colour", F_draw_text_transformed_colour, 11},
    {"draw_text_ext_color", F_draw_text_ext_colour, 10},
    {"draw_text_ext_colour", F_draw_text_ext_colour, 10},
    {"draw_text_ext_transformed_color", F_draw_text_ext_transformed_colour, 13},
    {"draw_text_ext_transformed_colour", F_draw_text_ext_transformed_colour, 13},
};
// The count includes the sprite and, where there is one, the frame, so draw_sprite has 4: sprite,
// frame, x and y.
const TBuiltinReg kGraphicsSpriteRows[] = {
    {"collision_shape", F_collision_shape, 9},
    {"draw_self", F_draw_self, 0},
    {"draw_sprite", F_draw_sprite, 4},
    {"draw_shape", F_draw_shape, 12},
    {"draw_shape_string", F_draw_shape_string, 11},
    {"draw_sprite_ext", F_draw_sprite_ext, 9},
    {"draw_sprite_pos", F_draw_sprite_pos, 11},
    {"draw_sprite_stretched", F_draw_sprite_stretched, 6},
    {"draw_sprite_stretched_ext", F_draw_sprite_stretched_ext, 8},
    {"draw_sprite_part", F_draw_sprite_part, 8},
    {"draw_sprite_part_ext", F_draw_sprite_part_ext, 12},
    {"draw_sprite_general", F_draw_sprite_general, 16},
    {"draw_sprite_tiled", F_draw_sprite_tiled, 4},
    {"draw_sprite_tiled_ext", F_draw_sprite_tiled_ext, 8},
};
// One set of names serves both kinds of project; which drawing routine runs is decided inside the
// functions at call time, not by the table.
const TBuiltinReg kGraphicsBackgroundRows[] = {
    {"draw_background", F_draw_background, 3},
    {"draw_background_ext", F_draw_background_ext, 8},
    {"draw_background_stretched", F_draw_background_stretched, 5},
    {"draw_background_stretched_ext", F_draw_background_stretched_ext, 7},
    {"draw_background_part", F_draw_background_part, 7},
    {"draw_background_part_ext", F_draw_background_part_ext, 11},
    {"draw_background_general", F_draw_background_general, 15},
    {"draw_background_tiled", F_draw_background_tiled, 3},
    {"draw_background_tiled_ext", F_draw_background_tiled_ext, 7},
};
}  // namespace

// The three row arrays are private to this file and are handed out through these pairs. They stand
// below the arrays because std::size needs the finished array type to give the count.
const TGraphicsTable kGraphicsTextBuiltins = {kGraphicsTextRows, std::size(kGraphicsTextRows)};
const TGraphicsTable kGraphicsSpriteBuiltins = {kGraphicsSpriteRows, std::size(kGraphicsSpriteRows)};
const TGraphicsTable kGraphicsBackgroundBuiltins = {kGraphicsBackgroundRows,
                                                    std::size(kGraphicsBackgroundRows)};
