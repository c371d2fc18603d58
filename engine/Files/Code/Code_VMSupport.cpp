#include "Files/Code/Code_VMSupport.h"

#include "Files/Code/Code_Error.h"
#include "Files/Code/Code_GC.h"
#include "Files/Code/Code_Object.h"
#include "Files/Code/Code_Value.h"
#include "Files/Support/Support_DS.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <vector>

namespace {
TVMBreakpoint* VMBreak_Table()
{
    static TVMBreakpoint table[kVMBreakpoints] = {};
    return table;
}

// Locals objects of returned calls, kept with their slot arrays for the next call: every
// script call makes one and frees it, and a fresh slot array and the collector's free list
// cost more than the call itself. Pooled objects are out of the collector's table.
constexpr int kVMSupport_PoolSize = 64;
constexpr uint32_t kVMSupport_PoolMaxSlots = 256;
const char* const kVMSupport_LocalsClass = "Locals";

struct TVMSupport_LocalsPool
{
    ZVObjectBase* items[kVMSupport_PoolSize];
    int count = 0;
};

TVMSupport_LocalsPool& VMSupport_LocalsPool()
{
    static TVMSupport_LocalsPool pool;
    return pool;
}

// Only a plain locals object as this file makes it goes back to the pool: one that gained a
// map, a prototype, hooks or a class of its own is freed as any object.
bool VMSupport_Poolable(const ZVObjectBase* o)
{
    return o->m_objectKind == OBJECT_KIND_PLAIN && o->m_className == kVMSupport_LocalsClass && o->m_slots &&
           o->m_slotCapacity <= kVMSupport_PoolMaxSlots && !o->m_variables && !o->m_prototype &&
           !o->m_regex && !o->m_getOwnProperty && !o->m_deleteProperty && !o->m_defineOwnProperty &&
           o->m_flags == kObjectFlagExtensible && o->m_initialKind == VALUE_UNSET;
}

bool VMSupport_Store(RValue* element, const RValue* value)
{
    if (!element) return false;
    VM_StoreDebugValue(element, value);
    return true;
}
}  // namespace

TVMErrorContext* g_vmInnermostContext = nullptr;
bool g_vmBreakpointsArmed = false;

namespace {
bool VMBreak_wordsIn = false;              // break words are in the code
bool VMBreak_suspended = false;            // a restart keeps them out until it is done
bool VMBreak_watch = false;                // a step asked for
bool VMBreak_request = false;              // a pause asked for while code runs
std::vector<uintptr_t>& VMBreak_ArmedAt()  // where the break words are, sorted, while they are in
{
    static std::vector<uintptr_t> at;
    return at;
}

void VMBreak_UpdateArmed()
{
    g_vmBreakpointsArmed = VMBreak_wordsIn || VMBreak_watch || VMBreak_request;
}
}  // namespace

void VM_PushContext(TVMErrorContext* context)
{
    context->m_outer = g_vmInnermostContext;
    g_vmInnermostContext = context;
}

void VM_PopContext(TVMErrorContext* context)
{
    while (TVMTryRecord* r = context->m_tries) {
        context->m_tries = r->m_next;
        delete r;
    }
    if (g_vmInnermostContext == context) g_vmInnermostContext = context->m_outer;
}

int VM_TypeStackSize(int type)
{
    if (type == 0 || type == 3) return 8;
    if (type == 5) return 16;
    return type > 6 ? 0 : 4;
}

void VM_Error(TVMErrorContext* context, const char* format, ...)
{
    g_errorOccurred = true;
    va_list args;
    va_start(args, format);
    Error_FatalV(true, format, args);
    va_end(args);
    // Still here (silenced, a trap, or the game ends itself): the code must not go on with
    // what the failed instruction left behind.
    if (context) {
        context->m_pc = context->m_codeLength;
        context->m_aborted = true;
    }
}

ZVObjectBase* VM_CreateLocalsObject(int32_t n)
{
    const uint32_t want = n > 0 ? uint32_t(n) : 1;
    TVMSupport_LocalsPool& pool = VMSupport_LocalsPool();
    for (int i = pool.count - 1; i >= 0; --i) {
        ZVObjectBase* locals = pool.items[i];
        if (locals->m_slotCapacity < want) continue;
        pool.items[i] = pool.items[--pool.count];
        // Its slots were left unset when it was given back; it joins the collector as a new
        // object would.
        locals->m_slotCount = int32_t(want);
        GC_ReviveObject(locals);
        return locals;
    }
    ZVObjectBase* locals = ZVObjectBase_Alloc(int32_t(want), VALUE_UNSET, true);
    locals->m_className = kVMSupport_LocalsClass;
    locals->m_outer = nullptr;
    return locals;
}

void VM_FreeFrameLocals(ZVObjectBase* locals)
{
    if (!locals) return;
    TVMSupport_LocalsPool& pool = VMSupport_LocalsPool();
    if (pool.count < kVMSupport_PoolSize && VMSupport_Poolable(locals)) {
        GC_RetireObject(locals);
        locals->m_outer = nullptr;
        RValue* slots = locals->m_slots;
        for (uint32_t i = 0, n = locals->m_slotCapacity; i < n; ++i) {
            if (slots[i].OwnsResource()) RValue_Free(&slots[i]);
            slots[i].m_i64 = 0;
            slots[i].m_flags = 0;
            slots[i].m_kind = VALUE_UNSET;
        }
        pool.items[pool.count++] = locals;
        return;
    }
    if (GC_IsEnabled()) GC_RemoveFromRememberedSets(locals);
    GC_FreeObject(locals, false);
}

