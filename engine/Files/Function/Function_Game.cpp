/*
 * Exposes instance creation, lookup, destruction and activation to scripts. The built-ins turn
 * script values into plain numbers, targets and regions, pass them to the matching Command
 * functions, and turn the answer back into a script value. A few entry points without the built-in
 * signature reach the same commands. Results take one of two routes: a plain id, or an object
 * reference when garbage collection is on. The function at the end registers this table together
 * with the collision, motion and room tables, in an order that fixes the ids.
 */
#include "Files/Function/Function_Game.h"

#include "Files/Code/Code_Args.h"
#include "Files/Code/Code_Function.h"
#include "Files/Code/Code_Value.h"
#include "Files/Command/Command_Game.h"
#include "Files/Command/Command_Instance.h"
#include "Files/Command/Command_Query.h"
#include "Files/Object/Instance_Class.h"
#include "Main/Quillborn_Settings.h"
#include "Files/javascript/Javascript.h"

namespace {
// Answers with a number whatever the garbage collection setting, and with -4 for no instance.
// Game_SetInstanceResult is the variant that may return a reference.
void GameInstance_SetId(RValue& result, const CInstance* instance)
{
    RValue_SetReal(&result, instance ? double(instance->m_id) : -4.0);
}

// The rectangle of the region built-ins from (left, top, width, height, inside).
TActivationRegion GameInstance_Region(const RValue* args)
{
    TActivationRegion r;
    r.x1 = Arg_GetFloat(args, 0);
    r.y1 = Arg_GetFloat(args, 1);
    // Scripts pass a size while the region stores corners: left 10 and width 20 give x1 = 10 and
    // x2 = 30. A negative width is not reordered, so x2 then lies left of x1.
    r.x2 = r.x1 + Arg_GetFloat(args, 2);
    r.y2 = r.y1 + Arg_GetFloat(args, 3);
    r.inside = Arg_GetBool(args, 4);
    return r;
}

// The first row of an array argument as numbers; anything but an array is an empty list.
std::vector<double> GameInstance_List(const RValue* value)
{
    std::vector<double> out;
    if (value->Kind() != VALUE_ARRAY) return out;
    const int32_t n = Array_Length(value);
    for (int32_t i = 0; i < n; ++i) {
        const RValue* item = Array_ElementPtr(value, i);
        // Missing elements and kinds not handled below, such as strings, are skipped, so the list
        // can be shorter than the array and positions need not match.
        if (!item) continue;
        // The object's own kind is checked before the cast, since a script object that is not an
        // instance has no id to read. Instance references are reduced to ids, so a list may mix
        // references and numbers.
        if (item->Kind() == VALUE_OBJECT && item->m_obj && item->m_obj->m_objectKind == OBJECT_KIND_INSTANCE)
            out.push_back(double(static_cast<CInstance*>(item->m_obj)->m_id));
        else if (item->Kind() == VALUE_REAL || item->Kind() == VALUE_BOOL)
            out.push_back(item->m_real);
        else if (item->Kind() == VALUE_INT32)
            out.push_back(item->m_i32);
        else if (item->Kind() == VALUE_INT64)
            out.push_back(double(item->m_i64));
    }
    return out;
}
}  // namespace

// Turns an instance reference into its id and reads other values as an integer. It looks at the
// object pointer without testing the value's kind, so call it for values that hold an object.
int32_t Game_ArgTargetObject(const RValue* args, int index)
{
    const RValue& v = args[index];
    if (v.m_obj && v.m_obj->m_objectKind == OBJECT_KIND_INSTANCE)
        return static_cast<CInstance*>(v.m_obj)->m_id;
    return Arg_GetInt32(args, index);
}

// The caller picks the number that stands for no instance, because the built-ins differ:
// instance_create answers -1, instance_create_layer and instance_find answer -4.
void Game_SetInstanceResult(RValue& result, CInstance* instance, double none)
{
    if (!instance) {
        RValue_SetReal(&result, none);
        return;
    }
    // With garbage collection on, scripts get a reference to the instance instead of its number.
    if (g_loader.gcOn) {
        // Releases what the result held before it is overwritten with the object value.
        RValue_Free(&result);
        JS_MakeObjectValue(&result, instance);
        return;
    }
    RValue_SetReal(&result, double(instance->m_id));
}

// ---- entry points ----

