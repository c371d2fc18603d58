#include "Files/Object/Object_Class.h"

#include "Files/Code/Code_Record.h"

CAssetRegistry<CObject> g_objects;

CEvent::~CEvent()
{
    delete m_code;
}

void CEvent::Execute(CInstance* self, CInstance* other) const
{
    if (m_code) Code_ExecuteOrReport(m_code, self, other);
}

CObject::CObject(int32_t index, const char* name) : m_index(index), m_name(name ? name : "") {}
CObject::~CObject() = default;

void CObject::AddEvent(int32_t kind, int32_t subtype, std::unique_ptr<CEvent> event)
{
    m_events[Key(kind, subtype)] = std::move(event);
}

CEvent* CObject::GetOwnEvent(int32_t kind, int32_t subtype) const
{
    const auto it = m_events.find(Key(kind, subtype));
    return it == m_events.end() ? nullptr : it->second.get();
}

void CObject::SetIndex(int32_t index)
{
    m_index = index;
    for (auto& entry : m_events) entry.second->m_owner = index;
}

CObject* CObject::Parent() const
{
    return m_parent >= 0 ? Object_Find(m_parent) : nullptr;
}

CEvent* CObject::GetEvent(int32_t kind, int32_t subtype) const
{
    // Mended: a parent chain from the file that loops back is walked at most once per object.
    const CObject* object = this;
    for (int hops = 0; object && hops <= g_objects.Count(); ++hops) {
        if (CEvent* event = object->GetOwnEvent(kind, subtype)) return event;
        object = object->Parent();
    }
    return nullptr;
}

CObject* Object_Find(int32_t index)
{
    return g_objects.Data(index);
}

CObject* Object_Add(const char* name, int32_t parent)
{
    const int index = g_objects.Count();
    g_objects.Add(std::make_unique<CObject>(index, name), name ? name : "");
    CObject* object = g_objects.Data(index);
    object->m_parent = parent;
    return object;
}

void Object_FreeAll()
{
    g_objects.Clear();
}

const char* Object_Name(int index)
{
    const CObject* object = Object_Find(index);
    return object ? object->m_name.c_str() : "<undefined>";
}
