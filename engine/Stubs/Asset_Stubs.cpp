#include "Stubs/Asset_Stubs.h"

// TODO(issue 5, pieces 2, 3, 7): the registries and the constant table answer for themselves.
int Sprite_Find(const char*)
{
    return -1;
}
int Sound_Find(const char*)
{
    return -1;
}
int Object_Find(const char*)
{
    return -1;
}
int Audio_FindSound(const char*)
{
    return -1;
}
int Background_Find(const char*)
{
    return -1;
}
int Path_Find(const char*)
{
    return -1;
}
int Font_Find(const char*)
{
    return -1;
}
int TimeLine_Find(const char*)
{
    return -1;
}
int Shader_Find(const char*)
{
    return -1;
}
bool Code_Constant_FindValue(const char*, RValue*)
{
    return false;
}
