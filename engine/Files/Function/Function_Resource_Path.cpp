/*
 * Script builtins that measure, edit, copy and delete paths, handed over as one fixed table. A
 * call finds its CPath by index, reads its other arguments by position and leaves the geometry to
 * the path's own methods. Getters answer a fallback for a missing path and point edits ignore it,
 * whereas duplicate, assign, append and delete report an error. Editing calls leave r untouched,
 * so only queries and the add, duplicate and delete calls give a result.
 */
#include "Files/Function/Function_Resource.h"

#include "Files/Code/Code_Args.h"
#include "Files/Code/Code_Error.h"
#include "Files/Code/Code_Function.h"
#include "Files/Code/Code_Value.h"
#include "Files/Path/Path_Main.h"

#include <iterator>

namespace {
// The position i is a parameter because path_append looks up two paths, from arguments 0 and 1.
// The result may be null and is tested by the callers.
CPath* ResourcePath_Arg(const RValue* a, int i)
{
    return Path_Data(Arg_GetInt32(a, i));
}

// Runs get only on a path that was found. The fallback is -1 for measures and 0 for the closed
// flag, so a missing path reads as an open one.
template <class Get>
void ResourcePath_Get(RValue& r, const RValue* a, double missing, Get get)
{
    const CPath* path = ResourcePath_Arg(a, 0);
    RValue_SetReal(&r, path ? double(get(*path)) : missing);
}
}  // namespace

