/*
 * Runs the script calls that work on priority queues. Apart from creation, a call carries an id in
 * its first argument, which is looked up in g_dsPriorities before the queue's own method does the
 * work. Steps shared with stacks and queues go through the DSTableFn templates, and the rest are
 * written out here. Results travel two ways: the find calls get a pointer that is then assigned to
 * the result, while delete-min and delete-max pass the result in to be filled.
 */
#include "Files/Function/Function_Data_Structures.h"

#include "Files/Code/Code_Args.h"
#include "Files/Code/Code_Convert.h"
#include "Files/Code/Code_Value.h"
#include "Files/Function/Function_Data_Structures_Table.h"
#include "Files/Support/Support_DS.h"
#include "Files/Support/Support_DS_Stack.h"

// ---- priority queues ----

void F_ds_priority_create(RValue& result, CInstance*, CInstance*, int, RValue*)
{
    DSTableFn_Create(g_dsPriorities, result);
}
void F_ds_priority_destroy(RValue&, CInstance*, CInstance*, int, RValue* args)
{
    DSTableFn_Destroy(g_dsPriorities, args);
}
void F_ds_priority_clear(RValue&, CInstance*, CInstance*, int, RValue* args)
{
    // The table slot is not touched, so the id stays valid after this, unlike after a destroy.
    if (CDS_Priority* p = DSTableFn_Arg(g_dsPriorities, args, 0)) p->Clear();
}
void F_ds_priority_copy(RValue&, CInstance*, CInstance*, int, RValue* args)
{
    // Argument 0 is the destination and argument 1 the source.
    DSTableFn_Copy(g_dsPriorities, args);
}
void F_ds_priority_size(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    DSTableFn_Size(g_dsPriorities, result, args);
}
void F_ds_priority_empty(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    DSTableFn_Empty(g_dsPriorities, result, args);
}
void F_ds_priority_write(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    DSTableFn_Write(g_dsPriorities, result, args);
}
void F_ds_priority_read(RValue&, CInstance*, CInstance*, int argc, RValue* args)
{
    // The third argument is optional, so argc must be tested before args[2] is read.
    DSTableFn_Read(g_dsPriorities, args, argc > 2 && Arg_GetBool(args, 2));
}

void F_ds_priority_add(RValue&, CInstance*, CInstance*, int, RValue* args)
{
    if (CDS_Priority* p = DSTableFn_Arg(g_dsPriorities, args, 0)) p->Add(&args[1], &args[2]);
}

void F_ds_priority_change_priority(RValue&, CInstance*, CInstance*, int, RValue* args)
{
    if (CDS_Priority* p = DSTableFn_Arg(g_dsPriorities, args, 0)) p->ChangePriority(&args[1], &args[2]);
}

void F_ds_priority_find_priority(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    // An id with no queue, or a null pointer from FindPriority, leaves the result as the caller
    // set it.
    if (CDS_Priority* p = DSTableFn_Arg(g_dsPriorities, args, 0))
        DSTableFn_Return(result, p->FindPriority(&args[1]));
}

void F_ds_priority_delete_value(RValue&, CInstance*, CInstance*, int, RValue* args)
{
    if (CDS_Priority* p = DSTableFn_Arg(g_dsPriorities, args, 0)) p->DeleteValue(&args[1]);
}

void F_ds_priority_delete_min(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    // DeleteMin writes straight into the result, so no pointer to a removed entry is handed around
    // here.
    if (CDS_Priority* p = DSTableFn_Arg(g_dsPriorities, args, 0)) p->DeleteMin(&result);
}

void F_ds_priority_find_min(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    if (CDS_Priority* p = DSTableFn_Arg(g_dsPriorities, args, 0)) DSTableFn_Return(result, p->FindMin());
}

void F_ds_priority_delete_max(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    if (CDS_Priority* p = DSTableFn_Arg(g_dsPriorities, args, 0)) p->DeleteMax(&result);
}

void F_ds_priority_find_max(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    if (CDS_Priority* p = DSTableFn_Arg(g_dsPriorities, args, 0)) DSTableFn_Return(result, p->FindMax());
}

// The number in each row matches the arguments its body reads without looking at argc:
// ds_priority_add uses args[0] to args[2] and is registered with 3. Change both together.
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
// The array's bound comes from its initializer, so a new row is counted without a further edit;
// the rows above give 16.
const size_t kDSPriorityBuiltinCount = sizeof kDSPriorityBuiltins / sizeof kDSPriorityBuiltins[0];
