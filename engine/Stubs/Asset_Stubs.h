#pragma once

struct RValue;

// Lookups by name of the registries and tables that are not built yet, each -1 (or false)
// when nothing has the name.
// TODO(issue 5, pieces 2, 3, 7): each registry declares its own; the stubs then go.
int Sprite_Find(const char* name);
int Sound_Find(const char* name);
int Audio_FindSound(const char* name);
int Background_Find(const char* name);
int Path_Find(const char* name);
int Font_Find(const char* name);
int TimeLine_Find(const char* name);
int Room_Find(const char* name);
int Shader_Find(const char* name);
// The value of the most recently defined constant of that name, copied into result.
bool Code_Constant_FindValue(const char* name, RValue* result);
