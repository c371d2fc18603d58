#include "Stubs/Instance_Stubs.h"

#include <map>
#include <string>
#include <vector>

// TODO(issue 5): the room's instance lists, the object registry and the instance manager.
namespace {
struct TInstanceStubObject
{
    std::string name;
    int32_t parent;
};
struct TInstanceStubState
{
    std::vector<CInstance*> lists[6];
    std::map<int32_t, TInstanceStubObject> objects;
    CInstance* dummy = nullptr;
};
TInstanceStubState& InstanceStubs_State()
{
    static TInstanceStubState* state = new TInstanceStubState();
    return *state;
}
}  // namespace

void InstanceStubs_Forget(CInstance* instance)
{
    for (std::vector<CInstance*>& list : InstanceStubs_State().lists) std::erase(list, instance);
    if (InstanceStubs_State().dummy == instance) InstanceStubs_State().dummy = nullptr;
}

void Instance_VisitList(TInstanceList list, int32_t objectIndex, TInstanceVisit visit, void* user)
{
    // An object's instance list: the room's instances of it and of its descendants.
    const bool ofObject = list == TInstanceList::Object;
    const std::vector<CInstance*> copy =
        InstanceStubs_State().lists[int(ofObject ? TInstanceList::Active : list)];
    for (CInstance* instance : copy) {
        if (ofObject && !Instance_IsOfObject(instance, objectIndex)) continue;
        if (!visit(instance, user)) return;
    }
}

CInstance* Instance_FindById(int32_t id)
{
    for (const std::vector<CInstance*>& list : InstanceStubs_State().lists)
        for (CInstance* instance : list)
            if (instance->m_id == id) return instance;
    return nullptr;
}

bool Instance_IsOfObject(const CInstance* instance, int32_t objectIndex)
{
    const auto& objects = InstanceStubs_State().objects;
    int32_t at = instance->m_objectIndex;
    for (int guard = 0; at >= 0 && guard < 1000; ++guard) {
        if (at == objectIndex) return true;
        auto found = objects.find(at);
        if (found == objects.end()) return false;
        at = found->second.parent;
    }
    return false;
}

const char* Instance_ObjectName(int32_t objectIndex)
{
    const auto& objects = InstanceStubs_State().objects;
    auto found = objects.find(objectIndex);
    return found == objects.end() ? nullptr : found->second.name.c_str();
}

CInstance* Instance_DummyInstance()
{
    return InstanceStubs_State().dummy;
}

void InstanceStubs_Reset()
{
    TInstanceStubState& s = InstanceStubs_State();
    for (std::vector<CInstance*>& list : s.lists) list.clear();
    s.objects.clear();
    s.dummy = nullptr;
}

void InstanceStubs_Add(TInstanceList list, CInstance* instance)
{
    InstanceStubs_State().lists[int(list)].push_back(instance);
}

void InstanceStubs_AddObject(int32_t objectIndex, const char* name, int32_t parent)
{
    InstanceStubs_State().objects[objectIndex] = {name ? name : "", parent};
}

void InstanceStubs_SetDummy(CInstance* instance)
{
    InstanceStubs_State().dummy = instance;
}
