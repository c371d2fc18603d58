/*
 * Connects scripts and engine code to the maps kept in g_dsMaps. A built-in takes the lock,
 * resolves its id and passes the work to CDS_Map. Values naming a nested list or map are stored
 * with a mark in the top bits of the kind word, and the mark is removed when a script reads them
 * back. Engine entry points either use the table directly or build arguments and run the script
 * built-in, which brings its checks and reports along. The helpers take no lock, so whoever calls
 * them must hold it.
 */
#include "Files/Function/Function_Data_Structures.h"

#include "Files/Code/Code_Args.h"
#include "Files/Code/Code_Error.h"
#include "Files/Code/Code_Value.h"
#include "Files/Support/Support_DS.h"
#include "Files/Support/Support_DS_List.h"
#include "Files/Support/Support_DS_Map.h"
#include "Platform/MemoryManager.h"

#include <cmath>

// Every map built-in holds DsMutex for its whole work: worker threads build maps too.

namespace {
// Call with DS_Lock held and keep it while using the pointer, or another thread could destroy the
// map in between.
CDS_Map* DSMapFn_Arg(RValue* args, int i)
{
    CDS_Map* map = g_dsMaps.Get(Arg_GetInt32(args, i));
    if (!map) DS_ReportMissing();
    return map;
}

// Copies the value and clears the top eight bits of the copy, so scripts see a plain kind while
// the node keeps its mark.
void DSMapFn_Return(RValue& result, const RValue* v)
{
    RValue::Assign(&result, v);
    result.m_kind &= 0x00FFFFFFu;
}

// A null node leaves the result as the caller set it, so a find call without a match needs no
// branch of its own.
void DSMapFn_ReturnKey(RValue& result, const CDS_Map::Node* n)
{
    if (n) DSMapFn_Return(result, &n->key);
}

// A nested id given as a value: a plain real (kind word exactly 0) whose integer part names
// a live structure of the table.
template <typename T>
bool DSMapFn_PlainId(const RValue* v, const DS_Table<T>& table)
{
    // Compares the whole kind word, so an int64 or an already marked value is refused too. NaN and
    // infinity are kept away from the cast below.
    if (v->m_kind != VALUE_REAL || !std::isfinite(v->m_real)) return false;
    // The fraction is dropped before the range test: 3.7 names slot 3, -0.4 becomes zero and names
    // slot 0, and -1.2 becomes -1 and is refused.
    const double t = std::trunc(v->m_real);
    // The range is tested on the double, because converting one that does not fit into int32_t is
    // undefined: 1e12 fails against count and is not cast.
    return t >= 0 && t < table.count && table.items[static_cast<int32_t>(t)];
}

// The value with its kind's low 28 bits kept and the mark set.
RValue DSMapFn_Marked(const RValue* v, uint32_t mark)
{
    RValue m = *v;
    // The top four bits are cleared before the mark goes in, so an old mark is replaced, not
    // combined: 0x80000000 given the mark 0x40000000 becomes 0x40000000.
    m.m_kind = (m.m_kind & 0x0FFFFFFFu) | mark;
    return m;
}

// The caller must hold the lock. An id outside the table is reported; an empty slot, or a map
// whose Clear is still running, is skipped silently, since deleting it then would pull the nodes
// from under that Clear.
void DSMapFn_Destroy(int32_t id)
{
    if (id < 0 || id >= g_dsMaps.count) {
        DS_ReportMissing();
        return;
    }
    CDS_Map* map = g_dsMaps.items[id];
    if (!map || map->m_clearing) return;
    // Emptied before the delete, so a lookup of this id meanwhile finds no map.
    g_dsMaps.items[id] = nullptr;
    delete map;
}
}  // namespace

