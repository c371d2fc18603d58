// Debug output, the debug overlay, runner debug commands by name, variables by name and the
// extension options.
#include "Files/Function/Function_Misc.h"

#include "Files/Base/Console.h"
#include "Files/Base/IniFile_Class.h"
#include "Files/Buffer/Buffer_Manager.h"
#include "Files/Code/Code_Args.h"
#include "Files/Code/Code_Error.h"
#include "Files/Code/Code_Function.h"
#include "Files/Code/Code_Object.h"
#include "Files/Code/Code_Value.h"
#include "Files/Code/Code_Variable.h"
#include "Files/Code/Code_GC.h"
#include "Files/Debug/Debug_NetworkInterface.h"
#include "Files/Font/Font_Main.h"
#include "Files/Function/Function_Math.h"
#include "Files/Graphics/Graphics_Surface.h"
#include "Files/Object/Instance_Class.h"
#include "Files/Object/Object_Class.h"
#include "Files/Particle/Particle_Class.h"
#include "Files/Path/Path_Main.h"
#include "Files/Path/Path_Motion.h"
#include "Files/Room/Room_Class.h"
#include "Files/Runner/Runner_ErrorDialog.h"
#include "Main/Quillborn_Settings.h"
#include "Files/Sound/Audio_Main.h"
#include "Files/Sprite/Sprite_Main.h"
#include "Files/Support/Support_DS.h"
#include "Files/Variable/Variable_BuiltIn.h"
#include "Files/timeline/TimeLine_Main.h"
#include "Platform/MemoryManager.h"

#include <cstring>

// The debug display flags: bit 2 shows the frame-rate and timing overlay (on at start).
uint32_t g_debugDisplayFlags = kDebugDisplayOverlay;

namespace {
// A text of up to this many bytes goes out in one call; a longer one is cut into pieces of the
// size below.
constexpr size_t kMiscDebug_LineBytes = 1024;
constexpr size_t kMiscDebug_PieceBytes = 1023;

// The interpreter's ignore-bad-references switch (Misc_IgnoreBadRefs): member access of a
// missing container gives undefined instead of an exception.
bool MiscDebug_ignoreBadRefs = false;

// The variable named on this object: a built-in's id, or 100000 + the user slot (added when
// add is set); -1 when the name resolves to nothing.
int32_t MiscDebug_Resolve(ZVObjectBase* object, const char* name, bool add)
{
    // Built-ins are looked up first, so a user variable of the same name cannot hide one here.
    const int32_t builtin = Variable_BuiltIn_Find(name);
    if (builtin >= 0) return builtin;
    // With add set, a missing name gets a slot on the object. Callers that only read pass false,
    // as a query would otherwise create the variable it asks about.
    const int32_t slot = add ? Variable_GetIdForObject(object, name) : Variable_FindIdForObject(object, name);
    // The offset keeps user variables apart from built-ins in one integer: slot 5 becomes 100005.
    return slot >= 0 ? kVariableUserBase + slot : -1;
}

bool MiscDebug_IsGlobalBuiltin(int32_t id)
{
    // Ids below the first bound belong to built-ins kept per instance; those from it up to and
    // including kVariableBuiltinMax are global.
    return id >= g_builtinInstanceVariableCount && id <= kVariableBuiltinMax;
}

void MiscDebug_SetBool(RValue& result, bool on)
{
    // The old value is released before its fields are overwritten, since the kind that describes
    // it is lost below.
    RValue_Free(&result);
    result.m_real = on ? 1 : 0;
    result.m_flags = 0;
    result.m_kind = VALUE_BOOL;
}

// The unset answer of a read becomes undefined.
void MiscDebug_Settle(RValue& result)
{
    if (result.Kind() == VALUE_UNSET) RValue_SetUndefined(&result);
}

CInstance* MiscDebug_InstanceById(int32_t id)
{
    if (id < 0) return nullptr;
    CInstance* instance = Instance_FindById(id);
    // The kind is checked because the caller treats what was found as an instance; anything else
    // counts as not found.
    return instance && instance->m_objectKind == OBJECT_KIND_INSTANCE ? instance : nullptr;
}

// The object whose variable map -5 (the global object) or an instance id names.
ZVObjectBase* MiscDebug_MapOwner(int32_t id)
{
    // Any other negative id ends as null in MiscDebug_InstanceById.
    if (id == kScopeGlobal) return g_globalObject;
    return MiscDebug_InstanceById(id);
}

void MiscDebug_ResourceCounts()
{
    tagIConsole* c = g_debugConsole;
    CRoom* room = Room_Current();
    c->Output("Resource Counts\n");
    c->Output("DS Lists: %d\n", DS_CountLists());
    c->Output("DS Maps: %d\n", DS_CountMaps());
    c->Output("DS Queues: %d\n", DS_CountQueues());
    c->Output("DS Grids: %d\n", DS_CountGrids());
    c->Output("DS Priority: %d\n", DS_CountPriorities());
    c->Output("DS Stacks: %d\n", DS_CountStacks());
    c->Output("MP Grids: %d\n", Motion_GridCount());
    // Covers the current room's active instances only, and prints 0 when there is no room.
    c->Output("Instances: %d\n", room ? room->m_active.count : 0);
    c->Output("Sprites: %d\n", Sprite_Count());
    c->Output("Surfaces: %d\n", GR_Surface_Count());
    c->Output("Paths: %d\n", Path_Count());
    c->Output("Buffers: %d\n", Buffer_Count());
    c->Output("Fonts: %d\n", Font_Count());
    c->Output("Rooms: %d\n", Room_Count());
    c->Output("Timelines: %d\n", TimeLine_Count());
    c->Output("Audio Emitters: %d\n", Audio_EmitterCount());
    c->Output("Particle Systems: %d\n", ParticleSystem_CountLive());
    c->Output("Particle Types: %d\n", ParticleType_CountLive());
    c->Output("Particle Emitters: %d\n", ParticleEmitter_CountLive());
}
}  // namespace

