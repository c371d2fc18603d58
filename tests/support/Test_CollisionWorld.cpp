/*
 * Builds a small room of sprites, objects and instances in the engine's global tables and logs the
 * collision events that run. Sprites, objects and their handlers go in first; Ready then starts
 * the game and builds the event lists, and Add calls it when no room is current. One event
 * function serves the bound pairs: it logs the two ids, then runs the extra action stored for the
 * pair. Log and extras are file-level, so two worlds must not be alive together.
 */
#include "support/Test_CollisionWorld.h"

#include "Files/Code/Code_Compiled.h"
#include "Files/Code/Code_Record.h"
#include "Files/Collision/Collision_Tree.h"
#include "Files/Object/Instance_Class.h"
#include "Files/Object/Object_Class.h"
#include "Files/Room/Room_Class.h"
#include "Files/Run/Run_Events.h"
#include "Main/Quillborn_Settings.h"
#include "Files/Sprite/Sprite_Class.h"
#include "Files/Sprite/Sprite_Main.h"

#include <map>

namespace {
std::string TestCollisionWorld_log;
// The extra action of each object's Collision events, by (object, other).
std::map<std::pair<int32_t, int32_t>, void (*)(CInstance*, CInstance*)> TestCollisionWorld_extras;

void TestCollisionWorld_Event(CInstance* self, CInstance* other, RValue*, int, RValue**)
{
    TestCollisionWorld_log += std::to_string(self->m_id) + "-" + std::to_string(other->m_id) + " ";
    // The key comes from the running event's context, not from self and other, to match what
    // OnCollision stored: the object and the subtype it was bound with.
    const TEventContext& c = Event_CurrentContext();
    auto found = TestCollisionWorld_extras.find({c.objectIndex, c.eventSubtype});
    if (found != TestCollisionWorld_extras.end() && found->second) found->second(self, other);
}
const TCompiledFunction kTestCollisionWorld_EventFn = {"qbs_Object_collision_test", TestCollisionWorld_Event};
}  // namespace

CCollisionWorld::CCollisionWorld(bool tracking) : m_world(false), m_savedTracking(g_options.collisionTracking)
{
    g_options.collisionTracking = tracking;
    TestCollisionWorld_log.clear();
    TestCollisionWorld_extras.clear();
    Room_FreeAll();
    Object_FreeAll();
    Sprite_Free();
    Collision_RebuildTree(true);
}

CCollisionWorld::~CCollisionWorld()
{
    // Rooms go first because their instances refer to objects and sprites. The event lists are
    // rebuilt after the objects are freed, so they do not keep the old events.
    Room_FreeAll();
    Collision_ResetTree();
    Collision_RebuildTree(true);
    Object_FreeAll();
    Object_BuildEventLists();
    Sprite_Free();
    g_options.collisionTracking = m_savedTracking;
}

int CCollisionWorld::AddSprite(int w, int h, int ox, int oy, bool rotatedRect, bool precise)
{
    const int index = Sprite_AddEmpty();
    CSprite* sprite = Sprite_Data(index);
    sprite->m_width = w;
    sprite->m_height = h;
    sprite->m_xorigin = ox;
    sprite->m_yorigin = oy;
    // The box edges are inclusive: a sprite 16 wide has its right edge at 15.
    sprite->m_bboxRight = w - 1;
    sprite->m_bboxBottom = h - 1;
    sprite->m_numFrames = 1;
    sprite->m_rotatedRectMask = rotatedRect;
    sprite->m_precise = precise;
    return index;
}

CObject* CCollisionWorld::AddObject(const char* name, int sprite, bool solid, int32_t parent)
{
    CObject* object = Object_Add(name, parent);
    object->m_sprite = sprite;
    object->m_solid = solid;
    object->m_flags |= kCollisionObjectEnabled;
    return object;
}

void CCollisionWorld::OnCollision(CObject* object, int32_t other, void (*extra)(CInstance*, CInstance*))
{
    auto* code = new CCode(-1, 0);
    code->m_compiled = &kTestCollisionWorld_EventFn;
    code->m_name = kTestCollisionWorld_EventFn.m_name;
    object->AddEvent(EVENT_COLLISION, other, std::make_unique<CEvent>(object->m_index, code));
    // Binding a pair again replaces its extra; a null one is stored and skipped when the event
    // runs.
    TestCollisionWorld_extras[{object->m_index, other}] = extra;
}

void CCollisionWorld::Ready()
{
    g_roomOrder = {g_rooms.Add(std::make_unique<CRoom>(), "room_collisions")};
    Game_Start();
    Object_BuildEventLists();
}

CInstance* CCollisionWorld::Add(CObject* object, float x, float y)
{
    // The first instance may start the game, so objects and events must be in before it: Ready
    // builds the event lists once, from what exists then.
    if (!Room_Current()) Ready();
    CInstance* instance = Room_Current()->CreateInstance(x, y, object->m_index);
    if (Collision_TrackingOn())
        Collision_AddNewInstance(instance);
    else
        instance->ComputeBoundingBox(false);
    return instance;
}

void CCollisionWorld::Free(CInstance* instance)
{
    Room_Current()->DeleteInstance(instance);
}

std::vector<CInstance*> CCollisionWorld::Instances() const
{
    std::vector<CInstance*> all;
    for (CInstance* i = Room_Current()->m_active.head; i; i = i->m_next) all.push_back(i);
    return all;
}

std::string& CCollisionWorld::Log()
{
    return TestCollisionWorld_log;
}