void Game_InstanceDestroy(CInstance* self, CInstance* other, int argc, RValue** args)
{
    const int32_t target = argc > 0 ? Game_ArgTarget(args[0], 0) : -1;
    const bool perform = argc > 1 ? Arg_GetBool(args[1], 0) : true;
    Command_DestroyTarget(self, other, target, perform);
}

bool Game_InstanceExists(CInstance* self, CInstance* other, int32_t target)
{
    return Command_InstanceExists(self, other, target);
}

int Game_InstanceNumber(CInstance* self, CInstance* other, int32_t target)
{
    return Command_CountTarget(self, other, target);
}

void Game_InstanceChange(CInstance* instance, int32_t object, bool performEvents)
{
    // Instance_OfSelf is applied here, so callers pass self as they received it.
    Command_ChangeInstance(Instance_OfSelf(instance), object, performEvents);
}

// ---- built-ins ----

void F_instance_create(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    const float x = Arg_GetFloat(args, 0), y = Arg_GetFloat(args, 1);
    // A failed creation is reported as -1, unlike the layer variant with its -4.
    Game_SetInstanceResult(result, Command_CreateInstance(Game_ArgTarget(args, 2), x, y), -1);
}

void F_instance_create_depth(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    // The depth sits between the position and the object, which moves the object to index 3.
    const float x = Arg_GetFloat(args, 0), y = Arg_GetFloat(args, 1), depth = Arg_GetFloat(args, 2);
    Game_SetInstanceResult(result, Command_CreateInstanceDepth(Game_ArgTarget(args, 3), x, y, depth), -1);
}

void F_instance_create_layer(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    const float x = Arg_GetFloat(args, 0), y = Arg_GetFloat(args, 1);
    const int32_t object = Game_ArgTarget(args, 3);
    // The layer may be given by name or by number. The kind of the value decides, so a string such
    // as "5" is looked up as a name and not as layer 5.
    CInstance* made = args[2].Kind() == VALUE_STRING
                          ? Command_CreateInstanceLayerName(object, x, y, Arg_GetString(args, 2))
                          : Command_CreateInstanceLayer(object, x, y, Arg_GetInt32(args, 2));
    Game_SetInstanceResult(result, made, -4);
}

void F_instance_copy(RValue& result, CInstance* self, CInstance*, int, RValue* args)
{
    // Returns the id of the copy as a number even when garbage collection is on.
    GameInstance_SetId(result, Command_InstanceCopy(Instance_OfSelf(self), Arg_GetBool(args, 0)));
}

void F_instance_change(RValue&, CInstance* self, CInstance*, int, RValue* args)
{
    // Self goes on untouched because Game_InstanceChange converts it itself.
    Game_InstanceChange(self, Game_ArgTarget(args, 0), Arg_GetBool(args, 1));
}

void F_instance_destroy(RValue&, CInstance* self, CInstance* other, int argc, RValue* args)
{
    // Both arguments are optional, so argc is tested before each is read. Without arguments the
    // target is -1, and the flag defaults to true.
    const int32_t target = argc > 0 ? Game_ArgTarget(args, 0) : -1;
    const bool perform = argc > 1 ? Arg_GetBool(args, 1) : true;
    Command_DestroyTarget(self, other, target, perform);
}

void F_instance_exists(RValue& result, CInstance* self, CInstance* other, int, RValue* args)
{
    RValue_SetReal(&result, Command_InstanceExists(self, other, Game_ArgTarget(args, 0)) ? 1 : 0);
}

void F_instance_number(RValue& result, CInstance* self, CInstance* other, int, RValue* args)
{
    RValue_SetReal(&result, Command_CountTarget(self, other, Game_ArgTarget(args, 0)));
}

void F_instance_find(RValue& result, CInstance* self, CInstance* other, int, RValue* args)
{
    const int32_t target = Game_ArgTarget(args, 0);
    // The second argument is the index of the match wanted. No match gives -4, not the -1 of
    // instance_create.
    Game_SetInstanceResult(result, Command_InstanceFind(self, other, target, Arg_GetInt32(args, 1)), -4);
}

void F_instance_nearest(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    const float x = Arg_GetFloat(args, 0), y = Arg_GetFloat(args, 1);
    // Gives a plain id, whereas instance_find may hand back a reference for the same instance.
    GameInstance_SetId(result, Command_InstanceNearest(x, y, Game_ArgTarget(args, 2)));
}

