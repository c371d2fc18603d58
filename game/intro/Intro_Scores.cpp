// Today's best score, shown by the intro between two tunnel cycles: a fixed score and name in
// three lines whose corner colours run through four blues, over the star field; and the
// high-score room's controller, which cycles everything drawn in its room through the palettes
// of sprite 194. Neither keeps or reads a score: the game stores none.
#include "game/intro/Intro_Stars.h"

#include "game/common/Game_Code.h"
#include "game/common/Game_Scripts.h"

#include <string>

namespace {
constexpr int kScoresScoreFont = 1;
constexpr double kScoresYellow = 65535;
constexpr int kScoresCycleColours = 4;
constexpr double kScoresCycle[kScoresCycleColours] = {Game_Rgb(0, 128, 255), Game_Rgb(0, 63, 255),
                                                      Game_Rgb(0, 0, 173), Game_Rgb(0, 0, 120)};
constexpr int kScoresScoreDigits = 6;

constexpr int kScoresPaletteSprite = 194;
constexpr int kScoresPalettes = 56;
constexpr int kScoresPaletteSteps = 2;
constexpr int kScoresRoomMusic = 12;
constexpr int kScoresIntroRoom = 0;

// One of the three lines, in the four colours of the cycle at scale 1 and alpha 1.
void IntroScore_Line(CInstance* self, CInstance* other, double x, double y, const TGameArg& text)
{
    auto colour = [&](int i) { return Game_Get<"cycle_colour">(self, i); };
    Game_Builtin<"draw_text_transformed_colour">(
        self, other, {x, y, text, 1, 1, 0, colour(0), colour(1), colour(2), colour(3), 1});
}
}  // namespace

void qbs_Object_obj_high_score_display_Create_0(CInstance* self, CInstance* other, RValue*, int, RValue**)
{
    CStackFrameScope frame("qbs_Object_obj_high_score_display_Create_0");
    frame.SetLine(1);
    Game_Set<"padding">(self, "");
    Game_Set<"todays_bestest_score">(self, 10);
    Game_Set<"todays_bestest_name">(self, "VURTZ");
    Game_Set<"slowdown">(self, 0);
    frame.SetLine(2);
    Intro_LayStarField(self, other);
    frame.SetLine(3);
    for (int i = 0; i < kScoresCycleColours; ++i) Game_Set<"cycle_colour">(self, kScoresCycle[i], i);
}

// The colours move one place towards the first every 7 steps.
void qbs_Object_obj_high_score_display_Step_0(CInstance* self, CInstance*, RValue*, int, RValue**)
{
    CStackFrameScope frame("qbs_Object_obj_high_score_display_Step_0");
    frame.SetLine(1);
    Game_Set<"slowdown">(self, Game_Add(Game_Get<"slowdown">(self), 1));
    frame.SetLine(2);
    if (!Game_Gt(Game_Get<"slowdown">(self), 6)) return;
    Game_Set<"slowdown">(self, 0);
    Game_Set<"temp">(self, Game_Get<"cycle_colour">(self, 0));
    for (int i = 0; i + 1 < kScoresCycleColours; ++i)
        Game_Set<"cycle_colour">(self, Game_Get<"cycle_colour">(self, i + 1), i);
    Game_Set<"cycle_colour">(self, Game_Get<"temp">(self), kScoresCycleColours - 1);
}

