/*
 * Script built-ins for the high-score table, working on two pieces of shared state: the display
 * settings from HighScore_Display() and the table behind the HighScore_ functions. The setters
 * store looks and texts and draw nothing. F_highscore_show_ext stores a group of settings and then
 * ends in F_highscore_show, which opens no window and clears the input. F_draw_highscore paints
 * the table from its entries alone, without reading the display settings.
 */
#include "Files/Function/Function_Interaction.h"

#include "Files/Code/Code_Args.h"
#include "Files/Code/Code_Value.h"
#include "Files/Graphics/Graphics_Text.h"
#include "Files/IO/IO_Input.h"
#include "Main/Quillborn_Settings.h"
#include "Files/Run/Run_Score.h"

#include <cmath>
#include <cstdio>
#include <string>

namespace {
// A text argument, or the empty text when the argument is not a string.
std::string InteractionHighScore_Text(const RValue* args, int i)
{
    const char* text = args[i].Kind() == VALUE_STRING ? RValue_GetStringPtr(&args[i]) : nullptr;
    // A std::string must not be built from a null pointer, so a null text becomes the empty text
    // as well.
    return text ? text : "";
}
}  // namespace

void F_highscore_show(RValue&, CInstance*, CInstance*, int, RValue* args)
{
    Arg_GetInt32(args, 0);
    // No high-score window is shown on this platform.
    IO_ClearInput();
}

void F_highscore_set_background(RValue&, CInstance*, CInstance*, int, RValue* args)
{
    HighScore_Display().background = Arg_GetInt32(args, 0);
}

void F_highscore_set_border(RValue&, CInstance*, CInstance*, int, RValue* args)
{
    HighScore_Display().border = Arg_GetBool(args, 0);
}

void F_highscore_set_font(RValue&, CInstance*, CInstance*, int, RValue* args)
{
    // A name that is not a string leaves the size alone too; F_highscore_show_ext differs, as it
    // still sets the size.
    if (args[0].Kind() != VALUE_STRING) return;
    HighScore_Display().fontName = InteractionHighScore_Text(args, 0);
    HighScore_Display().fontSize = Arg_GetInt32(args, 1);
}

void F_highscore_set_strings(RValue&, CInstance*, CInstance*, int, RValue* args)
{
    THighScoreDisplay& d = HighScore_Display();
    d.caption = InteractionHighScore_Text(args, 0);
    d.emptyName = InteractionHighScore_Text(args, 1);
    d.closeHint = InteractionHighScore_Text(args, 2);
}

void F_highscore_set_colors(RValue&, CInstance*, CInstance*, int, RValue* args)
{
    THighScoreDisplay& d = HighScore_Display();
    d.backColour = Arg_GetInt32(args, 0);
    d.newColour = Arg_GetInt32(args, 1);
    d.otherColour = Arg_GetInt32(args, 2);
}

void F_highscore_show_ext(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args)
{
    THighScoreDisplay& d = HighScore_Display();
    // Argument 0 is left for F_highscore_show, which reads it from the same array, so the settings
    // start at index 1.
    d.background = Arg_GetInt32(args, 1);
    d.border = Arg_GetBool(args, 2);
    d.newColour = Arg_GetInt32(args, 3);
    d.otherColour = Arg_GetInt32(args, 4);
    if (args[5].Kind() == VALUE_STRING) d.fontName = InteractionHighScore_Text(args, 5);
    d.fontSize = Arg_GetInt32(args, 6);
    F_highscore_show(result, self, other, argc, args);
}

void F_highscore_clear(RValue&, CInstance*, CInstance*, int, RValue*)
{
    HighScore_Clear();
}

void F_highscore_add(RValue&, CInstance*, CInstance*, int, RValue* args)
{
    // The copy keeps the name alive while the score argument is read and the entry is added.
    const std::string name = Arg_GetString(args, 0);
    HighScore_Add(name.c_str(), Arg_GetInt32(args, 1));
}

void F_highscore_add_current(RValue&, CInstance*, CInstance*, int, RValue*)
{
    // lround rounds halves away from zero, so a score of 2.5 is entered as 3 and -2.5 as -3.
    HighScore_Add("DEFAULT", int32_t(std::lround(g_common.score)));
    IO_ClearInput();
}

void F_highscore_value(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    RValue_SetReal(&result, HighScore_GetValue(Arg_GetInt32(args, 0)));
}

void F_highscore_name(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    RValue_CreateString(&result, HighScore_GetName(Arg_GetInt32(args, 0)));
}

void F_draw_highscore(RValue&, CInstance*, CInstance*, int, RValue* args)
{
    const int32_t x1 = Arg_GetInt32(args, 0), y1 = Arg_GetInt32(args, 1);
    const int32_t x2 = Arg_GetInt32(args, 2), y2 = Arg_GetInt32(args, 3);
    // Whole-number division: if the table had 10 entries, a box 205 high would give rows 20 apart
    // and leave 5 unused at the bottom. A y2 above y1 gives a negative step, and the rows then run
    // upwards.
    const int32_t width = x2 - x1, step = (y2 - y1) / kHighScoreEntries;
    int32_t y = y1;
    for (int place = 1; place <= kHighScoreEntries; ++place, y += step) {
        GR_Text_Draw(float(x1), float(y), HighScore_GetName(place), -1, -1);
        // Room for the longest 32-bit value, -2147483648, which takes 11 characters and the
        // terminator.
        char score[16];
        std::snprintf(score, sizeof score, "%d", HighScore_GetValue(place));
        // x1 + width is x2, so the score ends at the right edge: with x1 = 10, x2 = 210 and a text
        // 30 wide it starts at 180.
        GR_Text_Draw(float(x1 + width - GR_Text_Width(score, -1)), float(y), score, -1, -1);
    }
}
