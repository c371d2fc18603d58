#pragma once

#include <cstdint>
#include <string>

class CInstance;
class CSkeletonInstance;
class CSprite;

// How skeletons meet the rest of the runner: the instance they are drawn or tested for, an
// instance's collision box from its pose, and the count of skeletons that failed to load.
// (Making, copying and destroying an instance's skeleton is declared with the instance.)

// The instance whose skeleton the drawing or collision code works on; null otherwise.
CInstance* Skeleton_CurrentInstance();
// Makes an instance current for the length of a scope, restoring the one before.
class TSkeletonCurrent
{
public:
    explicit TSkeletonCurrent(CInstance* instance);
    ~TSkeletonCurrent();
    TSkeletonCurrent(const TSkeletonCurrent&) = delete;
    TSkeletonCurrent& operator=(const TSkeletonCurrent&) = delete;

private:
    CInstance* m_previous;
};

// The frame an instance's skeleton is posed at: its image index wrapped into the frame count
// of the skeleton's animation on track 0 (the image index itself without a skeleton).
float Skeleton_InstanceFrame(CInstance* instance);
// The skeleton that decides an instance's collisions: its sprite's, when it has one and no
// mask of another sprite; null otherwise.
CSkeletonInstance* Skeleton_ForCollision(CInstance* instance);
// Poses the instance's skeleton where the instance stands (the instance current, so its
// Animation Update runs) and takes the box of its bounding boxes: the box is no longer out of
// date and counts as precise. False, with the box untouched, when the skeleton has none.
bool Skeleton_UpdateInstanceBox(CInstance* instance);

// Reports a skeleton that failed to load: the framed console message with the sprite's name
// and the reason, counted for the report after start-up.
void Skeleton_ReportLoadError(const char* spriteName, const std::string& reason);
int32_t Skeleton_LoadErrorCount();
const std::string& Skeleton_LastLoadError();
void Skeleton_ResetLoadErrors();
// The report shown after start-up when skeletons failed to load; empty when none did.
std::string Skeleton_LoadErrorReport();
