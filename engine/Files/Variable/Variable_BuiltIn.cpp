/*
 * Keeps the table that binds each built-in variable's name to its getter and setter. Registration
 * appends an entry and records name to index in a hash map, so a variable's id is simply its place
 * in the order of registration. Code looks a name up once to get the id, then reads and writes
 * through the id, which dispatches to the entry's function pointers. The list of game-wide names
 * is separate from the table and serves only the membership test.
 */
#include "Files/Variable/Variable_BuiltIn.h"

#include "Files/Code/Code_Value.h"
#include "Files/Support/Support_Main.h"
#include "Files/Variable/Variable_Global.h"
#include "Platform/Hash.h"
#include "Platform/MemoryManager.h"

#include <cstring>
#include <memory>

BuiltinVariableEntry g_builtinVariables[kBuiltinVariableMax] = {};
int32_t g_builtinVariableCount = 0;
int32_t g_builtinInstanceVariableCount = 0;

// Registering a variable does not add its name here, so a new game-wide variable that must pass
// Variable_BuiltIn_IsGlobalName needs its own line. The order is not strictly alphabetical
// (view_surface_id stands before view_camera), which the linear search does not mind but a binary
// search would.
const char* const BuiltinGlobalNames[] = {
    "application_surface",
    "argument",
    "argument0",
    "argument1",
    "argument10",
    "argument11",
    "argument12",
    "argument13",
    "argument14",
    "argument15",
    "argument2",
    "argument3",
    "argument4",
    "argument5",
    "argument6",
    "argument7",
    "argument8",
    "argument9",
    "argument_count",
    "argument_relative",
    "async_load",
    "background_alpha",
    "background_blend",
    "background_color",
    "background_colour",
    "background_foreground",
    "background_height",
    "background_hspeed",
    "background_htiled",
    "background_index",
    "background_showcolor",
    "background_showcolour",
    "background_visible",
    "background_vspeed",
    "background_vtiled",
    "background_width",
    "background_x",
    "background_xscale",
    "background_y",
    "background_yscale",
    "browser_height",
    "browser_width",
    "caption_health",
    "caption_lives",
    "caption_score",
    "current_day",
    "current_hour",
    "current_minute",
    "current_month",
    "current_second",
    "current_time",
    "current_weekday",
    "current_year",
    "cursor_sprite",
    "debug_mode",
    "delta_time",
    "display_aa",
    "error_last",
    "error_occurred",
    "event_action",
    "event_number",
    "event_object",
    "event_type",
    "fps",
    "fps_real",
    "game_display_name",
    "game_id",
    "game_project_name",
    "game_save_id",
    "quillborn_version",
    "health",
    "instance_count",
    "instance_id",
    "keyboard_key",
    "keyboard_lastchar",
    "keyboard_lastkey",
    "keyboard_string",
    "lives",
    "mouse_button",
    "mouse_lastbutton",
    "mouse_x",
    "mouse_y",
    "os_browser",
    "os_device",
    "os_type",
    "os_version",
    "pointer_invalid",
    "pointer_null",
    "program_directory",
    "room",
    "room_caption",
    "room_first",
    "room_height",
    "room_last",
    "room_persistent",
    "room_speed",
    "room_width",
    "score",
    "secure_mode",
    "show_health",
    "show_lives",
    "show_score",
    "temp_directory",
    "transition_color",
    "transition_kind",
    "transition_steps",
    "undefined",
    "view_angle",
    "view_current",
    "view_enabled",
    "view_hborder",
    "view_hport",
    "view_hspeed",
    "view_hview",
    "view_object",
    "view_surface_id",
    "view_camera",
    "view_vborder",
    "view_visible",
    "view_vspeed",
    "view_wport",
    "view_wview",
    "view_xport",
    "view_xview",
    "view_yport",
    "view_yview",
};
const int32_t kBuiltinGlobalNameCount =
    static_cast<int32_t>(sizeof BuiltinGlobalNames / sizeof BuiltinGlobalNames[0]);

