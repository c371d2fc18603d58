// The intro controller obj_intro_startup: the credits one after another on its alarms, then the
// colour-band tunnel with the title music, the title letters and the credit line, today's best
// score between two tunnel cycles, and on Space the fade into the game. It draws the tunnel
// itself; everything else on screen belongs to the objects it creates and destroys.
#include "game/common/Game_Bands.h"
#include "game/common/Game_Code.h"
#include "game/common/Game_Instructions.h"

#include <cstdint>

namespace {
// Bands are numbered 0 in the middle to 12 at the edge. The palette and the row table below each
// list 13 entries, so a change to this count means changing both.
constexpr int kIntroBands = kGameBands;
constexpr int kIntroLetters = 8;
// Lower depths are drawn in front, so credits and letters at -500 cover the backdrop and the score
// display at -400.
constexpr double kIntroCreditDepth = -500;
constexpr double kIntroBackdropDepth = -400;
// This and the next three are asset indexes handed straight to the engine, so they must follow the
// order of the project's sounds, fonts and rooms.
constexpr int kIntroTitleMusic = 10;
constexpr int kIntroCreditFont = 1;
constexpr int kIntroGameRoom = 1;
constexpr int kIntroHighScoreRoom = 3;

// The palette random colours are drawn from; entries 1 to 11 are ever picked.
constexpr double kIntroInject[kIntroBands] = {
    Game_Rgb(177, 158, 255), Game_Rgb(224, 224, 224), Game_Rgb(219, 255, 158), Game_Rgb(141, 121, 0),
    Game_Rgb(187, 106, 81),  Game_Rgb(169, 243, 255), Game_Rgb(255, 255, 123), Game_Rgb(245, 171, 150),
    Game_Rgb(152, 229, 81),  Game_Rgb(129, 129, 129), Game_Rgb(11, 11, 11),    Game_Rgb(250, 250, 250),
    Game_Rgb(129, 129, 129),
};
// Colours are packed blue-green-red: 16776960 is 0xFFFF00, full blue and green with no red, hence
// aqua and not yellow.
constexpr double kIntroAqua = 16776960;
constexpr double kIntroWhite = 16777215;

// The bands' rows from the middle, the same above and below.
constexpr TGameBand kIntroBandRows[kIntroBands] = {
    {0, 0, 0},       {1, 2, 2},       {3, 4, 4},       {5, 5, 5},    {6, 8, 8},
    {9, 10, 10},     {11, 15, 15},    {16, 30, 30},    {31, 50, 50}, {51, 100, 100},
    {101, 140, 140}, {141, 190, 190}, {191, 240, 240},
};

// Gives the object's id, not an instance's. Code going through it and code using self reach the
// same variables only while there is a single controller.
int32_t IntroController_Me()
{
    return Game_Obj<"obj_intro_startup">();
}

bool IntroController_Exists(CInstance* self, CInstance* other, int32_t object)
{
    return Game_True(Game_Builtin<"instance_exists">(self, other, {object}));
}

// An object id stands for every instance of that object, so one call removes them all. The test
// first lets callers name objects that may already be gone.
void IntroController_DestroyIfThere(CInstance* self, CInstance* other, int32_t object)
{
    if (IntroController_Exists(self, other, object)) Game_Builtin<"instance_destroy">(self, other, {object});
}

CValueHolder IntroController_Create(CInstance* self, CInstance* other, double x, double y, double depth,
                                    int32_t object)
{
    return Game_Builtin<"instance_create_depth">(self, other, {x, y, depth, object});
}

// The credit point, where the logo and the credit objects are made.
void IntroController_CreateCredit(CInstance* self, CInstance* other, int32_t object)
{
    // With the 640 by 480 set in Create this is (320, 190). The size is read from self, so self
    // must be the controller.
    const double x = Game_Real(Game_Get<"sw">(self)) / 2;
    const double y = Game_Real(Game_Get<"sh">(self)) / 2 - 50;
    IntroController_Create(self, other, x, y, kIntroCreditDepth, object);
}

// How long a credit stays, in steps: its own seconds, or the fast intro's for every credit.
double IntroController_Lifetime(CInstance* self, double seconds)
{
    // Both the credit's seconds and fast_intro_timer are multiplied by room_speed, so both are in
    // seconds. At 60 steps a second, 5 seconds gives 300 steps; the longer fade schedule of the
    // credits needs 220.
    const int32_t controller = Game_Obj<"myglobal">();
    const double speed = Game_Real(Game_Get<"room_speed">(self));
    if (Game_Eq(Game_GetOf<"fast_intro">(controller), 1))
        return Game_Real(Game_GetOf<"fast_intro_timer">(controller)) * speed;
    return seconds * speed;
}

// One credit alarm: the previous credit goes, the next comes, the next alarm is set.
void IntroController_NextCredit(CInstance* self, CInstance* other, int32_t gone, int32_t next, int alarm,
                                double seconds)
{
    // The last argument pair drives the chain: alarm is the index of the alarm to set, seconds the
    // time the new credit stays before that alarm removes it.
    IntroController_DestroyIfThere(self, other, gone);
    IntroController_CreateCredit(self, other, next);
    Game_Set<"alarm">(self, IntroController_Lifetime(self, seconds), alarm);
}

void IntroController_ClearBars(int32_t me)
{
    for (int k = 0; k < kIntroBands; ++k) Game_SetOf<"colour_bars">(me, 0, k);
}

// Every band takes the colour of the next band inwards; the outermost colour drops out.
void IntroController_MoveOut(int32_t me)
{
    // Runs from the edge inwards so that each band reads its neighbour before that neighbour is
    // overwritten; counting upwards would smear band 0 over all of them. Band 0 keeps its old
    // colour, so the caller has to fill it: a, b, c becomes a, a, b.
    for (int k = kIntroBands - 1; k >= 1; --k)
        Game_SetOf<"colour_bars">(me, Game_GetOf<"colour_bars">(me, k - 1), k);
}

// Plays one step of the tunnel cycle, with passes as its clock. Every event is a multiple of
// blocks, so Step must have set blocks, startbump and jump_to_highscore before this runs.
void IntroController_Tunnel(CInstance* self, CInstance* other, int32_t me, CStackFrameScope& frame)
{
    const double blocks = Game_Real(Game_GetOf<"blocks">(me));
    const double toScore = blocks * Game_Real(Game_GetOf<"jump_to_highscore">(me));
    frame.SetLine(31);
    // Counted up before the tests, so the first step of a cycle is 1, and an event placed at 0
    // would not fire.
    Game_SetOf<"passes">(me, Game_Add(Game_GetOf<"passes">(me), 1));
    Game_SetOf<"slowdown">(me, Game_Add(Game_GetOf<"slowdown">(me), 1));
    const CValueHolder passes = Game_GetOf<"passes">(me);

    // The colours move out by one band every second step; what leaves band 12 comes back in
    // at the middle.
    frame.SetLine(32);
    // With 24 blocks the window is steps 25 to 1103. The slowdown count also runs outside it, so
    // the first move comes at once on step 25, then on 27, 29 and so on.
    if (Game_Lt(blocks, passes) && Game_Lt(passes, toScore) && Game_Gt(Game_GetOf<"slowdown">(me), 1)) {
        Game_SetOf<"slowdown">(me, 0);
        // Band 12 has to be saved before the move overwrites it.
        Game_SetOf<"tempcolour">(me, Game_GetOf<"colour_bars">(me, kIntroBands - 1));
        IntroController_MoveOut(me);
        Game_SetOf<"colour_bars">(me, Game_GetOf<"tempcolour">(me), 0);
    }

    frame.SetLine(33);
    // Step 24 lights the middle alone. The 12 moves on steps 25 to 47 carry that aqua out to band
    // 12, just before step 48 wipes the bands and starts again with white.
    if (Game_Eq(passes, blocks)) {
        Game_SetOf<"colour_bars">(me, kIntroAqua, 0);
        for (int k = 1; k < kIntroBands; ++k) Game_SetOf<"colour_bars">(me, 0, k);
    }
    if (Game_Eq(passes, blocks * 2)) {
        Game_SetOf<"colour_bars">(me, kIntroWhite, 0);
        for (int k = 1; k < kIntroBands; ++k) Game_SetOf<"colour_bars">(me, 0, k);
    }
    // Here and on step 120 only the middle is set, so the white bands already circling stay and
    // one more joins them: two from step 72, three from step 120.
    if (Game_Eq(passes, blocks * 3)) Game_SetOf<"colour_bars">(me, kIntroWhite, 0);
    if (Game_Eq(passes, blocks * 5)) Game_SetOf<"colour_bars">(me, kIntroWhite, 0);

    // Random colours pour out of the middle. The count of steps in this window is never reset,
    // so later cycles start them sooner.
    frame.SetLine(34);
    // The window is steps 169 to 1103. In the first cycle the count passes 6 on step 175. From
    // then on the middle gets a new colour every step, but as the bands move only every second
    // step, just every other colour travels outwards.
    if (Game_Lt(blocks * 7, passes) && Game_Lt(passes, toScore) &&
        Game_Eq(Game_GetOf<"adding_colour">(me), 1)) {
        Game_SetOf<"adding_extra_colour">(me, Game_Add(Game_GetOf<"adding_extra_colour">(me), 1));
        if (Game_Gt(Game_GetOf<"adding_extra_colour">(me), 6)) {
            // The pick is a fraction, and the cast cuts it down: 11.7 becomes entry 11.
            Game_SetOf<"pick_random">(me, Game_Builtin<"random_range">(self, other, {1, 12}));
            const int pick = int(Game_Real(Game_GetOf<"pick_random">(me)));
            Game_SetOf<"colour_bars">(me, Game_GetOf<"colour_inject">(me, pick), 0);
        }
    }

    // The title letters, 12 steps apart, from the right-hand edge.
    frame.SetLine(35);
    const double startbump = Game_Real(Game_GetOf<"startbump">(me));
    // The order of this table is the order of appearance. The two O's have separate objects.
    const int32_t letters[kIntroLetters] = {
        Game_Obj<"obj_s_skyrondo">(), Game_Obj<"obj_k_skyrondo">(),     Game_Obj<"obj_y_skyrondo">(),
        Game_Obj<"obj_r_skyrondo">(), Game_Obj<"obj_o_skyrondo_one">(), Game_Obj<"obj_n_skyrondo">(),
        Game_Obj<"obj_d_skyrondo">(), Game_Obj<"obj_o_skyrondo_two">()};
    for (int k = 0; k < kIntroLetters; ++k) {
        // S comes at 12 * 25 = step 300 and the last O at 12 * 32 = step 384. The test is for
        // equality, so blocks has to be even: half of an odd number would give some letters a
        // fractional step that passes never hits.
        if (!Game_Eq(passes, (blocks / 2) * (startbump + k))) continue;
        IntroController_Create(self, other, Game_Real(Game_GetOf<"sw">(me)),
                               Game_Real(Game_GetOf<"sh">(me)) / 2, kIntroCreditDepth, letters[k]);
    }

    frame.SetLine(36);
    // That is 24 * 37 = 888, so the credit line shows from step 889 until the score period clears
    // the flag.
    if (Game_Gt(passes, blocks * (startbump + 12))) Game_SetOf<"drawing_zoomer_text">(me, 1);
}

// Hands over to the game at the end of the fade-out.
void IntroController_HandOver(CInstance* self, CInstance* other, int32_t me, CStackFrameScope& frame)
{
    frame.SetLine(65);
    Game_SetOf<"on_warp_tunnel">(me, 0);
    Game_SetOf<"drawing_zoomer_text">(me, 0);
    const int32_t controller = Game_Obj<"myglobal">();
    Game_SetOf<"start_game_audio">(controller, 1);
    Game_SetOf<"inside_science_hut">(controller, 0);
    Game_SetOf<"player_can_move">(controller, 0);
    // Still 0 when the music was never started, either because audio is off or because Space came
    // during the credits; then there is nothing to stop.
    const CValueHolder sound = Game_GetOf<"title_sound">(me);
    if (Game_True(sound)) Game_Builtin<"audio_stop_sound">(self, other, {sound});
    Game_Builtin<"room_goto">(self, other, {kIntroGameRoom});
}

void IntroController_FadeOut(CInstance* self, CInstance* other, int32_t me, CStackFrameScope& frame)
{
    // Takes 50 steps from a volume of 100. The gain is set before the volume drops, so it goes
    // from 1.00 to 0.02, and the step that brings the volume to 0 also hands over.
    frame.SetLine(61);
    Game_Builtin<"audio_master_gain">(self, other, {Game_Real(Game_GetOf<"title_volume">(me)) / 100});
    frame.SetLine(62);
    Game_SetOf<"title_volume">(me, Game_Real(Game_GetOf<"title_volume">(me)) - 2);
    frame.SetLine(63);
    // Must come after the tunnel's own work in the same step, because it overrides whatever colour
    // that put in the middle. Each move then carries black one band further out.
    Game_SetOf<"colour_bars">(me, 0, 0);
    frame.SetLine(64);
    // Repeated on each fade step, since the tunnel clock goes on running and can still create
    // objects during the fade.
    IntroController_DestroyIfThere(self, other, Game_Obj<"obj_skyrondo_letters">());
    IntroController_DestroyIfThere(self, other, Game_Obj<"obj_high_score_display">());
    IntroController_DestroyIfThere(self, other, Game_Obj<"obj_star">());
    if (Game_Le(Game_GetOf<"title_volume">(me), 0)) IntroController_HandOver(self, other, me, frame);
}
}  // namespace