void F_ds_map_create(RValue& result, CInstance*, CInstance*, int argc, RValue* args)
{
    DS_Lock lock;
    // The optional single argument is a bucket count. Without it the map gets 256, the same as
    // DS_MapCreate.
    const int32_t buckets = argc == 1 ? Arg_GetInt32(args, 0) : 256;
    const int32_t id = DS_AllocMapSlot();
    g_dsMaps.items[id] = new CDS_Map(buckets);
    RValue_SetReal(&result, id);
}

void F_ds_map_destroy(RValue&, CInstance*, CInstance*, int, RValue* args)
{
    DS_Lock lock;
    DSMapFn_Destroy(Arg_GetInt32(args, 0));
}

void F_ds_map_clear(RValue&, CInstance*, CInstance*, int, RValue* args)
{
    DS_Lock lock;
    if (CDS_Map* map = DSMapFn_Arg(args, 0)) map->Clear();
}

void F_ds_map_copy(RValue&, CInstance*, CInstance*, int, RValue* args)
{
    DS_Lock lock;
    CDS_Map* dst = DSMapFn_Arg(args, 0);
    if (!dst) return;
    if (CDS_Map* src = DSMapFn_Arg(args, 1)) dst->Copy(src);
}

// A bad id leaves the result untouched here, unlike the add and replace built-ins, which preset 0.
void F_ds_map_size(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    DS_Lock lock;
    if (CDS_Map* map = DSMapFn_Arg(args, 0)) RValue_SetReal(&result, map->Size());
}

void F_ds_map_empty(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    DS_Lock lock;
    if (CDS_Map* map = DSMapFn_Arg(args, 0)) RValue_SetReal(&result, map->IsEmpty() ? 1 : 0);
}

void F_ds_map_add(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    DS_Lock lock;
    // Preset, so a bad id and an Add that refuses the pair both read as 0.
    RValue_SetReal(&result, 0);
    if (CDS_Map* map = DSMapFn_Arg(args, 0)) RValue_SetReal(&result, map->Add(&args[1], &args[2]) ? 1 : 0);
}

void F_ds_map_set(RValue&, CInstance*, CInstance*, int, RValue* args)
{
    DS_Lock lock;
    if (CDS_Map* map = DSMapFn_Arg(args, 0)) map->Set(&args[1], &args[2], nullptr);
}

void F_ds_map_set_post(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    DS_Lock lock;
    CDS_Map* map = DSMapFn_Arg(args, 0);
    if (!map) return;
    // Receives what the key held before the write; result takes a copy, after which this one must
    // be freed.
    RValue old;
    map->Set(&args[1], &args[2], &old);
    RValue::Assign(&result, &old);
    RValue_Free(&old);
}

void F_ds_map_set_pre(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    DS_Lock lock;
    // Set before the id is looked up, so the script gets its new value back even when the map does
    // not exist.
    RValue::Assign(&result, &args[2]);
    if (CDS_Map* map = DSMapFn_Arg(args, 0)) map->Set(&args[1], &args[2], nullptr);
}

void F_ds_map_replace(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    DS_Lock lock;
    RValue_SetReal(&result, 0);
    if (CDS_Map* map = DSMapFn_Arg(args, 0))
        RValue_SetReal(&result, map->Replace(&args[1], &args[2]) ? 1 : 0);
}

void F_ds_map_add_list(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    DS_Lock lock;
    RValue_SetReal(&result, 0);
    CDS_Map* map = DSMapFn_Arg(args, 0);
    if (!map) return;
    // The id must name a live list at the moment it is stored. Otherwise the error is raised, the
    // map stays unchanged and the result stays 0.
    if (!DSMapFn_PlainId(&args[2], g_dsLists)) {
        Error_ReportFatal("Invalid list index for value", false);
        return;
    }
    // The mark goes on a copy, so the script's own argument keeps its plain kind.
    const RValue marked = DSMapFn_Marked(&args[2], kDSMarkList);
    RValue_SetReal(&result, map->Add(&args[1], &marked) ? 1 : 0);
}

