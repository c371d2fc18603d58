/*
 * Connects scripts and engine code to the lists kept in g_dsLists. Apart from destroying, calls
 * resolve an id through DS_GetListChecked and leave the work to CDS_List, ending early when there
 * is no list. A slot can carry a mark in the top bits of its kind word, saying that its number is
 * the id of a nested list or map. Marks are set on the stored slot and removed from the copy a
 * script receives.
 */
#include "Files/Function/Function_Data_Structures.h"

#include "Files/Base/Console.h"
#include "Files/Code/Code_Args.h"
#include "Files/Code/Code_Value.h"
#include "Files/Support/Support_DS.h"
#include "Files/Support/Support_DS_List.h"
#include "Platform/MemoryManager.h"

namespace {
CDS_List* DSListFn_Arg(RValue* args, int i)
{
    return DS_GetListChecked(Arg_GetInt32(args, i));
}

// The result becomes a copy of the slot without its marks.
void DSListFn_Return(RValue& result, const RValue* slot)
{
    RValue::Assign(&result, slot);
    // Clears the top eight bits of the copy while the slot keeps its own. A real, whose plain kind
    // word is 0, stored as 0x40000000 comes back as 0; with the bits left in, comparisons of the
    // whole word would fail.
    result.m_kind &= 0x00FFFFFFu;
}

// Marks the slot in place and returns its plain value. The result is -1 when the list or the
// position does not exist.
void DSListFn_Mark(RValue& result, RValue* args, uint32_t mark)
{
    RValue_SetReal(&result, -1);
    CDS_List* list = DSListFn_Arg(args, 0);
    if (!list) return;
    RValue* slot = list->GetItem(Arg_GetInt32(args, 1));
    if (!slot) return;
    // The mark is added to the bits already there, so an earlier mark is not taken away.
    slot->m_kind |= mark;
    DSListFn_Return(result, slot);
}
}  // namespace

void F_ds_list_create(RValue& result, CInstance*, CInstance*, int, RValue*)
{
    RValue_SetReal(&result, DS_ListCreate());
}

void F_ds_list_destroy(RValue&, CInstance*, CInstance*, int, RValue* args)
{
    const int32_t id = Arg_GetInt32(args, 0);
    // Covers everything from the range test to the delete, so no other holder of the lock sees the
    // slot in between.
    DS_Lock lock;
    // The range is tested here instead of through the checked lookup, because an id outside the
    // table is reported while an emptied slot is passed over silently.
    if (id < 0 || id >= g_dsLists.count) {
        DS_ReportMissing();
        return;
    }
    CDS_List* list = g_dsLists.items[id];
    if (!list || list->m_clearing) return;  // already gone, or being cleared right now
    // Emptied first, so a lookup of this id during the delete finds nothing.
    g_dsLists.items[id] = nullptr;
    delete list;
}

void F_ds_list_clear(RValue&, CInstance*, CInstance*, int, RValue* args)
{
    if (CDS_List* list = DSListFn_Arg(args, 0)) list->Clear();
}

void F_ds_list_copy(RValue&, CInstance*, CInstance*, int, RValue* args)
{
    CDS_List* dst = DSListFn_Arg(args, 0);
    if (!dst) return;
    CDS_List* src = DSListFn_Arg(args, 1);
    if (src) dst->Copy(src);
}

void F_ds_list_size(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    // Preset, so a bad id reads as size 0; ds_list_empty has no such preset and leaves its result
    // alone.
    RValue_SetReal(&result, 0);
    if (CDS_List* list = DSListFn_Arg(args, 0)) RValue_SetReal(&result, list->Size());
}

void F_ds_list_empty(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    if (CDS_List* list = DSListFn_Arg(args, 0)) RValue_SetReal(&result, list->IsEmpty() ? 1 : 0);
}

void F_ds_list_add(RValue&, CInstance*, CInstance*, int argc, RValue* args)
{
    CDS_List* list = argc >= 2 ? DSListFn_Arg(args, 0) : nullptr;
    if (!list) {
        if (argc < 2) DS_ReportMissing();  // kept: the id alone is reported even when valid
        return;
    }
    // Values are appended in argument order: a call with an id and three values has argc 4 and
    // adds args[1] to args[3].
    for (int i = 1; i < argc; ++i) list->Add(&args[i]);
}

void F_ds_list_insert(RValue&, CInstance*, CInstance*, int, RValue* args)
{
    if (CDS_List* list = DSListFn_Arg(args, 0)) list->Insert(Arg_GetInt32(args, 1), &args[2]);
}

void F_ds_list_replace(RValue&, CInstance*, CInstance*, int, RValue* args)
{
    if (CDS_List* list = DSListFn_Arg(args, 0)) list->Replace(Arg_GetInt32(args, 1), &args[2]);
}

void F_ds_list_delete(RValue&, CInstance*, CInstance*, int, RValue* args)
{
    if (CDS_List* list = DSListFn_Arg(args, 0)) list->Delete(Arg_GetInt32(args, 1));
}

void F_ds_list_find_index(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    if (CDS_List* list = DSListFn_Arg(args, 0)) RValue_SetReal(&result, list->FindIndex(&args[1]));
}

void F_ds_list_find_value(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    CDS_List* list = DSListFn_Arg(args, 0);
    if (!list) return;
    // A position without a slot leaves the result as the caller set it.
    if (const RValue* slot = list->GetItem(Arg_GetInt32(args, 1))) DSListFn_Return(result, slot);
}

void F_ds_list_mark_as_list(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    DSListFn_Mark(result, args, kDSMarkList);
}
void F_ds_list_mark_as_map(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    DSListFn_Mark(result, args, kDSMarkMap);
}

