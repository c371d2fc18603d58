// The small scripts any object may call: text alignment, a sprite draw that builds the
// target's alpha apart, clamped interpolation, wrap-around, the panel's prompt switch, the
// debug log and the sound player; and the machine detection of the start-up.
#include "game/common/Game_Code.h"
#include "game/common/Game_Scripts.h"

#include <cmath>

namespace {
struct TControllerAlign
{
    int halign, valign;
};
// Positions 1 to 9 laid out like a numeric keypad: 7 top left, 5 centre, 3 bottom right.
constexpr TControllerAlign kControllerAlign[9] = {{0, 2}, {1, 2}, {2, 2}, {0, 1}, {1, 1},
                                                  {2, 1}, {0, 0}, {1, 0}, {2, 0}};

// The nine arguments of draw_sprite_ext as it takes them: sprite, frame and colour whole,
// the rest single precision.
void Controller_DrawSpriteExt(CInstance* self, CInstance* other, RValue** a)
{
    auto whole = [](const RValue* v) { return std::trunc(Game_Real(v)); };
    auto single = [](const RValue* v) { return double(float(Game_Real(v))); };
    Game_Builtin<"draw_sprite_ext">(self, other,
                                    {whole(a[0]), whole(a[1]), single(a[2]), single(a[3]), single(a[4]),
                                     single(a[5]), single(a[6]), whole(a[7]), single(a[8])});
}

// The wrap-around of wrap and wrap1. Each pass of the loops moves the value by one width;
// a value many widths away first jumps most of the way, so the loops stay short, and a range
// the loops could never reach (min above max, a value that is no finite number) leaves the
// value as it is instead of looping for ever.
double Controller_Wrap(double value, double min, double max)
{
    if (!std::isfinite(value) || !std::isfinite(min) || !std::isfinite(max)) return value;
    const bool whole = std::fabs(std::fmod(value, 1)) <= kGameEpsilon;
    const double width = whole ? max - min + 1 : max - min;
    if (width < (whole ? 1 : 0)) return value;
    if (width > 0) {
        if (value > max + 2 * width) value -= std::floor((value - max) / width - 1) * width;
        if (value < min - 2 * width) value += std::floor((min - value) / width - 1) * width;
    }
    if (whole) {
        while (Game_Gt(value, max) || Game_Lt(value, min)) {
            if (Game_Gt(value, max))
                value = min + value - max - 1;
            else if (Game_Lt(value, min))
                value = max + value - min + 1;
        }
        return value;
    }
    double previous = value + 1;
    while (Game_Ne(value, previous)) {
        previous = value;
        if (Game_Lt(value, min))
            value = max - (min - value);
        else if (Game_Gt(value, max))
            value = min + (value - max);
    }
    return value;
}

void Controller_WrapScript(RValue* result, int argc, RValue** args)
{
    const double value = Game_Real(Game_Arg(argc, args, 0));
    const double min = Game_Real(Game_Arg(argc, args, 1));
    const double max = Game_Real(Game_Arg(argc, args, 2));
    Game_Return(result, Controller_Wrap(value, min, max));
}
}  // namespace

void qbs_Script_draw_set_text_alignment(CInstance* self, CInstance* other, RValue*, int argc, RValue** args)
{
    CStackFrameScope frame("qbs_Script_draw_set_text_alignment");
    frame.SetLine(1);
    const RValue* position = Game_Arg(argc, args, 0);
    for (int p = 1; p <= 9; ++p) {
        if (!Game_Eq(position, p)) continue;
        Game_Builtin<"draw_set_halign">(self, other, {kControllerAlign[p - 1].halign});
        Game_Builtin<"draw_set_valign">(self, other, {kControllerAlign[p - 1].valign});
        break;
    }
    frame.SetLine(2);
    if (argc == 2) Game_Builtin<"draw_set_colour">(self, other, {std::trunc(Game_Real(args[1]))});
}

void qbs_Script_draw_sprite_ext_alpha(CInstance* self, CInstance* other, RValue*, int argc, RValue** args)
{
    CStackFrameScope frame("qbs_Script_draw_sprite_ext_alpha");
    frame.SetLine(1);
    for (int i = 0; i < 9; ++i) Game_Arg(argc, args, i);
    if (argc < 9) return;
    const CValueHolder saved = Game_Builtin<"gpu_get_blendmode_ext">(self, other);
    frame.SetLine(2);
    Game_Builtin<"gpu_set_colorwriteenable">(self, other, {1, 1, 1, 0});
    Controller_DrawSpriteExt(self, other, args);
    frame.SetLine(3);
    Game_Builtin<"gpu_set_colorwriteenable">(self, other, {0, 0, 0, 1});
    Game_Builtin<"gpu_set_blendmode_ext">(self, other, {2, 6});
    Controller_DrawSpriteExt(self, other, args);
    frame.SetLine(4);
    Game_Builtin<"gpu_set_blendmode_ext">(self, other, {Game_Element(saved, 0), Game_Element(saved, 1)});
    Game_Builtin<"gpu_set_colorwriteenable">(self, other, {1, 1, 1, 1});
}