void Misc_ShowDebugMessage(const RValue* value)
{
    char* printed = nullptr;
    // text points either into the value's own string or into printed. Only printed is owned here,
    // and a null value leaves the empty text, so just a line end is written.
    const char* text = "";
    // The raw kind is compared, so a marked string goes through the value printer instead.
    if (value && value->m_kind == VALUE_STRING) {
        const char* own = RValue_GetStringPtr(value);
        if (own) text = own;
    } else if (value) {
        RValue_PrintToNewBuffer(value, 256, &printed);
        if (printed) text = printed;
    }
    const size_t length = std::strlen(text);
    if (length <= kMiscDebug_LineBytes) {
        g_debugConsole->Output("%s\n", text);
    } else {
        // Cut by bytes: a UTF-8 sequence may straddle two pieces.
        const size_t pieces = (length - 1) / kMiscDebug_PieceBytes;
        // Subtracting 1 before the division keeps the last line from being empty: 2046 bytes give
        // one piece of 1023 and a last line of 1023. The pieces carry no line end, so they join up
        // on the console.
        for (size_t i = 0; i < pieces; ++i)
            g_debugConsole->Output("%.*s", int(kMiscDebug_PieceBytes), text + i * kMiscDebug_PieceBytes);
        g_debugConsole->Output("%s\n", text + pieces * kMiscDebug_PieceBytes);
    }
    // The debug message list gets the text in one call, without the cutting above.
    if (Debug_MessagesOn()) Debug_AddMessage(1, "%s", text);
    // Freed at the very end, because text may still point into this buffer.
    if (printed) MemoryManager::Free(printed);
}

void Misc_DebugEvent(const char* command)
{
    // Traced before it is looked up, so an unknown command shows up as well.
    Trace_WriteEvent("%s", command);
    struct TDebugCommand
    {
        const char* name;
        // The number of leading characters that must agree, which need not be the whole name.
        size_t compared;
    };
    // The position in this table is the case number in the switch below, so rows and cases have to
    // be changed together. Matching is by prefix: anything starting with DumpMe dumps the memory,
    // and text after a full name is ignored. MultithreadGCOn and MultithreadGCOff already differ
    // within their 15 characters.
    static const TDebugCommand kCommands[] = {
        {"DumpMemory", 6},      {"VMTraceOn", 9},        {"VMTraceOff", 10},       {"VMBadRefsIgnore", 15},
        {"VMBadRefsCrash", 14}, {"MultithreadGCOn", 15}, {"MultithreadGCOff", 15}, {"OutputDebugOn", 13},
        {"OutputDebugOff", 14}, {"BreakOnError", 12},    {"ResourceCounts", 14},
    };
    // Stays -1 for an unknown command, which then falls to the default case and changes nothing.
    int which = -1;
    for (int i = 0; i < int(sizeof kCommands / sizeof kCommands[0]); ++i)
        if (std::strncmp(command, kCommands[i].name, kCommands[i].compared) == 0) {
            which = i;
            break;
        }
    switch (which) {
        case 0:
            MemoryManager::DumpTotal();
            break;
        case 1:
            g_runnerSettings.vmTrace = true;
            break;
        case 2:
            g_runnerSettings.vmTrace = false;
            break;
        case 3:
            MiscDebug_ignoreBadRefs = true;
            break;
        case 4:
            MiscDebug_ignoreBadRefs = false;
            break;
        case 5:
            GC_SetThreadMode(true);
            break;
        case 6:
            GC_SetThreadMode(false);
            break;
        case 7:
            Console_SetOutputDebug(true);
            break;
        case 8:
            Console_SetOutputDebug(false);
            break;
        case 9:
            // No command in the table clears this flag again.
            g_breakOnError = true;
            break;
        case 10:
            MiscDebug_ResourceCounts();
            break;
        default:
            break;
    }
    if (Debug_MessagesOn()) Debug_AddMessage(1, "%s", command);
}

