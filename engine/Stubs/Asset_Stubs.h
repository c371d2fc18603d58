#pragma once

#include "Files/Font/Font_Main.h"
#include "Files/Path/Path_Main.h"
#include "Files/Sound/Sound_Registry.h"
#include "Files/Sprite/Sprite_Main.h"
#include "Files/TimeLine/TimeLine_Main.h"
#include "Files/Object/Object_Class.h"
#include "Files/Room/Room_Class.h"

struct RValue;

// Lookups by name of the registries and tables that are not built yet, each -1 (or false)
// when nothing has the name.
// TODO(audio issue, backgrounds issue): each registry declares its own; the stubs then go.
int Audio_FindSound(const char* name);
int Background_Find(const char* name);
