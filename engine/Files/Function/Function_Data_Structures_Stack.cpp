#include "Files/Function/Function_Data_Structures.h"

#include "Files/Code/Code_Args.h"
#include "Files/Code/Code_Convert.h"
#include "Files/Code/Code_Value.h"
#include "Files/Support/Support_DS.h"
#include "Files/Support/Support_DS_Stack.h"
#include "Platform/MemoryManager.h"

namespace {
template <typename T>
T* DSStackFn_Arg(const DS_Table<T>& table, RValue* args, int i)
{
    T* item = table.Get(Arg_GetInt32(args, i));
    if (!item) DS_ReportMissing();
    return item;
}

template <typename T>
void DSStackFn_Create(DS_Table<T>& table, RValue& result)
{
    const int32_t id = table.Alloc();
    table.items[id] = new T();
    RValue_SetReal(&result, id);
}

template <typename T>
void DSStackFn_Destroy(DS_Table<T>& table, RValue* args)
{
    const int32_t id = Arg_GetInt32(args, 0);
    T* item = table.Get(id);
    if (!item) {
        DS_ReportMissing();
        return;
    }
    table.items[id] = nullptr;
    delete item;
}

template <typename T>
void DSStackFn_Copy(DS_Table<T>& table, RValue* args)
{
    T* dst = DSStackFn_Arg(table, args, 0);
    if (!dst) return;
    if (T* src = DSStackFn_Arg(table, args, 1)) dst->Copy(src);
}

template <typename T>
void DSStackFn_Size(DS_Table<T>& table, RValue& result, RValue* args)
{
    if (T* item = DSStackFn_Arg(table, args, 0)) RValue_SetReal(&result, item->Size());
}

template <typename T>
void DSStackFn_Empty(DS_Table<T>& table, RValue& result, RValue* args)
{
    if (T* item = DSStackFn_Arg(table, args, 0)) RValue_SetReal(&result, item->IsEmpty() ? 1 : 0);
}

template <typename T>
void DSStackFn_Write(DS_Table<T>& table, RValue& result, RValue* args)
{
    T* item = DSStackFn_Arg(table, args, 0);
    if (!item) return;
    char* text = item->WriteToString();
    RValue_AssignString(&result, text);
    MemoryManager::Free(text);
}

template <typename T>
void DSStackFn_Read(DS_Table<T>& table, RValue* args, bool legacy)
{
    T* item = DSStackFn_Arg(table, args, 0);
    if (!item) return;
    if (args[1].Kind() == VALUE_STRING && !RValue_GetStringPtr(&args[1])) return;
    item->ReadFromString(Arg_GetString(args, 1), legacy);
}

void DSStackFn_Return(RValue& result, const RValue* slot)
{
    if (slot) RValue::Assign(&result, slot);
}
}  // namespace

// ---- stacks ----

void F_ds_stack_create(RValue& result, CInstance*, CInstance*, int, RValue*)
{
    RValue_SetReal(&result, DS_StackCreate());
}
void F_ds_stack_destroy(RValue&, CInstance*, CInstance*, int, RValue* args)
{
    DSStackFn_Destroy(g_dsStacks, args);
}
void F_ds_stack_clear(RValue&, CInstance*, CInstance*, int, RValue* args)
{
    if (CDS_Stack* s = DSStackFn_Arg(g_dsStacks, args, 0)) s->Clear();
}
void F_ds_stack_copy(RValue&, CInstance*, CInstance*, int, RValue* args)
{
    DSStackFn_Copy(g_dsStacks, args);
}
void F_ds_stack_size(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    DSStackFn_Size(g_dsStacks, result, args);
}
void F_ds_stack_empty(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    DSStackFn_Empty(g_dsStacks, result, args);
}
void F_ds_stack_write(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    DSStackFn_Write(g_dsStacks, result, args);
}
void F_ds_stack_read(RValue&, CInstance*, CInstance*, int argc, RValue* args)
{
    DSStackFn_Read(g_dsStacks, args, argc > 2 && Arg_GetInt32(args, 2) > 0);
}

void F_ds_stack_push(RValue&, CInstance*, CInstance*, int argc, RValue* args)
{
    CDS_Stack* s = argc >= 2 ? DSStackFn_Arg(g_dsStacks, args, 0) : nullptr;
    if (!s) {
        if (argc < 2) DS_ReportMissing();  // kept: the id alone is reported even when valid
        return;
    }
    for (int i = 1; i < argc; ++i) s->Push(&args[i]);
}

void F_ds_stack_pop(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    if (CDS_Stack* s = DSStackFn_Arg(g_dsStacks, args, 0)) DSStackFn_Return(result, s->Pop());
}

void F_ds_stack_top(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    if (CDS_Stack* s = DSStackFn_Arg(g_dsStacks, args, 0)) DSStackFn_Return(result, s->Top());
}

