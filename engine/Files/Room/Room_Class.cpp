#include "Files/Room/Room_Class.h"

#include "Files/Code/Code_Record.h"
#include "Files/Object/Instance_Class.h"
#include "Files/Object/Object_Class.h"
#include "Files/Run/Run_Events.h"

#include <algorithm>

CAssetRegistry<CRoom> g_rooms;
std::vector<int32_t> g_roomOrder;
int32_t g_roomNextInstanceId = 100000;

CRoom::~CRoom()
{
    for (CInstance* instance : m_active) {
        if (CObject* object = Object_Find(instance->m_objectIndex))
            object->RemoveInstance(instance);
        delete instance;
    }
    if (m_isTemplate) {
        delete m_creationCode;
        for (TRoomInstance& r : m_records) {
            delete r.creationCode;
            delete r.preCreationCode;
        }
    }
}

void CRoom::CopyFrom(const CRoom& source, std::vector<int32_t>& newIds)
{
    m_isTemplate = false;
    m_name = source.m_name;
    m_width = source.m_width;
    m_height = source.m_height;
    m_speed = source.m_speed;
    m_persistent = source.m_persistent;
    m_creationCode = source.m_creationCode;
    m_records = source.m_records;
    for (const TRoomInstance& r : source.m_records) {
        if (!Object_Find(r.objectIndex)) continue;
        AddInstance(r.x, r.y, r.objectIndex, r.id);
        newIds.push_back(r.id);
    }
}

CInstance* CRoom::AddInstance(double x, double y, int32_t objectIndex, int32_t id)
{
    auto* instance = new CInstance(float(x), float(y), id, objectIndex, false);
    instance->m_x = instance->m_xprevious = x;
    instance->m_y = instance->m_yprevious = y;
    instance->m_createCounter = g_eventCounter;
    if (id >= g_roomNextInstanceId) g_roomNextInstanceId = id + 1;
    if (CObject* object = Object_Find(objectIndex)) {
        object->AddInstance(instance);
        instance->m_depth = float(object->m_depth);
        if (object->m_persistent) instance->m_instanceFlags |= kInstanceFlagPersistent;
    }
    InsertByDepth(instance);
    return instance;
}

void CRoom::InsertByDepth(CInstance* instance)
{
    // After every instance of lower or equal depth: equal depths keep their insertion order.
    const auto at = std::upper_bound(m_active.begin(), m_active.end(), instance->m_depth,
                                     [](float depth, const CInstance* i) { return depth < i->m_depth; });
    m_active.insert(at, instance);
}

CInstance* CRoom::FindInstance(int32_t id) const
{
    for (CInstance* instance : m_active)
        if (instance->m_id == id) return instance;
    return nullptr;
}

void CRoom::RemoveDeadInstances()
{
    std::erase_if(m_active, [](CInstance* instance) {
        if (!(instance->m_instanceFlags & kInstanceFlagDestroyed)) return false;
        if (CObject* object = Object_Find(instance->m_objectIndex))
            object->RemoveInstance(instance);
        delete instance;
        return true;
    });
}

int32_t Room_First()
{
    return g_roomOrder.empty() ? -1 : g_roomOrder.front();
}

int Room_GetSpeed(CRoom* room)
{
    return room ? room->m_speed : 60;
}

void Room_SetSpeed(CRoom* room, int speed)
{
    if (room) room->m_speed = speed;
}

const char* Room_Name(int index)
{
    return g_rooms.Name(index);
}
