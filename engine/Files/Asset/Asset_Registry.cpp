#include "Files/Asset/Asset_Registry.h"

#include "Files/Code/Code_Value.h"
#include "Files/Object/Object_Class.h"
#include "Files/Script/Script_Main.h"
#include "Stubs/Asset_Stubs.h"

bool Asset_FindByName(const char* name, RValue* result)
{
    RValue_SetReal(result, -1);
    if (!name) return false;
    using FindFn = int (*)(const char*);
    static const FindFn kRegistries[] = {Sprite_Find,     Sound_Find, Object_Find, Audio_FindSound,
                                         Background_Find, Path_Find,  Font_Find,   TimeLine_Find,
                                         Script_Find,     Room_Find,  Shader_Find};
    for (FindFn find : kRegistries) {
        const int index = find(name);
        if (index >= 0) {
            RValue_SetReal(result, index);
            return true;
        }
    }
    return Code_Constant_FindValue(name, result);
}
