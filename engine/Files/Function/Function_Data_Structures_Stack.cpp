/*
 * Runs the script calls on last-in, first-out stacks and gives engine code its own create, push
 * and pop. Both sides use g_dsStacks, so an id made by one works in the other. The engine push
 * differs in its input: it takes an array of pointers to values, where the built-in takes an array
 * of values.
 */
#include "Files/Function/Function_Data_Structures.h"

#include "Files/Code/Code_Args.h"
#include "Files/Code/Code_Convert.h"
#include "Files/Code/Code_Value.h"
#include "Files/Function/Function_Data_Structures_Table.h"
#include "Files/Support/Support_DS.h"
#include "Files/Support/Support_DS_Stack.h"

// ---- stacks ----

void F_ds_stack_create(RValue& result, CInstance*, CInstance*, int, RValue*)
{
    // Creation goes through DS_StackCreate, so script and engine stacks are made by the same code.
    RValue_SetReal(&result, DS_StackCreate());
}
void F_ds_stack_destroy(RValue&, CInstance*, CInstance*, int, RValue* args)
{
    DSTableFn_Destroy(g_dsStacks, args);
}
void F_ds_stack_clear(RValue&, CInstance*, CInstance*, int, RValue* args)
{
    if (CDS_Stack* s = DSTableFn_Arg(g_dsStacks, args, 0)) s->Clear();
}
void F_ds_stack_copy(RValue&, CInstance*, CInstance*, int, RValue* args)
{
    DSTableFn_Copy(g_dsStacks, args);
}
void F_ds_stack_size(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    DSTableFn_Size(g_dsStacks, result, args);
}
void F_ds_stack_empty(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    DSTableFn_Empty(g_dsStacks, result, args);
}
void F_ds_stack_write(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    DSTableFn_Write(g_dsStacks, result, args);
}
void F_ds_stack_read(RValue&, CInstance*, CInstance*, int argc, RValue* args)
{
    DSTableFn_Read(g_dsStacks, args, argc > 2 && Arg_GetInt32(args, 2) > 0);
}

void F_ds_stack_push(RValue&, CInstance*, CInstance*, int argc, RValue* args)
{
    // With fewer than two arguments the lookup is skipped altogether, which leaves s null.
    CDS_Stack* s = argc >= 2 ? DSTableFn_Arg(g_dsStacks, args, 0) : nullptr;
    if (!s) {
        // A failed lookup has already been reported by DSTableFn_Arg, so reporting only the short
        // call here keeps it to one report per call.
        if (argc < 2) DS_ReportMissing();  // kept: the id alone is reported even when valid
        return;
    }
    // The last argument ends on top: after pushing 1, 2, 3 the next pop gives 3.
    for (int i = 1; i < argc; ++i) s->Push(&args[i]);
}

void F_ds_stack_pop(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    if (CDS_Stack* s = DSTableFn_Arg(g_dsStacks, args, 0)) DSTableFn_Return(result, s->Pop());
}

void F_ds_stack_top(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    if (CDS_Stack* s = DSTableFn_Arg(g_dsStacks, args, 0)) DSTableFn_Return(result, s->Top());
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

// ---- entry points ----

int32_t DS_StackCreate()
{
    // The id has to be allocated first, because it is the index at which the new stack is stored.
    const int32_t id = g_dsStacks.Alloc();
    g_dsStacks.items[id] = new CDS_Stack();
    return id;
}

void DS_CodeStackPush(int argc, RValue** args)
{
    // This uses the table directly instead of DSTableFn_Arg, so nothing has been reported yet and
    // the branch below reports both a short call and a missing stack.
    CDS_Stack* s = argc >= 2 ? g_dsStacks.Get(RValue_ToInt32(args[0])) : nullptr;
    if (!s) {
        DS_ReportMissing();
        return;
    }
    for (int i = 1; i < argc; ++i) s->Push(args[i]);
}

const RValue* DS_CodeStackPop(int32_t id)
{
    // Static, so its address stays valid after the function returns.
    static const RValue kZero = {};
    CDS_Stack* s = g_dsStacks.Get(id);
    if (!s) {
        DS_ReportMissing();
        return nullptr;
    }
    const RValue* v = s->Pop();
    // An empty stack gives a pointer to kZero, while a missing one gave null above, so a caller
    // can tell the two apart.
    return v ? v : &kZero;
}