void F_ds_map_add_map(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    DS_Lock lock;
    RValue_SetReal(&result, 0);
    CDS_Map* map = DSMapFn_Arg(args, 0);
    if (!map) return;
    // Same test as for lists, but against the map table, so the number must be the id of a live
    // map.
    if (!DSMapFn_PlainId(&args[2], g_dsMaps)) {
        Error_ReportFatal("Invalid map index for value", false);
        return;
    }
    const RValue marked = DSMapFn_Marked(&args[2], kDSMarkMap);
    RValue_SetReal(&result, map->Add(&args[1], &marked) ? 1 : 0);
}

void F_ds_map_replace_list(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    DS_Lock lock;
    RValue_SetReal(&result, 0);
    CDS_Map* map = DSMapFn_Arg(args, 0);
    if (!map) return;
    // Looser than the test in ds_map_add_list: the argument is converted first, so a value that is
    // not a plain real passes too if it converts to the id of a live list.
    if (!g_dsLists.Get(Arg_GetInt32(args, 2))) {
        Error_ReportFatal("Invalid list index for value", false);
        return;
    }
    const RValue marked = DSMapFn_Marked(&args[2], kDSMarkList);
    RValue_SetReal(&result, map->Replace(&args[1], &marked) ? 1 : 0);
}

void F_ds_map_replace_map(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    DS_Lock lock;
    RValue_SetReal(&result, 0);
    CDS_Map* map = DSMapFn_Arg(args, 0);
    if (!map) return;
    const int32_t inner = Arg_GetInt32(args, 2);
    // A map stored inside itself would form a loop for code that follows nested ids. The converted
    // ids are compared, so 4 and 4.0 count as the same map.
    if (inner == Arg_GetInt32(args, 0)) {
        Error_ReportFatal("Unable to use same map for replace", false);
        return;
    }
    if (!g_dsMaps.Get(inner)) {
        Error_ReportFatal("Invalid map index for value", false);
        return;
    }
    const RValue marked = DSMapFn_Marked(&args[2], kDSMarkMap);
    RValue_SetReal(&result, map->Replace(&args[1], &marked) ? 1 : 0);
}

void F_ds_map_delete(RValue&, CInstance*, CInstance*, int, RValue* args)
{
    DS_Lock lock;
    if (CDS_Map* map = DSMapFn_Arg(args, 0)) map->Delete(&args[1]);
}

void F_ds_map_exists(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    DS_Lock lock;
    if (CDS_Map* map = DSMapFn_Arg(args, 0)) RValue_SetReal(&result, map->Exists(&args[1]) ? 1 : 0);
}

void F_ds_map_find_value(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    DS_Lock lock;
    CDS_Map* map = DSMapFn_Arg(args, 0);
    if (!map) return;
    // A missing key leaves the result as the caller set it. A nested id comes back as its plain
    // number.
    if (const CDS_Map::Node* n = map->Find(&args[1])) DSMapFn_Return(result, &n->value);
}

void F_ds_map_find_first(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    DS_Lock lock;
    if (CDS_Map* map = DSMapFn_Arg(args, 0)) DSMapFn_ReturnKey(result, map->FindFirst());
}

void F_ds_map_find_last(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    DS_Lock lock;
    if (CDS_Map* map = DSMapFn_Arg(args, 0)) DSMapFn_ReturnKey(result, map->FindLast());
}

// Takes the current key, not a position: a walk starts with ds_map_find_first and passes each
// returned key back in here.
void F_ds_map_find_next(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    DS_Lock lock;
    if (CDS_Map* map = DSMapFn_Arg(args, 0)) DSMapFn_ReturnKey(result, map->FindNext(&args[1]));
}

void F_ds_map_find_previous(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    DS_Lock lock;
    if (CDS_Map* map = DSMapFn_Arg(args, 0)) DSMapFn_ReturnKey(result, map->FindPrevious(&args[1]));
}

