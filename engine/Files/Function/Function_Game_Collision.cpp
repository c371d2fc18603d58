// The collision, position and geometry built-ins of the game family.
#include "Files/Function/Function_Game.h"

#include "Files/Code/Code_Args.h"
#include "Files/Code/Code_Error.h"
#include "Files/Code/Code_Function.h"
#include "Files/Code/Code_Value.h"
#include "Files/Collision/Collision_Geometry.h"
#include "Files/Collision/Collision_Tree.h"
#include "Files/Command/Command_Game.h"
#include "Files/Command/Command_Instance.h"
#include "Files/Command/Command_Query.h"
#include "Files/Object/Instance_Class.h"
#include "Files/Object/Object_Class.h"
#include "Files/Support/Support_DS.h"
#include "Files/Support/Support_DS_List.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace {
// Turns script calls into collision, placement, position and geometry queries and writes the
// answers back as script values. A handler reads its arguments by index through the Arg_ helpers
// and Game_ArgTarget, mostly passes self through Instance_OfSelf, and hands the work to a Command_
// or Geom_ function. Single-result queries end here, where a found instance becomes its id and
// none becomes -4. The list forms share GameCollision_ListForm, which runs the same query into a
// temporary list and copies out the ids. The table at the end binds script names to handlers and
// argument counts.
void GameCollision_SetId(RValue& result, const CInstance* instance)
{
    RValue_SetReal(&result, instance ? double(instance->m_id) : -4.0);
}

// Truth results leave as the reals 1.0 and 0.0, not as VALUE_BOOL; F_position_meeting is the
// handler that writes a real boolean kind instead.
void GameCollision_SetBool(RValue& result, bool on)
{
    RValue_SetReal(&result, on ? 1.0 : 0.0);
}

// A query that fills a list with every instance it finds.
using TGameCollisionQuery = void (*)(CInstance* self, const RValue* args, CDS_List* found);

// The list forms: the list is checked first; the query fills a temporary list; the ids go to
// the given list in the order found, or nearest the reference point (cx, cy) first.
void GameCollision_ListForm(RValue& result, CInstance* self, const RValue* args, int listArg, float cx,
                            float cy, TGameCollisionQuery query)
{
    // An invalid list ends the call before the query runs, and result keeps whatever it held on
    // entry.
    CDS_List* list = DS_GetListChecked(Arg_GetInt32(args, listArg));
    if (!list) return;
    // The order flag sits directly after the list in the argument array, so listArg fixes both
    // positions. For collision_circle_list listArg is 6, and the flag is argument 7.
    const bool ordered = Arg_GetBool(args, listArg + 1);
    // Collecting into a local list keeps the script's list free of instance pointers; it only
    // receives ids, and only after the query is done.
    CDS_List found;
    query(self, args, &found);
    struct TKeyed
    {
        // Squared distance from the reference point. It sorts the same way as the distance itself,
        // so no square root is needed.
        float key;
        int32_t id;
    };
    std::vector<TKeyed> keyed;
    keyed.reserve(size_t(found.Size()));
    for (int32_t i = 0; i < found.Size(); ++i) {
        // The query must have stored CInstance pointers in m_ptr, since the cast is unchecked.
        // Position and id are copied out here, so the later steps no longer touch the instances.
        const auto* instance = static_cast<const CInstance*>(found.GetItem(i)->m_ptr);
        const float dx = instance->m_x - cx, dy = instance->m_y - cy;
        // With the reference point at (10, 10), an instance at (13, 14) gives dx 3, dy 4 and key
        // 25. The key is computed even when no order was asked for, and is then simply ignored.
        keyed.push_back({dx * dx + dy * dy, instance->m_id});
    }
    // The distance is measured to the instance's m_x and m_y, not to the nearest edge of its
    // shape. std::sort is not stable, so instances with equal keys may come out in either order.
    if (ordered)
        std::sort(keyed.begin(), keyed.end(), [](const TKeyed& a, const TKeyed& b) { return a.key < b.key; });
    for (const TKeyed& k : keyed) {
        // A plain real is built by hand. Every int32_t id fits a double exactly, so the script
        // gets the id back without rounding.
        RValue id;
        id.m_real = double(k.id);
        id.m_flags = 0;
        id.m_kind = VALUE_REAL;
        // Ids are appended and the list is not cleared first, so entries from earlier calls stay
        // in front of the new ones.
        list->Add(&id);
    }
    // The result counts what this call added, not the size of the list. If the list held 2 entries
    // and the query found 3, the result is 3 and the list ends with 5.
    RValue_SetReal(&result, double(keyed.size()));
}

