// The draw-state, shape and primitive-builder members of the graphics family.
#include "Files/Function/Function_Graphics.h"

#include "Files/Code/Code_Args.h"
#include "Files/Code/Code_Error.h"
#include "Files/Code/Code_Function.h"
#include "Files/Code/Code_Value.h"
#include "Files/Graphics/Graphics_Colour.h"
#include "Files/Graphics/Graphics_Draw.h"
#include "Files/Graphics/Graphics_Screen.h"
#include "Files/Graphics/Graphics_WindowM.h"
#include "Files/Graphics_API/Graphics_ReadBackM.h"
#include "Files/Graphics_API/Graphics_Settings.h"
#include "Files/Path/Path_Class.h"
#include "Main/Quillborn_Settings.h"
#include "Files/Graphics/Graphics_Text.h"

#include <iterator>

namespace {
// Script-set switches with one instance for this file. The handlers further down write them, and
// the three Graphics_ functions below give other code read access without exposing the struct.
struct TFunctionGraphicsDrawFlags
{
    bool vectorAA = false;
    // Stays within 0 to 1, because its one setter clamps before storing. It is separate from
    // vectorAA, so switching that off and on again keeps the level.
    float vectorAALevel = 1.0f;
    bool skeletonBlendModes = false;
} FunctionGraphicsDraw_flags;

// Narrows the argument to float, the form the drawing calls take. Whole numbers beyond 16777216
// can no longer all be told apart, so 16777217 arrives as 16777216.
float FunctionGraphicsDraw_F(const RValue* a, int i)
{
    return Arg_GetFloat(a, i);
}
// Reads a colour as a signed int and reinterprets its bits, so -1 becomes 0xFFFFFFFF. The top byte
// is left as it came; callers that need it cleared or filled do so themselves.
uint32_t FunctionGraphicsDraw_C(const RValue* a, int i)
{
    return uint32_t(Arg_GetInt32(a, i));
}
// Flags read as a float, true above 0 (the outline of draw_triangle and draw_roundrect_ext).
bool FunctionGraphicsDraw_FloatFlag(const RValue* a, int i)
{
    // A fraction such as 0.3 counts as true, while 0, negative numbers and NaN count as false. The
    // other shape handlers read their outline flag with Arg_GetBool instead.
    return Arg_GetFloat(a, i) > 0.0f;
}
}  // namespace

bool Graphics_VectorAAOn()
{
    // Tells only whether the smoothing is on. The level is a separate question, answered by the
    // next function, and can be above 0 while this is false.
    return FunctionGraphicsDraw_flags.vectorAA;
}
float Graphics_VectorAALevel()
{
    return FunctionGraphicsDraw_flags.vectorAALevel;
}
bool Graphics_SkeletonBlendModes()
{
    return FunctionGraphicsDraw_flags.skeletonBlendModes;
}

// --- draw state ---

void F_draw_enable_drawevent(RValue&, CInstance*, CInstance*, int, RValue* a)
{
    // The handlers from here on, apart from the pixel helper, sit outside the unnamed namespace
    // and have external linkage, so a new name or signature can affect code beyond this file.
    g_common.drawEventsEnabled = Arg_GetBool(a, 0);
}

namespace {
// The screen pixel under a room position, mapped through the view being drawn.
uint32_t FunctionGraphicsDraw_Pixel(const RValue* a)
{
    int x = 0, y = 0;
    // The conversion depends on the view being drawn at the time of the call, so the same room
    // position can name different screen pixels in different views.
    Window_FromRoomCoordsInView(GR_CurrentView(), FunctionGraphicsDraw_F(a, 0), FunctionGraphicsDraw_F(a, 1),
                                x, y);
    return GR_D3D_GetScreenPixel(x, y);
}
}  // namespace

void F_draw_getpixel_ext(RValue& r, CInstance*, CInstance*, int, RValue* a)
{
    // Returns all 32 bits of the pixel, top byte included. A double holds each such value exactly:
    // 0xFF204060 reaches the script as 4280303712.
    RValue_SetReal(&r, double(FunctionGraphicsDraw_Pixel(a)));
}
void F_draw_getpixel(RValue& r, CInstance*, CInstance*, int, RValue* a)
{
    // Drops the top byte, so the same pixel, 0xFF204060, is returned as 0x204060, or 2113632.
    RValue_SetReal(&r, double(FunctionGraphicsDraw_Pixel(a) & 0xFFFFFFu));
}

