// The game controller myglobal: its start-up. One persistent instance holds the game's state
// in its variables; its Create event sets the switches, seeds the generator, prepares the
// palette swapper and the deck layers, learns the machine and measures the desktop.
#include "game/controller/Controller_Create.h"

#include "game/common/Game_Code.h"
#include "game/common/Game_Scripts.h"

#include <string>
#include <string_view>

namespace {
struct TControllerStart
{
    const char* name;
    double value;
};

// The play state after start-up, in the order it is set.
constexpr TControllerStart kControllerPlayState[] = {
    {"show_highscore", 0},
    {"fast_intro", 0},
    {"fast_intro_timer", 0.1},
    {"enemy_active", 1},
    {"levelon", 1},
    {"scrolling", 2},
    {"start_game_audio", 0},
    {"fly_thru_walls", 0},
    {"player_can_move", 1},
    {"inside_science_hut", 0},
    {"walking_player_can_move", 1},
    {"walking_player_hut_can_move", 0},
    {"have_scientist_walking", 0},
    {"have_scientist_on_ship", 0},
    {"in_ship_choice_screen", 0},
    {"copy_player_speed", 0},
    {"copy_player_depth", 0},
    {"copy_player_direction", 0},
    {"warped_x", 0},
    {"warped_y", 0},
    {"copy_playerx", 0},
    {"copy_playery", 0},
    {"warped", 0},
    {"able_to_warp", 1},
    {"hit_a_warp", 0},
    {"enemy_explode_timer", 650},
    {"out_of_screen", 350},
    {"walkingplayer_oxygen", 0},
    {"walkingplayer_stun_guns", 0},
    {"walkingplayer_ammo", 0},
    {"walkingplayer_drugs", 0},
    {"walkingplayer_scientist", 0},
    {"hut_in_id", 0},
    {"current_pal", 0},
    {"my_pal_sprite", 193},
};

// The overlays' switches, set before the generator is seeded.
constexpr TControllerStart kControllerSwitches[] = {
    {"show_hide_debug_text", 0},
    {"show_hide_hut_text", 1},
};

// What a new game takes back from the start-up's values besides the switches and the letters.
constexpr const char* kControllerNewGame[] = {
    "levelon",
    "walkingplayer_oxygen",
    "walkingplayer_stun_guns",
    "walkingplayer_ammo",
    "walkingplayer_drugs",
    "walkingplayer_scientist",
    "have_scientist_walking",
    "have_scientist_on_ship",
};

constexpr int kControllerDecks = 5;
constexpr int kControllerLetters = 5;

void Controller_SetStart(int32_t controller, const TControllerStart& s)
{
    Game_SetVarOf(controller, Game_FindVariable(s.name), s.value);
}

// No letter of any deck's password collected.
void Controller_ClearLetters(int32_t controller)
{
    for (int l = 0; l < kControllerDecks; ++l)
        for (int i = 0; i < kControllerLetters; ++i)
            Game_SetOf<"col_pw_level">(controller, "_", Game_Index2(l, i));
}

// Measures the desktop and prints what the game knows of it. When the measurement fails the
// rectangle is the one the capture set-up left (the display at the origin), so the lines below
// always have four numbers to print.
void Controller_MeasureDesktop(CInstance* self, CInstance* other, CStackFrameScope& frame)
{
    frame.SetLine(14);
    const bool measured = Game_True(Game_CallScript(qbs_Script_display_capture_measure, self, other));
    CValueHolder r[4];
    for (int i = 0; i < 4; ++i) r[i] = Game_GetGlobal<"g_display_capture_rect">(i);
    if (measured) {
        Game_Debug(self, other,
                   Game_String(self, other, r[0]) + "," + Game_String(self, other, r[1]) + " " +
                       Game_String(self, other, r[2]) + "x" + Game_String(self, other, r[3]));
    } else {
        Game_Debug(self, other, "Couldn't measure!");
    }
    Game_Set<"v1">(self, Game_Builtin<"real">(self, other, {r[0]}));
    Game_Set<"v2">(self, Game_Builtin<"real">(self, other, {r[1]}));
    Game_Set<"v12">(self, Game_Real(Game_Get<"v1">(self)) * 2);

    // A desktop wider than one screen and not at the origin prints nothing more. The window is
    // never moved: the numbers serve these lines only.
    frame.SetLine(15);
    if (Game_Ne(r[0], 0) && Game_Gt(r[2], 1920)) return;
    const double maths = Game_Real(Game_Get<"v2">(self)) - Game_Real(Game_Get<"v12">(self));
    Game_Debug(self, other, "Maths = " + Game_String(self, other, maths));
    for (int i = 0; i < 4; ++i)
        Game_Debug(self, other, std::to_string(i) + " = " + Game_String(self, other, r[i]));
}
}  // namespace