// The box of a circle query, (x - r, y - r, x + r, y + r).
void GameCollision_CircleBox(const RValue* args, float box[4])
{
    // A circle at (100, 50) with radius 20 gives the box 80, 30, 120, 70. Both circle built-ins
    // pass it to the ellipse query, which takes corners rather than a centre and radius.
    const float x = Arg_GetFloat(args, 0), y = Arg_GetFloat(args, 1), r = Arg_GetFloat(args, 2);
    box[0] = x - r;
    box[1] = y - r;
    box[2] = x + r;
    box[3] = y + r;
}

// -1 and -2 name self's and other's ids for the place and position queries.
int32_t GameCollision_NamedTarget(CInstance* self, CInstance* other, int32_t target)
{
    // Without a self the -1 is passed on unchanged, so callers must still cope with a negative
    // target.
    if (target == -1 && self) return self->m_id;
    // The kind check comes before m_id is used because other may be an object that is not an
    // instance; -2 then stays as it is.
    if (target == -2 && other && other->m_objectKind == OBJECT_KIND_INSTANCE) return other->m_id;
    return target;
}
}  // namespace

// Shared by the position_meeting built-in and compiled game code, so both take the same rounding
// and the same reading of -1 and -2. It applies Instance_OfSelf itself, and callers can pass self
// as they received it.
bool Game_PositionMeeting(CInstance* self, CInstance* other, float x, float y, int32_t target)
{
    // The names are resolved before the tree is prepared, so that the preparation and the query
    // below both see the same target.
    target = GameCollision_NamedTarget(Instance_OfSelf(self), other, target);
    // The tree serves the target: the point is taken in whole pixels, towards zero.
    if (Collision_PrepareTree(target, nullptr) == 1) {
        // Truncation differs from rounding down for negative positions: 10.7 becomes 10, and -3.6
        // becomes -3 rather than -4. When the preparation returns anything but 1, the fractions
        // are kept.
        x = std::trunc(x);
        y = std::trunc(y);
    }
    return Command_PositionMeeting(x, y, target);
}

// ---- single-result queries ----

void F_collision_point(RValue& result, CInstance* self, CInstance*, int, RValue* args)
{
    // The final nullptr is the list slot. The list form calls the same command with a real list
    // there, so a change to the argument order has to be made in both places.
    GameCollision_SetId(result, Command_CollisionPoint(Instance_OfSelf(self), Arg_GetFloat(args, 0),
                                                       Arg_GetFloat(args, 1), Game_ArgTarget(args, 2),
                                                       Arg_GetBool(args, 3), Arg_GetBool(args, 4), nullptr));
}

// Four coordinates come first here, which moves the target to argument 4 and the two flags to 5
// and 6. The ellipse and line forms share this layout.
void F_collision_rectangle(RValue& result, CInstance* self, CInstance*, int, RValue* args)
{
    GameCollision_SetId(result, Command_CollisionRectangle(
                                    Instance_OfSelf(self), Arg_GetFloat(args, 0), Arg_GetFloat(args, 1),
                                    Arg_GetFloat(args, 2), Arg_GetFloat(args, 3), Game_ArgTarget(args, 4),
                                    Arg_GetBool(args, 5), Arg_GetBool(args, 6), nullptr));
}

// A circle has three numbers instead of four, so the target and flags sit one place earlier than
// in the ellipse form, at 3, 4 and 5.
void F_collision_circle(RValue& result, CInstance* self, CInstance*, int, RValue* args)
{
    float b[4];
    GameCollision_CircleBox(args, b);
    GameCollision_SetId(result, Command_CollisionEllipse(Instance_OfSelf(self), b[0], b[1], b[2], b[3],
                                                         Game_ArgTarget(args, 3), Arg_GetBool(args, 4),
                                                         Arg_GetBool(args, 5), nullptr));
}

