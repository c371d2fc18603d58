// The intro's credits: seven objects that each count their steps and draw one to three lines,
// first in violet-blue, then two paler tints, then white, and (all but the first) back through
// the tints before they vanish. The controller makes and destroys them; their own position
// plays no part in where the lines land.
#include "game/common/Game_Code.h"

namespace {
constexpr int kCreditsCreditFont = 1;

// A stage of the fade: from and to (both included) in steps, and the fade colour 1 to 4.
struct TCreditsStage
{
    int from, to, colour;
};
constexpr TCreditsStage kCreditsFullSchedule[] = {{60, 65, 1},   {66, 70, 2},   {71, 75, 3},  {76, 205, 4},
                                                  {206, 210, 3}, {211, 215, 2}, {216, 220, 1}};
// The first credit holds its white and never goes back through the tints.
constexpr TCreditsStage kCreditsShortSchedule[] = {{60, 65, 1}, {66, 70, 2}, {71, 75, 3}, {76, 500, 4}};

// One line: its text and its top-left corner, x = half the design width times halfX plus dx,
// y likewise from the height.
struct TCreditsLine
{
    const char* text;
    int halfX, dx, halfY, dy;
};

struct TCreditsEntry
{
    bool shortSchedule;
    int personY;         // first line's top for the four person credits, 0 for the others
    const char* second;  // the person credits' second line
    TCreditsLine lines[3];
    int lineCount;
};

enum TCreditsIndex {
    kCreditsPresents,
    kCreditsCantorel,
    kCreditsMental,
    kCreditsVisual,
    kCreditsAural,
    kCreditsClone,
    kCreditsIn,
};

constexpr TCreditsEntry kCreditsEntries[] = {
    {true, 0, nullptr, {{"P     R     E     S     E     N     T     S", 0, 60, 1, 0}}, 1},
    {false,
     0,
     nullptr,
     {{"A", 1, -10, 1, -30 - 40},
      {"CANTOREL  SOFTWARE", 1, -120, 1, -40},
      {"PRODUCTION", 1, -60, 1, 30 - 40}},
     3},
    {false, 70, "VURTI QOMBE", {{"MENTAL STIMULATION", 0, 0, 0, 0}}, 1},
    {false, 180, "ZEK BLUX", {{"VISUAL STIMULATION", 0, 0, 0, 0}}, 1},
    {false, 270, "TROVEL FENSHU", {{"AURAL STIMULATION", 0, 0, 0, 0}}, 1},
    {false, 350, "IGDO (WHISKAN)", {{"CLONE/REMAKE", 0, 0, 0, 0}}, 1},
    {false, 0, nullptr, {{"IN", 1, -10, 1, -10}}, 1},
};

void IntroCredit_Create(CInstance* self, const char* function)
{
    CStackFrameScope frame(function);
    frame.SetLine(1);
    Game_Set<"sw">(self, 640);
    Game_Set<"sh">(self, 480);
    Game_Set<"fade_colour_1">(self, Game_Rgb(105, 83, 245));
    Game_Set<"fade_colour_2">(self, Game_Rgb(177, 158, 255));
    Game_Set<"fade_colour_3">(self, Game_Rgb(169, 243, 255));
    Game_Set<"fade_colour_4">(self, Game_Rgb(255, 255, 255));
    Game_Set<"fade_at">(self, 0);
}

void IntroCredit_Step(CInstance* self, const char* function)
{
    CStackFrameScope frame(function);
    frame.SetLine(1);
    Game_Set<"fade_at">(self, Game_Add(Game_Get<"fade_at">(self), 1));
}

// The fade colour (1 to 4) of the stage holding fade_at, or 0 when no stage does.
int IntroCredit_Stage(CInstance* self, bool shortSchedule)
{
    const CValueHolder at = Game_Get<"fade_at">(self);
    auto find = [&](const auto& schedule) {
        for (const TCreditsStage& s : schedule)
            if (Game_Ge(at, s.from) && Game_Le(at, s.to)) return s.colour;
        return 0;
    };
    return shortSchedule ? find(kCreditsShortSchedule) : find(kCreditsFullSchedule);
}

void IntroCredit_Draw(CInstance* self, CInstance* other, TCreditsIndex which, const char* function)
{
    CStackFrameScope frame(function);
    const TCreditsEntry& credit = kCreditsEntries[which];
    frame.SetLine(1);
    Game_Builtin<"draw_set_font">(self, other, {kCreditsCreditFont});
    // The person credits place both lines from their own variables, set again every frame.
    if (credit.personY != 0) {
        Game_Set<"myxpos">(self, 50);
        Game_Set<"myypos">(self, credit.personY);
        Game_Set<"myyoffset">(self, 30);
    }
    frame.SetLine(2);
    const int stage = IntroCredit_Stage(self, credit.shortSchedule);
    if (stage == 0) return;
    frame.SetLine(3);
    const int32_t colours[4] = {Game_VarId<"fade_colour_1">(), Game_VarId<"fade_colour_2">(),
                                Game_VarId<"fade_colour_3">(), Game_VarId<"fade_colour_4">()};
    Game_Builtin<"draw_set_colour">(self, other, {Game_GetVar(self, colours[stage - 1])});
    frame.SetLine(4);
    if (credit.personY != 0) {
        const CValueHolder x = Game_Get<"myxpos">(self);
        const CValueHolder y = Game_Get<"myypos">(self);
        Game_Builtin<"draw_text">(self, other, {x, y, credit.lines[0].text});
        Game_Builtin<"draw_text">(self, other, {x, Game_Add(y, Game_Get<"myyoffset">(self)), credit.second});
        return;
    }
    const double sw = Game_Real(Game_Get<"sw">(self));
    const double sh = Game_Real(Game_Get<"sh">(self));
    for (int i = 0; i < credit.lineCount; ++i) {
        const TCreditsLine& line = credit.lines[i];
        const double x = line.halfX * sw / 2 + line.dx;
        const double y = line.halfY * sh / 2 + line.dy;
        Game_Builtin<"draw_text">(self, other, {x, y, line.text});
    }
}
}  // namespace

