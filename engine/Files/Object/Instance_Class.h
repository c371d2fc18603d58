#pragma once

#include "Files/Code/Code_Object.h"

#include <cstdint>

// An instance of an object in the running room: a script object of kind 1 whose user
// variables live in its variable map. Only what variable access and the collector use is
// here so far; the instances work completes the record.
// TODO(issue 5): the instance record's fields, setters and its room bookkeeping.

constexpr uint32_t kInstanceFlagDestroyed = 0x1;
constexpr uint32_t kInstanceFlagDeactivated = 0x2;
constexpr uint32_t kInstanceFlagCreated = 0x4;
constexpr uint32_t kInstanceFlagPersistent = 0x40;
constexpr uint32_t kInstanceFlagOutside = 0x2000;

constexpr int kInstanceAlarms = 12;

class CInstance : public ZVObjectBase
{
public:
    // The object part has the data file's instance variable count as slot count, unset
    // initial kind and no slot array; it is registered in the collector's slot table.
    CInstance(int32_t id, int32_t objectIndex);
    ~CInstance() override;

    int32_t m_id;
    int32_t m_objectIndex;
    uint32_t m_instanceFlags = 0;
    // The event counter's value when the instance was made: sweeps that began earlier skip it.
    int64_t m_createCounter = 0;
    double m_x = 0, m_y = 0, m_xprevious = 0, m_yprevious = 0;
    double m_hspeed = 0, m_vspeed = 0;
    float m_depth = 0;
    int32_t m_alarm[kInstanceAlarms] = {-1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1};
};

// The lists of instances that targets name: the room's active and inactive lists, an
// object's instance list, and the instance manager's changed-object and pending-create lists.
enum class TInstanceList {
    Active,
    Inactive,
    Object,  // objectIndex names the object
    ChangedObject,
    PendingCreate,
};
// Called once per instance in list order; false stops the walk.
using TInstanceVisit = bool (*)(CInstance* instance, void* user);
void Instance_VisitList(TInstanceList list, int32_t objectIndex, TInstanceVisit visit, void* user);
// The instance with that id, destroyed ones included; null when there is none.
CInstance* Instance_FindById(int32_t id);
// Whether the instance's object is objectIndex or has it as an ancestor.
bool Instance_IsOfObject(const CInstance* instance, int32_t objectIndex);
// The object's name, or null when there is no such object.
const char* Instance_ObjectName(int32_t objectIndex);
// The engine's instance that runs scripts outside any instance; null when none exists.
CInstance* Instance_DummyInstance();