// Takes the corners of the box directly, where collision_circle derives them from a centre and
// radius; both end in the same command.
void F_collision_ellipse(RValue& result, CInstance* self, CInstance*, int, RValue* args)
{
    GameCollision_SetId(result, Command_CollisionEllipse(
                                    Instance_OfSelf(self), Arg_GetFloat(args, 0), Arg_GetFloat(args, 1),
                                    Arg_GetFloat(args, 2), Arg_GetFloat(args, 3), Game_ArgTarget(args, 4),
                                    Arg_GetBool(args, 5), Arg_GetBool(args, 6), nullptr));
}

// The four numbers are passed on as the two end points in the order the script gave them.
void F_collision_line(RValue& result, CInstance* self, CInstance*, int, RValue* args)
{
    GameCollision_SetId(
        result, Command_CollisionLine(Instance_OfSelf(self), Arg_GetFloat(args, 0), Arg_GetFloat(args, 1),
                                      Arg_GetFloat(args, 2), Arg_GetFloat(args, 3), Game_ArgTarget(args, 4),
                                      Arg_GetBool(args, 5), Arg_GetBool(args, 6), nullptr));
}

// ---- list forms ----

void F_collision_point_list(RValue& result, CInstance* self, CInstance*, int, RValue* args)
{
    // The queried point is also the reference point for sorting. The lambda captures nothing,
    // which lets it convert to the plain function pointer TGameCollisionQuery; that is why it
    // reads its numbers again from the argument array.
    GameCollision_ListForm(result, Instance_OfSelf(self), args, 5, Arg_GetFloat(args, 0),
                           Arg_GetFloat(args, 1), [](CInstance* s, const RValue* a, CDS_List* found) {
                               Command_CollisionPoint(s, Arg_GetFloat(a, 0), Arg_GetFloat(a, 1),
                                                      Game_ArgTarget(a, 2), Arg_GetBool(a, 3),
                                                      Arg_GetBool(a, 4), found);
                           });
}

void F_collision_rectangle_list(RValue& result, CInstance* self, CInstance*, int, RValue* args)
{
    // The nearest-first order is measured from the middle of the rectangle. Corners (0, 0) and
    // (40, 20) give (20, 10), and swapping the corners gives the same point.
    const float cx = (Arg_GetFloat(args, 0) + Arg_GetFloat(args, 2)) / 2;
    const float cy = (Arg_GetFloat(args, 1) + Arg_GetFloat(args, 3)) / 2;
    GameCollision_ListForm(
        result, Instance_OfSelf(self), args, 7, cx, cy, [](CInstance* s, const RValue* a, CDS_List* found) {
            Command_CollisionRectangle(s, Arg_GetFloat(a, 0), Arg_GetFloat(a, 1), Arg_GetFloat(a, 2),
                                       Arg_GetFloat(a, 3), Game_ArgTarget(a, 4), Arg_GetBool(a, 5),
                                       Arg_GetBool(a, 6), found);
        });
}

void F_collision_circle_list(RValue& result, CInstance* self, CInstance*, int, RValue* args)
{
    // The first two arguments are already the centre, so they serve as the reference point
    // directly, and the box is only worked out inside the query.
    GameCollision_ListForm(result, Instance_OfSelf(self), args, 6, Arg_GetFloat(args, 0),
                           Arg_GetFloat(args, 1), [](CInstance* s, const RValue* a, CDS_List* found) {
                               float b[4];
                               GameCollision_CircleBox(a, b);
                               Command_CollisionEllipse(s, b[0], b[1], b[2], b[3], Game_ArgTarget(a, 3),
                                                        Arg_GetBool(a, 4), Arg_GetBool(a, 5), found);
                           });
}

void F_collision_ellipse_list(RValue& result, CInstance* self, CInstance*, int, RValue* args)
{
    // The middle of the box is the centre of the ellipse, so ordering works as in the rectangle
    // form.
    const float cx = (Arg_GetFloat(args, 0) + Arg_GetFloat(args, 2)) / 2;
    const float cy = (Arg_GetFloat(args, 1) + Arg_GetFloat(args, 3)) / 2;
    GameCollision_ListForm(
        result, Instance_OfSelf(self), args, 7, cx, cy, [](CInstance* s, const RValue* a, CDS_List* found) {
            Command_CollisionEllipse(s, Arg_GetFloat(a, 0), Arg_GetFloat(a, 1), Arg_GetFloat(a, 2),
                                     Arg_GetFloat(a, 3), Game_ArgTarget(a, 4), Arg_GetBool(a, 5),
                                     Arg_GetBool(a, 6), found);
        });
}

