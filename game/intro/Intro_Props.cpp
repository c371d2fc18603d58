// The title letters, which fly in along paths of their own and stop at the ends; their parent,
// which the controller destroys to remove all eight; the stars, which wrap at the right; and the
// props that only show their sprite.
#include "game/intro/Intro_Stars.h"

#include "game/common/Game_Code.h"

namespace {
constexpr int kPropsStars = 64;
constexpr double kPropsStarDepth = -500;
constexpr double kPropsStarWrap = 860;
constexpr double kPropsStarGreys[3] = {Game_Rgb(199, 199, 199), Game_Rgb(161, 161, 161),
                                       Game_Rgb(125, 125, 125)};

// A letter follows its path in the path's own room coordinates, at the controller's speed, and
// stops on the last point. Without a controller the speed reads 0 and the letter stays put.
void IntroLetter_Create(CInstance* self, CInstance* other, int path, const char* function)
{
    CStackFrameScope frame(function);
    frame.SetLine(1);
    const CValueHolder speed = Game_GetOf<"letter_speed">(Game_Obj<"obj_intro_startup">());
    Game_Builtin<"path_start">(self, other, {path, speed, 0, 1});
}
}  // namespace

void Intro_LayStarField(CInstance* self, CInstance* other)
{
    const int32_t star = Game_Obj<"obj_star">();
    for (int i = 0; i < kPropsStars; ++i) {
        const CValueHolder x = Game_Builtin<"random_range">(self, other, {1, 240});
        Game_Set<"newstar">(
            self, Game_Builtin<"instance_create_depth">(self, other, {x, i * 10, kPropsStarDepth, star}));
        Game_Builtin<"randomize">(self, other);
        const int32_t made = int32_t(Game_Real(Game_Get<"newstar">(self)));
        const CValueHolder speed = Game_Builtin<"random_range">(self, other, {2, 7});
        Game_SetVarOf(made, Game_VarId<"speed">(), Game_Builtin<"round">(self, other, {speed}));
        Game_SetVarOf(made, Game_VarId<"direction">(), 0);
        Game_Set<"b">(self, Game_Builtin<"irandom_range">(self, other, {1, 3}));
        const int shade = int(Game_Real(Game_Get<"b">(self)));
        if (shade >= 1 && shade <= 3)
            Game_SetVarOf(made, Game_VarId<"image_blend">(), kPropsStarGreys[shade - 1]);
    }
}

// A star that has run off to the right comes back at the left edge on its row, about every
// second time at a new speed. The generator is reseeded from the clock every step.
void qbs_Object_obj_star_Step_0(CInstance* self, CInstance* other, RValue*, int, RValue**)
{
    CStackFrameScope frame("qbs_Object_obj_star_Step_0");
    frame.SetLine(1);
    Game_Builtin<"randomize">(self, other);
    frame.SetLine(2);
    if (!Game_Ge(Game_Get<"x">(self), kPropsStarWrap)) return;
    Game_Set<"x">(self, 0);
    Game_Set<"a">(self, Game_Builtin<"random_range">(self, other, {1, 500}));
    if (Game_Gt(Game_Get<"a">(self), 250))
        Game_Set<"speed">(self, Game_Builtin<"random_range">(self, other, {1, 6}));
}

void qbs_Object_obj_star_Create_0(CInstance*, CInstance*, RValue*, int, RValue**)
{
    CStackFrameScope frame("qbs_Object_obj_star_Create_0");
}

#define INTRO_LETTER_EVENTS(object, path)                                                             \
    void qbs_Object_##object##_Create_0(CInstance* self, CInstance* other, RValue*, int, RValue**)    \
    {                                                                                                 \
        IntroLetter_Create(self, other, path, "qbs_Object_" #object "_Create_0");                     \
    }                                                                                                 \
    void qbs_Object_##object##_PreCreate_0(CInstance* self, CInstance* other, RValue*, int, RValue**) \
    {                                                                                                 \
        Game_PreCreate(self, other, "qbs_Object_" #object "_PreCreate_0");                            \
    }
INTRO_LETTER_EVENTS(obj_s_skyrondo, 0)
INTRO_LETTER_EVENTS(obj_k_skyrondo, 1)
INTRO_LETTER_EVENTS(obj_y_skyrondo, 2)
INTRO_LETTER_EVENTS(obj_r_skyrondo, 3)
INTRO_LETTER_EVENTS(obj_o_skyrondo_one, 4)
INTRO_LETTER_EVENTS(obj_n_skyrondo, 5)
INTRO_LETTER_EVENTS(obj_d_skyrondo, 6)
INTRO_LETTER_EVENTS(obj_o_skyrondo_two, 7)
#undef INTRO_LETTER_EVENTS

#define INTRO_PRECREATE(object)                                                                       \
    void qbs_Object_##object##_PreCreate_0(CInstance* self, CInstance* other, RValue*, int, RValue**) \
    {                                                                                                 \
        Game_PreCreate(self, other, "qbs_Object_" #object "_PreCreate_0");                            \
    }
INTRO_PRECREATE(obj_skyrondo_letters)
INTRO_PRECREATE(obj_wavix_logo)
INTRO_PRECREATE(obj_copyright_sign)
INTRO_PRECREATE(obj_star)
#undef INTRO_PRECREATE