bool Misc_IgnoreBadRefs()
{
    return MiscDebug_ignoreBadRefs;
}

void F_show_debug_message(RValue&, CInstance*, CInstance*, int argc, RValue* args)
{
    // Called without arguments, it passes null and an empty line is printed.
    Misc_ShowDebugMessage(argc > 0 ? &args[0] : nullptr);
}

void F_show_debug_overlay(RValue&, CInstance*, CInstance*, int, RValue* args)
{
    // Changes the overlay bit alone and leaves the other display flags as they are.
    if (Arg_GetBool(args, 0))
        g_debugDisplayFlags |= kDebugDisplayOverlay;
    else
        g_debugDisplayFlags &= ~kDebugDisplayOverlay;
}

void F_debug_event(RValue&, CInstance*, CInstance*, int, RValue* args)
{
    Misc_DebugEvent(Arg_GetString(args, 0));
}

void F_variable_global_exists(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    // Passes false so that asking about a name does not create it.
    const int32_t id = MiscDebug_Resolve(g_globalObject, Arg_GetString(args, 0), false);
    // A per-instance built-in answers true, as its getter always gives a value; the getter is
    // not called, since the global object has none of an instance's fields to read.
    if (id >= 0 && id <= kVariableBuiltinMax && !MiscDebug_IsGlobalBuiltin(id)) {
        MiscDebug_SetBool(result, true);
        return;
    }
    // Read as variable_global_get reads it, so the two agree (a global object without slots
    // included).
    CValueHolder value;
    // The id picks the route: user variables are read from the global object, global built-ins
    // through the global self, and -1 counts as not found.
    const bool read = id >= kVariableUserBase ? Variable_GetGlobal(id, kArrayNoIndex, value.Get())
                      : id >= 0
                          ? Variable_GetValue_Direct(Variable_GlobalSelf(), id, kArrayNoIndex, value.Get())
                          : false;
    // A slot that exists but was never given a value counts as missing.
    MiscDebug_SetBool(result, read && value.Get()->Kind() != VALUE_UNSET);
}

void F_variable_global_get(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    const int32_t id = MiscDebug_Resolve(g_globalObject, Arg_GetString(args, 0), false);
    RValue_Free(&result);
    // Starts out unset so that a read which stores nothing can be recognised and turned into
    // undefined at the end. A per-instance built-in matches neither branch and ends the same way.
    RValue_InitUnset(&result);
    if (id >= kVariableUserBase)
        Variable_GetGlobal(id, kArrayNoIndex, &result);
    else if (id >= 0 && MiscDebug_IsGlobalBuiltin(id))
        Variable_BuiltIn_Get(id, Variable_GlobalSelf(), kArrayNoIndex, &result);
    MiscDebug_Settle(result);
}

void F_variable_global_set(RValue&, CInstance*, CInstance*, int, RValue* args)
{
    // Passes true, so setting a name that does not exist yet creates the global variable.
    const int32_t id = MiscDebug_Resolve(g_globalObject, Arg_GetString(args, 0), true);
    if (id >= kVariableUserBase)
        Variable_SetGlobal(id, kArrayNoIndex, &args[1]);
    else if (id >= 0 && MiscDebug_IsGlobalBuiltin(id))
        Variable_BuiltIn_Set(id, Variable_GlobalSelf(), kArrayNoIndex, &args[1]);
}

void F_variable_instance_exists(RValue& result, CInstance* self, CInstance* other, int, RValue* args)
{
    const int32_t target = Arg_GetInt32(args, 0);
    const char* name = Arg_GetString(args, 1);
    bool found = false;
    InstanceIterator it;
    // target is resolved together with self and other and may cover several instances; the first
    // one that has the variable ends the search.
    it.Init(target, self, other, false);
    for (; it.Current() && !found; it.Next()) {
        CInstance* instance = it.Current();
        // Deactivated instances and objects that are not instances do not count.
        if (instance->m_objectKind != OBJECT_KIND_INSTANCE || !instance->IsActive()) continue;
        const int32_t id = MiscDebug_Resolve(instance, name, false);
        // Declared inside the loop, so each instance is read into a fresh holder and nothing
        // carries over from the one before.
        CValueHolder value;
        found = id >= 0 && Variable_GetValue_Direct(instance, id, kArrayNoIndex, value.Get()) &&
                value.Get()->Kind() != VALUE_UNSET;
    }
    MiscDebug_SetBool(result, found);
}

