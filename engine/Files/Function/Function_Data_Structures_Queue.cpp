/*
 * Runs the script calls on first-in, first-out queues and lets engine code dequeue from or measure
 * a queue by its id. The built-ins find their queue in g_dsQueues, mostly through the shared
 * DSTableFn templates. The two entry points at the end wrap the id in a single argument and call
 * the matching built-in, so scripts and engine follow the same path.
 */
#include "Files/Function/Function_Data_Structures.h"

#include "Files/Code/Code_Args.h"
#include "Files/Code/Code_Convert.h"
#include "Files/Code/Code_Value.h"
#include "Files/Function/Function_Data_Structures_Table.h"
#include "Files/Support/Support_DS.h"
#include "Files/Support/Support_DS_Stack.h"

// ---- queues ----

void F_ds_queue_create(RValue& result, CInstance*, CInstance*, int, RValue*)
{
    DSTableFn_Create(g_dsQueues, result);
}
void F_ds_queue_destroy(RValue&, CInstance*, CInstance*, int, RValue* args)
{
    DSTableFn_Destroy(g_dsQueues, args);
}
void F_ds_queue_clear(RValue&, CInstance*, CInstance*, int, RValue* args)
{
    if (CDS_Queue* q = DSTableFn_Arg(g_dsQueues, args, 0)) q->Clear();
}
void F_ds_queue_copy(RValue&, CInstance*, CInstance*, int, RValue* args)
{
    DSTableFn_Copy(g_dsQueues, args);
}
void F_ds_queue_size(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    DSTableFn_Size(g_dsQueues, result, args);
}
void F_ds_queue_empty(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    DSTableFn_Empty(g_dsQueues, result, args);
}
void F_ds_queue_write(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    DSTableFn_Write(g_dsQueues, result, args);
}
void F_ds_queue_read(RValue&, CInstance*, CInstance*, int argc, RValue* args)
{
    // The flag is optional: without a third argument it is false, and a given one counts only when
    // its integer value is above 0.
    DSTableFn_Read(g_dsQueues, args, argc > 2 && Arg_GetInt32(args, 2) > 0);
}

void F_ds_queue_enqueue(RValue&, CInstance*, CInstance*, int argc, RValue* args)
{
    if (argc < 2) return;  // the id alone does nothing, and reports nothing
    if (CDS_Queue* q = DSTableFn_Arg(g_dsQueues, args, 0)) {
        // Values go in from left to right, so after enqueuing 1, 2, 3 on an empty queue the first
        // dequeue gives 1.
        for (int i = 1; i < argc; ++i) q->Enqueue(&args[i]);
    }
}

void F_ds_queue_dequeue(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    // Dequeue gives a pointer, which is null when there is no value; the result then stays as it
    // was.
    if (CDS_Queue* q = DSTableFn_Arg(g_dsQueues, args, 0)) DSTableFn_Return(result, q->Dequeue());
}

void F_ds_queue_head(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    if (CDS_Queue* q = DSTableFn_Arg(g_dsQueues, args, 0)) DSTableFn_Return(result, q->Head());
}

void F_ds_queue_tail(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    if (CDS_Queue* q = DSTableFn_Arg(g_dsQueues, args, 0)) DSTableFn_Return(result, q->Tail());
}

// ds_queue_enqueue carries -1 because it takes a varying number of values and checks argc itself.
const TBuiltinReg kDSQueueBuiltins[] = {
    {"ds_queue_create", F_ds_queue_create, 0},    {"ds_queue_destroy", F_ds_queue_destroy, 1},
    {"ds_queue_clear", F_ds_queue_clear, 1},      {"ds_queue_copy", F_ds_queue_copy, 2},
    {"ds_queue_size", F_ds_queue_size, 1},        {"ds_queue_empty", F_ds_queue_empty, 1},
    {"ds_queue_write", F_ds_queue_write, 1},      {"ds_queue_read", F_ds_queue_read, 2},
    {"ds_queue_enqueue", F_ds_queue_enqueue, -1}, {"ds_queue_dequeue", F_ds_queue_dequeue, 1},
    {"ds_queue_head", F_ds_queue_head, 1},        {"ds_queue_tail", F_ds_queue_tail, 1},
};
const size_t kDSQueueBuiltinCount = sizeof kDSQueueBuiltins / sizeof kDSQueueBuiltins[0];

// ---- entry points ----

void DS_QueueDequeueById(int32_t id, RValue* result)
{
    // A negative id returns quietly with the result untouched, while a non-negative id with no
    // queue is reported by the lookup.
    if (id < 0) return;
    RValue arg;
    // The id is passed as a real, the form in which ds_queue_create returns it.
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
    // An id with no queue leaves the holder as constructed, so m_real is read only when the kind
    // says it holds a real; otherwise the size is 0.
    return result.Get()->Kind() == VALUE_REAL ? static_cast<int>(result.Get()->m_real) : 0;
}
