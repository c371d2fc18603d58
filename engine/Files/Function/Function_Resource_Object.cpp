/*
 * Script builtins that query, change, add and delete objects by index, with the function that
 * builds their table. Getters share one template that supplies a fallback for a missing object,
 * and setters drop the write without a report when the lookup finds nothing. Most setters write
 * straight into the CObject; the parent goes through SetParent, which can refuse it and give a
 * reason. The rows depend on the project format, so they are built at run time in a file-level
 * vector that the returned table points into.
 */
#include "Files/Function/Function_Resource.h"

#include "Files/Base/Console.h"
#include "Files/Code/Code_Args.h"
#include "Files/Code/Code_Error.h"
#include "Files/Code/Code_Function.h"
#include "Files/Code/Code_Value.h"
#include "Files/Object/Object_Class.h"
#include "Files/Run/Run_Events.h"

#include <vector>

namespace {
// Takes the index from argument i. The pointer is not const because the setters write through it,
// and it may be null, so they test it first.
CObject* ResourceObject_Arg(const RValue* a, int i)
{
    return Object_FindByIndex(Arg_GetInt32(a, i));
}

// Calls get only for an object that exists. With an unknown index, object_get_sprite answers -1
// and object_get_solid answers 0.
template <class Get>
void ResourceObject_Get(RValue& r, const RValue* a, double missing, Get get)
{
    const CObject* object = ResourceObject_Arg(a, 0);
    RValue_SetReal(&r, object ? double(get(*object)) : missing);
}
}  // namespace

// Serves both object_name and object_get_name.
void F_object_name(RValue& r, CInstance*, CInstance*, int, RValue* a)
{
    RValue_CreateString(&r, Object_Name(Arg_GetInt32(a, 0)));
}
void F_object_exists(RValue& r, CInstance*, CInstance*, int, RValue* a)
{
    RValue_SetReal(&r, Object_Exists(Arg_GetInt32(a, 0)) ? 1 : 0);
}
void F_object_get_sprite(RValue& r, CInstance*, CInstance*, int, RValue* a)
{
    ResourceObject_Get(r, a, -1, [](const CObject& o) { return o.m_sprite; });
}
void F_object_get_solid(RValue& r, CInstance*, CInstance*, int, RValue* a)
{
    ResourceObject_Get(r, a, 0, [](const CObject& o) { return o.m_solid ? 1 : 0; });
}
void F_object_get_visible(RValue& r, CInstance*, CInstance*, int, RValue* a)
{
    ResourceObject_Get(r, a, 0, [](const CObject& o) { return o.m_visible ? 1 : 0; });
}
void F_object_get_persistent(RValue& r, CInstance*, CInstance*, int, RValue* a)
{
    ResourceObject_Get(r, a, 0, [](const CObject& o) { return o.m_persistent ? 1 : 0; });
}
void F_object_get_mask(RValue& r, CInstance*, CInstance*, int, RValue* a)
{
    ResourceObject_Get(r, a, -1, [](const CObject& o) { return o.m_mask; });
}
void F_object_get_parent(RValue& r, CInstance*, CInstance*, int, RValue* a)
{
    ResourceObject_Get(r, a, -1, [](const CObject& o) { return o.m_parent; });
}
void F_object_get_physics(RValue& r, CInstance*, CInstance*, int, RValue* a)
{
    ResourceObject_Get(r, a, 0, [](const CObject& o) { return o.m_usesPhysics ? 1 : 0; });
}
void F_object_get_depth(RValue& r, CInstance*, CInstance*, int, RValue* a)
{
    // -1 is also a depth that object_set_depth can store, so this result alone cannot tell a
    // missing object from one at depth -1; object_exists can.
    ResourceObject_Get(r, a, -1, [](const CObject& o) { return o.m_depth; });
}
void F_object_delete(RValue& r, CInstance*, CInstance*, int, RValue* a)
{
    RValue_SetReal(&r, 0);
    const int32_t index = Arg_GetInt32(a, 0);
    // The || stops at the first failure, so Object_Delete runs only for an index that exists.
    // Either failure gives the same report and leaves the 0 set above.
    if (!Object_Exists(index) || !Object_Delete(index)) {
        Error_ReportFatal("Trying to delete non-existing object.", false);
        return;
    }
    RValue_SetReal(&r, 1);
}
void F_object_is_ancestor(RValue& r, CInstance*, CInstance*, int, RValue* a)
{
    const CObject* object = ResourceObject_Arg(a, 0);
    const int32_t ancestor = Arg_GetInt32(a, 1);
    // A negative ancestor is ruled out before HasAncestor is asked, because F_object_set_parent
    // uses negative numbers for "no parent". The conditional binds last, so the whole && chain
    // chooses between 1 and 0.
    RValue_SetReal(&r, object && ancestor >= 0 && object->HasAncestor(ancestor) ? 1 : 0);
}
void F_object_set_sprite(RValue&, CInstance*, CInstance*, int, RValue* a)
{
    CObject* object = ResourceObject_Arg(a, 0);
    // The value is read before the object is tested, so the argument is converted even when there
    // is nothing to write to. The other setters keep this order.
    const int32_t value = Arg_GetInt32(a, 1);
    if (object) object->m_sprite = value;
}
void F_object_set_mask(RValue&, CInstance*, CInstance*, int, RValue* a)
{
    CObject* object = ResourceObject_Arg(a, 0);
    const int32_t value = Arg_GetInt32(a, 1);
    if (object) object->m_mask = value;
}
void F_object_set_depth(RValue&, CInstance*, CInstance*, int, RValue* a)
{
    CObject* object = ResourceObject_Arg(a, 0);
    const int32_t value = Arg_GetInt32(a, 1);
    if (object) object->m_depth = value;
}
void F_object_set_solid(RValue&, CInstance*, CInstance*, int, RValue* a)
{
    CObject* object = ResourceObject_Arg(a, 0);
    const bool value = Arg_GetBool(a, 1);
    if (object) object->m_solid = value;
}
void F_object_set_visible(RValue&, CInstance*, CInstance*, int, RValue* a)
{
    CObject* object = ResourceObject_Arg(a, 0);
    const bool value = Arg_GetBool(a, 1);
    if (object) object->m_visible = value;
}
void F_object_set_persistent(RValue&, CInstance*, CInstance*, int, RValue* a)
{
    CObject* object = ResourceObject_Arg(a, 0);
    const bool value = Arg_GetBool(a, 1);
    if (object) object->m_persistent = value;
}
void F_object_set_collisions(RValue&, CInstance*, CInstance*, int, RValue* a)
{
    CObject* object = ResourceObject_Arg(a, 0);
    const bool value = Arg_GetBool(a, 1);
    if (!object) return;
    // Changes the collision flag and keeps the other bits. If the flag's bit were 4, flags of 3
    // would become 7 for true, and 7 would go back to 3 for false.
    object->m_flags =
        value ? object->m_flags | kObjectFlagCollisions : object->m_flags & ~kObjectFlagCollisions;
}
void F_object_set_parent(RValue&, CInstance*, CInstance*, int, RValue* a)
{
    const int32_t index = Arg_GetInt32(a, 0), parent = Arg_GetInt32(a, 1);
    CObject* object = Object_FindByIndex(index);
    // Making an object its own parent is ignored without a report, as is a missing object.
    if (index == parent || !object) return;
    const char* why = nullptr;
    // Any negative parent is folded to -1, so -100 and -1 both ask for no parent. A report needs
    // both a refusal and a reason: why starts as null, so a refusal that leaves it null stays
    // silent.
    if (!object->SetParent(parent < 0 ? -1 : parent, &why) && why) Error_ReportFatal(why, false);
}
void F_object_add(RValue& r, CInstance*, CInstance*, int, RValue*)
{
    RValue_SetReal(&r, Object_Add());
}
void F_object_event_clear(RValue& r, CInstance*, CInstance*, int, RValue* a)
{
    // The result is 0 on every path, so a script cannot learn from it whether the event was found.
    RValue_SetReal(&r, 0);
    const CObject* object = ResourceObject_Arg(a, 0);
    const int32_t kind = Arg_GetInt32(a, 1), subtype = Arg_GetInt32(a, 2);
    // An event's code cannot be cleared here; the event lists are still rebuilt.
    if (object && object->GetEvent(kind, subtype)) Object_BuildEventLists();
}
// Kept for old games: it does nothing, and leaves the result as it was.
void F_object_event_add(RValue&, CInstance*, CInstance*, int, RValue*)
{
    g_debugConsole->Output("object_event_add :: deprecated function\n");
}