void qbs_Object_obj_intro_startup_Create_0(CInstance* self, CInstance* other, RValue*, int, RValue**)
{
    CStackFrameScope frame("qbs_Object_obj_intro_startup_Create_0");
    const int32_t controller = Game_Obj<"myglobal">();
    frame.SetLine(1);
    // Without a fresh seed the engine gives the same random sequence, and so the same tunnel
    // colours, on each run.
    Game_Builtin<"randomize">(self, other);
    frame.SetLine(2);
    const CValueHolder fps = Game_Get<"fps">(self);
    Game_Builtin<"window_set_caption">(
        self, other, {Game_Add(Game_GetOf<"window_title">(controller), Game_String(self, other, fps))});
    frame.SetLine(3);
    Game_Set<"on_warp_tunnel">(self, 0);
    // The instructions open only when the file is there and there is a desktop to show them.
    frame.SetLine(4);
    if (Game_Eq(Game_GetOf<"disable_instructions_output">(controller), 0) &&
        Game_Eq(Game_GetOf<"uploading_with_intro">(controller), 1))
        Game_OpenInstructions(self, other);
    // A later room request replaces an earlier one: with both switches the game starts.
    frame.SetLine(5);
    // A room request takes effect only after the event, so the rest of Create still runs.
    if (Game_Eq(Game_GetOf<"show_highscore">(controller), 1))
        Game_Builtin<"room_goto">(self, other, {kIntroHighScoreRoom});
    frame.SetLine(6);
    if (Game_Eq(Game_GetOf<"show_intro">(controller), 0))
        Game_Builtin<"room_goto">(self, other, {kIntroGameRoom});
    frame.SetLine(7);
    // The first credits come after one second; from there each alarm sets the next, up to alarm 7.
    Game_Set<"alarm">(self, Game_Get<"room_speed">(self), 0);

    frame.SetLine(8);
    Game_Set<"letter_speed">(self, 7);
    // The fixed design size. The credit point, the letters' starting place and the drawing of the
    // tunnel are all worked out from it.
    Game_Set<"sw">(self, 640);
    Game_Set<"sh">(self, 480);
    // Step and Draw run long before the first tunnel step, so whatever they read has to exist from
    // here on.
    Game_Set<"slowdown">(self, 0);
    Game_Set<"passes">(self, 0);
    Game_Set<"adding_extra_colour">(self, 0);
    Game_Set<"drawing_zoomer_text">(self, 0);
    Game_Set<"reducing_volume">(self, 0);
    Game_Set<"adding_colour">(self, 1);
    Game_Set<"title_sound">(self, 0);
    // In percent; the fade divides it by 100 for the gain.
    Game_Set<"title_volume">(self, 100);
    for (int k = 0; k < kIntroBands; ++k) Game_Set<"colour_bars">(self, 0, k);
    for (int k = 0; k < kIntroBands; ++k) Game_Set<"colour_inject">(self, kIntroInject[k], k);
}