void qbs_Script_lerp_clamped(CInstance* self, CInstance* other, RValue* result, int argc, RValue** args)
{
    CStackFrameScope frame("qbs_Script_lerp_clamped");
    frame.SetLine(1);
    const RValue* a = Game_Arg(argc, args, 0);
    const RValue* b = Game_Arg(argc, args, 1);
    const RValue* amount = Game_Arg(argc, args, 2);
    const CValueHolder lo = Game_Builtin<"min">(self, other, {a, b});
    const CValueHolder hi = Game_Builtin<"max">(self, other, {a, b});
    frame.SetLine(2);
    const CValueHolder between = Game_Builtin<"lerp">(self, other, {a, b, amount});
    Game_Return(result, Game_Builtin<"clamp">(self, other, {between, lo, hi}));
}

void qbs_Script_wrap(CInstance*, CInstance*, RValue* result, int argc, RValue** args)
{
    CStackFrameScope frame("qbs_Script_wrap");
    frame.SetLine(1);
    Controller_WrapScript(result, argc, args);
}

void qbs_Script_wrap1(CInstance*, CInstance*, RValue* result, int argc, RValue** args)
{
    CStackFrameScope frame("qbs_Script_wrap1");
    frame.SetLine(1);
    Controller_WrapScript(result, argc, args);
}

void qbs_Script_info_panel(CInstance*, CInstance*, RValue*, int, RValue**)
{
    CStackFrameScope frame("qbs_Script_info_panel");
}

// Clears the information panel's prompts on every panel instance, the kard-insert prompt of
// the terminals included; with no panel nothing happens.
void qbs_Script_turn_off_ui_text(CInstance*, CInstance*, RValue*, int, RValue**)
{
    CStackFrameScope frame("qbs_Script_turn_off_ui_text");
    frame.SetLine(1);
    const int32_t panel = Game_Obj<"obj_info_panel">();
    Game_SetOf<"generic_text">(panel, 0);
    Game_SetOf<"display_card">(panel, 0);
    Game_SetOf<"exited_ship">(panel, 0);
    Game_SetOf<"press_any_key">(panel, 0);
    Game_SetOf<"displaying_held_cards">(panel, 0);
    Game_SetOf<"inserting_kard">(panel, 0);
}

// Appends one line to "debug.log" in the save area.
void qbs_Script_log(CInstance* self, CInstance* other, RValue*, int argc, RValue** args)
{
    CStackFrameScope frame("qbs_Script_log");
    frame.SetLine(1);
    const RValue* text = Game_Arg(argc, args, 0);
    const CValueHolder file = Game_Builtin<"file_text_open_append">(self, other, {"debug.log"});
    frame.SetLine(2);
    Game_Builtin<"file_text_write_string">(self, other, {file, Game_Add(text, "\n")});
    frame.SetLine(3);
    Game_Builtin<"file_text_close">(self, other, {file});
}

// Plays a sound once while the sound switch is on; a sound still playing is not restarted.
void qbs_Script_play_sample(CInstance* self, CInstance* other, RValue*, int argc, RValue** args)
{
    CStackFrameScope frame("qbs_Script_play_sample");
    frame.SetLine(1);
    const RValue* sound = Game_Arg(argc, args, 0);
    if (!Game_Eq(Game_GetOf<"play_audio">(Game_Obj<"myglobal">()), 1)) return;
    if (Game_True(Game_Builtin<"audio_is_playing">(self, other, {sound}))) return;
    frame.SetLine(2);
    Game_Builtin<"audio_play_sound">(self, other, {sound, 1, 0});
}

// Recognises two graphics adapters by their exact names; every value of the platform map is
// compared, and the map is destroyed afterwards.
void qbs_Script_whatmachineon(CInstance* self, CInstance* other, RValue*, int, RValue**)
{
    CStackFrameScope frame("qbs_Script_whatmachineon");
    frame.SetLine(1);
    Game_Set<"s_i">(self, Game_Builtin<"os_get_info">(self, other));
    frame.SetLine(2);
    Game_Set<"first">(self, Game_Builtin<"ds_map_find_first">(self, other, {Game_Get<"s_i">(self)}));
    frame.SetLine(3);
    Game_Set<"i">(self, 0);
    const int32_t controller = Game_Obj<"myglobal">();
    while (Game_Lt(Game_Get<"i">(self), Game_Builtin<"ds_map_size">(self, other, {Game_Get<"s_i">(self)}))) {
        frame.SetLine(4);
        const CValueHolder value =
            Game_Builtin<"ds_map_find_value">(self, other, {Game_Get<"s_i">(self), Game_Get<"first">(self)});
        const CValueHolder text = Game_Builtin<"string">(self, other, {value});
        if (Game_Eq(text, "Intel(R) HD Graphics 530"))
            Game_SetOf<"machine_on">(controller, "Laptop");
        else if (Game_Eq(text, "NVIDIA GeForce GTX 1080 Ti"))
            Game_SetOf<"machine_on">(controller, "Desktop");
        frame.SetLine(5);
        Game_Set<"first">(self, Game_Builtin<"ds_map_find_next">(
                                    self, other, {Game_Get<"s_i">(self), Game_Get<"first">(self)}));
        Game_Set<"i">(self, Game_Add(Game_Get<"i">(self), 1));
    }
    frame.SetLine(6);
    Game_Builtin<"ds_map_destroy">(self, other, {Game_Get<"s_i">(self)});
}