void VM_FreeLocalsPool()
{
    TVMSupport_LocalsPool& pool = VMSupport_LocalsPool();
    while (pool.count > 0) delete pool.items[--pool.count];
}

int32_t VM_PooledLocalsCount()
{
    return VMSupport_LocalsPool().count;
}

void VM_StoreDebugValue(RValue* element, const RValue* value)
{
    // Assignment takes the references a copy holds and runs the write barrier for objects.
    RValue::Assign(element, value);
    if (value->Kind() == VALUE_ARRAY && value->m_arr && value->m_arr->m_owner == g_arrayNoLiveOwner)
        value->m_arr->m_owner = element;
}

bool VM_SetGridCell(int32_t id, int32_t column, int32_t row, const RValue* value)
{
    return VMSupport_Store(DS_GridCellRef(id, column, row), value);
}
bool VM_SetListElement(int32_t id, int32_t index, const RValue* value)
{
    return VMSupport_Store(DS_ListElementRef(id, index), value);
}
bool VM_SetMapEntryValue(int32_t id, int32_t n, const RValue* value)
{
    DS_Lock lock;
    return VMSupport_Store(DS_MapEntryValueRef(id, n), value);
}
bool VM_SetPriorityElement(int32_t id, int32_t index, const RValue* value)
{
    return VMSupport_Store(DS_PriorityElementRef(id, index), value);
}
bool VM_SetQueueElement(int32_t id, int32_t fromHead, const RValue* value)
{
    return VMSupport_Store(DS_QueueElementRef(id, fromHead), value);
}
bool VM_SetStackElement(int32_t id, int32_t fromTop, const RValue* value)
{
    return VMSupport_Store(DS_StackElementRef(id, fromTop), value);
}

void VM_AddBreakpoint(const uint32_t* address, uint32_t conditionLength, const uint8_t* condition)
{
    if (!address) return;
    TVMBreakpoint* table = VMBreak_Table();
    for (int i = 0; i < kVMBreakpoints; ++i)
        if (table[i].m_address == address) return;
    for (int i = 0; i < kVMBreakpoints; ++i) {
        if (table[i].m_address) continue;
        table[i] = {*address, address, conditionLength, condition};
        return;
    }
}

void VM_ClearBreakpointTable()
{
    TVMBreakpoint* table = VMBreak_Table();
    for (int i = 0; i < kVMBreakpoints; ++i) table[i] = {0, nullptr, 0, nullptr};
}

bool VM_RemoveBreakpoint(const uint32_t* address)
{
    if (!address) return false;
    TVMBreakpoint* table = VMBreak_Table();
    for (int i = 0; i < kVMBreakpoints; ++i) {
        if (table[i].m_address != address) continue;
        table[i] = {0, nullptr, 0, nullptr};
        return true;
    }
    return false;
}

const TVMBreakpoint* VM_FindBreakpoint(const uint32_t* address)
{
    if (!address) return nullptr;
    TVMBreakpoint* table = VMBreak_Table();
    for (int i = 0; i < kVMBreakpoints; ++i)
        if (table[i].m_address == address) return &table[i];
    return nullptr;
}

void VM_RemoveAllBreakpoints()
{
    TVMBreakpoint* table = VMBreak_Table();
    for (int i = 0; i < kVMBreakpoints; ++i)
        if (table[i].m_address)
            std::memcpy(const_cast<uint32_t*>(table[i].m_address), &table[i].m_savedWord, 4);
    VMBreak_wordsIn = false;
    VMBreak_ArmedAt().clear();
    VMBreak_UpdateArmed();
}

void VM_RearmBreakpoints()
{
    TVMBreakpoint* table = VMBreak_Table();
    std::vector<uintptr_t>& at = VMBreak_ArmedAt();
    at.clear();
    for (int i = 0; i < kVMBreakpoints && !VMBreak_suspended; ++i) {
        if (!table[i].m_address) continue;
        std::memcpy(const_cast<uint32_t*>(table[i].m_address), &kVMBreakWord, 4);
        at.push_back(reinterpret_cast<uintptr_t>(table[i].m_address));
    }
    std::sort(at.begin(), at.end());
    VMBreak_wordsIn = !at.empty();
    VMBreak_UpdateArmed();
}

void VM_SetBreakpointsSuspended(bool suspended)
{
    VMBreak_suspended = suspended;
}

bool VM_BreakpointsSuspended()
{
    return VMBreak_suspended;
}

bool VM_CodeIsWatched(const uint8_t* code, int32_t length)
{
    if (VMBreak_watch || VMBreak_request) return true;
    if (!VMBreak_wordsIn || !code || length <= 0) return false;
    const std::vector<uintptr_t>& at = VMBreak_ArmedAt();
    const uintptr_t begin = reinterpret_cast<uintptr_t>(code);
    const auto it = std::lower_bound(at.begin(), at.end(), begin);
    return it != at.end() && *it < begin + uintptr_t(length);
}

bool VM_BreakWordsInCode()
{
    return VMBreak_wordsIn;
}

void VM_SetStepWatch(bool on)
{
    VMBreak_watch = on;
    VMBreak_UpdateArmed();
}

void VM_RequestBreak()
{
    VMBreak_request = true;
    VMBreak_UpdateArmed();
}

void VM_ClearBreakRequest()
{
    VMBreak_request = false;
    VMBreak_UpdateArmed();
}

bool VM_BreakRequested()
{
    return VMBreak_request;
}

const TVMBreakpoint& VM_Breakpoint(int i)
{
    return VMBreak_Table()[i & (kVMBreakpoints - 1)];
}