void F_ds_map_write(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    DS_Lock lock;
    CDS_Map* map = DSMapFn_Arg(args, 0);
    if (!map) return;
    // Owned by this function and released with MemoryManager once result has taken the text.
    char* text = map->WriteToString();
    RValue_AssignString(&result, text);
    MemoryManager::Free(text);
}

void F_ds_map_read(RValue&, CInstance*, CInstance*, int argc, RValue* args)
{
    DS_Lock lock;
    CDS_Map* map = DSMapFn_Arg(args, 0);
    if (!map) return;
    const char* text =
        (args[1].Kind() == VALUE_STRING) ? RValue_GetStringPtr(&args[1]) : Arg_GetString(args, 1);
    // The argc test guards the read of args[2], which exists only when a third argument was
    // passed.
    map->ReadFromString(text, argc > 2 && Arg_GetInt32(args, 2) > 0);
}

const TBuiltinReg kDSMapBuiltins[] = {
    {"ds_map_create", F_ds_map_create, 0},
    {"ds_map_destroy", F_ds_map_destroy, 1},
    {"ds_map_clear", F_ds_map_clear, 1},
    {"ds_map_copy", F_ds_map_copy, 2},
    {"ds_map_size", F_ds_map_size, 1},
    {"ds_map_empty", F_ds_map_empty, 1},
    {"ds_map_add", F_ds_map_add, 3},
    {"ds_map_set", F_ds_map_set, 3},
    {"ds_map_set_post", F_ds_map_set_post, 3},
    {"ds_map_set_pre", F_ds_map_set_pre, 3},
    {"ds_map_replace", F_ds_map_replace, 3},
    {"ds_map_add_list", F_ds_map_add_list, 3},
    {"ds_map_add_map", F_ds_map_add_map, 3},
    {"ds_map_replace_list", F_ds_map_replace_list, 3},
    {"ds_map_replace_map", F_ds_map_replace_map, 3},
    {"ds_map_delete", F_ds_map_delete, 2},
    {"ds_map_exists", F_ds_map_exists, 2},
    {"ds_map_find_value", F_ds_map_find_value, 2},
    {"ds_map_find_first", F_ds_map_find_first, 1},
    {"ds_map_find_last", F_ds_map_find_last, 1},
    {"ds_map_find_next", F_ds_map_find_next, 2},
    {"ds_map_find_previous", F_ds_map_find_previous, 2},
    {"ds_map_write", F_ds_map_write, 1},
    {"ds_map_read", F_ds_map_read, 2},
    {"ds_map_secure_save", F_ds_map_secure_save, 2},
    {"ds_map_secure_load", F_ds_map_secure_load, 1},
    {"ds_map_secure_save_buffer", F_ds_map_secure_save_buffer, 2},
    {"ds_map_secure_load_buffer", F_ds_map_secure_load_buffer, 1},
};
const size_t kDSMapBuiltinCount = sizeof kDSMapBuiltins / sizeof kDSMapBuiltins[0];

// ---- entry points ----

namespace {
// Runs a map built-in with values made from the entry point's arguments.
void DSMapFn_CallBuiltin(TBuiltinFn fn, int32_t id, const char* key, const RValue* value)
{
    // Laid out as a script call would be: the map id as a real, the key as a string, then the
    // value. No lock is taken here, since the built-in takes it.
    RValue args[3];
    args[0].m_real = id;
    args[0].m_flags = 0;
    args[0].m_kind = VALUE_REAL;
    RValue_CreateString(&args[1], key);
    args[1].m_flags = 0;
    // A separate copy, so freeing it below does not touch the caller's value.
    RValue::InitCopy(&args[2], value);
    RValue result;
    // Must be a valid undefined value before the call, because a built-in may assign to it or
    // leave it alone, and it is freed either way. The built-in's answer is dropped.
    result.m_i64 = 0;
    result.m_flags = 0;
    result.m_kind = VALUE_UNDEFINED;
    fn(result, nullptr, nullptr, 3, args);
    RValue_Free(&result);
    // Key and value may own memory; args[0] is a plain real and has nothing to release.
    RValue_Free(&args[1]);
    RValue_Free(&args[2]);
}

RValue DSMapFn_RealValue(double d)
{
    RValue v;
    v.m_real = d;
    v.m_flags = 0;
    v.m_kind = VALUE_REAL;
    return v;
}
}  // namespace

