#include "Files/Function/Function_Resource.h"

#include "Files/Code/Code_Args.h"
#include "Files/Code/Code_Function.h"
#include "Files/Code/Code_Value.h"
#include "Files/Object/Object_Class.h"
#include "Files/Runner/Runner_Form.h"

#include <iterator>

namespace {
int32_t FunctionResource_textureDebugLevel = 0;

void F_object_get_depth(RValue& r, CInstance*, CInstance*, int, RValue* a)
{
    const CObject* object = Object_Find(Arg_GetInt32(a, 0));
    RValue_SetReal(&r, object ? object->m_depth : -1);
}

void F_object_set_depth(RValue&, CInstance*, CInstance*, int, RValue* a)
{
    CObject* object = Object_Find(Arg_GetInt32(a, 0));
    const int32_t depth = Arg_GetInt32(a, 1);
    if (object) object->m_depth = depth;
}

void F_texture_debug_messages(RValue& r, CInstance*, CInstance*, int, RValue* a)
{
    FunctionResource_textureDebugLevel = Arg_GetInt32(a, 0);
    RValue_SetReal(&r, -1);
}

// Object depths belong to legacy projects: a version-2 project gives depth to layers.
const TBuiltinReg kResourceObjectDepthBuiltins[] = {
    {"object_get_depth", F_object_get_depth, 1},
    {"object_set_depth", F_object_set_depth, 2},
};
// Texture residency messages exist in version-2 projects only.
const TBuiltinReg kResourceTextureBuiltins[] = {
    {"texture_debug_messages", F_texture_debug_messages, 1},
};
}  // namespace

int32_t Resource_TextureDebugLevel()
{
    return FunctionResource_textureDebugLevel;
}

// The sprite, background, sound, font, script, path and timeline tables register in that
// order; each topic adds its table here as it arrives. Which names exist depends on the
// project kind the header gave (read before the families register).
// TODO(resource built-ins issue): the sprite, background, sound, font, script and path tables,
// and the rest of the object and texture tables.
void Resource_RegisterFunctions()
{
    const bool version2 = g_loader.version2;
    if (version2) Code_Function_RegisterTable(kResourceTextureBuiltins, std::size(kResourceTextureBuiltins));
    if (!version2) Code_Function_RegisterTable(kResourceObjectDepthBuiltins, std::size(kResourceObjectDepthBuiltins));
    Code_Function_RegisterTable(kResourceTimeLineBuiltins, kResourceTimeLineBuiltinCount);
}