void qbs_Object_myglobal_Create_0(CInstance* self, CInstance* other, RValue*, int, RValue**)
{
    CStackFrameScope frame("qbs_Object_myglobal_Create_0");
    frame.SetLine(1);
    Game_Set<"version">(self, 22);
    frame.SetLine(2);
    Game_Set<"window_title">(
        self, "Skyrondo Clone [V" + Game_String(self, other, Game_Get<"version">(self)) + "] ");

    // The build switches.
    frame.SetLine(3);
    Game_Set<"uploading_with_intro">(self, 1);
    Game_Set<"disable_instructions_output">(self, 0);
    Game_Set<"debugging">(self, 0);
    Game_Set<"first_hut">(self, "random");
    frame.SetLine(4);
    const int32_t me = static_cast<int32_t>(Game_Real(Game_Get<"id">(self)));
    for (const TControllerStart& s : kControllerSwitches) Controller_SetStart(me, s);

    frame.SetLine(5);
    Game_Set<"rr">(self, Game_CallScript(qbs_Script_random_randomize, self, other));
    Game_Set<"random_seed_number">(self, Game_Get<"rr">(self));
    Game_Builtin<"random_set_seed">(self, other, {Game_Get<"random_seed_number">(self)});

    frame.SetLine(6);
    for (const TControllerStart& s : kControllerPlayState)
        Game_SetVar(self, Game_FindVariable(s.name), s.value);
    Game_Set<"machine_on">(self, "");
    Game_Set<"bounce_sound">(self, 0);
    Game_Set<"temp_hide_text">(self, 1);
    frame.SetLine(7);
    Game_Set<"play_audio">(self, 1);
    Game_Set<"playing_audio">(self, 1);
    Game_Set<"show_intro">(self, 1);

    // The previous run's log (in the save area) goes.
    frame.SetLine(8);
    if (Game_True(Game_Builtin<"file_exists">(self, other, {"debug.log"})))
        Game_Builtin<"file_delete">(self, other, {"debug.log"});

    frame.SetLine(9);
    Game_CallScript(qbs_Script_pal_swap_init_system, self, other, {3, 0, 0});
    // The deck layers of the current room: found, shown and hidden again.
    frame.SetLine(10);
    Game_CallScript(qbs_Script_set_lay_ids, self, other);
    Game_CallScript(qbs_Script_turn_on_layers, self, other);
    Game_CallScript(qbs_Script_turn_off_layers, self, other);
    frame.SetLine(11);
    Game_CallScript(qbs_Script_whatmachineon, self, other);
    frame.SetLine(12);
    Game_Builtin<"game_set_speed">(self, other, {60, 0});
    frame.SetLine(13);
    Game_CallExtension(self, other, "display_capture_mode", {1});
    Controller_MeasureDesktop(self, other, frame);

    frame.SetLine(16);
    Controller_ClearLetters(me);
    frame.SetLine(17);
    Game_Set<"inside">(self, 0);
    Game_Set<"outside">(self, 1);
}

void Controller_ResetPlayState(int32_t controller)
{
    for (const char* name : kControllerNewGame)
        for (const TControllerStart& s : kControllerPlayState)
            if (std::string_view(s.name) == name) Controller_SetStart(controller, s);
    for (const TControllerStart& s : kControllerSwitches) Controller_SetStart(controller, s);
    Controller_ClearLetters(controller);
}

void qbs_Object_myglobal_PreCreate_0(CInstance* self, CInstance* other, RValue*, int, RValue**)
{
    CStackFrameScope frame("qbs_Object_myglobal_PreCreate_0");
    frame.SetLine(1);
    Game_Builtin<"event_inherited">(self, other);
}
