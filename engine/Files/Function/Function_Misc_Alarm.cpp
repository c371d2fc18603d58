// Alarms of self and the game's target speed.
#include "Files/Function/Function_Misc.h"

#include "Files/Code/Code_Args.h"
#include "Files/Code/Code_Error.h"
#include "Files/Code/Code_Function.h"
#include "Files/Code/Code_Value.h"
#include "Files/Object/Instance_Class.h"
#include "Files/Run/FrameTimer_Class.h"

namespace {
// Converts in both directions, as rate and frame time are each 1000000 divided by the other.
constexpr double kMiscAlarm_MicrosecondsPerSecond = 1000000.0;
}  // namespace

double Misc_GameGetSpeed(int32_t type)
{
    // Written as a negation so that NaN also ends here. No division takes place while the target
    // is unset.
    if (!(g_FrameTimer.m_targetRate > 0)) return 0;
    const double fps = g_FrameTimer.GetFPS();
    // Any type other than 0 gives microseconds: 50 frames per second gives 20000.
    return type == 0 ? fps : kMiscAlarm_MicrosecondsPerSecond / fps;
}

void Misc_GameSetSpeed(double value, int32_t type)
{
    if (value < 0) {
        Error_Show("game_set_speed() - game time can't run backwards", false);
        return;
    }
    // Handled before the type is looked at, so 0 clears the target for every type and the division
    // below never sees it.
    if (value == 0) {
        g_FrameTimer.SetFPS(0);
        return;
    }
    // For type 1, a value of 20000 microseconds sets 50 frames per second.
    if (type == 0)
        g_FrameTimer.SetFPS(value);
    else if (type == 1)
        g_FrameTimer.SetFPS(kMiscAlarm_MicrosecondsPerSecond / value);
}

void F_alarm_get(RValue& result, CInstance* self, CInstance*, int, RValue* args)
{
    const CInstance* me = Instance_OfSelf(self);
    const int32_t n = Arg_GetInt32(args, 0);
    // Without an instance behind self the answer is -1.
    RValue_SetReal(&result, me ? me->GetAlarm(n) : -1);
}

void F_alarm_set(RValue&, CInstance* self, CInstance*, int, RValue* args)
{
    CInstance* me = Instance_OfSelf(self);
    // Both arguments are converted, left to right, even when there is no instance to set.
    const int32_t n = Arg_GetInt32(args, 0), value = Arg_GetInt32(args, 1);
    if (me) me->SetAlarm(n, value);
}

void F_game_get_speed(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    RValue_SetReal(&result, Misc_GameGetSpeed(Arg_GetInt32(args, 0)));
}

void F_game_set_speed(RValue&, CInstance*, CInstance*, int, RValue* args)
{
    const double value = Arg_GetReal(args, 0);
    Misc_GameSetSpeed(value, Arg_GetInt32(args, 1));
}

const TBuiltinReg kMiscAlarmBuiltins[] = {
    {"alarm_get", F_alarm_get, 1},
    {"alarm_set", F_alarm_set, 2},
    {"game_get_speed", F_game_get_speed, 1},
    {"game_set_speed", F_game_set_speed, 2},
};
const size_t kMiscAlarmBuiltinCount = sizeof kMiscAlarmBuiltins / sizeof kMiscAlarmBuiltins[0];
