// Seeding the generator from the clock at start-up. The working values stay in the calling
// instance's variables a to k.
#include "game/common/Game_Code.h"
#include "game/common/Game_Scripts.h"

void qbs_Script_random_randomize(CInstance* self, CInstance* other, RValue* result, int, RValue**)
{
    CStackFrameScope frame("qbs_Script_random_randomize");
    auto real = [&](const CValueHolder& v) { return Game_Real(v); };
    frame.SetLine(1);
    Game_Set<"a">(self, Game_Get<"current_hour">(self));
    Game_Set<"b">(self, Game_Get<"current_minute">(self));
    Game_Set<"c">(self, Game_Get<"current_second">(self));
    // The minute is kept but, like d, takes no part in the seed.
    Game_Set<"d">(self, real(Game_Get<"a">(self)) * real(Game_Get<"b">(self)) * real(Game_Get<"c">(self)));
    frame.SetLine(2);
    Game_Builtin<"randomize">(self, other);
    Game_Set<"e">(self, Game_Builtin<"random_range">(self, other, {1, 1000}));
    Game_Set<"f">(self, Game_Builtin<"random_range">(self, other, {1, 1000}));
    frame.SetLine(3);
    Game_Builtin<"randomize">(self, other);
    Game_Set<"g">(self, Game_Builtin<"random_range">(self, other, {1, 1000}));
    Game_Set<"h">(self, Game_Builtin<"random_range">(self, other, {1, 1000}));
    frame.SetLine(4);
    const double a = real(Game_Get<"a">(self)), c = real(Game_Get<"c">(self));
    Game_Set<"i">(self, real(Game_Get<"e">(self)) * a + c * real(Game_Get<"f">(self)));
    Game_Set<"j">(self,
                  real(Game_Get<"g">(self)) * real(Game_Get<"i">(self)) + real(Game_Get<"h">(self)) * c);
    Game_Set<"k">(self, real(Game_Get<"i">(self)) + real(Game_Get<"j">(self)));
    frame.SetLine(5);
    Game_Builtin<"random_set_seed">(self, other, {Game_Get<"k">(self)});
    Game_Return(result, Game_Get<"k">(self));
}