const TBuiltinReg kDSStackBuiltins[] = {
    {"ds_stack_create", F_ds_stack_create, 0}, {"ds_stack_destroy", F_ds_stack_destroy, 1},
    {"ds_stack_clear", F_ds_stack_clear, 1},   {"ds_stack_copy", F_ds_stack_copy, 2},
    {"ds_stack_size", F_ds_stack_size, 1},     {"ds_stack_empty", F_ds_stack_empty, 1},
    {"ds_stack_write", F_ds_stack_write, 1},   {"ds_stack_read", F_ds_stack_read, 2},
    {"ds_stack_push", F_ds_stack_push, -1},    {"ds_stack_pop", F_ds_stack_pop, 1},
    {"ds_stack_top", F_ds_stack_top, 1},
};
const size_t kDSStackBuiltinCount = sizeof kDSStackBuiltins / sizeof kDSStackBuiltins[0];

// ---- queues ----

void F_ds_queue_create(RValue& result, CInstance*, CInstance*, int, RValue*)
{
    DSStackFn_Create(g_dsQueues, result);
}
void F_ds_queue_destroy(RValue&, CInstance*, CInstance*, int, RValue* args)
{
    DSStackFn_Destroy(g_dsQueues, args);
}
void F_ds_queue_clear(RValue&, CInstance*, CInstance*, int, RValue* args)
{
    if (CDS_Queue* q = DSStackFn_Arg(g_dsQueues, args, 0)) q->Clear();
}
void F_ds_queue_copy(RValue&, CInstance*, CInstance*, int, RValue* args)
{
    DSStackFn_Copy(g_dsQueues, args);
}
void F_ds_queue_size(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    DSStackFn_Size(g_dsQueues, result, args);
}
void F_ds_queue_empty(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    DSStackFn_Empty(g_dsQueues, result, args);
}
void F_ds_queue_write(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    DSStackFn_Write(g_dsQueues, result, args);
}
void F_ds_queue_read(RValue&, CInstance*, CInstance*, int argc, RValue* args)
{
    DSStackFn_Read(g_dsQueues, args, argc > 2 && Arg_GetInt32(args, 2) > 0);
}

void F_ds_queue_enqueue(RValue&, CInstance*, CInstance*, int argc, RValue* args)
{
    if (argc < 2) return;  // the id alone does nothing, and reports nothing
    if (CDS_Queue* q = DSStackFn_Arg(g_dsQueues, args, 0)) {
        for (int i = 1; i < argc; ++i) q->Enqueue(&args[i]);
    }
}

void F_ds_queue_dequeue(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    if (CDS_Queue* q = DSStackFn_Arg(g_dsQueues, args, 0)) DSStackFn_Return(result, q->Dequeue());
}

void F_ds_queue_head(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    if (CDS_Queue* q = DSStackFn_Arg(g_dsQueues, args, 0)) DSStackFn_Return(result, q->Head());
}

void F_ds_queue_tail(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    if (CDS_Queue* q = DSStackFn_Arg(g_dsQueues, args, 0)) DSStackFn_Return(result, q->Tail());
}

const TBuiltinReg kDSQueueBuiltins[] = {
    {"ds_queue_create", F_ds_queue_create, 0},    {"ds_queue_destroy", F_ds_queue_destroy, 1},
    {"ds_queue_clear", F_ds_queue_clear, 1},      {"ds_queue_copy", F_ds_queue_copy, 2},
    {"ds_queue_size", F_ds_queue_size, 1},        {"ds_queue_empty", F_ds_queue_empty, 1},
    {"ds_queue_write", F_ds_queue_write, 1},      {"ds_queue_read", F_ds_queue_read, 2},
    {"ds_queue_enqueue", F_ds_queue_enqueue, -1}, {"ds_queue_dequeue", F_ds_queue_dequeue, 1},
    {"ds_queue_head", F_ds_queue_head, 1},        {"ds_queue_tail", F_ds_queue_tail, 1},
};
const size_t kDSQueueBuiltinCount = sizeof kDSQueueBuiltins / sizeof kDSQueueBuiltins[0];

// ---- priority queues ----

void F_ds_priority_create(RValue& result, CInstance*, CInstance*, int, RValue*)
{
    DSStackFn_Create(g_dsPriorities, result);
}
void F_ds_priority_destroy(RValue&, CInstance*, CInstance*, int, RValue* args)
{
    DSStackFn_Destroy(g_dsPriorities, args);
}
void F_ds_priority_clear(RValue&, CInstance*, CInstance*, int, RValue* args)
{
    if (CDS_Priority* p = DSStackFn_Arg(g_dsPriorities, args, 0)) p->Clear();
}
void F_ds_priority_copy(RValue&, CInstance*, CInstance*, int, RValue* args)
{
    DSStackFn_Copy(g_dsPriorities, args);
}
void F_ds_priority_size(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    DSStackFn_Size(g_dsPriorities, result, args);
}
void F_ds_priority_empty(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    DSStackFn_Empty(g_dsPriorities, result, args);
}
void F_ds_priority_write(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    DSStackFn_Write(g_dsPriorities, result, args);
}
void F_ds_priority_read(RValue&, CInstance*, CInstance*, int argc, RValue* args)
{
    DSStackFn_Read(g_dsPriorities, args, argc > 2 && Arg_GetBool(args, 2));
}