namespace {
// Lives at file level because the returned table holds only a pointer and a size; a local vector
// would be gone once the function returned.
std::vector<TBuiltinReg> g_resourceObjectRows;
}

TResourceTable ResourceObject_Table(const TResourceFormat& format)
{
    // Assignment replaces the earlier rows, so a second call does not double them. It can also
    // move or overwrite the storage, so a table from an earlier call must not be used after a new
    // one.
    g_resourceObjectRows = {
        {"object_name", F_object_name, 1},
        {"object_exists", F_object_exists, 1},
        {"object_get_name", F_object_name, 1},
        {"object_get_sprite", F_object_get_sprite, 1},
        {"object_get_solid", F_object_get_solid, 1},
        {"object_get_visible", F_object_get_visible, 1},
        {"object_get_persistent", F_object_get_persistent, 1},
        {"object_get_mask", F_object_get_mask, 1},
        {"object_get_parent", F_object_get_parent, 1},
        {"object_get_physics", F_object_get_physics, 1},
        {"object_is_ancestor", F_object_is_ancestor, 2},
        {"object_set_sprite", F_object_set_sprite, 2},
        {"object_set_solid", F_object_set_solid, 2},
        {"object_set_visible", F_object_set_visible, 2},
        {"object_set_persistent", F_object_set_persistent, 2},
        {"object_set_mask", F_object_set_mask, 2},
        {"object_set_parent", F_object_set_parent, 2},
        {"object_set_collisions", F_object_set_collisions, 2},
        {"object_add", F_object_add, 0},
        {"object_delete", F_object_delete, 1},
        {"object_event_clear", F_object_event_clear, 3},
        {"object_event_add", F_object_event_add, 4},
    };
    // Object depths belong to legacy projects: a version-2 project gives depth to layers.
    if (!format.version2) {
        // Both depth rows are added together, giving 24 rows for a legacy project and 22 for a
        // version-2 one. In the latter the two names are not in this table at all.
        g_resourceObjectRows.push_back({"object_get_depth", F_object_get_depth, 1});
        g_resourceObjectRows.push_back({"object_set_depth", F_object_set_depth, 2});
    }
    // The pointer is taken after the last push_back, since growing the vector may move its
    // elements.
    return {g_resourceObjectRows.data(), g_resourceObjectRows.size()};
}
