// The "resource" object: every asset's name mapped to its index, made once after loading.
#include "Files/Background/Background_Class.h"
#include "Files/Background/Background_Main.h"
#include "Files/Font/Font_Main.h"
#include "Files/Graphics/Graphics_Shader.h"
#include "Files/Object/Object_Class.h"
#include "Files/Path/Path_Class.h"
#include "Files/Path/Path_Main.h"
#include "Files/Room/Room_Class.h"
#include "Files/Script/Script_Main.h"
#include "Files/Sound/Audio_Main.h"
#include "Files/Sound/Sound_Registry.h"
#include "Files/Sprite/Sprite_Class.h"
#include "Files/Sprite/Sprite_Main.h"
#include "Files/Code/Code_GC.h"
#include "Files/Code/Code_Variable.h"
#include "Files/javascript/Javascript_Std.h"
#include "Files/timeline/TimeLine_Main.h"

namespace {
// Puts the asset kinds behind one shape so that a single loop can walk them. The small functions
// below adapt those kinds whose own interface is not used directly in the table.
struct TResourceRegistry
{
    int (*count)();
    bool (*exists)(int);
    const char* (*name)(int);
};

int Resource_ObjectCount()
{
    return g_objects.Count();
}
bool Resource_ObjectExists(int i)
{
    return Object_Exists(i);
}
const char* Resource_ObjectName(int i)
{
    return Object_Name(i);
}
bool Resource_AudioExists(int i)
{
    return Audio_Exists(i);
}
const char* Resource_AudioName(int i)
{
    return Audio_SoundSlotName(i);
}
bool Resource_RoomExists(int i)
{
    return Room_Exists(i);
}
int Resource_RoomCount()
{
    return int(Room_Count());
}
const char* Resource_RoomName(int i)
{
    return Room_Name(i);
}
bool Resource_ShaderExists(int i)
{
    // A shader has no separate test here: it exists if it can be fetched.
    return Shader_Get(i) != nullptr;
}
const char* Resource_ShaderName(int i)
{
    CShader* s = Shader_Get(i);
    // The text belongs to the shader, so the pointer is good only while the shader and its name
    // stay unchanged.
    return s ? s->m_name.c_str() : nullptr;
}
}  // namespace

void JS_InitResourceObject()
{
    if (!g_globalObject) return;
    ZVObjectBase* resource = JS_NewOrdinaryObject();
    // Walked in this order; a name shared by two kinds keeps the later kind's index.
    const TResourceRegistry registries[] = {
        {Resource_ObjectCount, Resource_ObjectExists, Resource_ObjectName},
        {Sprite_Count, Sprite_Exists, Sprite_Name},
        {Sound_Count, Sound_Exists, Sound_Name},
        {Audio_SoundCount, Resource_AudioExists, Resource_AudioName},
        {Background_Count, Background_Exists, Background_Name},
        {Path_Count, Path_Exists, Path_Name},
        {Font_Count, Font_Exists, Font_Name},
        {TimeLine_Count, TimeLine_Exists, TimeLine_Name},
        {Script_Count, Script_Exists, Script_Name},
        {Resource_RoomCount, Resource_RoomExists, Resource_RoomName},
        {Shader_Count, Resource_ShaderExists, Resource_ShaderName},
    };
    for (const TResourceRegistry& r : registries) {
        const int n = r.count();
        for (int i = 0; i < n; ++i) {
            // The count bounds the index range, and indices inside it may be empty.
            if (!r.exists(i)) continue;
            const char* name = r.name(i);
            // An asset without a name cannot be looked up, so it gets no entry.
            if (!name || !*name) continue;
            RValue index{{0}, 0, VALUE_REAL};
            index.m_real = i;
            // JS_SetNamed skips the define rules, which lets a later kind overwrite a shared name:
            // if sprite 3 and room 1 are both "door", the entry ends as 1. JS_DefineOwnProperty
            // would reject that change, since the entries are neither writable nor configurable.
            // For the same reason, scripts can list and read them, but assignment through JS_Put
            // is rejected and deletion gives false.
            JS_SetNamed(resource, name, &index, kJSEnumerable);
        }
    }
    // Attached once filled, with the same read-only attributes as its entries.
    JS_SetNamedObject(g_globalObject, "resource", resource, kJSEnumerable);
}