void qbs_Object_obj_intro_startup_Alarm_0(CInstance* self, CInstance* other, RValue*, int, RValue**)
{
    CStackFrameScope frame("qbs_Object_obj_intro_startup_Alarm_0");
    frame.SetLine(1);
    // The logo and the first text credit share the screen, so alarm 1 has two objects to remove.
    IntroController_CreateCredit(self, other, Game_Obj<"obj_wavix_logo">());
    IntroController_CreateCredit(self, other, Game_Obj<"obj_presents_fade">());
    frame.SetLine(2);
    Game_Set<"alarm">(self, IntroController_Lifetime(self, 5), 1);
}

void qbs_Object_obj_intro_startup_Alarm_1(CInstance* self, CInstance* other, RValue*, int, RValue**)
{
    CStackFrameScope frame("qbs_Object_obj_intro_startup_Alarm_1");
    frame.SetLine(1);
    // Removed separately because NextCredit takes away only one object.
    IntroController_DestroyIfThere(self, other, Game_Obj<"obj_wavix_logo">());
    frame.SetLine(2);
    IntroController_NextCredit(self, other, Game_Obj<"obj_presents_fade">(), Game_Obj<"obj_cantorel_fade">(),
                               2, 4);
}

void qbs_Object_obj_intro_startup_Alarm_2(CInstance* self, CInstance* other, RValue*, int, RValue**)
{
    CStackFrameScope frame("qbs_Object_obj_intro_startup_Alarm_2");
    frame.SetLine(1);
    IntroController_DestroyIfThere(self, other, Game_Obj<"obj_cantorel_fade">());
    // The backdrop stands behind the four person credits.
    frame.SetLine(2);
    // Stays through alarms 3, 4 and 5, which do not touch it, until alarm 6 destroys it.
    IntroController_Create(self, other, 0, 0, kIntroBackdropDepth, Game_Obj<"obj_cheap_background">());
    IntroController_CreateCredit(self, other, Game_Obj<"obj_mental_fade">());
    frame.SetLine(3);
    Game_Set<"alarm">(self, IntroController_Lifetime(self, 5), 3);
}

