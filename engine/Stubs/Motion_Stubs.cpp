// TODO(paths and motion planning): the planners and the grid table. Until then no goal is ever
// reached, no path found and no grid made, and every grid id is a bad one.
#include "Files/Path/Path_Motion.h"

bool Motion_LinearStep(CInstance*, float, float, float, int32_t, bool)
{
    return false;
}
bool Motion_PotentialStep(CInstance*, float, float, float, int32_t, bool)
{
    return false;
}
bool Motion_LinearPath(CInstance*, int32_t, float, float, float, int32_t, bool)
{
    return false;
}
bool Motion_PotentialPath(CInstance*, int32_t, float, float, float, float, int32_t, bool)
{
    return false;
}
void Motion_PotentialSettings(float, float, float, bool) {}

int32_t MPGrid_Create(int32_t, int32_t, int32_t, int32_t, int32_t, int32_t)
{
    return -1;
}
void MPGrid_Destroy(int32_t) {}
void MPGrid_ClearAll(int32_t) {}
void MPGrid_AddCell(int32_t, int32_t, int32_t) {}
void MPGrid_ClearCell(int32_t, int32_t, int32_t) {}
void MPGrid_AddRectangle(int32_t, int32_t, int32_t, int32_t, int32_t) {}
void MPGrid_ClearRectangle(int32_t, int32_t, int32_t, int32_t, int32_t) {}
void MPGrid_AddInstance(int32_t, CInstance*, bool) {}
int32_t MPGrid_GetCell(int32_t, int32_t, int32_t)
{
    return -1;
}
bool MPGrid_Path(int32_t, int32_t, int32_t, int32_t, int32_t, int32_t, bool)
{
    return false;
}
void MPGrid_Draw(int32_t) {}
bool MPGrid_ToDSGrid(int32_t, int32_t)
{
    return true;
}
