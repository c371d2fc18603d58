#pragma once

#include <cstdint>

class CInstance;

// Motion commands that look at what lies around the instance: contact, moving out, bouncing,
// snapping and wrapping.
void Command_MoveContact(CInstance* self, float direction, float maximum, bool againstAll);
void Command_MoveOutside(CInstance* self, float direction, float maximum, bool againstAll);
void Command_Bounce(CInstance* self, bool advanced, bool againstAll);
void Command_MoveTowardsPoint(CInstance* self, float x, float y, float speed);
void Command_MoveSnap(CInstance* self, float h, float v);
void Command_Wrap(CInstance* self, bool horizontal, bool vertical);
void Command_SetSprite(CInstance* self, int32_t sprite);