void F_draw_set_colour(RValue&, CInstance*, CInstance*, int, RValue* a)
{
    // The value goes on unmasked. The getter below masks it, so a script that sets a colour with
    // extra high bits does not read them back.
    GR_Draw_SetColour(FunctionGraphicsDraw_C(a, 0));
}
void F_draw_set_alpha(RValue&, CInstance*, CInstance*, int, RValue* a)
{
    // No clamping happens here; the value goes to the draw state as the script gave it.
    GR_Draw_SetAlpha(FunctionGraphicsDraw_F(a, 0));
}
void F_draw_get_colour(RValue& r, CInstance*, CInstance*, int, RValue*)
{
    RValue_SetReal(&r, double(GR_Draw_GetColour() & 0xFFFFFFu));
}
void F_draw_get_alpha(RValue& r, CInstance*, CInstance*, int, RValue*)
{
    // The setter narrowed the alpha to float, so a script should not expect an exact match for a
    // value such as 0.1, whereas 0.5 has an exact float form.
    RValue_SetReal(&r, double(GR_Draw_GetAlpha()));
}
void F_draw_set_blend_mode(RValue&, CInstance*, CInstance*, int, RValue* a)
{
    GR_D3D_SetBlendMode(Arg_GetInt32(a, 0));
}
void F_draw_set_blend_mode_ext(RValue&, CInstance*, CInstance*, int, RValue* a)
{
    GR_D3D_SetBlendModeExt(Arg_GetInt32(a, 0), Arg_GetInt32(a, 1));
}
void F_draw_set_colour_write_enable(RValue&, CInstance*, CInstance*, int, RValue* a)
{
    // The four flags are read separately and passed on in the script's order, so a caller must
    // state all four channels even to change one.
    GR_D3D_SetColourWrite(Arg_GetBool(a, 0), Arg_GetBool(a, 1), Arg_GetBool(a, 2), Arg_GetBool(a, 3));
}
void F_draw_set_alpha_test(RValue&, CInstance*, CInstance*, int, RValue* a)
{
    GR_D3D_SetAlphaTest(Arg_GetBool(a, 0));
}
void F_draw_set_alpha_test_ref_value(RValue&, CInstance*, CInstance*, int, RValue* a)
{
    GR_D3D_SetAlphaTestRef(Arg_GetInt32(a, 0));
}
void F_draw_get_alpha_test(RValue& r, CInstance*, CInstance*, int, RValue*)
{
    RValue_SetReal(&r, GR_D3D_GetAlphaTest() ? 1 : 0);
}
void F_draw_get_alpha_test_ref_value(RValue& r, CInstance*, CInstance*, int, RValue*)
{
    RValue_SetReal(&r, GR_D3D_GetAlphaTestRef());
}
void F_draw_get_circle_precision(RValue& r, CInstance*, CInstance*, int, RValue*)
{
    RValue_SetReal(&r, GR_Draw_GetCirclePrecision());
}
void F_draw_set_circle_precision(RValue&, CInstance*, CInstance*, int, RValue* a)
{
    GR_Draw_SetCirclePrecision(Arg_GetInt32(a, 0));
}
void F_draw_get_font(RValue& r, CInstance*, CInstance*, int, RValue*)
{
    // Font and alignment are held by the text module, not in this file's flags, so these handlers
    // only carry values in and out.
    RValue_SetReal(&r, GR_Text_GetFont());
}
void F_draw_set_font(RValue&, CInstance*, CInstance*, int, RValue* a)
{
    GR_Text_SetFont(Arg_GetInt32(a, 0));
}
void F_draw_get_halign(RValue& r, CInstance*, CInstance*, int, RValue*)
{
    RValue_SetReal(&r, GR_Text_GetHAlign());
}
void F_draw_set_halign(RValue&, CInstance*, CInstance*, int, RValue* a)
{
    GR_Text_SetHAlign(Arg_GetInt32(a, 0));
}
void F_draw_get_valign(RValue& r, CInstance*, CInstance*, int, RValue*)
{
    RValue_SetReal(&r, GR_Text_GetVAlign());
}
void F_draw_set_valign(RValue&, CInstance*, CInstance*, int, RValue* a)
{
    GR_Text_SetVAlign(Arg_GetInt32(a, 0));
}
void F_shader_enable_corner_id(RValue&, CInstance*, CInstance*, int, RValue* a)
{
    GR_Colour_SetCornerIdMode(Arg_GetBool(a, 0));
}
void F_draw_enable_skeleton_blendmodes(RValue& r, CInstance*, CInstance*, int, RValue* a)
{
    FunctionGraphicsDraw_flags.skeletonBlendModes = Arg_GetBool(a, 0);
    // Writes -1 whichever way the flag is set, so the result says nothing about the new state; the
    // getter below does. The other setters in this file leave their result alone.
    RValue_SetReal(&r, -1);
}
void F_draw_get_enable_skeleton_blendmodes(RValue& r, CInstance*, CInstance*, int, RValue*)
{
    RValue_SetReal(&r, FunctionGraphicsDraw_flags.skeletonBlendModes ? 1 : 0);
}
void F_draw_enable_swf_aa(RValue&, CInstance*, CInstance*, int, RValue* a)
{
    // Changes the switch alone. The stored level is neither reset nor consulted.
    FunctionGraphicsDraw_flags.vectorAA = Arg_GetBool(a, 0);
}
void F_draw_set_swf_aa_level(RValue&, CInstance*, CInstance*, int, RValue* a)
{
    const float level = FunctionGraphicsDraw_F(a, 0);
    // Clamps to 0 to 1: -1 gives 0, 0.25 stays and 2.5 gives 1. The first test is written as "not
    // above 0" so that NaN, which fails every comparison, also becomes 0; testing for "below or
    // equal to 0" would let NaN through to be stored.
    FunctionGraphicsDraw_flags.vectorAALevel = !(level > 0.0f) ? 0.0f : level > 1.0f ? 1.0f : level;
}
void F_draw_get_swf_aa_level(RValue& r, CInstance*, CInstance*, int, RValue*)
{
    // Returns the clamped level, so a script that set 2.5 reads back 1.
    RValue_SetReal(&r, double(FunctionGraphicsDraw_flags.vectorAALevel));
}