void F_ds_list_sort(RValue&, CInstance*, CInstance*, int, RValue* args)
{
    if (CDS_List* list = DSListFn_Arg(args, 0)) list->Sort(Arg_GetBool(args, 1));
}

void F_ds_list_shuffle(RValue&, CInstance*, CInstance*, int, RValue* args)
{
    if (CDS_List* list = DSListFn_Arg(args, 0)) list->Shuffle();
}

void F_ds_list_write(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    CDS_List* list = DSListFn_Arg(args, 0);
    if (!list) return;
    // Owned by this function and released with MemoryManager after result has taken the text.
    char* text = list->WriteToString();
    RValue_AssignString(&result, text);
    MemoryManager::Free(text);
}

void F_ds_list_read(RValue&, CInstance*, CInstance*, int argc, RValue* args)
{
    CDS_List* list = DSListFn_Arg(args, 0);
    if (!list) return;
    if (args[1].Kind() == VALUE_STRING && !RValue_GetStringPtr(&args[1])) return;  // no text
    // The third argument is optional, so argc is tested before args[2] is read.
    list->ReadFromString(Arg_GetString(args, 1), argc > 2 && Arg_GetInt32(args, 2) > 0);
}

void F_ds_list_set(RValue&, CInstance*, CInstance*, int, RValue* args)
{
    const int32_t id = Arg_GetInt32(args, 0);
    CDS_List* list = DS_GetListChecked(id);
    if (!list) return;
    const int32_t pos = Arg_GetInt32(args, 1);
    // Negative positions stop here with a message. Positions past the end go on to Set, which
    // decides what to do with them.
    if (pos < 0) {
        g_debugConsole->Output("LIST %d index is negative (%d)\n", id, pos);
        return;
    }
    list->Set(pos, &args[2], nullptr);
}

void F_ds_list_set_post(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    CDS_List* list = DSListFn_Arg(args, 0);
    if (!list) return;
    RValue old;
    RValue_InitUnset(&old);
    // Starts as undefined, so that is what the script gets if Set puts no earlier value here.
    old.m_kind = VALUE_UNDEFINED;
    list->Set(Arg_GetInt32(args, 1), &args[2], &old);
    RValue::Assign(&result, &old);
    RValue_Free(&old);
}

// Returns the value passed in, whatever Set did with the position.
void F_ds_list_set_pre(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    CDS_List* list = DSListFn_Arg(args, 0);
    if (!list) return;
    list->Set(Arg_GetInt32(args, 1), &args[2], nullptr);
    RValue::Assign(&result, &args[2]);
}

// A count of -1 marks ds_list_add as taking a varying number of arguments, which is why it tests
// argc itself.
const TBuiltinReg kDSListBuiltins[] = {
    {"ds_list_create", F_ds_list_create, 0},
    {"ds_list_destroy", F_ds_list_destroy, 1},
    {"ds_list_clear", F_ds_list_clear, 1},
    {"ds_list_copy", F_ds_list_copy, 2},
    {"ds_list_size", F_ds_list_size, 1},
    {"ds_list_empty", F_ds_list_empty, 1},
    {"ds_list_add", F_ds_list_add, -1},
    {"ds_list_insert", F_ds_list_insert, 3},
    {"ds_list_replace", F_ds_list_replace, 3},
    {"ds_list_delete", F_ds_list_delete, 2},
    {"ds_list_find_index", F_ds_list_find_index, 2},
    {"ds_list_find_value", F_ds_list_find_value, 2},
    {"ds_list_mark_as_list", F_ds_list_mark_as_list, 2},
    {"ds_list_mark_as_map", F_ds_list_mark_as_map, 2},
    {"ds_list_sort", F_ds_list_sort, 2},
    {"ds_list_shuffle", F_ds_list_shuffle, 1},
    {"ds_list_write", F_ds_list_write, 1},
    {"ds_list_read", F_ds_list_read, 2},
    {"ds_list_set", F_ds_list_set, 3},
    {"ds_list_set_post", F_ds_list_set_post, 3},
    {"ds_list_set_pre", F_ds_list_set_pre, 3},
};
const size_t kDSListBuiltinCount = sizeof kDSListBuiltins / sizeof kDSListBuiltins[0];

// The slot comes first, since its id is the index where the new list is stored.
int32_t DS_ListCreate()
{
    const int32_t id = DS_AllocListSlot();
    g_dsLists.items[id] = new CDS_List();
    return id;
}

void DS_ListClear(int32_t id)
{
    if (CDS_List* list = DS_GetListChecked(id)) list->Clear();
}

void DS_ListAddInt64(int32_t id, int64_t value)
{
    CDS_List* list = DS_GetListChecked(id);
    if (!list) return;
    RValue v;
    // Built as an int64 instead of a real, since a double is exact only up to 2^53:
    // 9007199254740993 would turn into 9007199254740992.
    v.m_i64 = value;
    v.m_flags = 0;
    v.m_kind = VALUE_INT64;
    list->Add(&v);
}

void DS_ListAddMap(int32_t listId, int32_t mapId)
{
    CDS_List* list = DS_GetListChecked(listId);
    if (!list) return;
    RValue v;
    // The map id is stored as a plain real, the form script ids take. It is not checked against
    // the map table here.
    v.m_real = mapId;
    v.m_flags = 0;
    v.m_kind = VALUE_REAL;
    list->Add(&v);
    // Add appends, so the new slot is the last one: with 3 items after the call it is index 2. The
    // mark goes onto the stored slot, while v stays plain.
    list->GetItem(list->Size() - 1)->m_kind |= kDSMarkMap;
}
