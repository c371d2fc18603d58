#pragma once

#include "Files/Asset/Asset_Registry.h"

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

class CCode;
class CInstance;

// An event of an object: the object that defined it and its code (null: no code bound).
class CEvent
{
public:
    CEvent(int32_t owner, CCode* code) : m_owner(owner), m_code(code) {}
    virtual ~CEvent();
    CEvent(const CEvent&) = delete;
    CEvent& operator=(const CEvent&) = delete;

    // Runs the code with (self, other), reporting a failure through the error display.
    void Execute(CInstance* self, CInstance* other) const;

    int32_t m_owner;
    CCode* m_code;  // owned
};

constexpr int32_t kObjectNoParent = -100;
constexpr uint32_t kObjectFlagHasCollision = 0x08;

// An object of the game: its name, parent and events, and the list of its own instances.
class CObject
{
public:
    CObject(int32_t index = 0, const char* name = nullptr);
    ~CObject();
    CObject(const CObject&) = delete;
    CObject& operator=(const CObject&) = delete;

    // Takes the event into the map under (kind, subtype), replacing any earlier one.
    void AddEvent(int32_t kind, int32_t subtype, std::unique_ptr<CEvent> event);
    // The object's own event, else the nearest ancestor's; null when none defines it.
    CEvent* GetEvent(int32_t kind, int32_t subtype) const;
    CEvent* GetOwnEvent(int32_t kind, int32_t subtype) const;
    // The object's index, which its own events name as their owner.
    void SetIndex(int32_t index);
    // The parent object, or null when it has none (or names no object).
    CObject* Parent() const;

    int32_t m_index;
    std::string m_name;
    int32_t m_parent = kObjectNoParent;
    uint32_t m_flags = 0;
    bool m_persistent = false;  // its instances start persistent
    int32_t m_sprite = -1;
    int32_t m_mask = -1;
    int32_t m_depth = 0;
    bool m_visible = true;
    bool m_solid = false;
    std::vector<CInstance*> m_instances;  // its own instances, in creation order

private:
    static uint64_t Key(int32_t kind, int32_t subtype)
    {
        return (uint64_t(uint32_t(kind)) << 32) | uint32_t(subtype);
    }
    std::unordered_map<uint64_t, std::unique_ptr<CEvent>> m_events;
};

// The game's objects by index.
extern CAssetRegistry<CObject> g_objects;
// The object with that index, or null.
CObject* Object_Find(int32_t index);
// Adds an object under the next index (tests and the object chunk reader); answers it.
CObject* Object_Add(const char* name, int32_t parent);
void Object_FreeAll();
// The object's name, or "<undefined>" when there is no such object.
const char* Object_Name(int index);