// --- shapes and clear ---

void F_draw_clear(RValue&, CInstance*, CInstance*, int, RValue* a)
{
    // Fills the top byte so that the clear is opaque whatever the script's colour holds there:
    // 0x0000FF becomes 0xFF0000FF.
    GR_Draw_Clear(FunctionGraphicsDraw_C(a, 0) | 0xFF000000u);
}
void F_draw_clear_alpha(RValue&, CInstance*, CInstance*, int, RValue* a)
{
    // Here the alpha is an argument of its own, so the colour is not given a full top byte as in
    // the plain clear.
    GR_Draw_ClearAlpha(FunctionGraphicsDraw_C(a, 0), FunctionGraphicsDraw_F(a, 1));
}
void F_draw_point(RValue&, CInstance*, CInstance*, int, RValue* a)
{
    GR_Draw_Point(FunctionGraphicsDraw_F(a, 0), FunctionGraphicsDraw_F(a, 1));
}
void F_draw_line(RValue&, CInstance*, CInstance*, int, RValue* a)
{
    GR_Draw_Line(FunctionGraphicsDraw_F(a, 0), FunctionGraphicsDraw_F(a, 1), FunctionGraphicsDraw_F(a, 2),
                 FunctionGraphicsDraw_F(a, 3));
}
void F_draw_line_width(RValue&, CInstance*, CInstance*, int, RValue* a)
{
    GR_Draw_LineWidth(FunctionGraphicsDraw_F(a, 0), FunctionGraphicsDraw_F(a, 1),
                      FunctionGraphicsDraw_F(a, 2), FunctionGraphicsDraw_F(a, 3),
                      FunctionGraphicsDraw_F(a, 4));
}
void F_draw_rectangle(RValue&, CInstance*, CInstance*, int, RValue* a)
{
    GR_Draw_Rectangle(FunctionGraphicsDraw_F(a, 0), FunctionGraphicsDraw_F(a, 1),
                      FunctionGraphicsDraw_F(a, 2), FunctionGraphicsDraw_F(a, 3), Arg_GetBool(a, 4));
}
void F_draw_roundrect(RValue&, CInstance*, CInstance*, int, RValue* a)
{
    // The plain form fixes both corner sizes at 10. The _ext form fills the same two slots from
    // arguments 4 and 5, which moves its outline flag to index 6.
    GR_Draw_RoundRect(FunctionGraphicsDraw_F(a, 0), FunctionGraphicsDraw_F(a, 1),
                      FunctionGraphicsDraw_F(a, 2), FunctionGraphicsDraw_F(a, 3), 10, 10, Arg_GetBool(a, 4));
}
void F_draw_roundrect_ext(RValue&, CInstance*, CInstance*, int, RValue* a)
{
    // The outline flag goes through the float test, so 0.3 draws an outline here. The plain form
    // above reads its flag with Arg_GetBool.
    GR_Draw_RoundRect(FunctionGraphicsDraw_F(a, 0), FunctionGraphicsDraw_F(a, 1),
                      FunctionGraphicsDraw_F(a, 2), FunctionGraphicsDraw_F(a, 3),
                      FunctionGraphicsDraw_F(a, 4), FunctionGraphicsDraw_F(a, 5),
                      FunctionGraphicsDraw_FloatFlag(a, 6));
}
void F_draw_triangle(RValue&, CInstance*, CInstance*, int, RValue* a)
{
    // Three x, y pairs followed by the outline flag, which uses the same float test as
    // draw_roundrect_ext.
    GR_Draw_Triangle(FunctionGraphicsDraw_F(a, 0), FunctionGraphicsDraw_F(a, 1), FunctionGraphicsDraw_F(a, 2),
                     FunctionGraphicsDraw_F(a, 3), FunctionGraphicsDraw_F(a, 4), FunctionGraphicsDraw_F(a, 5),
                     FunctionGraphicsDraw_FloatFlag(a, 6));
}
void F_draw_circle(RValue&, CInstance*, CInstance*, int, RValue* a)
{
    GR_Draw_Circle(FunctionGraphicsDraw_F(a, 0), FunctionGraphicsDraw_F(a, 1), FunctionGraphicsDraw_F(a, 2),
                   Arg_GetBool(a, 3));
}
void F_draw_ellipse(RValue&, CInstance*, CInstance*, int, RValue* a)
{
    GR_Draw_Ellipse(FunctionGraphicsDraw_F(a, 0), FunctionGraphicsDraw_F(a, 1), FunctionGraphicsDraw_F(a, 2),
                    FunctionGraphicsDraw_F(a, 3), Arg_GetBool(a, 4));
}
void F_draw_arrow(RValue&, CInstance*, CInstance*, int, RValue* a)
{
    GR_Draw_Arrow(FunctionGraphicsDraw_F(a, 0), FunctionGraphicsDraw_F(a, 1), FunctionGraphicsDraw_F(a, 2),
                  FunctionGraphicsDraw_F(a, 3), FunctionGraphicsDraw_F(a, 4));
}
void F_draw_button(RValue&, CInstance*, CInstance*, int, RValue* a)
{
    GR_Draw_Button(FunctionGraphicsDraw_F(a, 0), FunctionGraphicsDraw_F(a, 1), FunctionGraphicsDraw_F(a, 2),
                   FunctionGraphicsDraw_F(a, 3), Arg_GetBool(a, 4));
}
void F_draw_healthbar(RValue&, CInstance*, CInstance*, int, RValue* a)
{
    // Read ahead of the call because both colours are used twice: once as an end of the bar's
    // range and once to mix the middle colour.
    const uint32_t low = FunctionGraphicsDraw_C(a, 6), high = FunctionGraphicsDraw_C(a, 7);
    // The script gives just the two end colours, while the drawing call wants three. The middle
    // one is mixed with a weight of 0.5, halfway between low and high. Argument 5 is a further
    // colour, passed before those three, and 8 to 10 are an integer and two flags.
    GR_Draw_Healthbar(
        FunctionGraphicsDraw_F(a, 0), FunctionGraphicsDraw_F(a, 1), FunctionGraphicsDraw_F(a, 2),
        FunctionGraphicsDraw_F(a, 3), FunctionGraphicsDraw_F(a, 4), FunctionGraphicsDraw_C(a, 5), low,
        Colour_Merge(low, high, 0.5f), high, Arg_GetInt32(a, 8), Arg_GetBool(a, 9), Arg_GetBool(a, 10));
}
void F_draw_path(RValue&, CInstance*, CInstance*, int, RValue* a)
{
    // The lookup can yield null for an index that has no path; that case is reported below and
    // nothing is drawn.
    const CPath* path = Path_Data(Arg_GetInt32(a, 0));
    const float x = FunctionGraphicsDraw_F(a, 1), y = FunctionGraphicsDraw_F(a, 2);
    // In absolute mode the script's x and y are read but not used: the path is drawn with an
    // offset of (0, 0). Otherwise they are passed to the path's own Draw.
    const bool absolute = Arg_GetBool(a, 3);
    if (!path)
        Error_ReportFatal("Trying to drawn non-existing path.", false);
    else if (absolute)
        path->Draw(0, 0, true);
    else
        path->Draw(x, y, false);
}
void F_draw_point_colour(RValue&, CInstance*, CInstance*, int, RValue* a)
{
    // The colour is passed with its top byte as given; of the coloured shapes, only the rectangle
    // strips it.
    GR_Draw_PointColour(FunctionGraphicsDraw_F(a, 0), FunctionGraphicsDraw_F(a, 1),
                        FunctionGraphicsDraw_C(a, 2));
}
void F_draw_line_colour(RValue&, CInstance*, CInstance*, int, RValue* a)
{
    // Two end points come first, then one colour for each of them.
    GR_Draw_LineColour(FunctionGraphicsDraw_F(a, 0), FunctionGraphicsDraw_F(a, 1),
                       FunctionGraphicsDraw_F(a, 2), FunctionGraphicsDraw_F(a, 3),
                       FunctionGraphicsDraw_C(a, 4), FunctionGraphicsDraw_C(a, 5));
}
void F_draw_line_width_colour(RValue&, CInstance*, CInstance*, int, RValue* a)
{
    // The width sits at index 4, between the end points and the colours, so the two colours start
    // one place later than in draw_line_colour.
    GR_Draw_LineWidthColour(FunctionGraphicsDraw_F(a, 0), FunctionGraphicsDraw_F(a, 1),
                            FunctionGraphicsDraw_F(a, 2), FunctionGraphicsDraw_F(a, 3),
                            FunctionGraphicsDraw_F(a, 4), FunctionGraphicsDraw_C(a, 5),
                            FunctionGraphicsDraw_C(a, 6));
}
void F_draw_rectangle_colour(RValue&, CInstance*, CInstance*, int, RValue* a)
{
    // Four colours, each cut to its low 24 bits, so a value such as 0xFF0000FF goes on as
    // 0x0000FF. Stray high bits in a script's colour therefore never reach this call.
    GR_Draw_RectangleColour(
        FunctionGraphicsDraw_F(a, 0), FunctionGraphicsDraw_F(a, 1), FunctionGraphicsDraw_F(a, 2),
        FunctionGraphicsDraw_F(a, 3), FunctionGraphicsDraw_C(a, 4) & 0xFFFFFFu,
        FunctionGraphicsDraw_C(a, 5) & 0xFFFFFFu, FunctionGraphicsDraw_C(a, 6) & 0xFFFFFFu,
        FunctionGraphicsDraw_C(a, 7) & 0xFFFFFFu, Arg_GetBool(a, 8));
}
void F_draw_roundrect_colour(RValue&, CInstance*, CInstance*, int, RValue* a)
{
    // Uses the same fixed corner sizes of 10 as draw_roundrect, so the coloured and plain forms
    // keep matching corners. Change both together.
    GR_Draw_RoundRectColour(FunctionGraphicsDraw_F(a, 0), FunctionGraphicsDraw_F(a, 1),
                            FunctionGraphicsDraw_F(a, 2), FunctionGraphicsDraw_F(a, 3), 10, 10,
                            FunctionGraphicsDraw_C(a, 4), FunctionGraphicsDraw_C(a, 5), Arg_GetBool(a, 6));
}
void F_draw_roundrect_colour_ext(RValue&, CInstance*, CInstance*, int, RValue* a)
{
    // The corner sizes at 4 and 5 push the two colours to 6 and 7 and the outline flag to 8.
    GR_Draw_RoundRectColour(FunctionGraphicsDraw_F(a, 0), FunctionGraphicsDraw_F(a, 1),
                            FunctionGraphicsDraw_F(a, 2), FunctionGraphicsDraw_F(a, 3),
                            FunctionGraphicsDraw_F(a, 4), FunctionGraphicsDraw_F(a, 5),
                            FunctionGraphicsDraw_C(a, 6), FunctionGraphicsDraw_C(a, 7), Arg_GetBool(a, 8));
}
void F_draw_triangle_colour(RValue&, CInstance*, CInstance*, int, RValue* a)
{
    // Three points, then three colours in the same order. The outline flag is read with
    // Arg_GetBool, not with the float test that the plain triangle uses.
    GR_Draw_TriangleColour(FunctionGraphicsDraw_F(a, 0), FunctionGraphicsDraw_F(a, 1),
                           FunctionGraphicsDraw_F(a, 2), FunctionGraphicsDraw_F(a, 3),
                           FunctionGraphicsDraw_F(a, 4), FunctionGraphicsDraw_F(a, 5),
                           FunctionGraphicsDraw_C(a, 6), FunctionGraphicsDraw_C(a, 7),
                           FunctionGraphicsDraw_C(a, 8), Arg_GetBool(a, 9));
}
void F_draw_circle_colour(RValue&, CInstance*, CInstance*, int, RValue* a)
{
    // Takes two colours after the radius, and the outline flag comes last.
    GR_Draw_CircleColour(FunctionGraphicsDraw_F(a, 0), FunctionGraphicsDraw_F(a, 1),
                         FunctionGraphicsDraw_F(a, 2), FunctionGraphicsDraw_C(a, 3),
                         FunctionGraphicsDraw_C(a, 4), Arg_GetBool(a, 5));
}
void F_draw_ellipse_colour(RValue&, CInstance*, CInstance*, int, RValue* a)
{
    GR_Draw_EllipseColour(FunctionGraphicsDraw_F(a, 0), FunctionGraphicsDraw_F(a, 1),
                          FunctionGraphicsDraw_F(a, 2), FunctionGraphicsDraw_F(a, 3),
                          FunctionGraphicsDraw_C(a, 4), FunctionGraphicsDraw_C(a, 5), Arg_GetBool(a, 6));
}