void F_instance_furthest(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    const float x = Arg_GetFloat(args, 0), y = Arg_GetFloat(args, 1);
    GameInstance_SetId(result, Command_InstanceFurthest(x, y, Game_ArgTarget(args, 2)));
}

void F_instance_id_get(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    GameInstance_SetId(result, Command_InstanceAt(Arg_GetInt32(args, 0)));
}

void F_instance_activate_all(RValue&, CInstance*, CInstance*, int, RValue*)
{
    Command_ActivateAll();
}

void F_instance_activate_object(RValue&, CInstance* self, CInstance* other, int, RValue* args)
{
    Command_ActivateObject(self, other, Game_ArgTarget(args, 0));
}

void F_instance_activate_region(RValue&, CInstance*, CInstance*, int, RValue* args)
{
    Command_ActivateRegion(GameInstance_Region(args));
}

void F_instance_deactivate_all(RValue&, CInstance* self, CInstance*, int, RValue* args)
{
    Command_DeactivateAll(Instance_OfSelf(self), Arg_GetBool(args, 0));
}

void F_instance_deactivate_object(RValue&, CInstance* self, CInstance* other, int, RValue* args)
{
    Command_DeactivateObject(self, other, Game_ArgTarget(args, 0));
}

void F_instance_deactivate_region(RValue&, CInstance* self, CInstance*, int, RValue* args)
{
    // Arguments 0 to 4 describe the rectangle and are read by GameInstance_Region, so the flag
    // comes at index 5.
    Command_DeactivateRegion(Instance_OfSelf(self), GameInstance_Region(args), Arg_GetBool(args, 5));
}

void F_instance_deactivate_region_special(RValue&, CInstance* self, CInstance*, int, RValue* args)
{
    // Starts from the same rectangle as the ordinary call and adds two lists of ids from arguments
    // 6 and 7. An argument that is not an array gives an empty list.
    TActivationRegion region = GameInstance_Region(args);
    region.special = true;
    region.keep = GameInstance_List(&args[6]);
    region.always = GameInstance_List(&args[7]);
    Command_DeactivateRegion(Instance_OfSelf(self), region, Arg_GetBool(args, 5));
}

// The order is behaviour: a built-in's id is its index in the global table.
const TBuiltinReg kGameInstanceBuiltins[] = {
    {"instance_create", F_instance_create, 3},
    {"instance_create_depth", F_instance_create_depth, 4},
    {"instance_create_layer", F_instance_create_layer, 4},
    {"instance_copy", F_instance_copy, 1},
    {"instance_change", F_instance_change, 2},
    {"instance_destroy", F_instance_destroy, -1},
    {"instance_exists", F_instance_exists, 1},
    {"instance_number", F_instance_number, 1},
    {"instance_find", F_instance_find, 2},
    {"instance_nearest", F_instance_nearest, 3},
    {"instance_furthest", F_instance_furthest, 3},
    {"instance_id_get", F_instance_id_get, 1},
    {"instance_activate_all", F_instance_activate_all, 0},
    {"instance_activate_object", F_instance_activate_object, 1},
    {"instance_activate_region", F_instance_activate_region, 5},
    {"instance_deactivate_all", F_instance_deactivate_all, 1},
    {"instance_deactivate_object", F_instance_deactivate_object, 1},
    {"instance_deactivate_region", F_instance_deactivate_region, 6},
    {"instance_deactivate_region_special", F_instance_deactivate_region_special, 8},
};
// Follows the table's length by itself, so a new row needs no change here.
const size_t kGameInstanceBuiltinCount = sizeof kGameInstanceBuiltins / sizeof kGameInstanceBuiltins[0];

// The call order is part of the ids. If the global table already held 100 entries, instance_create
// would get 100, instance_copy 103, and the collision table would start at 119 after the 19 rows
// above. Adding a row or swapping two calls shifts the ids that follow.
void Game_RegisterFunctions()
{
    Code_Function_RegisterTable(kGameInstanceBuiltins, kGameInstanceBuiltinCount);
    Code_Function_RegisterTable(kGameCollisionBuiltins, kGameCollisionBuiltinCount);
    Code_Function_RegisterTable(kGameMotionBuiltins, kGameMotionBuiltinCount);
    Code_Function_RegisterTable(kGameRoomBuiltins, kGameRoomBuiltinCount);
}
