#include "Files/Code/Code_Object.h"
#include "Files/Code/Code_GC.h"

#include <memory>
#include <vector>

// TODO(issue 4): the object runtime and the collector own objects; until then every object
// made here lives until the process ends.
namespace {
std::vector<std::unique_ptr<ZVObjectBase>>& ObjectStubs_All()
{
    static std::vector<std::unique_ptr<ZVObjectBase>> all;
    return all;
}
std::vector<ZVObjectBase*>& ObjectStubs_Context()
{
    static std::vector<ZVObjectBase*> stack;
    return stack;
}
}  // namespace

ZVObjectBase* ZVObjectBase_Alloc()
{
    ObjectStubs_All().push_back(std::make_unique<ZVObjectBase>());
    return ObjectStubs_All().back().get();
}

CScriptRef* CScriptRef_Alloc()
{
    auto ref = std::make_unique<CScriptRef>();
    CScriptRef* raw = ref.get();
    ObjectStubs_All().push_back(std::move(ref));
    return raw;
}

// TODO(issue 4): the collector's remembered sets; nothing to record while nothing is collected.
void GC_WriteBarrier(ZVObjectBase*, ZVObjectBase*) {}
ZVObjectBase* ContextStack_Top()
{
    return ObjectStubs_Context().empty() ? nullptr : ObjectStubs_Context().back();
}
void ContextStack_Push(ZVObjectBase* container)
{
    ObjectStubs_Context().push_back(container);
}
void ContextStack_Pop()
{
    if (!ObjectStubs_Context().empty()) ObjectStubs_Context().pop_back();
}