// The four events of each credit object.
#define INTRO_CREDIT_EVENTS(object, which)                                                            \
    void qbs_Object_##object##_Create_0(CInstance* self, CInstance*, RValue*, int, RValue**)          \
    {                                                                                                 \
        IntroCredit_Create(self, "qbs_Object_" #object "_Create_0");                                  \
    }                                                                                                 \
    void qbs_Object_##object##_Step_0(CInstance* self, CInstance*, RValue*, int, RValue**)            \
    {                                                                                                 \
        IntroCredit_Step(self, "qbs_Object_" #object "_Step_0");                                      \
    }                                                                                                 \
    void qbs_Object_##object##_Draw_0(CInstance* self, CInstance* other, RValue*, int, RValue**)      \
    {                                                                                                 \
        IntroCredit_Draw(self, other, which, "qbs_Object_" #object "_Draw_0");                        \
    }                                                                                                 \
    void qbs_Object_##object##_PreCreate_0(CInstance* self, CInstance* other, RValue*, int, RValue**) \
    {                                                                                                 \
        Game_PreCreate(self, other, "qbs_Object_" #object "_PreCreate_0");                            \
    }
INTRO_CREDIT_EVENTS(obj_presents_fade, kCreditsPresents)
INTRO_CREDIT_EVENTS(obj_cantorel_fade, kCreditsCantorel)
INTRO_CREDIT_EVENTS(obj_mental_fade, kCreditsMental)
INTRO_CREDIT_EVENTS(obj_visual_fade, kCreditsVisual)
INTRO_CREDIT_EVENTS(obj_aural_fade, kCreditsAural)
INTRO_CREDIT_EVENTS(obj_clone_fade, kCreditsClone)
INTRO_CREDIT_EVENTS(obj_in_fade, kCreditsIn)
#undef INTRO_CREDIT_EVENTS