void qbs_Object_obj_intro_startup_Alarm_3(CInstance* self, CInstance* other, RValue*, int, RValue**)
{
    CStackFrameScope frame("qbs_Object_obj_intro_startup_Alarm_3");
    frame.SetLine(1);
    IntroController_NextCredit(self, other, Game_Obj<"obj_mental_fade">(), Game_Obj<"obj_visual_fade">(), 4,
                               5);
}

void qbs_Object_obj_intro_startup_Alarm_4(CInstance* self, CInstance* other, RValue*, int, RValue**)
{
    CStackFrameScope frame("qbs_Object_obj_intro_startup_Alarm_4");
    frame.SetLine(1);
    IntroController_NextCredit(self, other, Game_Obj<"obj_visual_fade">(), Game_Obj<"obj_aural_fade">(), 5,
                               5);
}

void qbs_Object_obj_intro_startup_Alarm_5(CInstance* self, CInstance* other, RValue*, int, RValue**)
{
    CStackFrameScope frame("qbs_Object_obj_intro_startup_Alarm_5");
    frame.SetLine(1);
    IntroController_NextCredit(self, other, Game_Obj<"obj_aural_fade">(), Game_Obj<"obj_clone_fade">(), 6, 5);
}

void qbs_Object_obj_intro_startup_Alarm_6(CInstance* self, CInstance* other, RValue*, int, RValue**)
{
    CStackFrameScope frame("qbs_Object_obj_intro_startup_Alarm_6");
    frame.SetLine(1);
    IntroController_DestroyIfThere(self, other, Game_Obj<"obj_cheap_background">());
    IntroController_DestroyIfThere(self, other, Game_Obj<"obj_clone_fade">());
    // "IN" stands 10 pixels left of the credit point.
    frame.SetLine(2);
    // This gives (310, 190), but the credit object draws from its own sw and sh, at (310, 230), so
    // changing these numbers does not move the word.
    const double x = Game_Real(Game_Get<"sw">(self)) / 2 - 10;
    const double y = Game_Real(Game_Get<"sh">(self)) / 2 - 50;
    IntroController_Create(self, other, x, y, kIntroCreditDepth, Game_Obj<"obj_in_fade">());
    frame.SetLine(3);
    Game_Set<"alarm">(self, IntroController_Lifetime(self, 5), 7);
}