void F_variable_instance_get(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    CInstance* instance = MiscDebug_InstanceById(Arg_GetInt32(args, 0));
    const char* name = Arg_GetString(args, 1);
    // Set before the checks, so a missing instance and an unknown name both answer undefined.
    RValue_SetUndefined(&result);
    if (!instance) return;
    const int32_t id = MiscDebug_Resolve(instance, name, false);
    if (id < 0) return;
    RValue_Free(&result);
    // Cleared to unset again, because MiscDebug_Settle replaces only an unset value.
    RValue_InitUnset(&result);
    Variable_GetValue_Direct(instance, id, kArrayNoIndex, &result);
    MiscDebug_Settle(result);
}

void F_variable_instance_set(RValue&, CInstance*, CInstance*, int, RValue* args)
{
    CInstance* instance = MiscDebug_InstanceById(Arg_GetInt32(args, 0));
    // Without an instance the call has no effect, and the name and value are not looked at.
    if (!instance) return;
    // Passes true, so a new name is added to the instance; -1 means that even this gave no slot.
    const int32_t id = MiscDebug_Resolve(instance, Arg_GetString(args, 1), true);
    if (id >= 0) Variable_SetValue_Direct(instance, id, kArrayNoIndex, &args[2]);
}

void F_variable_instance_get_names(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    const int32_t id = Arg_GetInt32(args, 0);
    ZVObjectBase* owner = MiscDebug_MapOwner(id);
    RValue_Free(&result);
    // The array is built before the owner is checked, so an unknown id or an object without
    // variables gives an empty array.
    result.m_arr = RefArray::Create(&result);
    result.m_flags = 0;
    result.m_kind = VALUE_ARRAY;
    if (!owner || !owner->m_variables) return;
    // The name lookup wants a scope, not an id, so every instance id is replaced by
    // kScopeInstance.
    const int32_t scope = id == kScopeGlobal ? kScopeGlobal : kScopeInstance;
    int32_t cursor = 0, key = 0, index = 0;
    RValue* node = nullptr;
    // cursor keeps the place in the map between calls. The value arrives in node but is not
    // needed, as only names are listed.
    while (owner->m_variables->Next(&cursor, &key, &node)) {
        CValueHolder name;
        // The map is keyed by the bare slot number, while Variable_GetName expects the id with the
        // user offset added.
        RValue_CreateString(name.Get(), Variable_GetName(nullptr, scope, kVariableUserBase + key));
        Array_SetElement(&result, name.Get(), index++);
    }
}

void F_variable_instance_names_count(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    const ZVObjectBase* owner = MiscDebug_MapOwner(Arg_GetInt32(args, 0));
    // Here -1 marks a missing owner or variable map and so differs from an empty map, which gives
    // 0; variable_instance_get_names returns an empty array in both cases.
    RValue_SetReal(&result, owner && owner->m_variables ? owner->m_variables->Count() : -1);
}

void F_extension_get_string(RValue& result, CInstance*, CInstance*, int argc, RValue* args)
{
    RValue_Free(&result);
    // Set before the checks, so each reported error below leaves the script with an empty string.
    RValue_CreateString(&result, "");
    if (argc != 2) {
        Error_ReportFatal("extension_get_string() - should be passed two parameters", false);
        return;
    }
    const char* extension = Arg_GetString(args, 0);
    const char* option = Arg_GetString(args, 1);
    const IniFile* ini = g_loader.ini;
    // A missing options file is reported in the same way as an extension without a section in it.
    if (!ini || !ini->HasSection(extension)) {
        Error_ReportFatal(
            "extension_get_string() - Extension not found, extension name not listed with options", false);
        return;
    }
    const char* text = ini->FindKey(extension, option);
    // An option missing from a known extension is not an error; a fixed text is returned in its
    // place.
    RValue_AssignString(&result, text ? text : "<none>");
}

// Function_Misc_Init hands this table over first. Of these functions only show_debug_message and
// extension_get_string check argc; the others rely on the count given here.
const TBuiltinReg kMiscDebugBuiltins[] = {
    {"show_debug_message", F_show_debug_message, 1},
    {"show_debug_overlay", F_show_debug_overlay, 1},
    {"debug_event", F_debug_event, 1},
    {"variable_global_exists", F_variable_global_exists, 1},
    {"variable_global_get", F_variable_global_get, 1},
    {"variable_global_set", F_variable_global_set, 2},
    {"variable_instance_exists", F_variable_instance_exists, 2},
    {"variable_instance_get", F_variable_instance_get, 2},
    {"variable_instance_set", F_variable_instance_set, 3},
    {"variable_instance_get_names", F_variable_instance_get_names, 1},
    {"variable_instance_names_count", F_variable_instance_names_count, 1},
    {"extension_get_string", F_extension_get_string, 2},
};
const size_t kMiscDebugBuiltinCount = sizeof kMiscDebugBuiltins / sizeof kMiscDebugBuiltins[0];
