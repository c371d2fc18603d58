// The object registry: every object of the game under its index, in a chained hash of 512
// buckets (objects are fetched by index at every creation, dispatch and collision test).
#include "Files/Base/Console.h"
#include "Files/Object/Instance_Class.h"
#include "Files/Object/Object_Class.h"
#include "Platform/Timing.h"

#include <string>
#include <vector>

CObjectRegistry g_objects;
bool g_objectLinksStale = false;
uint64_t g_objectEventChanges = 0;

namespace {
constexpr int32_t kObjectRegistry_Buckets = 512;

// Every object in table order: buckets 0 to 511, each from its first node to its last.
template <typename Visit>
void ObjectRegistry_Each(Visit visit)
{
    // The next node is read only after the visit returns, so a visit must not delete nodes of this
    // table.
    CHash<CObject>& table = g_objects.Table();
    for (int32_t b = 0; b < table.BucketCount(); ++b)
        for (auto* n = table.BucketAt(b).head; n; n = n->next)
            if (n->value) visit(n->value);
}

void ObjectRegistry_Link(bool log)
{
    g_objectLinksStale = false;
    // A second linking (objects made by hand) starts from the objects' own events.
    ObjectRegistry_Each([](CObject* o) {
        o->RemoveInheritedEvents();
        o->m_flags &= ~kObjectFlagCollisionsExpanded;
        o->m_parentObject = nullptr;
        o->m_children.Reset();
        o->m_descendantInstances.Clear();
    });
    // Parents are resolved in a pass of their own, once every object has been reset; in a single
    // pass a later reset would wipe children already inserted.
    ObjectRegistry_Each([](CObject* o) {
        if (o->m_parent < 0 || o->m_parent >= kObjectIndexLimit) return;
        CObject* parent = Object_FindByIndex(o->m_parent);
        // A missing parent, or an object naming itself, leaves the object a root.
        if (!parent || parent == o) return;
        o->m_parentObject = parent;
        parent->m_children.Insert(o->m_index, o);
    });
    ObjectRegistry_Each([](CObject* o) {
        // Each object's instances go to its own list and to those of its ancestors. The hop limit
        // ends the walk when parents form a ring: with a count of 2 it visits at most 3 objects.
        int hops = 0;
        for (CObject* a = o; a && hops <= g_objects.Count(); a = a->m_parentObject, ++hops)
            a->m_descendantInstances.AppendAll(o->m_instances);
    });
    // The measured time covers inheritance as well as expansion, and every object has inherited
    // before the first one expands.
    const int64_t start = Timing_NowMicroseconds();
    ObjectRegistry_Each([](CObject* o) { o->InheritEvents(); });
    ObjectRegistry_Each([](CObject* o) { o->ExpandCollisionEvents(); });
    if (log)
        g_debugConsole->Output("Collision Event time(microsecs)=%ld\n",
                               long(Timing_NowMicroseconds() - start));
}
}  // namespace

CHash<CObject>& CObjectRegistry::Table()
{
    // Made on first use and never deleted, so the table can be used while other statics are being
    // built or torn down.
    static auto* table = new CHash<CObject>(kObjectRegistry_Buckets);
    return *table;
}

void Object_Init()
{
    Object_Free();
}

void Object_LinkAll()
{
    ObjectRegistry_Link(false);
}

void Object_LinkAfterLoad()
{
    ObjectRegistry_Link(true);
}

CObject* Object_FindByIndex(int32_t index)
{
    return g_objects.Table().Find(index);
}

bool Object_Exists(int32_t index)
{
    return Object_FindByIndex(index) != nullptr;
}

const char* Object_Name(int32_t index)
{
    const CObject* object = Object_FindByIndex(index);
    return object ? object->m_name.c_str() : "<undefined>";
}

int32_t Object_Find(const char* name)
{
    if (!name) return -1;
    int32_t found = -1;
    ObjectRegistry_Each([&](CObject* o) {
        // When names repeat, the first in table order wins; the walk still runs to its end.
        if (found < 0 && !o->m_name.empty() && o->m_name == name) found = o->m_index;
    });
    return found;
}

int32_t Object_Add()
{
    // Object_Delete does not lower the count, so a deleted object's index is not handed out again
    // until Object_Free sets the count to 0.
    const int32_t index = g_objects.Count();
    auto* object = new CObject(index);
    object->SetNameNoCopy("__newobject" + std::to_string(index));
    g_objects.Table().Insert(index, object);
    Object_NoteEventChange();
    g_objects.SetCount(index + 1);
    return index;
}

CObject* Object_Add(const char* name, int32_t parent)
{
    CObject* object = Object_FindByIndex(Object_Add());
    object->SetName(name);
    object->m_parent = parent;
    // Nothing is linked here: the parent is only a number until a linking resolves it and clears
    // this flag.
    g_objectLinksStale = true;
    return object;
}

void Object_Insert(int32_t index, CObject* object)
{
    g_objects.Table().Insert(index, object);
    Object_NoteEventChange();
}

uint64_t g_objectRemovals = 0;

bool Object_Delete(int32_t index)
{
    CObject* object = Object_FindByIndex(index);
    // An index with no object counts as deleted already.
    if (!object) return true;
    ++g_objectRemovals;
    Object_NoteEventChange();
    // Mended: nothing may keep pointing at the object or its events once it is gone.
    ObjectRegistry_Each([&](CObject* o) {
        if (o == object) return;
        // Keys are gathered first and removed afterwards, so the table does not change under the
        // cursor. The events sought are those that other objects hold but this one owns.
        std::vector<int64_t> keys;
        int32_t cursor = 0;
        int64_t key = 0;
        CEvent* event = nullptr;
        while (o->Events().Next(&cursor, &key, &event))
            if (event->m_owner == index) keys.push_back(key);
        for (int64_t k : keys) o->Events().Remove(k);
        if (o->m_parentObject == object) o->m_parentObject = nullptr;
        o->m_children.Remove(index);
    });
    g_objects.Table().Delete(index);
    delete object;
    return true;
}

bool Object_Prepare()
{
    g_startupConsole->Output("Preparing %d objects:\n", int(g_objects.Count()));
    return true;
}

void Object_ClearAllInstanceLists()
{
    ObjectRegistry_Each([](CObject* o) { o->ClearInstanceLists(); });
}

void Object_Free()
{
    ++g_objectRemovals;
    Object_NoteEventChange();
    g_objects.Table().Clear(1);
    g_objects.SetCount(0);
    g_objectLinksStale = false;
}

void Object_FreeAll()
{
    Object_Free();
}