// --- primitive builder ---

void F_draw_primitive_begin(RValue&, CInstance*, CInstance*, int, RValue* a)
{
    // Opens the builder that the vertex handlers below add to and draw_primitive_end closes, so
    // scripts must call them in that order. The -1 fills the texture slot for a primitive drawn
    // without one.
    GR_Draw_PrimitiveBegin(Arg_GetInt32(a, 0), -1);
}
void F_draw_primitive_begin_texture(RValue&, CInstance*, CInstance*, int, RValue* a)
{
    // The texture is read with Arg_GetPtr rather than as a 32-bit int, so a pointer-sized handle
    // is not cut short.
    GR_Draw_PrimitiveBegin(Arg_GetInt32(a, 0), Arg_GetPtr(a, 1));
}
void F_draw_primitive_end(RValue&, CInstance*, CInstance*, int, RValue*)
{
    GR_Draw_PrimitiveEnd();
}
void F_draw_vertex(RValue&, CInstance*, CInstance*, int, RValue* a)
{
    // Passes a position only; colour, alpha and texture coordinates are left for the builder to
    // supply.
    GR_Draw_Vertex(FunctionGraphicsDraw_F(a, 0), FunctionGraphicsDraw_F(a, 1));
}
void F_draw_vertex_colour(RValue&, CInstance*, CInstance*, int, RValue* a)
{
    // Alpha is a separate argument after the colour and does not come from the colour's top byte.
    GR_Draw_VertexColour(FunctionGraphicsDraw_F(a, 0), FunctionGraphicsDraw_F(a, 1),
                         FunctionGraphicsDraw_C(a, 2), FunctionGraphicsDraw_F(a, 3));
}
void F_draw_vertex_texture(RValue&, CInstance*, CInstance*, int, RValue* a)
{
    // The second pair holds the texture coordinates. Colour and alpha are not given in this form.
    GR_Draw_VertexTexture(FunctionGraphicsDraw_F(a, 0), FunctionGraphicsDraw_F(a, 1),
                          FunctionGraphicsDraw_F(a, 2), FunctionGraphicsDraw_F(a, 3));
}
void F_draw_vertex_texture_colour(RValue&, CInstance*, CInstance*, int, RValue* a)
{
    // The fullest form: position, texture coordinates, colour, then alpha. The texture pair moves
    // the colour to index 4 and alpha to 5, against 2 and 3 in draw_vertex_colour.
    GR_Draw_VertexTextureColour(FunctionGraphicsDraw_F(a, 0), FunctionGraphicsDraw_F(a, 1),
                                FunctionGraphicsDraw_F(a, 2), FunctionGraphicsDraw_F(a, 3),
                                FunctionGraphicsDraw_C(a, 4), FunctionGraphicsDraw_F(a, 5));
}

