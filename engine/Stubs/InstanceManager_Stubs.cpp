// TODO(issue 5): the instance manager's pending lists replace these; until then they live in
// the stand-in lists of Instance_Stubs.cpp.
#include "Files/Object/Instance_Class.h"
#include "Stubs/Instance_Stubs.h"

#include <utility>

namespace {
// Looks for the instance in one list, passing the target and the result as a pair through the user
// pointer. The result is rewritten at each instance visited, so the visitor returns false on a
// match to stop there and keep it.
bool InstanceManagerStubs_Listed(TInstanceList list, CInstance* instance)
{
    std::pair<CInstance*, bool> search{instance, false};
    Instance_VisitList(
        list, -1,
        [](CInstance* i, void* user) {
            auto* s = static_cast<std::pair<CInstance*, bool>*>(user);
            s->second = i == s->first;
            return !s->second;
        },
        &search);
    return search.second;
}
}  // namespace

void Room_ForgetInstance(CInstance* instance)
{
    InstanceStubs_Forget(instance);
}

void Room_AddObjectChange(CInstance* instance)
{
    // Checked first so that an instance whose object changes several times is still queued only
    // once.
    if (!InstanceManagerStubs_Listed(TInstanceList::ChangedObject, instance))
        InstanceStubs_Add(TInstanceList::ChangedObject, instance);
}

void Room_AddActivationChange(CInstance* instance)
{
    if (!InstanceManagerStubs_Listed(TInstanceList::PendingActivate, instance))
        InstanceStubs_Add(TInstanceList::PendingActivate, instance);
}

void Room_ReinsertByDepth(CInstance*) {}