void qbs_Object_obj_intro_startup_Alarm_7(CInstance* self, CInstance* other, RValue*, int, RValue**)
{
    CStackFrameScope frame("qbs_Object_obj_intro_startup_Alarm_7");
    const int32_t me = IntroController_Me();
    frame.SetLine(1);
    IntroController_DestroyIfThere(self, other, Game_Obj<"obj_in_fade">());
    frame.SetLine(2);
    // The end of the alarm chain: no further alarm is set, and from the next Step passes does the
    // timing.
    Game_SetOf<"on_warp_tunnel">(me, 1);
    // The title music is started once and loops through every later tunnel cycle.
    frame.SetLine(3);
    // The last argument makes the sound loop. The returned handle is kept so that the hand-over
    // can stop this very sound; with audio off title_sound stays 0.
    if (Game_Eq(Game_GetOf<"playing_audio">(Game_Obj<"myglobal">()), 1))
        Game_SetOf<"title_sound">(me,
                                  Game_Builtin<"audio_play_sound">(self, other, {kIntroTitleMusic, 1, 1}));
}

void qbs_Object_obj_intro_startup_Step_0(CInstance* self, CInstance* other, RValue*, int, RValue**)
{
    CStackFrameScope frame("qbs_Object_obj_intro_startup_Step_0");
    const int32_t me = IntroController_Me();
    frame.SetLine(1);
    // Set again every step, ahead of all that reads them, so changing the timing means changing it
    // here. In steps, the score period starts at 24 * 46 = 1104 and ends at 24 * 66 = 1584.
    Game_SetOf<"blocks">(me, 24);
    Game_SetOf<"startbump">(me, 25);
    Game_SetOf<"jump_to_highscore">(me, 46);
    Game_SetOf<"display_highscore">(me, 66);
    const double blocks = Game_Real(Game_GetOf<"blocks">(me));

    // With the tunnel stopped, black flows out from the middle.
    frame.SetLine(2);
    // Moves every step, twice as fast as the running tunnel, so all 13 bands are black after 13
    // steps. During the credits they are black already and nothing visible changes.
    if (Game_Eq(Game_GetOf<"on_warp_tunnel">(me), 0)) {
        IntroController_MoveOut(me);
        Game_SetOf<"colour_bars">(me, 0, 0);
    }
    frame.SetLine(3);
    if (Game_Eq(Game_GetOf<"on_warp_tunnel">(me), 1)) IntroController_Tunnel(self, other, me, frame);

    // Today's best score, 480 steps from the one that brings the tunnel to its end.
    frame.SetLine(4);
    const double fromScore = blocks * Game_Real(Game_GetOf<"jump_to_highscore">(me));
    const double toScore = blocks * Game_Real(Game_GetOf<"display_highscore">(me));
    // The tunnel counts up to 1104 and this block stops it within the same step. It holds from
    // 1104 to 1583, which is 480 steps.
    if (Game_Le(fromScore, Game_GetOf<"passes">(me)) && Game_Le(Game_GetOf<"passes">(me), toScore)) {
        Game_SetOf<"on_warp_tunnel">(me, 0);
        Game_SetOf<"drawing_zoomer_text">(me, 0);
        Game_Builtin<"instance_destroy">(self, other, {Game_Obj<"obj_skyrondo_letters">()});
        const int32_t display = Game_Obj<"obj_high_score_display">();
        // The block runs on every step of the period; this test keeps it to a single display.
        if (!IntroController_Exists(self, other, display))
            IntroController_Create(self, other, 0, 0, kIntroBackdropDepth, display);
        // The stopped tunnel no longer counts, so the clock is advanced here, or the period would
        // never end.
        Game_SetOf<"passes">(me, Game_Add(Game_GetOf<"passes">(me), 1));
    }

    // Then the tunnel starts again from the beginning; the music plays on.
    frame.SetLine(5);
    // When the block above raises passes from 1583 to 1584, this fires in the same step. During
    // the credits the tunnel is stopped too, but passes is still 0, so nothing restarts.
    if (Game_Eq(Game_GetOf<"on_warp_tunnel">(me), 0) && Game_Ge(Game_GetOf<"passes">(me), toScore)) {
        const int32_t display = Game_Obj<"obj_high_score_display">();
        if (IntroController_Exists(self, other, display)) {
            Game_Builtin<"instance_destroy">(self, other, {display});
            Game_Builtin<"instance_destroy">(self, other, {Game_Obj<"obj_star">()});
        }
        // Gives the new cycle the black bands it needs until step 24. Only passes goes back to 0;
        // slowdown and adding_extra_colour carry on.
        IntroController_ClearBars(me);
        Game_SetOf<"on_warp_tunnel">(me, 1);
        Game_SetOf<"drawing_zoomer_text">(me, 0);
        Game_SetOf<"passes">(me, 0);
    }

    frame.SetLine(6);
    // Kept last so that the fade has the final say on band 0. The test on the volume ends the fade
    // once it reaches 0, so the hand-over happens once.
    if (Game_Eq(Game_GetOf<"reducing_volume">(me), 1) && Game_Gt(Game_GetOf<"title_volume">(me), 0))
        IntroController_FadeOut(self, other, me, frame);
}

