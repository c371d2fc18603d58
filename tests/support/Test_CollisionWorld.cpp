#include "support/Test_CollisionWorld.h"

#include "Files/Code/Code_Compiled.h"
#include "Files/Code/Code_Record.h"
#include "Files/Collision/Collision_Tree.h"
#include "Files/Object/Instance_Class.h"
#include "Files/Object/Object_Class.h"
#include "Files/Run/Run_Events.h"
#include "Files/Runner/Runner_Options.h"
#include "Files/Sprite/Sprite_Class.h"
#include "Stubs/Instance_Stubs.h"

#include <algorithm>
#include <map>

namespace {
std::string TestCollisionWorld_log;
// The extra action of each object's Collision events, by (object, other).
std::map<std::pair<int32_t, int32_t>, void (*)(CInstance*, CInstance*)> TestCollisionWorld_extras;

void TestCollisionWorld_Event(CInstance* self, CInstance* other, RValue*, int, RValue**)
{
    TestCollisionWorld_log += std::to_string(self->m_id) + "-" + std::to_string(other->m_id) + " ";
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
    Object_FreeAll();
    g_sprites.Clear();
    Collision_ResetTree();
    Collision_RebuildTree(true);
}

CCollisionWorld::~CCollisionWorld()
{
    for (CInstance* instance : m_instances) {
        if (CObject* object = Object_Find(instance->m_objectIndex)) std::erase(object->m_instances, instance);
        delete instance;
    }
    m_instances.clear();
    Collision_ResetTree();
    Collision_RebuildTree(true);
    Object_FreeAll();
    Object_BuildEventLists();
    g_sprites.Clear();
    g_options.collisionTracking = m_savedTracking;
}

int CCollisionWorld::AddSprite(int w, int h, int ox, int oy, bool rotatedRect, bool precise)
{
    auto sprite = std::make_unique<CSprite>();
    sprite->m_width = w;
    sprite->m_height = h;
    sprite->m_xorigin = ox;
    sprite->m_yorigin = oy;
    sprite->m_bboxRight = w - 1;
    sprite->m_bboxBottom = h - 1;
    sprite->m_numFrames = 1;
    sprite->m_rotatedRectMask = rotatedRect;
    sprite->m_precise = precise;
    const int index = g_sprites.Add(std::move(sprite), "spr_test");
    g_sprites.Data(index)->m_index = index;
    return index;
}

CObject* CCollisionWorld::AddObject(const char* name, int sprite, bool solid, int32_t parent)
{
    CObject* object = Object_Add(name, parent);
    object->m_sprite = sprite;
    object->m_solid = solid;
    object->m_flags |= kCollisionObjectEnabled;
    InstanceStubs_AddObject(object->m_index, name, parent < 0 ? -1 : parent);
    return object;
}

void CCollisionWorld::OnCollision(CObject* object, int32_t other, void (*extra)(CInstance*, CInstance*))
{
    auto* code = new CCode(-1, 0);
    code->m_compiled = &kTestCollisionWorld_EventFn;
    code->m_name = kTestCollisionWorld_EventFn.m_name;
    object->AddEvent(EVENT_COLLISION, other, std::make_unique<CEvent>(object->m_index, code));
    TestCollisionWorld_extras[{object->m_index, other}] = extra;
}

void CCollisionWorld::Ready()
{
    Object_BuildEventLists();
}

CInstance* CCollisionWorld::Add(CObject* object, float x, float y)
{
    static int32_t nextId = kInstanceFirstId;
    auto* instance = new CInstance(x, y, nextId++, object->m_index, false);
    instance->m_createCounter = g_eventCounter;
    instance->m_spriteIndex = object->m_sprite;
    if (object->m_solid) instance->m_instanceFlags |= kInstanceFlagSolid;
    instance->m_instanceFlags |= kInstanceFlagBoxDirty;
    object->m_instances.push_back(instance);
    InstanceStubs_Add(TInstanceList::Active, instance);
    m_instances.push_back(instance);
    if (Collision_TrackingOn())
        Collision_AddNewInstance(instance);
    else
        instance->ComputeBoundingBox(false);
    return instance;
}

void CCollisionWorld::Free(CInstance* instance)
{
    if (CObject* object = Object_Find(instance->m_objectIndex)) std::erase(object->m_instances, instance);
    std::erase(m_instances, instance);
    delete instance;
}

std::string& CCollisionWorld::Log()
{
    return TestCollisionWorld_log;
}
