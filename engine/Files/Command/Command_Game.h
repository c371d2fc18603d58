#pragma once

#include <cstdint>
#include <vector>

class CInstance;

// The instance, activation, distance and motion routines under the game built-ins that the
// command layer does not already hold. Targets are as everywhere: -1 self, -2 other, -3 every
// instance, 100000 and up an instance id, else an object with its descendants; only live
// instances (neither destroyed nor deactivated) are acted on or found.

// The instance -1 and -2 name (null when there is none); any other target gives null.
CInstance* Command_TargetInstance(CInstance* self, CInstance* other, int32_t target);

// Destroys every live instance the target yields. With performEvents, Destroy and then
// CleanUp run (once, however often an instance is destroyed); without, only CleanUp.
void Command_DestroyTarget(CInstance* self, CInstance* other, int32_t target, bool performEvents);
bool Command_InstanceExists(CInstance* self, CInstance* other, int32_t target);
// -1 and -2 count 1 or 0; any other target as Command_InstanceNumber.
int Command_CountTarget(CInstance* self, CInstance* other, int32_t target);
// The n-th live instance the target yields, counting from 0; null when there are fewer.
CInstance* Command_InstanceFind(CInstance* self, CInstance* other, int32_t target, int32_t n);
// A copy of self under a new id, in the room; its PreCreate and Create run when asked.
CInstance* Command_InstanceCopy(CInstance* self, bool performEvents);
// The n-th instance of the room's active list (destroyed and deactivated ones counted), or null.
CInstance* Command_InstanceAt(int32_t n);

// ---- activation: the flag changes at once, the room's lists after the event phase ----
// A rectangle of the region built-ins: x1 = left, x2 = left + width, and the same for y.
// With special set, keep and always list objects or instance ids (an object also names its
// descendants): always-listed instances go whatever their place, kept ones stay.
struct TActivationRegion
{
    float x1 = 0, y1 = 0, x2 = 0, y2 = 0;
    bool inside = true;
    bool special = false;
    std::vector<double> keep, always;
};
void Command_DeactivateAll(CInstance* self, bool notMe);
void Command_DeactivateObject(CInstance* self, CInstance* other, int32_t target);
void Command_DeactivateRegion(CInstance* self, const TActivationRegion& region, bool notMe);
void Command_ActivateAll();
void Command_ActivateObject(CInstance* self, CInstance* other, int32_t target);
void Command_ActivateRegion(const TActivationRegion& region);

// ---- distances and placement ----
// The smallest gap between self's box and the box of a live instance of the target other
// than self; 1000000 when there is none.
float Command_DistanceToObject(CInstance* self, CInstance* other, int32_t target);
double Command_DistanceToPoint(CInstance* self, float x, float y);
bool Command_PlaceSnapped(const CInstance* self, float hsnap, float vsnap);
// Up to 100 random free places, keeping the box inside the room; the instance stays where it
// was when none is free.
void Command_MoveRandom(CInstance* self, int32_t hsnap, int32_t vsnap);
// Wraps the position through the room's edges, margin pixels beyond them.
void Command_MoveWrap(CInstance* self, bool horizontal, bool vertical, float margin);