void qbs_Object_obj_intro_startup_Draw_0(CInstance* self, CInstance* other, RValue*, int, RValue**)
{
    CStackFrameScope frame("qbs_Object_obj_intro_startup_Draw_0");
    const int32_t me = IntroController_Me();
    frame.SetLine(1);
    const double sw = Game_Real(Game_GetOf<"sw">(me));
    const double middle = Game_Real(Game_GetOf<"sh">(me)) / 2;
    // The outermost row, 240, is half the design height, so the bands reach from the middle to the
    // top and bottom edges.
    Game_DrawBands(self, other, kIntroBandRows, 0, sw, middle);
    frame.SetLine(2);
    // Drawn after the bands so that the text lies on top of them, in black at height 240 + 90 =
    // 330.
    if (Game_Eq(Game_Get<"drawing_zoomer_text">(self), 1)) {
        Game_Builtin<"draw_set_colour">(self, other, {0});
        Game_Builtin<"draw_set_font">(self, other, {kIntroCreditFont});
        Game_Builtin<"draw_text">(self, other, {100, middle + 90, "BY CUDDLY VURTZ AND JOVIAL BLUF"});
    }
}

// Space starts the fade-out in this frame's Step; no random colour enters the tunnel after it.
void qbs_Object_obj_intro_startup_KeyPress_32(CInstance* self, CInstance*, RValue*, int, RValue**)
{
    CStackFrameScope frame("qbs_Object_obj_intro_startup_KeyPress_32");
    frame.SetLine(1);
    // Works during the credits as well, because Step tests this flag whether or not the tunnel
    // runs. Pressing again changes nothing: the volume goes on down from where it is.
    Game_Set<"reducing_volume">(self, 1);
    Game_Set<"adding_colour">(self, 0);
}

void qbs_Object_obj_intro_startup_KeyPress_27(CInstance* self, CInstance* other, RValue*, int, RValue**)
{
    CStackFrameScope frame("qbs_Object_obj_intro_startup_KeyPress_27");
    frame.SetLine(1);
    // Escape leaves the program at once, without the fade.
    Game_Builtin<"game_end">(self, other);
}

void qbs_Object_obj_intro_startup_PreCreate_0(CInstance* self, CInstance* other, RValue*, int, RValue**)
{
    Game_PreCreate(self, other, "qbs_Object_obj_intro_startup_PreCreate_0");
}
