/*
 * Gives game code access to timelines by index: lookup, creation, deletion and editing of their
 * moments. Handlers that need the contents fetch the CTimeLine and cope with a null pointer
 * themselves, while the others leave the index to the timeline manager. A moment pairs a step with
 * a script, and the step is what callers use to address it. The table at the end binds the names
 * to the handlers.
 */
#include "Files/Function/Function_Resource.h"

#include "Files/Base/Console.h"
#include "Files/Code/Code_Args.h"
#include "Files/Code/Code_Error.h"
#include "Files/Code/Code_Function.h"
#include "Files/Code/Code_Value.h"
#include "Files/timeline/TimeLine_Class.h"
#include "Files/timeline/TimeLine_Main.h"

void F_timeline_name(RValue& r, CInstance*, CInstance*, int, RValue* a)
{
    RValue_CreateString(&r, TimeLine_Name(Arg_GetInt32(a, 0)));
}

void F_timeline_exists(RValue& r, CInstance*, CInstance*, int, RValue* a)
{
    RValue_SetReal(&r, TimeLine_Exists(Arg_GetInt32(a, 0)) ? 1 : 0);
}

void F_timeline_delete(RValue& r, CInstance*, CInstance*, int, RValue* a)
{
    // The result is 0 until the delete has succeeded, so the error path needs no assignment of its
    // own.
    RValue_SetReal(&r, 0);
    if (!TimeLine_Delete(Arg_GetInt32(a, 0))) {
        Error_ReportFatal("Trying to delete non-existing timeline.", false);
        return;
    }
    RValue_SetReal(&r, 1);
}

void F_timeline_clear(RValue& r, CInstance*, CInstance*, int, RValue* a)
{
    // The answer is 0 whether or not the timeline exists; a missing one is passed over silently.
    RValue_SetReal(&r, 0);
    if (CTimeLine* timeline = TimeLine_Data(Arg_GetInt32(a, 0))) timeline->Clear();
}

void F_timeline_size(RValue& r, CInstance*, CInstance*, int, RValue* a)
{
    const CTimeLine* timeline = TimeLine_Data(Arg_GetInt32(a, 0));
    // An empty timeline gives 0 and a missing one -1.
    RValue_SetReal(&r, timeline ? timeline->GetMomentCount() : -1);
}

void F_timeline_max_moment(RValue& r, CInstance*, CInstance*, int, RValue* a)
{
    const CTimeLine* timeline = TimeLine_Data(Arg_GetInt32(a, 0));
    // With 3 moments last is 2, the final entry. It is -1 both for an empty and for a missing
    // timeline, so the next line has to test the pointer as well.
    const int last = timeline ? timeline->GetMomentCount() - 1 : -1;
    // The time of the final entry is taken as the maximum, which relies on the moments being kept
    // in order of time. An empty timeline gives 0, the same as one whose last moment is at step 0.
    RValue_SetReal(&r, !timeline ? -1 : last < 0 ? 0 : timeline->GetMomentTime(last));
}

void F_timeline_add(RValue& r, CInstance*, CInstance*, int, RValue*)
{
    RValue_SetReal(&r, TimeLine_Add());
}

void F_timeline_moment_clear(RValue& r, CInstance*, CInstance*, int, RValue* a)
{
    // Stored first and never changed, so a missing timeline gives the same 0 as a deletion.
    RValue_SetReal(&r, 0);
    CTimeLine* timeline = TimeLine_Data(Arg_GetInt32(a, 0));
    const int32_t step = Arg_GetInt32(a, 1);
    if (timeline) timeline->DeleteMoment(step);
}

// Kept for old games: it does nothing, and leaves the result as it was.
void F_timeline_moment_add(RValue&, CInstance*, CInstance*, int, RValue*)
{
    g_debugConsole->Output("timeline_moment_add :: deprecated function\n");
}

void F_timeline_moment_add_script(RValue& r, CInstance*, CInstance*, int, RValue* a)
{
    RValue_SetReal(&r, 0);
    CTimeLine* timeline = TimeLine_Data(Arg_GetInt32(a, 0));
    const int32_t step = Arg_GetInt32(a, 1), script = Arg_GetInt32(a, 2);
    if (!timeline) return;
    // FindMoment gives a negative number when the step has no moment yet. An existing moment gets
    // the new script in place, so adding twice at step 30 leaves one moment there, with the second
    // script.
    if (timeline->FindMoment(step) >= 0)
        timeline->SetMomentScript(step, script);
    else
        timeline->AddMoment(step, script);
}

// The order is behaviour: a built-in's id is its index in the global table.
const TBuiltinReg kResourceTimeLineBuiltins[] = {
    {"timeline_name", F_timeline_name, 1},
    {"timeline_exists", F_timeline_exists, 1},
    {"timeline_get_name", F_timeline_name, 1},
    {"timeline_delete", F_timeline_delete, 1},
    {"timeline_clear", F_timeline_clear, 1},
    {"timeline_size", F_timeline_size, 1},
    {"timeline_max_moment", F_timeline_max_moment, 1},
    {"timeline_add", F_timeline_add, 0},
    {"timeline_moment_clear", F_timeline_moment_clear, 2},
    {"timeline_moment_add", F_timeline_moment_add, 3},
    {"timeline_moment_add_script", F_timeline_moment_add_script, 3},
};
// Worked out from the array itself, so it follows when a row is added or removed; it has to stand
// where the array's full size is known.
const size_t kResourceTimeLineBuiltinCount =
    sizeof kResourceTimeLineBuiltins / sizeof kResourceTimeLineBuiltins[0];