namespace {
// Rows hold the script name, handler and argument count. The "color" and "colour" spellings share
// one handler, so a change to a handler covers both, but a changed argument count must be edited
// in both rows.
const TBuiltinReg kGraphicsDrawStateRows[] = {
    {"draw_enable_drawevent", F_draw_enable_drawevent, 1},
    {"draw_getpixel", F_draw_getpixel, 2},
    {"draw_getpixel_ext", F_draw_getpixel_ext, 2},
    {"draw_set_color", F_draw_set_colour, 1},
    {"draw_set_colour", F_draw_set_colour, 1},
    {"draw_set_alpha", F_draw_set_alpha, 1},
    {"draw_get_color", F_draw_get_colour, 0},
    {"draw_get_colour", F_draw_get_colour, 0},
    {"draw_get_alpha", F_draw_get_alpha, 0},
    {"draw_set_blend_mode", F_draw_set_blend_mode, 1},
    {"draw_set_blend_mode_ext", F_draw_set_blend_mode_ext, 2},
    {"draw_set_color_write_enable", F_draw_set_colour_write_enable, 4},
    {"draw_set_colour_write_enable", F_draw_set_colour_write_enable, 4},
    {"draw_set_alpha_test", F_draw_set_alpha_test, 1},
    {"draw_set_alpha_test_ref_value", F_draw_set_alpha_test_ref_value, 1},
    {"draw_get_alpha_test", F_draw_get_alpha_test, 0},
    {"draw_get_alpha_test_ref_value", F_draw_get_alpha_test_ref_value, 0},
    {"draw_get_circle_precision", F_draw_get_circle_precision, 0},
    {"draw_set_circle_precision", F_draw_set_circle_precision, 1},
    {"draw_get_font", F_draw_get_font, 0},
    {"draw_set_font", F_draw_set_font, 1},
    {"draw_get_halign", F_draw_get_halign, 0},
    {"draw_set_halign", F_draw_set_halign, 1},
    {"draw_get_valign", F_draw_get_valign, 0},
    {"draw_set_valign", F_draw_set_valign, 1},
    {"shader_enable_corner_id", F_shader_enable_corner_id, 1},
    {"draw_enable_skeleton_blendmodes", F_draw_enable_skeleton_blendmodes, 1},
    {"draw_get_enable_skeleton_blendmodes", F_draw_get_enable_skeleton_blendmodes, 0},
    {"draw_enable_swf_aa", F_draw_enable_swf_aa, 1},
    {"draw_set_swf_aa_level", F_draw_set_swf_aa_level, 1},
    {"draw_get_swf_aa_level", F_draw_get_swf_aa_level, 0},
};
// The count must reach past the highest index a handler reads: draw_healthbar reads up to index 10
// and is listed with 11, draw_triangle_colour up to 9 and is listed with 10.
const TBuiltinReg kGraphicsShapeRows[] = {
    {"draw_clear", F_draw_clear, 1},
    {"draw_clear_alpha", F_draw_clear_alpha, 2},
    {"draw_point", F_draw_point, 2},
    {"draw_line", F_draw_line, 4},
    {"draw_line_width", F_draw_line_width, 5},
    {"draw_rectangle", F_draw_rectangle, 5},
    {"draw_roundrect", F_draw_roundrect, 5},
    {"draw_roundrect_ext", F_draw_roundrect_ext, 7},
    {"draw_triangle", F_draw_triangle, 7},
    {"draw_circle", F_draw_circle, 4},
    {"draw_ellipse", F_draw_ellipse, 5},
    {"draw_arrow", F_draw_arrow, 5},
    {"draw_button", F_draw_button, 5},
    {"draw_healthbar", F_draw_healthbar, 11},
    {"draw_path", F_draw_path, 4},
    {"draw_point_color", F_draw_point_colour, 3},
    {"draw_point_colour", F_draw_point_colour, 3},
    {"draw_line_color", F_draw_line_colour, 6},
    {"draw_line_colour", F_draw_line_colour, 6},
    {"draw_line_width_color", F_draw_line_width_colour, 7},
    {"draw_line_width_colour", F_draw_line_width_colour, 7},
    {"draw_rectangle_color", F_draw_rectangle_colour, 9},
    {"draw_rectangle_colour", F_draw_rectangle_colour, 9},
    {"draw_roundrect_color", F_draw_roundrect_colour, 7},
    {"draw_roundrect_colour", F_draw_roundrect_colour, 7},
    {"draw_roundrect_color_ext", F_draw_roundrect_colour_ext, 9},
    {"draw_roundrect_colour_ext", F_draw_roundrect_colour_ext, 9},
    {"draw_triangle_color", F_draw_triangle_colour, 10},
    {"draw_triangle_colour", F_draw_triangle_colour, 10},
    {"draw_circle_color", F_draw_circle_colour, 6},
    {"draw_circle_colour", F_draw_circle_colour, 6},
    {"draw_ellipse_color", F_draw_ellipse_colour, 7},
    {"draw_ellipse_colour", F_draw_ellipse_colour, 7},
};
// draw_vertex_colour and draw_vertex_texture both take 4 arguments but read the last two
// differently, as colour and alpha or as texture coordinates, so the count alone will not reveal a
// swapped handler.
const TBuiltinReg kGraphicsPrimitiveRows[] = {
    {"draw_primitive_begin", F_draw_primitive_begin, 1},
    {"draw_primitive_begin_texture", F_draw_primitive_begin_texture, 2},
    {"draw_primitive_end", F_draw_primitive_end, 0},
    {"draw_vertex", F_draw_vertex, 2},
    {"draw_vertex_color", F_draw_vertex_colour, 4},
    {"draw_vertex_colour", F_draw_vertex_colour, 4},
    {"draw_vertex_texture", F_draw_vertex_texture, 4},
    {"draw_vertex_texture_color", F_draw_vertex_texture_colour, 6},
    {"draw_vertex_texture_colour", F_draw_vertex_texture_colour, 6},
};
}  // namespace

// These three pairs lead other files to the row arrays, which are hidden in the unnamed namespace.
// Each length comes from its own array, so rows can be added or removed without touching these
// lines.
const TGraphicsTable kGraphicsDrawStateBuiltins = {kGraphicsDrawStateRows, std::size(kGraphicsDrawStateRows)};
const TGraphicsTable kGraphicsShapeBuiltins = {kGraphicsShapeRows, std::size(kGraphicsShapeRows)};
const TGraphicsTable kGraphicsPrimitiveBuiltins = {kGraphicsPrimitiveRows, std::size(kGraphicsPrimitiveRows)};
