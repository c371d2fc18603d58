// Motion commands that look at what lies around the instance: contact, moving out, bouncing,
// snapping and wrapping.
#include "Files/Command/Command_Move.h"

#include "Files/Code/Code_Error.h"
#include "Files/Collision/Collision_Shapes.h"
#include "Files/Command/Command_Instance.h"
#include "Files/Command/Command_Query.h"
#include "Files/Math/Math_Convert.h"
#include "Files/Object/Instance_Class.h"
#include "Files/Room/Room_Class.h"
#include "Files/Sprite/Sprite_Class.h"

#include <cmath>

namespace {
// Changes an instance's position, speed, direction or sprite, in several commands after testing
// whether nearby spots are free. Contact, moving out and bouncing share one free test, which puts
// the instance on the spot through the query commands and then back, so a probe does not move it.
// againstAll decides what blocks: other active instances of any kind, or just solid ones. Angles
// are in degrees with y growing downward, so sines are subtracted.
constexpr float kCommandMove_Pi = 3.1415927f;

bool CommandMove_Free(CInstance* self, float x, float y, bool againstAll)
{
    return againstAll ? Command_PlaceEmpty(self, x, y, -3) : Command_PlaceFree(self, x, y);
}

// The count of one-unit steps for a distance. Zero, negative and NaN all fail the test and give
// 1000, so the callers' loops stay bounded.
int CommandMove_Steps(float maximum)
{
    if (!(maximum > 0)) return 1000;
    return Math_RoundToInt32(maximum);
}

void CommandMove_Reverse(CInstance* self, bool horizontal, bool vertical)
{
    if (horizontal) self->SetHSpeed(-self->m_hspeed);
    if (vertical) self->SetVSpeed(-self->m_vspeed);
}

// Whether the point at the instance's speed in direction d (degrees) is free.
bool CommandMove_FreeToward(CInstance* self, float d, bool againstAll)
{
    const float a = d * kCommandMove_Pi / 180.0f;
    return CommandMove_Free(self, self->m_x + self->m_speed * std::cos(a),
                            self->m_y - self->m_speed * std::sin(a), againstAll);
}

// Reflects the direction using the nearest free heading on each side, in steps of ten degrees.
// With r = 300 and headings 190 to 350 blocked, m stops at 180 and o at 360; 360 + 180 + 180 - 300
// = 420, which is heading 60.
void CommandMove_BounceAdvanced(CInstance* self, bool stuck, bool againstAll)
{
    const float r = std::nearbyint(self->m_direction / 10.0f) * 10.0f;
    float m = r;
    for (int i = 0; i < 35; ++i) {
        m -= 10;
        if (CommandMove_FreeToward(self, m, againstAll)) break;
        stuck = true;
    }
    float o = r;
    for (int i = 0; i < 35; ++i) {
        o += 10;
        if (!CommandMove_FreeToward(self, o, againstAll)) continue;
        // Reached only when the first probe, r - 10, was free and the instance was not put back
        // beforehand; the direction then stays as it is.
        if (!stuck) return;
        break;
    }
    self->SetDirection(o + m + 180 - r);
}

void CommandMove_BouncePlain(CInstance* self, bool againstAll)
{
    const float x = self->m_x, y = self->m_y, h = self->m_hspeed, v = self->m_vspeed;
    const bool freeH = CommandMove_Free(self, x + h, y, againstAll);
    const bool freeV = CommandMove_Free(self, x, y + v, againstAll);
    const bool freeD = CommandMove_Free(self, x + h, y + v, againstAll);
    // Each axis free alone but the diagonal blocked means a corner, so both speeds turn. A wall on
    // the right with speeds 4 and 3 blocks the horizontal probe alone and gives -4 and 3.
    if (freeH && freeV)
        CommandMove_Reverse(self, !freeD, !freeD);
    else if (freeH)
        CommandMove_Reverse(self, false, true);
    else if (freeV)
        CommandMove_Reverse(self, true, false);
    else
        CommandMove_Reverse(self, true, true);
}
}  // namespace