void F_ds_priority_add(RValue&, CInstance*, CInstance*, int, RValue* args)
{
    if (CDS_Priority* p = DSStackFn_Arg(g_dsPriorities, args, 0)) p->Add(&args[1], &args[2]);
}

void F_ds_priority_change_priority(RValue&, CInstance*, CInstance*, int, RValue* args)
{
    if (CDS_Priority* p = DSStackFn_Arg(g_dsPriorities, args, 0)) p->ChangePriority(&args[1], &args[2]);
}

void F_ds_priority_find_priority(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    if (CDS_Priority* p = DSStackFn_Arg(g_dsPriorities, args, 0))
        DSStackFn_Return(result, p->FindPriority(&args[1]));
}

void F_ds_priority_delete_value(RValue&, CInstance*, CInstance*, int, RValue* args)
{
    if (CDS_Priority* p = DSStackFn_Arg(g_dsPriorities, args, 0)) p->DeleteValue(&args[1]);
}

void F_ds_priority_delete_min(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    if (CDS_Priority* p = DSStackFn_Arg(g_dsPriorities, args, 0)) p->DeleteMin(&result);
}

void F_ds_priority_find_min(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    if (CDS_Priority* p = DSStackFn_Arg(g_dsPriorities, args, 0)) DSStackFn_Return(result, p->FindMin());
}

void F_ds_priority_delete_max(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    if (CDS_Priority* p = DSStackFn_Arg(g_dsPriorities, args, 0)) p->DeleteMax(&result);
}

void F_ds_priority_find_max(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    if (CDS_Priority* p = DSStackFn_Arg(g_dsPriorities, args, 0)) DSStackFn_Return(result, p->FindMax());
}

const TBuiltinReg kDSPriorityBuiltins[] = {
    {"ds_priority_create", F_ds_priority_create, 0},
    {"ds_priority_destroy", F_ds_priority_destroy, 1},
    {"ds_priority_clear", F_ds_priority_clear, 1},
    {"ds_priority_copy", F_ds_priority_copy, 2},
    {"ds_priority_size", F_ds_priority_size, 1},
    {"ds_priority_empty", F_ds_priority_empty, 1},
    {"ds_priority_write", F_ds_priority_write, 1},
    {"ds_priority_read", F_ds_priority_read, 2},
    {"ds_priority_add", F_ds_priority_add, 3},
    {"ds_priority_change_priority", F_ds_priority_change_priority, 3},
    {"ds_priority_find_priority", F_ds_priority_find_priority, 2},
    {"ds_priority_delete_value", F_ds_priority_delete_value, 2},
    {"ds_priority_delete_min", F_ds_priority_delete_min, 1},
    {"ds_priority_find_min", F_ds_priority_find_min, 1},
    {"ds_priority_delete_max", F_ds_priority_delete_max, 1},
    {"ds_priority_find_max", F_ds_priority_find_max, 1},
};
const size_t kDSPriorityBuiltinCount = sizeof kDSPriorityBuiltins / sizeof kDSPriorityBuiltins[0];

// ---- entry points ----

int32_t DS_StackCreate()
{
    const int32_t id = g_dsStacks.Alloc();
    g_dsStacks.items[id] = new CDS_Stack();
    return id;
}

void DS_CodeStackPush(int argc, RValue** args)
{
    CDS_Stack* s = argc >= 2 ? g_dsStacks.Get(RValue_ToInt32(args[0])) : nullptr;
    if (!s) {
        DS_ReportMissing();
        return;
    }
    for (int i = 1; i < argc; ++i) s->Push(args[i]);
}

const RValue* DS_CodeStackPop(int32_t id)
{
    static const RValue kZero = {};
    CDS_Stack* s = g_dsStacks.Get(id);
    if (!s) {
        DS_ReportMissing();
        return nullptr;
    }
    const RValue* v = s->Pop();
    return v ? v : &kZero;
}

void DS_QueueDequeueById(int32_t id, RValue* result)
{
    if (id < 0) return;
    RValue arg;
    arg.m_real = id;
    arg.m_flags = 0;
    arg.m_kind = VALUE_REAL;
    F_ds_queue_dequeue(*result, nullptr, nullptr, 1, &arg);
}

int DS_QueueSizeById(int32_t id)
{
    if (id < 0) return 0;
    CValueHolder result;
    RValue arg;
    arg.m_real = id;
    arg.m_flags = 0;
    arg.m_kind = VALUE_REAL;
    F_ds_queue_size(*result.Get(), nullptr, nullptr, 1, &arg);
    return result.Get()->Kind() == VALUE_REAL ? static_cast<int>(result.Get()->m_real) : 0;
}