void F_collision_line_list(RValue& result, CInstance* self, CInstance*, int, RValue* args)
{
    // Ordering is measured from the line's first end point, not its middle, so hits come out by
    // distance from where the line starts. Swapping the end points can therefore change the order
    // of the list.
    GameCollision_ListForm(result, Instance_OfSelf(self), args, 7, Arg_GetFloat(args, 0),
                           Arg_GetFloat(args, 1), [](CInstance* s, const RValue* a, CDS_List* found) {
                               Command_CollisionLine(s, Arg_GetFloat(a, 0), Arg_GetFloat(a, 1),
                                                     Arg_GetFloat(a, 2), Arg_GetFloat(a, 3),
                                                     Game_ArgTarget(a, 4), Arg_GetBool(a, 5),
                                                     Arg_GetBool(a, 6), found);
                           });
}

// ---- placing self ----

void F_instance_place(RValue& result, CInstance* self, CInstance*, int, RValue* args)
{
    CInstance* me = Instance_OfSelf(self);
    // A missing or destroyed self never reaches the command; the result is then -4, just as when
    // nothing is met.
    const bool live = me && !me->IsDestroyed();
    GameCollision_SetId(result, live ? Command_InstancePlace(me, Arg_GetFloat(args, 0), Arg_GetFloat(args, 1),
                                                             Game_ArgTarget(args, 2), nullptr)
                                     : nullptr);
}

void F_instance_place_list(RValue& result, CInstance* self, CInstance*, int, RValue* args)
{
    CInstance* me = Instance_OfSelf(self);
    // A self that is missing or destroyed is passed as null instead of returning early. The list
    // is still checked, nothing is added, and the result is 0 rather than the -4 of the single
    // form.
    GameCollision_ListForm(result, me && !me->IsDestroyed() ? me : nullptr, args, 3, Arg_GetFloat(args, 0),
                           Arg_GetFloat(args, 1), [](CInstance* s, const RValue* a, CDS_List* found) {
                               if (s)
                                   Command_InstancePlace(s, Arg_GetFloat(a, 0), Arg_GetFloat(a, 1),
                                                         Game_ArgTarget(a, 2), found);
                           });
}

void F_instance_position(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    GameCollision_SetId(result, Command_InstancePosition(Arg_GetFloat(args, 0), Arg_GetFloat(args, 1),
                                                         Game_ArgTarget(args, 2), nullptr));
}

void F_instance_position_list(RValue& result, CInstance* self, CInstance*, int, RValue* args)
{
    // The query works from the point and target alone. Self is handed over only to fit the shared
    // signature, and the lambda leaves it unnamed.
    GameCollision_ListForm(result, self, args, 3, Arg_GetFloat(args, 0), Arg_GetFloat(args, 1),
                           [](CInstance*, const RValue* a, CDS_List* found) {
                               Command_InstancePosition(Arg_GetFloat(a, 0), Arg_GetFloat(a, 1),
                                                        Game_ArgTarget(a, 2), found);
                           });
}

void F_place_meeting(RValue& result, CInstance* self, CInstance* other, int, RValue* args)
{
    CInstance* me = Instance_OfSelf(self);
    const float x = Arg_GetFloat(args, 0), y = Arg_GetFloat(args, 1);
    // The target is resolved against the converted self, so -1 becomes this instance's own id. If
    // there is no self, the -1 remains, and the check on me below gives false.
    const int32_t target = GameCollision_NamedTarget(me, other, Game_ArgTarget(args, 2));
    // A target of -4 is the value the instance queries return for no instance, so passing such a
    // result straight in gives false without a query. The tests on me must stay ahead of the
    // command.
    const bool meets = target != -4 && me && !me->IsDestroyed() && Command_PlaceMeeting(me, x, y, target);
    GameCollision_SetBool(result, meets);
}

void F_place_free(RValue& result, CInstance* self, CInstance*, int, RValue* args)
{
    // Game_PlaceFree converts self and checks for destruction itself, so self goes in as received.
    GameCollision_SetBool(result, Game_PlaceFree(self, Arg_GetFloat(args, 0), Arg_GetFloat(args, 1)));
}

