#pragma once

#include <cstdint>

class CDS_List;
class CInstance;

// Collision and position queries under the instance and collision built-ins. A target is -3
// (every instance), an object index below 100000 (its instances and its descendants'), or an
// instance id; the callers resolve -1 (self) and -2 (other).
// Each gives the first instance found, or null; with a list every one found is appended (as a
// pointer value that does not own it) and the answer is null.
CInstance* Command_CollisionPoint(CInstance* self, float x, float y, int32_t target, bool precise, bool notMe,
                                  CDS_List* list);
CInstance* Command_CollisionRectangle(CInstance* self, float x1, float y1, float x2, float y2, int32_t target,
                                      bool precise, bool notMe, CDS_List* list);
CInstance* Command_CollisionEllipse(CInstance* self, float x1, float y1, float x2, float y2, int32_t target,
                                    bool precise, bool notMe, CDS_List* list);
CInstance* Command_CollisionLine(CInstance* self, float x1, float y1, float x2, float y2, int32_t target,
                                 bool precise, bool notMe, CDS_List* list);
// The caller moved to (x, y) against the target; the caller is never a candidate.
CInstance* Command_InstancePlace(CInstance* self, float x, float y, int32_t target, CDS_List* list);
CInstance* Command_InstancePosition(float x, float y, int32_t target, CDS_List* list);
bool Command_PlaceMeeting(CInstance* self, float x, float y, int32_t target);
bool Command_PositionMeeting(float x, float y, int32_t target);
bool Command_PlaceEmpty(CInstance* self, float x, float y, int32_t target);
// Free of solid instances.
bool Command_PlaceFree(CInstance* self, float x, float y);
int Command_InstanceNumber(int32_t target);
CInstance* Command_InstanceNearest(float x, float y, int32_t target);
CInstance* Command_InstanceFurthest(float x, float y, int32_t target);