// Serves both path_name and path_get_name.
void F_path_name(RValue& r, CInstance*, CInstance*, int, RValue* a)
{
    RValue_CreateString(&r, Path_Name(Arg_GetInt32(a, 0)));
}
void F_path_exists(RValue& r, CInstance*, CInstance*, int, RValue* a)
{
    RValue_SetReal(&r, Path_Exists(Arg_GetInt32(a, 0)) ? 1 : 0);
}
void F_path_get_length(RValue& r, CInstance*, CInstance*, int, RValue* a)
{
    ResourcePath_Get(r, a, -1, [](const CPath& p) { return p.GetLength(); });
}
void F_path_get_kind(RValue& r, CInstance*, CInstance*, int, RValue* a)
{
    ResourcePath_Get(r, a, -1, [](const CPath& p) { return p.GetKind(); });
}
void F_path_get_closed(RValue& r, CInstance*, CInstance*, int, RValue* a)
{
    ResourcePath_Get(r, a, 0, [](const CPath& p) { return p.GetClosed() ? 1 : 0; });
}
void F_path_get_precision(RValue& r, CInstance*, CInstance*, int, RValue* a)
{
    ResourcePath_Get(r, a, -1, [](const CPath& p) { return p.GetPrecision(); });
}
void F_path_get_number(RValue& r, CInstance*, CInstance*, int, RValue* a)
{
    ResourcePath_Get(r, a, -1, [](const CPath& p) { return p.GetCount(); });
}
void F_path_get_time(RValue& r, CInstance*, CInstance*, int, RValue* a)
{
    const float t = Arg_GetFloat(a, 1);
    // Scales the path's time by the factor in argument 1 and rounds to float before the result is
    // widened to double. With a GetTime() of 10 and a factor of 0.5 the script gets 5.
    ResourcePath_Get(r, a, -1, [t](const CPath& p) { return float(p.GetTime() * t); });
}
void F_path_get_point_x(RValue& r, CInstance*, CInstance*, int, RValue* a)
{
    // The point number goes to GetPoint as given. The -1 fallback covers a missing path, not a
    // number outside the path's points. The y and speed forms work the same way.
    const int n = Arg_GetInt32(a, 1);
    ResourcePath_Get(r, a, -1, [n](const CPath& p) { return p.GetPoint(n).x; });
}
void F_path_get_point_y(RValue& r, CInstance*, CInstance*, int, RValue* a)
{
    const int n = Arg_GetInt32(a, 1);
    ResourcePath_Get(r, a, -1, [n](const CPath& p) { return p.GetPoint(n).y; });
}
void F_path_get_point_speed(RValue& r, CInstance*, CInstance*, int, RValue* a)
{
    const int n = Arg_GetInt32(a, 1);
    ResourcePath_Get(r, a, -1, [n](const CPath& p) { return p.GetPoint(n).speed; });
}
void F_path_get_x(RValue& r, CInstance*, CInstance*, int, RValue* a)
{
    const float t = Arg_GetFloat(a, 1);
    // -1 can also be a real coordinate, so a script that must tell the two apart should ask
    // path_exists first. The same holds for path_get_y.
    ResourcePath_Get(r, a, -1, [t](const CPath& p) { return p.GetX(t); });
}
void F_path_get_y(RValue& r, CInstance*, CInstance*, int, RValue* a)
{
    const float t = Arg_GetFloat(a, 1);
    ResourcePath_Get(r, a, -1, [t](const CPath& p) { return p.GetY(t); });
}
void F_path_get_speed(RValue& r, CInstance*, CInstance*, int, RValue* a)
{
    const float t = Arg_GetFloat(a, 1);
    ResourcePath_Get(r, a, -1, [t](const CPath& p) { return p.GetSpeed(t); });
}
void F_path_set_kind(RValue&, CInstance*, CInstance*, int, RValue* a)
{
    CPath* path = ResourcePath_Arg(a, 0);
    // Arguments are converted before the null test here and in the setters and point edits below,
    // so a missing path skips only the change itself.
    const int kind = Arg_GetInt32(a, 1);
    if (path) path->SetKind(kind);
}
void F_path_set_closed(RValue&, CInstance*, CInstance*, int, RValue* a)
{
    CPath* path = ResourcePath_Arg(a, 0);
    const bool closed = Arg_GetBool(a, 1);
    if (path) path->SetClosed(closed);
}
void F_path_set_precision(RValue&, CInstance*, CInstance*, int, RValue* a)
{
    CPath* path = ResourcePath_Arg(a, 0);
    const int precision = Arg_GetInt32(a, 1);
    if (path) path->SetPrecision(precision);
}
void F_path_add(RValue& r, CInstance*, CInstance*, int, RValue*)
{
    RValue_SetReal(&r, Path_Add());
}
void F_path_duplicate(RValue& r, CInstance*, CInstance*, int, RValue* a)
{
    // Set before the copy is tried, so a failed call returns 0 and not the negative number from
    // Path_Duplicate.
    RValue_SetReal(&r, 0);
    const int copy = Path_Duplicate(Arg_GetInt32(a, 0));
    // Zero counts as success, since only a negative number means failure; a copy numbered 3 is
    // returned as 3.
    if (copy < 0) {
        Error_ReportFatal("Trying to duplicate non-existing path.", false);
        return;
    }
    RValue_SetReal(&r, copy);
}
void F_path_assign(RValue&, CInstance*, CInstance*, int, RValue* a)
{
    // The destination comes first and the source second, so swapping them would overwrite the path
    // meant to be copied.
    const int destination = Arg_GetInt32(a, 0), source = Arg_GetInt32(a, 1);
    if (!Path_Assign(destination, source)) Error_ReportFatal("Error assigning a path.", false);
}
void F_path_append(RValue&, CInstance*, CInstance*, int, RValue* a)
{
    CPath *to = ResourcePath_Arg(a, 0), *from = ResourcePath_Arg(a, 1);
    // The two tests are separate, so a call with both paths missing makes two reports. The append
    // then needs both pointers.
    if (!to) Error_ReportFatal("Appending to non-existing path.", false);
    if (!from) Error_ReportFatal("Appending a non-existing path.", false);
    if (to && from) to->Append(from);
}
void F_path_delete(RValue& r, CInstance*, CInstance*, int, RValue* a)
{
    // 0 stands for failure and is replaced by 1 only once Path_Delete has succeeded.
    RValue_SetReal(&r, 0);
    if (!Path_Delete(Arg_GetInt32(a, 0))) {
        Error_ReportFatal("Trying to delete non-existing path.", false);
        return;
    }
    RValue_SetReal(&r, 1);
}
void F_path_add_point(RValue&, CInstance*, CInstance*, int, RValue* a)
{
    CPath* path = ResourcePath_Arg(a, 0);
    // Coordinates and speed sit at positions 1 to 3 because no point number is given; the insert
    // and change forms have one at 1 and read theirs from 2 to 4.
    const float x = Arg_GetFloat(a, 1), y = Arg_GetFloat(a, 2), speed = Arg_GetFloat(a, 3);
    if (path) path->AddPoint(x, y, speed);
}
void F_path_insert_point(RValue&, CInstance*, CInstance*, int, RValue* a)
{
    CPath* path = ResourcePath_Arg(a, 0);
    // The point number is passed on unchecked by this level, so InsertPoint decides what a number
    // beyond the points means.
    const int n = Arg_GetInt32(a, 1);
    const float x = Arg_GetFloat(a, 2), y = Arg_GetFloat(a, 3), speed = Arg_GetFloat(a, 4);
    if (path) path->InsertPoint(n, x, y, speed);
}
void F_path_change_point(RValue&, CInstance*, CInstance*, int, RValue* a)
{
    CPath* path = ResourcePath_Arg(a, 0);
    // Replaces all three values of a point at once, so a script that wants to move a point must
    // pass its present speed again.
    const int n = Arg_GetInt32(a, 1);
    const float x = Arg_GetFloat(a, 2), y = Arg_GetFloat(a, 3), speed = Arg_GetFloat(a, 4);
    if (path) path->ChangePoint(n, x, y, speed);
}
void F_path_delete_point(RValue&, CInstance*, CInstance*, int, RValue* a)
{
    CPath* path = ResourcePath_Arg(a, 0);
    const int n = Arg_GetInt32(a, 1);
    if (path) path->DeletePoint(n);
}
void F_path_clear_points(RValue&, CInstance*, CInstance*, int, RValue* a)
{
    // The pointer is declared inside the condition, so it exists only where it is known not to be
    // null. The reverse, mirror and flip calls use the same form.
    if (CPath* path = ResourcePath_Arg(a, 0)) path->Clear();
}
void F_path_reverse(RValue&, CInstance*, CInstance*, int, RValue* a)
{
    if (CPath* path = ResourcePath_Arg(a, 0)) path->Reverse();
}
void F_path_mirror(RValue&, CInstance*, CInstance*, int, RValue* a)
{
    if (CPath* path = ResourcePath_Arg(a, 0)) path->Mirror();
}
void F_path_flip(RValue&, CInstance*, CInstance*, int, RValue* a)
{
    if (CPath* path = ResourcePath_Arg(a, 0)) path->Flip();
}
void F_path_rotate(RValue&, CInstance*, CInstance*, int, RValue* a)
{
    CPath* path = ResourcePath_Arg(a, 0);
    const float angle = Arg_GetFloat(a, 1);
    if (path) path->Rotate(angle);
}
void F_path_rescale(RValue&, CInstance*, CInstance*, int, RValue* a)
{
    CPath* path = ResourcePath_Arg(a, 0);
    // Separate factors for x and y, so 2 and 1 ask for a path twice as wide at the same height.
    const float sx = Arg_GetFloat(a, 1), sy = Arg_GetFloat(a, 2);
    if (path) path->Scale(sx, sy);
}
void F_path_shift(RValue&, CInstance*, CInstance*, int, RValue* a)
{
    CPath* path = ResourcePath_Arg(a, 0);
    const float dx = Arg_GetFloat(a, 1), dy = Arg_GetFloat(a, 2);
    if (path) path->Shift(dx, dy);
}