namespace {
// Name to index; keeps the text given to the registration, not the copy.
std::unique_ptr<CHashMap<const char*, int32_t>> VariableBuiltIn_names;

void VariableBuiltIn_Clear()
{
    // Goes over the whole table, not just the used part. The name map is left alone, so callers
    // must replace or drop it, or it would still give ids of cleared entries.
    for (BuiltinVariableEntry& e : g_builtinVariables) {
        MemoryManager::Free(e.m_name);
        e = BuiltinVariableEntry{};
    }
    g_builtinVariableCount = 0;
    g_builtinInstanceVariableCount = 0;
}
}  // namespace

void Variable_BuiltIn_Init()
{
    VariableBuiltIn_Clear();
    // A fresh map goes with the cleared table. The per-instance variables must come first, because
    // the global step takes the count reached so far as the border between the two groups.
    VariableBuiltIn_names = std::make_unique<CHashMap<const char*, int32_t>>(128);
    Variable_BuiltIn_RegisterInstance();
    Variable_BuiltIn_RegisterGlobals();
}

void Variable_BuiltIn_Add(const char* name, TBuiltinGetter getter, TBuiltinSetter setter)
{
    if (!name) return;
    if (g_builtinVariableCount >= kBuiltinVariableMax) {
        Support_ShowMessageBox("INTERNAL ERROR: Adding too many variables");
        return;
    }
    // Allows a registration before Variable_BuiltIn_Init, though that call then clears the table
    // and starts again.
    if (!VariableBuiltIn_names) VariableBuiltIn_names = std::make_unique<CHashMap<const char*, int32_t>>(128);
    BuiltinVariableEntry& e = g_builtinVariables[g_builtinVariableCount];
    MemoryManager::Free(e.m_name);
    e.m_name = VM_StrDup(name);
    e.m_getter = getter;
    e.m_setter = setter;
    // Kept in step with m_setter, so Variable_BuiltIn_Set can test the flag alone before calling
    // the pointer.
    e.m_settable = setter != nullptr;
    // Uses the count before it is raised, so the first variable gets id 0. The key is the caller's
    // pointer, not e.m_name, which is why string literals suit it.
    VariableBuiltIn_names->Insert(name, g_builtinVariableCount);
    ++g_builtinVariableCount;
}

int32_t Variable_BuiltIn_Find(const char* name)
{
    if (!name || !VariableBuiltIn_names) return -1;
    const int32_t* index = VariableBuiltIn_names->Find(name);
    return index ? *index : -1;
}

const char* Variable_BuiltIn_GetName(int32_t index)
{
    if (index < 0 || index >= g_builtinVariableCount) return "<unknown built-in variable>";
    return g_builtinVariables[index].m_name;
}

void Variable_BuiltIn_Free()
{
    // The caption texts go first, then the table and the map. Afterwards every lookup by name
    // gives -1 and every id is out of range.
    Variable_Globals_Free();
    VariableBuiltIn_Clear();
    VariableBuiltIn_names.reset();
}

bool Variable_BuiltIn_Get(int32_t id, CInstance* self, int32_t index, RValue* out)
{
    // id picks the table entry, while index is the script's array index and is passed on
    // unchecked; its range is the getter's business.
    if (id < 0 || id >= g_builtinVariableCount || !g_builtinVariables[id].m_getter) return false;
    return g_builtinVariables[id].m_getter(self, index, out);
}

bool Variable_BuiltIn_Set(int32_t id, CInstance* self, int32_t index, RValue* value)
{
    if (id < 0 || id >= g_builtinVariableCount || !g_builtinVariables[id].m_settable) return false;
    return g_builtinVariables[id].m_setter(self, index, value);
}

bool Variable_BuiltIn_IsGlobalName(const char* name)
{
    if (!name) return false;
    for (int32_t i = 0; i < kBuiltinGlobalNameCount; ++i) {
        if (std::strcmp(BuiltinGlobalNames[i], name) == 0) return true;
    }
    return false;
}
