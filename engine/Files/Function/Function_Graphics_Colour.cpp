// The colour members of the graphics family.
#include "Files/Function/Function_Graphics.h"

#include "Files/Code/Code_Args.h"
#include "Files/Code/Code_Function.h"
#include "Files/Code/Code_Value.h"
#include "Files/Graphics/Graphics_Colour.h"

#include <iterator>

// The parts are passed in the order red, green, blue; how they are packed is left to
// GR_Colour_MakeRGB.
void F_make_colour_rgb(RValue& r, CInstance*, CInstance*, int, RValue* a)
{
    RValue_SetReal(&r, GR_Colour_MakeRGB(Arg_GetInt32(a, 0), Arg_GetInt32(a, 1), Arg_GetInt32(a, 2)));
}
void F_make_colour_hsv(RValue& r, CInstance*, CInstance*, int, RValue* a)
{
    // The three numbers are clamped before the conversion, so out-of-range script values never
    // reach Colour_HSVToRGB directly.
    const THSVColour hsv = Colour_ClampHSV(Arg_GetFloat(a, 0), Arg_GetFloat(a, 1), Arg_GetFloat(a, 2));
    RValue_SetReal(&r, Colour_HSVToRGB(hsv));
}
void F_colour_get_red(RValue& r, CInstance*, CInstance*, int, RValue* a)
{
    RValue_SetReal(&r, GR_Colour_GetRed(Arg_GetInt32(a, 0)));
}
void F_colour_get_green(RValue& r, CInstance*, CInstance*, int, RValue* a)
{
    RValue_SetReal(&r, GR_Colour_GetGreen(Arg_GetInt32(a, 0)));
}
void F_colour_get_blue(RValue& r, CInstance*, CInstance*, int, RValue* a)
{
    RValue_SetReal(&r, GR_Colour_GetBlue(Arg_GetInt32(a, 0)));
}
void F_colour_get_hue(RValue& r, CInstance*, CInstance*, int, RValue* a)
{
    // The whole colour is converted and one part kept, so a script that asks for hue, saturation
    // and value runs the conversion three times. The cast to unsigned keeps the bits of a negative
    // argument.
    RValue_SetReal(&r, double(Colour_ToHSV(uint32_t(Arg_GetInt32(a, 0))).h));
}
void F_colour_get_saturation(RValue& r, CInstance*, CInstance*, int, RValue* a)
{
    RValue_SetReal(&r, double(Colour_ToHSV(uint32_t(Arg_GetInt32(a, 0))).s));
}
void F_colour_get_value(RValue& r, CInstance*, CInstance*, int, RValue* a)
{
    RValue_SetReal(&r, double(Colour_ToHSV(uint32_t(Arg_GetInt32(a, 0))).v));
}
// The third argument is the blend amount and goes to Colour_Merge as it came, with no clamping
// here.
void F_merge_colour(RValue& r, CInstance*, CInstance*, int, RValue* a)
{
    RValue_SetReal(
        &r, Colour_Merge(uint32_t(Arg_GetInt32(a, 0)), uint32_t(Arg_GetInt32(a, 1)), Arg_GetFloat(a, 2)));
}

namespace {
// Each function is listed under both spellings, and the RGB maker also under the short names
// make_color and make_colour. A change to one row usually needs the same change in its twin, or
// the two spellings behave differently.
const TBuiltinReg kGraphicsColourRows[] = {
    {"make_color", F_make_colour_rgb, 3},
    {"make_colour", F_make_colour_rgb, 3},
    {"make_color_rgb", F_make_colour_rgb, 3},
    {"make_colour_rgb", F_make_colour_rgb, 3},
    {"make_color_hsv", F_make_colour_hsv, 3},
    {"make_colour_hsv", F_make_colour_hsv, 3},
    {"color_get_red", F_colour_get_red, 1},
    {"colour_get_red", F_colour_get_red, 1},
    {"color_get_green", F_colour_get_green, 1},
    {"colour_get_green", F_colour_get_green, 1},
    {"color_get_blue", F_colour_get_blue, 1},
    {"colour_get_blue", F_colour_get_blue, 1},
    {"color_get_hue", F_colour_get_hue, 1},
    {"colour_get_hue", F_colour_get_hue, 1},
    {"color_get_saturation", F_colour_get_saturation, 1},
    {"colour_get_saturation", F_colour_get_saturation, 1},
    {"color_get_value", F_colour_get_value, 1},
    {"colour_get_value", F_colour_get_value, 1},
    {"merge_color", F_merge_colour, 3},
    {"merge_colour", F_merge_colour, 3},
};
}  // namespace

// A const at namespace scope is private to its source file by default. The extern declaration in
// Function_Graphics.h makes this one visible to Graphics_RegisterFunctions, so that include must
// stay. The count follows the rows by itself.
const TGraphicsTable kGraphicsColourBuiltins = {kGraphicsColourRows, std::size(kGraphicsColourRows)};
