#pragma once

#include "Files/Font/Font_Main.h"
#include "Files/Path/Path_Main.h"
#include "Files/Sound/Sound_Registry.h"
#include "Files/Sprite/Sprite_Main.h"
#include "Files/TimeLine/TimeLine_Main.h"

struct RValue;

// Lookups by name of the registries and tables that are not built yet, each -1 (or false)
// when nothing has the name.
// TODO(issue 5, pieces 2, 3, 7): each registry declares its own; the stubs then go.
int Audio_FindSound(const char* name);
int Background_Find(const char* name);
int Room_Find(const char* name);
int Shader_Find(const char* name);
// The value of the most recently defined constant of that name, copied into result.
bool Code_Constant_FindValue(const char* name, RValue* result);
