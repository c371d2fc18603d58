/*
 * Keeps two name lists and one global object in a single function-local table that the functions
 * here share. Variable_InitNameTables sizes the lists and has to come first, since it empties both
 * and restarts the count of used globals. Later calls bind names to positions or append them, and
 * a name's id is its position plus 100000 unless it is a built-in.
 */
#include "Stubs/Variable_Access_Stubs.h"

#include "Files/Code/Code_Object.h"
#include "Files/Variable/Variable_BuiltIn.h"

#include <cstring>
#include <string>
#include <vector>

// TODO(issue 4, objects): the variable-access family keeps these tables; the object runtime
// and the collector make the global object.
namespace {
struct TVariableStub_Tables
{
    std::vector<std::string> globals, instances;
    int32_t globalUsed = 0;
    ZVObjectBase* globalObject = nullptr;
};
TVariableStub_Tables& VariableStub_Tables()
{
    static TVariableStub_Tables tables;
    return tables;
}

int32_t VariableStub_IndexOf(const std::vector<std::string>& list, const char* name)
{
    // An exact, case-sensitive scan; with duplicates the lowest position wins.
    for (size_t i = 0; i < list.size(); ++i)
        if (list[i] == name) return int32_t(i);
    return -1;
}
}  // namespace

void Variable_InitNameTables(int32_t globalCount, int32_t instanceCount, int32_t)
{
    TVariableStub_Tables& t = VariableStub_Tables();
    t.globals.assign(size_t(globalCount > 0 ? globalCount : 0), std::string());
    t.instances.assign(size_t(instanceCount > 0 ? instanceCount : 0), std::string());
    // The list may hold ten empty entries now, yet none counts as used, so the first append fills
    // position 0.
    t.globalUsed = 0;
}

int32_t Variable_FindOrAddId(const char* name, int32_t scope, int32_t index)
{
    TVariableStub_Tables& t = VariableStub_Tables();
    if (!name) return -1;
    if (scope == -6) {
        // A global name wins over an instance name spelt the same; the built-in table is asked
        // when neither list has it.
        int32_t i = VariableStub_IndexOf(t.globals, name);
        if (i >= 0) return 100000 + i;
        i = VariableStub_IndexOf(t.instances, name);
        if (i >= 0) return 100000 + i;
        return Variable_BuiltIn_Find(name);
    }
    if (scope == -5 && index >= 0) {
        if (size_t(index) >= t.globals.size()) t.globals.resize(size_t(index) + 1);
        t.globals[size_t(index)] = name;
        // The count follows the highest bound position: binding index 7 first makes it 8, and the
        // next append goes to 8, not into the gap at 0 to 6.
        if (t.globalUsed < index + 1) t.globalUsed = index + 1;
    } else if (scope == -1 && index >= 0 && size_t(index) < t.instances.size()) {
        t.instances[size_t(index)] = name;
    }
    return 100000 + index;
}

int32_t Variable_FindOrAddGlobalName(const char* name)
{
    if (!name) return -1;
    const int32_t builtin = Variable_BuiltIn_Find(name);
    if (builtin >= 0) return builtin;
    TVariableStub_Tables& t = VariableStub_Tables();
    for (int32_t i = 0; i < t.globalUsed; ++i)
        if (t.globals[size_t(i)] == name) return 100000 + i;
    Variable_AppendGlobalName(name);
    // The append has already raised the count, hence the minus one: a count of 5 becomes 6 and the
    // id is 100005.
    return 100000 + t.globalUsed - 1;
}

void Variable_AppendGlobalName(const char* name)
{
    TVariableStub_Tables& t = VariableStub_Tables();
    if (size_t(t.globalUsed) >= t.globals.size()) t.globals.resize(size_t(t.globalUsed) + 1);
    t.globals[size_t(t.globalUsed++)] = name ? name : "";
}

int32_t Variable_GlobalNameCount()
{
    return VariableStub_Tables().globalUsed;
}

bool Variable_LoadCodeLocals(const uint8_t* block, size_t length, const uint8_t* image, size_t imageSize)
{
    return block && image && block >= image && size_t(block - image) <= imageSize && length <= imageSize;
}

ZVObjectBase* Variable_CreateGlobalObject(int32_t)
{
    VariableStub_Tables().globalObject = ZVObjectBase_Alloc();
    return VariableStub_Tables().globalObject;
}

ZVObjectBase* Variable_GlobalObject()
{
    return VariableStub_Tables().globalObject;
}

// The object runtime makes instances and the global object share one base; the stand-in's
// global object is only ever compared and passed on, never read as an instance.
CInstance* Variable_GlobalSelf()
{
    return reinterpret_cast<CInstance*>(VariableStub_Tables().globalObject);
}