namespace {
// Each row gives the script name, the function and its argument count, which must cover the
// highest position read: path_insert_point reads 0 to 4, hence 5. A builtin without a row here
// cannot be reached through this table.
const TBuiltinReg kResourcePathBuiltins[] = {
    {"path_name", F_path_name, 1},
    {"path_exists", F_path_exists, 1},
    {"path_get_name", F_path_name, 1},
    {"path_get_length", F_path_get_length, 1},
    {"path_get_time", F_path_get_time, 2},
    {"path_get_kind", F_path_get_kind, 1},
    {"path_get_closed", F_path_get_closed, 1},
    {"path_get_precision", F_path_get_precision, 1},
    {"path_get_number", F_path_get_number, 1},
    {"path_get_point_x", F_path_get_point_x, 2},
    {"path_get_point_y", F_path_get_point_y, 2},
    {"path_get_point_speed", F_path_get_point_speed, 2},
    {"path_get_x", F_path_get_x, 2},
    {"path_get_y", F_path_get_y, 2},
    {"path_get_speed", F_path_get_speed, 2},
    {"path_set_kind", F_path_set_kind, 2},
    {"path_set_closed", F_path_set_closed, 2},
    {"path_set_precision", F_path_set_precision, 2},
    {"path_add", F_path_add, 0},
    {"path_duplicate", F_path_duplicate, 1},
    {"path_assign", F_path_assign, 2},
    {"path_append", F_path_append, 2},
    {"path_delete", F_path_delete, 1},
    {"path_add_point", F_path_add_point, 4},
    {"path_insert_point", F_path_insert_point, 5},
    {"path_change_point", F_path_change_point, 5},
    {"path_delete_point", F_path_delete_point, 2},
    {"path_clear_points", F_path_clear_points, 1},
    {"path_reverse", F_path_reverse, 1},
    {"path_mirror", F_path_mirror, 1},
    {"path_flip", F_path_flip, 1},
    {"path_rotate", F_path_rotate, 2},
    {"path_rescale", F_path_rescale, 3},
    {"path_shift", F_path_shift, 3},
};
}  // namespace

// The format is ignored because path calls do not differ between projects. The pointer refers to a
// static array, so the caller may keep it.
TResourceTable ResourcePath_Table(const TResourceFormat&)
{
    return {kResourcePathBuiltins, std::size(kResourcePathBuiltins)};
}
