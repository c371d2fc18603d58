// The event built-ins: the parent's version of the running event, an event of self's own
// object or of any object on self, and the user events.
#include "Files/Function/Function_Misc.h"

#include "Files/Code/Code_Args.h"
#include "Files/Code/Code_Function.h"
#include "Files/Object/Instance_Class.h"
#include "Files/Run/Run_Events.h"

namespace {
constexpr int32_t kMiscEvent_UserBase = 10;  // user event n is Other subtype n + 10

}  // namespace

void Misc_EventInherited(CInstance* self, CInstance* other)
{
    Event_Inherited(self, other);
}

void Misc_EventPerformObject(CInstance* self, CInstance* other, int32_t object, int32_t type, int32_t subtype)
{
    PerformEvent_Object(self, other, object, type, subtype);
}

void Misc_EventPerform(CInstance* self, CInstance* other, int32_t type, int32_t subtype)
{
    PerformEvent_Instance(Instance_OfSelf(self), other, type, subtype);
}

void Misc_EventUser(CInstance* self, CInstance* other, int32_t n)
{
    // Kept on purpose: no range check, so event_user(20) runs Other subtype 30.
    PerformEvent_Instance(Instance_OfSelf(self), other, EVENT_OTHER, n + kMiscEvent_UserBase);
}

void F_event_inherited(RValue&, CInstance* self, CInstance* other, int, RValue*)
{
    Misc_EventInherited(self, other);
}

void F_event_perform(RValue&, CInstance* self, CInstance* other, int, RValue* args)
{
    const int32_t type = Arg_GetInt32(args, 0);
    Misc_EventPerform(self, other, type, Arg_GetInt32(args, 1));
}

void F_event_perform_object(RValue&, CInstance* self, CInstance* other, int, RValue* args)
{
    const int32_t object = Arg_GetInt32(args, 0), type = Arg_GetInt32(args, 1);
    Misc_EventPerformObject(self, other, object, type, Arg_GetInt32(args, 2));
}

void F_event_user(RValue&, CInstance* self, CInstance* other, int, RValue* args)
{
    Misc_EventUser(self, other, Arg_GetInt32(args, 0));
}

const TBuiltinReg kMiscEventBuiltins[] = {
    {"event_inherited", F_event_inherited, 0},
    {"event_perform", F_event_perform, 2},
    {"event_perform_object", F_event_perform_object, 3},
    {"event_user", F_event_user, 1},
};
const size_t kMiscEventBuiltinCount = sizeof kMiscEventBuiltins / sizeof kMiscEventBuiltins[0];
