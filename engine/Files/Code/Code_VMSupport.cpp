#include "Files/Code/Code_VMSupport.h"

#include "Files/Code/Code_Error.h"
#include "Files/Code/Code_GC.h"
#include "Files/Code/Code_Object.h"
#include "Files/Code/Code_Value.h"
#include "Files/Support/Support_DS.h"

#include <cstdarg>
#include <cstdio>

namespace {
TVMBreakpoint* VMBreak_Table()
{
    static TVMBreakpoint table[kVMBreakpoints] = {};
    return table;
}

bool VMSupport_Store(RValue* element, const RValue* value)
{
    if (!element) return false;
    VM_StoreDebugValue(element, value);
    return true;
}
}  // namespace

TVMErrorContext* g_vmInnermostContext = nullptr;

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
    if (g_errorSilence) {
        g_errorSilenced = true;
        if (context) {
            context->m_pc = context->m_codeLength;
            context->m_aborted = true;
        }
        return;
    }
    char text[1024] = "";
    if (format) {
        va_list args;
        va_start(args, format);
        std::vsnprintf(text, sizeof text, format, args);
        va_end(args);
    }
    Error_ReportFatal(text, true);
    Error_EndAfterFatal();
    // Still here (a trap, or the game ends itself): the code must not go on with what the
    // failed instruction left behind.
    if (context) {
        context->m_pc = context->m_codeLength;
        context->m_aborted = true;
    }
}

void VM_FreeFrameLocals(ZVObjectBase* locals)
{
    if (!locals) return;
    if (GC_IsEnabled()) GC_RemoveFromRememberedSets(locals);
    GC_FreeObject(locals, false);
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

const TVMBreakpoint& VM_Breakpoint(int i)
{
    return VMBreak_Table()[i & (kVMBreakpoints - 1)];
}