void F_place_empty(RValue& result, CInstance* self, CInstance*, int argc, RValue* args)
{
    CInstance* me = Instance_OfSelf(self);
    // The third argument is optional, which is why the table registers this built-in with -1 and
    // argc is tested before args[2] is read. Without it the target is -3, as in position_empty.
    const int32_t target = argc > 2 ? Game_ArgTarget(args, 2) : -3;
    // No live instance counts as an empty place, so the result is true. place_meeting answers
    // false in the same situation, so each reports no contact.
    const bool empty = !me || me->IsDestroyed() ||
                       Command_PlaceEmpty(me, Arg_GetFloat(args, 0), Arg_GetFloat(args, 1), target);
    GameCollision_SetBool(result, empty);
}

void F_place_snapped(RValue& result, CInstance* self, CInstance*, int, RValue* args)
{
    // The two floats are the snap steps, and no destroyed check is made here, unlike in the
    // neighbouring placing built-ins.
    GameCollision_SetBool(
        result, Command_PlaceSnapped(Instance_OfSelf(self), Arg_GetFloat(args, 0), Arg_GetFloat(args, 1)));
}

// ---- positions ----

void F_position_meeting(RValue& result, CInstance* self, CInstance* other, int, RValue* args)
{
    const bool meets = Game_PositionMeeting(self, other, Arg_GetFloat(args, 0), Arg_GetFloat(args, 1),
                                            Game_ArgTarget(args, 2));
    // The result is filled in by hand to give it the kind VALUE_BOOL. What it held before must be
    // released first, because overwriting the fields would lose it.
    RValue_Free(&result);
    result.m_real = meets ? 1 : 0;
    result.m_flags = 0;
    result.m_kind = VALUE_BOOL;
}

void F_position_empty(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    // The answer is the negation of a meeting with target -3. It calls the command directly, so
    // the truncation in Game_PositionMeeting does not apply to this point.
    GameCollision_SetBool(result, !Command_PositionMeeting(Arg_GetFloat(args, 0), Arg_GetFloat(args, 1), -3));
}

// Acts by position rather than on self, and leaves result untouched.
void F_position_change(RValue&, CInstance*, CInstance*, int, RValue* args)
{
    Command_ChangeAtPosition(Arg_GetFloat(args, 0), Arg_GetFloat(args, 1), Game_ArgTarget(args, 2),
                             Arg_GetBool(args, 3));
}

void F_position_destroy(RValue&, CInstance*, CInstance*, int, RValue* args)
{
    Command_PositionDestroy(Arg_GetFloat(args, 0), Arg_GetFloat(args, 1));
}

// Passes other on beside self and leaves the target as the script gave it;
// GameCollision_NamedTarget is not applied here.
void F_distance_to_object(RValue& result, CInstance* self, CInstance* other, int, RValue* args)
{
    RValue_SetReal(&result, Command_DistanceToObject(Instance_OfSelf(self), other, Game_ArgTarget(args, 0)));
}

// The distance is returned as a real with its fraction kept.
void F_distance_to_point(RValue& result, CInstance* self, CInstance*, int, RValue* args)
{
    RValue_SetReal(&result, Command_DistanceToPoint(Instance_OfSelf(self), Arg_GetFloat(args, 0),
                                                    Arg_GetFloat(args, 1)));
}

// ---- geometry ----

void F_point_in_circle(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    // The point comes first and the shape after it, and the answer is reduced to 1 or 0. The
    // geometry built-ins depend on no instance.
    GameCollision_SetBool(
        result, Geom_PointInCircle(Arg_GetFloat(args, 0), Arg_GetFloat(args, 1), Arg_GetFloat(args, 2),
                                   Arg_GetFloat(args, 3), Arg_GetFloat(args, 4)));
}

void F_point_in_rectangle(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    GameCollision_SetBool(
        result, Geom_PointInRectangle(Arg_GetFloat(args, 0), Arg_GetFloat(args, 1), Arg_GetFloat(args, 2),
                                      Arg_GetFloat(args, 3), Arg_GetFloat(args, 4), Arg_GetFloat(args, 5)));
}

