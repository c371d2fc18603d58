/*
 * Carries out the steps between a script's arguments and a container's methods, for whichever type
 * T a DS_Table holds. DSTableFn_Arg turns an argument into an item, and most of the other
 * templates start from it and then call the item's method. The table owns its items: creating
 * stores a new T in a slot, and destroying empties the slot and deletes the item.
 */
#pragma once

#include "Files/Code/Code_Args.h"
#include "Files/Code/Code_Value.h"
#include "Files/Support/Support_DS.h"
#include "Platform/MemoryManager.h"

// The built-in bodies that stacks, queues and priority queues share: each works on the
// table of its kind, reports a missing id itself and leaves the result alone then.
template <typename T>
T* DSTableFn_Arg(const DS_Table<T>& table, RValue* args, int i)
{
    T* item = table.Get(Arg_GetInt32(args, i));
    if (!item) DS_ReportMissing();
    return item;
}

template <typename T>
void DSTableFn_Create(DS_Table<T>& table, RValue& result)
{
    const int32_t id = table.Alloc();
    table.items[id] = new T();
    RValue_SetReal(&result, id);
}

template <typename T>
void DSTableFn_Destroy(DS_Table<T>& table, RValue* args)
{
    const int32_t id = Arg_GetInt32(args, 0);
    // The id itself is needed to empty the slot, so the lookup is done here and not through
    // DSTableFn_Arg.
    T* item = table.Get(id);
    if (!item) {
        DS_ReportMissing();
        return;
    }
    // The slot is emptied before the delete, so the table does not point at a dying item.
    table.items[id] = nullptr;
    delete item;
}

template <typename T>
void DSTableFn_Copy(DS_Table<T>& table, RValue* args)
{
    // The destination is looked up first; if it is missing, the source is not looked at and only
    // one report is made.
    T* dst = DSTableFn_Arg(table, args, 0);
    if (!dst) return;
    if (T* src = DSTableFn_Arg(table, args, 1)) dst->Copy(src);
}

template <typename T>
void DSTableFn_Size(DS_Table<T>& table, RValue& result, RValue* args)
{
    if (T* item = DSTableFn_Arg(table, args, 0)) RValue_SetReal(&result, item->Size());
}

template <typename T>
void DSTableFn_Empty(DS_Table<T>& table, RValue& result, RValue* args)
{
    if (T* item = DSTableFn_Arg(table, args, 0)) RValue_SetReal(&result, item->IsEmpty() ? 1 : 0);
}

template <typename T>
void DSTableFn_Write(DS_Table<T>& table, RValue& result, RValue* args)
{
    T* item = DSTableFn_Arg(table, args, 0);
    if (!item) return;
    char* text = item->WriteToString();
    RValue_AssignString(&result, text);
    // WriteToString hands over an allocated text, which is freed only after the result has been
    // assigned from it.
    MemoryManager::Free(text);
}

template <typename T>
void DSTableFn_Read(DS_Table<T>& table, RValue* args, bool legacy)
{
    T* item = DSTableFn_Arg(table, args, 0);
    if (!item) return;
    // A string value without text stops here, so the container keeps its contents.
    if (args[1].Kind() == VALUE_STRING && !RValue_GetStringPtr(&args[1])) return;
    item->ReadFromString(Arg_GetString(args, 1), legacy);
}

inline void DSTableFn_Return(RValue& result, const RValue* slot)
{
    if (slot) RValue::Assign(&result, slot);
}