// The texts stand at room positions, in whatever alignment is in force.
void qbs_Object_obj_high_score_display_Draw_0(CInstance* self, CInstance* other, RValue*, int, RValue**)
{
    CStackFrameScope frame("qbs_Object_obj_high_score_display_Draw_0");
    frame.SetLine(1);
    Game_Set<"padding">(self, "");
    frame.SetLine(2);
    Game_Builtin<"draw_set_font">(self, other, {kScoresScoreFont});
    Game_Builtin<"draw_set_colour">(self, other, {kScoresYellow});
    frame.SetLine(3);
    IntroScore_Line(self, other, 170, 100, "TODAYS BESTEST SCORE");
    // Zeros widen the score to six characters; a longer score is never cut.
    frame.SetLine(4);
    const std::string score = Game_String(self, other, Game_Get<"todays_bestest_score">(self));
    Game_Set<"i">(self, 0);
    while (Game_Lt(Game_Get<"i">(self),
                   kScoresScoreDigits - Game_Real(Game_Builtin<"string_length">(self, other, {score})))) {
        Game_Set<"padding">(self, Game_Add(Game_Get<"padding">(self), Game_String(self, other, 0)));
        Game_Set<"i">(self, Game_Add(Game_Get<"i">(self), 1));
    }
    frame.SetLine(5);
    const CValueHolder line = Game_Add(Game_Add(Game_Add(Game_Get<"padding">(self), score), "   "),
                                       Game_Get<"todays_bestest_name">(self));
    IntroScore_Line(self, other, 220, 150, line);
    frame.SetLine(6);
    IntroScore_Line(self, other, 170, 340, "YOUR A REAL MAN NOW !");
}

void qbs_Object_obj_high_score_display_PreCreate_0(CInstance* self, CInstance* other, RValue*, int, RValue**)
{
    Game_PreCreate(self, other, "qbs_Object_obj_high_score_display_PreCreate_0");
}

// The high-score room: its own palette swap set up afresh, the star field, and its music.
// Kept as the game has it: nothing stops that music, so it plays on into the intro and each
// visit adds a voice.
void qbs_Object_obj_highscore_Create_0(CInstance* self, CInstance* other, RValue*, int, RValue**)
{
    CStackFrameScope frame("qbs_Object_obj_highscore_Create_0");
    frame.SetLine(1);
    Game_Set<"current_pal">(self, 1);
    frame.SetLine(2);
    Game_CallScript(qbs_Script_pal_swap_init_system, self, other, {3, 0, 0});
    frame.SetLine(3);
    Game_Set<"alarm">(self, kScoresPaletteSteps, 0);
    frame.SetLine(4);
    Intro_LayStarField(self, other);
    frame.SetLine(5);
    if (Game_Eq(Game_GetOf<"playing_audio">(Game_Obj<"myglobal">()), 1))
        Game_Set<"title_sound">(self,
                                Game_Builtin<"audio_play_sound">(self, other, {kScoresRoomMusic, 1, 1}));
}

// The next palette every 2 steps, 1 to 56 and round again: a draw never sees 0 or 57.
void qbs_Object_obj_highscore_Alarm_0(CInstance* self, CInstance*, RValue*, int, RValue**)
{
    CStackFrameScope frame("qbs_Object_obj_highscore_Alarm_0");
    frame.SetLine(1);
    Game_Set<"current_pal">(self, Game_Add(Game_Get<"current_pal">(self), 1));
    frame.SetLine(2);
    if (Game_Gt(Game_Get<"current_pal">(self), kScoresPalettes)) Game_Set<"current_pal">(self, 1);
    frame.SetLine(3);
    Game_Set<"alarm">(self, kScoresPaletteSteps, 0);
}

void qbs_Object_obj_highscore_Draw_72(CInstance* self, CInstance* other, RValue*, int, RValue**)
{
    CStackFrameScope frame("qbs_Object_obj_highscore_Draw_72");
    frame.SetLine(1);
    Game_CallScript(qbs_Script_pal_swap_set, self, other,
                    {kScoresPaletteSprite, Game_Get<"current_pal">(self), 0});
}

void qbs_Object_obj_highscore_Draw_73(CInstance* self, CInstance* other, RValue*, int, RValue**)
{
    CStackFrameScope frame("qbs_Object_obj_highscore_Draw_73");
    frame.SetLine(1);
    Game_CallScript(qbs_Script_pal_swap_reset, self, other);
}

void qbs_Object_obj_highscore_KeyPress_27(CInstance* self, CInstance* other, RValue*, int, RValue**)
{
    CStackFrameScope frame("qbs_Object_obj_highscore_KeyPress_27");
    frame.SetLine(1);
    Game_Builtin<"room_goto">(self, other, {kScoresIntroRoom});
}

void qbs_Object_obj_highscore_PreCreate_0(CInstance* self, CInstance* other, RValue*, int, RValue**)
{
    Game_PreCreate(self, other, "qbs_Object_obj_highscore_PreCreate_0");
}