// Returns the id as a double, the form in which scripts hold ids.
double DS_MapCreate()
{
    DS_Lock lock;
    const int32_t id = DS_AllocMapSlot();
    g_dsMaps.items[id] = new CDS_Map(256);
    return id;
}

bool DS_CodeMapAdd(int32_t id, const RValue* key, const RValue* value)
{
    DS_Lock lock;
    CDS_Map* map = g_dsMaps.Get(id);
    if (!map) {
        // This path raises an error naming the id, where the built-ins call DS_ReportMissing.
        Runtime_Error("Data structure with index %d, does not exist", id);
        return false;
    }
    return map->Add(key, value);
}

// Extension callbacks take the id on trust in the original design; here an id that names
// no map adds nothing and answers false.
bool DS_ExtMapAddString(int32_t id, const char* key, const char* value)
{
    DS_Lock lock;
    CDS_Map* map = g_dsMaps.Get(id);
    // Null text is how DS_ExtMapAddReal asks for a number, so a null value is stored as an empty
    // string instead.
    return map && map->AddKeyValue(key, 0, value ? value : "");
}

bool DS_ExtMapAddReal(int32_t id, const char* key, double value)
{
    DS_Lock lock;
    CDS_Map* map = g_dsMaps.Get(id);
    // The null text selects the numeric value.
    return map && map->AddKeyValue(key, value, nullptr);
}

// Runs the script built-in, so a bad id is reported as it is for scripts.
void DS_BuiltinMapAddReal(int32_t id, const char* key, double value)
{
    const RValue v = DSMapFn_RealValue(value);
    DSMapFn_CallBuiltin(F_ds_map_add, id, key, &v);
}

// Widening to double loses nothing, as even 2147483647 is far below 2^53.
void DS_BuiltinMapAddInt(int32_t id, const char* key, int32_t value)
{
    DS_BuiltinMapAddReal(id, key, value);
}

void DS_BuiltinMapAddInt64(int32_t id, const char* key, int64_t value)
{
    RValue v;
    // Kept as an int64, since going through the real version would round values beyond 2^53.
    v.m_i64 = value;
    v.m_flags = 0;
    v.m_kind = VALUE_INT64;
    DSMapFn_CallBuiltin(F_ds_map_add, id, key, &v);
}

void DS_BuiltinMapAddString(int32_t id, const char* key, const char* value)
{
    // DSMapFn_CallBuiltin frees just the copy it makes, so this string stays with the holder.
    CValueHolder v;
    RValue_CreateString(v.Get(), value);
    v.Get()->m_flags = 0;
    DSMapFn_CallBuiltin(F_ds_map_add, id, key, v.Get());
}

// Goes through ds_map_add_list, which checks that the list is live and adds the mark. A stale
// listId raises its error and adds nothing.
void DS_BuiltinMapAddList(int32_t id, const char* key, int32_t listId)
{
    const RValue v = DSMapFn_RealValue(listId);
    DSMapFn_CallBuiltin(F_ds_map_add_list, id, key, &v);
}

void DS_BuiltinMapClear(int32_t id)
{
    DS_Lock lock;
    if (CDS_Map* map = g_dsMaps.Get(id))
        map->Clear();
    else
        DS_ReportMissing();
}

// Takes the lock itself, because DSMapFn_Destroy expects it to be held.
void DS_DestroyMapById(int32_t id)
{
    DS_Lock lock;
    DSMapFn_Destroy(id);
}
