// TODO(the skeletons issue): skeletal sprites are not loaded yet, so no instance has a skeleton.
#include "Files/Object/Instance_Class.h"

CSkeletonInstance* Skeleton_Create(const CSprite*)
{
    return nullptr;
}
CSkeletonInstance* Skeleton_Copy(const CSkeletonInstance*)
{
    return nullptr;
}
void Skeleton_Destroy(CSkeletonInstance*) {}
int Skeleton_FrameCount(const CSkeletonInstance*)
{
    return 0;
}
void Skeleton_SetFrame(CSkeletonInstance*, float) {}
