/*
 * Answers what a bare name refers to by asking the registries one after another and stopping at
 * the first that knows it, and frees a group of those registries at shutdown. The two lookups ask
 * in different orders, so for a name used twice they can speak of different assets: with a sprite
 * and an object both called "x", Asset_FindByName gives the sprite's index while Asset_FindType
 * gives 0, the object kind.
 */
#include "Files/Asset/Asset_Registry.h"

#include "Files/Background/Background_Main.h"
#include "Files/Code/Code_Constant.h"
#include "Files/Code/Code_Value.h"
#include "Files/Font/Font_Main.h"
#include "Files/Graphics/Graphics_Shader.h"
#include "Files/Object/Object_Class.h"
#include "Files/Path/Path_Main.h"
#include "Files/Room/Room_Class.h"
#include "Files/Script/Script_Main.h"
#include "Files/Sound/Audio_Main.h"
#include "Files/Sound/Sound_Registry.h"
#include "Files/Sprite/Sprite_Main.h"
#include "Files/timeline/TimeLine_Main.h"

#include <cstring>

bool Asset_FindByName(const char* name, RValue* result)
{
    // Set before the null test, so the result holds a real value on each way out.
    RValue_SetReal(result, -1);
    if (!name) return false;
    using FindFn = int (*)(const char*);
    static const FindFn kRegistries[] = {Sprite_Find,     Sound_Find, Object_Find,      Audio_FindSoundIndex,
                                         Background_Find, Path_Find,  Font_Find,        TimeLine_Find,
                                         Script_Find,     Room_Find,  Shader_FindByName};
    for (FindFn find : kRegistries) {
        const int index = find(name);
        if (index >= 0) {
            RValue_SetReal(result, index);
            return true;
        }
    }
    // Then the constants, latest definition first, by exact name.
    for (int32_t i = g_constantCount - 1; i >= 0; --i) {
        const char* constant = Code_Constant_Name(i);
        if (constant && std::strcmp(constant, name) == 0) {
            // A constant's value need not be an asset index, so true alone does not prove that an
            // asset was found.
            RValue::Assign(result, Code_Constant_Value(i));
            return true;
        }
    }
    return false;
}

int Asset_FindType(const char* name)
{
    if (!name) return -1;
    using FindFn = int (*)(const char*);
    struct TKind
    {
        FindFn find;
        int type;
    };
    // The order decides shared names; the type numbers play no part in it.
    static const TKind kKinds[] = {
        {Object_Find, 0},     {Sprite_Find, 1}, {Sound_Find, 2},        {Audio_FindSoundIndex, 2},
        {Background_Find, 4}, {Path_Find, 5},   {Font_Find, 7},         {TimeLine_Find, 8},
        {Script_Find, 6},     {Room_Find, 3},   {Shader_FindByName, 10}};
    for (const TKind& kind : kKinds)
        if (kind.find(name) >= 0) return kind.type;
    return -1;
}

void Registries_Free()
{
    Room_Free();
    Object_FreeAll();
    Sprite_FreeAll();
    Background_Free();
    Font_Free();
    TimeLine_Free();
    Path_Free();
}