void F_point_in_triangle(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    GameCollision_SetBool(
        result, Geom_PointInTriangle(Arg_GetFloat(args, 0), Arg_GetFloat(args, 1), Arg_GetFloat(args, 2),
                                     Arg_GetFloat(args, 3), Arg_GetFloat(args, 4), Arg_GetFloat(args, 5),
                                     Arg_GetFloat(args, 6), Arg_GetFloat(args, 7)));
}

void F_rectangle_in_circle(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    // The rectangle_in_ family writes the returned number as it is instead of passing it through
    // GameCollision_SetBool, so a result other than 0 and 1 reaches the script unchanged.
    RValue_SetReal(&result,
                   Geom_RectangleInCircle(Arg_GetFloat(args, 0), Arg_GetFloat(args, 1), Arg_GetFloat(args, 2),
                                          Arg_GetFloat(args, 3), Arg_GetFloat(args, 4), Arg_GetFloat(args, 5),
                                          Arg_GetFloat(args, 6)));
}

void F_rectangle_in_rectangle(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    RValue_SetReal(&result, Geom_RectangleInRectangle(Arg_GetFloat(args, 0), Arg_GetFloat(args, 1),
                                                      Arg_GetFloat(args, 2), Arg_GetFloat(args, 3),
                                                      Arg_GetFloat(args, 4), Arg_GetFloat(args, 5),
                                                      Arg_GetFloat(args, 6), Arg_GetFloat(args, 7)));
}

// The first four numbers are the rectangle and the other six are the three corners of the
// triangle, ten in all.
void F_rectangle_in_triangle(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    RValue_SetReal(
        &result, Geom_RectangleInTriangle(Arg_GetFloat(args, 0), Arg_GetFloat(args, 1), Arg_GetFloat(args, 2),
                                          Arg_GetFloat(args, 3), Arg_GetFloat(args, 4), Arg_GetFloat(args, 5),
                                          Arg_GetFloat(args, 6), Arg_GetFloat(args, 7), Arg_GetFloat(args, 8),
                                          Arg_GetFloat(args, 9)));
}

// The number in each row is the argument count, and it has to cover the highest index the handler
// reads: collision_point reads args[0] to args[4] and has 5. The -1 of place_empty marks a varying
// count. The extern declaration in the header gives this const array external linkage; without it
// the registrar could not link to it.
const TBuiltinReg kGameCollisionBuiltins[] = {
    {"collision_point", F_collision_point, 5},
    {"collision_rectangle", F_collision_rectangle, 7},
    {"collision_circle", F_collision_circle, 6},
    {"collision_ellipse", F_collision_ellipse, 7},
    {"collision_line", F_collision_line, 7},
    {"collision_point_list", F_collision_point_list, 7},
    {"collision_rectangle_list", F_collision_rectangle_list, 9},
    {"collision_circle_list", F_collision_circle_list, 8},
    {"collision_ellipse_list", F_collision_ellipse_list, 9},
    {"collision_line_list", F_collision_line_list, 9},
    {"instance_place", F_instance_place, 3},
    {"instance_place_list", F_instance_place_list, 5},
    {"instance_position", F_instance_position, 3},
    {"instance_position_list", F_instance_position_list, 5},
    {"place_meeting", F_place_meeting, 3},
    {"place_free", F_place_free, 2},
    {"place_empty", F_place_empty, -1},
    {"place_snapped", F_place_snapped, 2},
    {"position_meeting", F_position_meeting, 3},
    {"position_empty", F_position_empty, 2},
    {"position_change", F_position_change, 4},
    {"position_destroy", F_position_destroy, 2},
    {"distance_to_object", F_distance_to_object, 1},
    {"distance_to_point", F_distance_to_point, 2},
    {"point_in_circle", F_point_in_circle, 5},
    {"point_in_rectangle", F_point_in_rectangle, 6},
    {"point_in_triangle", F_point_in_triangle, 8},
    {"rectangle_in_circle", F_rectangle_in_circle, 7},
    {"rectangle_in_rectangle", F_rectangle_in_rectangle, 8},
    {"rectangle_in_triangle", F_rectangle_in_triangle, 10},
};
// Worked out from the array at compile time, so adding or removing a row needs no second edit. It
// must stay in this file, where the array's size is known.
const size_t kGameCollisionBuiltinCount = sizeof kGameCollisionBuiltins / sizeof kGameCollisionBuiltins[0];