void Command_MoveContact(CInstance* self, float direction, float maximum, bool againstAll)
{
    const int steps = CommandMove_Steps(maximum);
    const float d = direction * kCommandMove_Pi / 180.0f;
    const float ux = std::cos(d), uy = -std::sin(d);
    // Without a free start there is no last free spot to stop at, so an instance that already
    // overlaps stays put.
    if (!CommandMove_Free(self, self->m_x, self->m_y, againstAll)) return;
    for (int i = 0; i < steps; ++i) {
        const float nx = self->m_x + ux, ny = self->m_y + uy;
        if (!CommandMove_Free(self, nx, ny, againstAll)) return;
        self->SetPosition(nx, ny);
    }
}

void Command_MoveOutside(CInstance* self, float direction, float maximum, bool againstAll)
{
    const int steps = CommandMove_Steps(maximum);
    const float d = direction * kCommandMove_Pi / 180.0f;
    const float ux = std::cos(d), uy = -std::sin(d);
    // The spot is tested before each step, so a free instance does not move, and one still blocked
    // after the last step stays where it got to.
    for (int moved = 0; moved < steps && !CommandMove_Free(self, self->m_x, self->m_y, againstAll); ++moved)
        self->SetPosition(self->m_x + ux, self->m_y + uy);
}

void Command_Bounce(CInstance* self, bool advanced, bool againstAll)
{
    bool stuck = false;
    if (!CommandMove_Free(self, self->m_x, self->m_y, againstAll)) {
        // The probes that follow must start from outside the obstacle, hence the return to the
        // previous position first.
        self->SetPosition(self->m_xprevious, self->m_yprevious);
        stuck = true;
    }
    if (advanced)
        CommandMove_BounceAdvanced(self, stuck, againstAll);
    else
        CommandMove_BouncePlain(self, againstAll);
}

void Command_MoveTowardsPoint(CInstance* self, float x, float y, float speed)
{
    self->SetHSpeed(x - self->m_x);
    self->SetVSpeed(y - self->m_y);
    // Must come last: the offset set above gives the heading, but its length would otherwise
    // remain as the speed, 50 for a target 30 right and 40 down.
    self->SetSpeed(speed);
}

void Command_MoveSnap(CInstance* self, float h, float v)
{
    float x = self->m_x, y = self->m_y;
    // Halves go away from zero here, unlike the boxes' rounding.
    if (h > 0) x = std::round(x / h) * h;
    if (v > 0) y = std::round(y / v) * v;
    self->SetPosition(x, y);
}

void Command_Wrap(CInstance* self, bool horizontal, bool vertical)
{
    const CRoom* room = Room_Current();
    if (!room) return;
    const CSprite* sprite = Sprite_Data(self->m_spriteIndex);
    const float w = sprite ? float(sprite->m_width) * self->m_imageXScale : 0.0f;
    const float h = sprite ? float(sprite->m_height) * self->m_imageYScale : 0.0f;
    const float rw = float(room->m_width), rh = float(room->m_height);
    float x = self->m_x, y = self->m_y;
    // Wrapping needs movement toward the crossed edge, so an instance just placed beyond the
    // opposite side is not sent straight back. In a room 640 wide with a sprite 32 wide, x = -5
    // moving left becomes 667, and x = 640 moving right becomes -32.
    if (horizontal) {
        if (self->m_hspeed < 0 && x < 0)
            x = rw + x + w;
        else if (self->m_hspeed > 0 && x >= rw)
            x = x - rw - w;
    }
    if (vertical) {
        if (self->m_vspeed < 0 && y < 0)
            y = rh + y + h;
        else if (self->m_vspeed > 0 && y >= rh)
            y = y - rh - h;
    }
    self->SetPosition(x, y);
}

void Command_SetSprite(CInstance* self, int32_t sprite)
{
    if (!Sprite_Exists(sprite)) {
        Error_ReportFatal(Command_NumberMessage("Setting instance to non-existing sprite: ", sprite).c_str(),
                          false);
        return;
    }
    self->SetSpriteIndex(sprite);
}
