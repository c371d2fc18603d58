/*
 * Keeps the lighting state twice: a table for the back end and a front record that answers
 * queries. The Light functions write the front record and then call their GR_3D counterparts,
 * which write the table and mark the light constants dirty. Calling a GR_3D setter directly
 * changes the lighting without the queries showing it. The eight lights are set by index, and
 * setters ignore an index out of range.
 */
#include "Files/Graphics_API/Graphics_3D_Light.h"

#include "Files/Graphics_API/Graphics_Settings.h"
#include "Files/Graphics_API/StateManagerM.h"

#include <cmath>

namespace {
// The back end's ambient starts black and opaque; every light off.
TLightTable Graphics3DLight_table = [] {
    TLightTable t = {};
    t.ambient = 0xFF000000u;
    return t;
}();

struct TGraphics3DLight_Front
{
    TLightReport lights[8];
    // Queries report white until an ambient is defined, although the table starts black.
    uint32_t ambient = 0xFFFFFFFFu;
    bool lighting = false;
};
TGraphics3DLight_Front Graphics3DLight_front;

bool Graphics3DLight_InRange(int index)
{
    return index >= 0 && index < 8;
}

void Graphics3DLight_ByteColour(uint32_t colour, float out[4])
{
    // The lowest byte comes first: 0x000080FF gives 1, about 0.502, 0 and 0.
    for (int c = 0; c < 4; ++c) out[c] = float((colour >> (8 * c)) & 0xFF) / 255.0f;
}

void Graphics3DLight_Dirty()
{
    // A table write has to be followed by this, or the state manager is not told that its light
    // constants are out of date.
    g_StateManager.MarkDirty(kSMDirtyLightConstants);
}
}  // namespace

const TLightTable& D3D_GetLightTable()
{
    return Graphics3DLight_table;
}

void GR_3D_SetAmbientLight(uint32_t colour)
{
    Graphics3DLight_table.ambient = (colour & 0xFFFFFFu) | 0xFF000000u;
    Graphics3DLight_Dirty();
}

void GR_3D_SetDirectionalLight(int index, float x, float y, float z, uint32_t colour)
{
    if (!Graphics3DLight_InRange(index)) return;
    TLightTable& t = Graphics3DLight_table;
    // Kind 0 means pos holds a direction, kind 1 a position with its range in the fourth value.
    // Neither setter touches the enabled flag, so a light can be defined while off.
    t.kind[index] = 0;
    Graphics3DLight_ByteColour(colour, t.colour[index]);
    t.colour[index][3] = 1.0f;
    t.pos[index][0] = x;
    t.pos[index][1] = y;
    t.pos[index][2] = z;
    Graphics3DLight_Dirty();
}

void GR_3D_SetPointLight(int index, float x, float y, float z, float range, uint32_t colour)
{
    if (!Graphics3DLight_InRange(index)) return;
    TLightTable& t = Graphics3DLight_table;
    t.kind[index] = 1;
    Graphics3DLight_ByteColour(colour, t.colour[index]);
    t.colour[index][3] = 1.0f;
    t.pos[index][0] = x;
    t.pos[index][1] = y;
    t.pos[index][2] = z;
    t.pos[index][3] = range;
    Graphics3DLight_Dirty();
}

void GR_3D_EnableLight(int index, bool enable)
{
    if (!Graphics3DLight_InRange(index)) return;
    Graphics3DLight_table.enabled[index] = enable;
    Graphics3DLight_Dirty();
}

// Script indices are compared unsigned: every negative index is out of range too.
bool Light_IndexValid(int32_t index)
{
    // The cast turns -1 into 4294967295, so one comparison covers both ends of the range.
    return uint32_t(index) < 8u;
}

void Light_DefineAmbient(uint32_t colour)
{
    // The front record keeps the caller's top byte, while the table's copy is forced opaque.
    Graphics3DLight_front.ambient = colour;
    GR_3D_SetAmbientLight(colour);
}

void Light_DefineDirection(int index, float dx, float dy, float dz, uint32_t colour)
{
    if (!Graphics3DLight_InRange(index)) return;
    // Kept on purpose: a zero vector gives non-numbers, as it always has.
    const float length = std::sqrt(dx * dx + dy * dy + dz * dz);
    const float n[3] = {dx / length, dy / length, dz / length};
    TLightReport& l = Graphics3DLight_front.lights[index];
    // The report holds the opposite of the direction the back end gets: (0, 3, 4) has length 5, so
    // the table takes (0, 0.6, 0.8) and the report the same values negated.
    l.direction[0] = -n[0];
    l.direction[1] = -n[1];
    l.direction[2] = -n[2];
    l.direction[3] = 1.0f;
    // Clears what an earlier point definition left, so only the array matching the type holds
    // values; the point version clears the direction likewise.
    for (float& p : l.point) p = 0.0f;
    l.type = 0;
    Graphics3DLight_ByteColour(colour | 0xFF000000u, l.colour);
    GR_3D_SetDirectionalLight(index, n[0], n[1], n[2], colour | 0xFF000000u);
}

void Light_DefinePoint(int index, float x, float y, float z, float range, uint32_t colour)
{
    if (!Graphics3DLight_InRange(index)) return;
    TLightReport& l = Graphics3DLight_front.lights[index];
    for (float& d : l.direction) d = 0.0f;
    l.point[0] = x;
    l.point[1] = y;
    l.point[2] = z;
    l.point[3] = range;
    l.type = 1;
    Graphics3DLight_ByteColour(colour | 0xFF000000u, l.colour);
    GR_3D_SetPointLight(index, x, y, z, range, colour | 0xFF000000u);
}

void Light_Enable(int index, bool enable)
{
    if (!Graphics3DLight_InRange(index)) return;
    Graphics3DLight_front.lights[index].enabled = enable ? 1.0f : 0.0f;
    GR_3D_EnableLight(index, enable);
}

void Light_SetLighting(bool enable)
{
    Graphics3DLight_front.lighting = enable;
    GR_D3D_SetLighting(enable);
}

bool Light_GetLighting()
{
    return Graphics3DLight_front.lighting;
}
uint32_t Light_GetAmbient()
{
    return Graphics3DLight_front.ambient;
}

const TLightReport& Light_Get(int index)
{
    // An index out of range reports light 0, so the reference is always valid.
    return Graphics3DLight_front.lights[Graphics3DLight_InRange(index) ? index : 0];
}

// Fills out with the enabled flag, the type, four values of position and range or of direction,
// and the packed colour.
void Light_GetValues(int index, double out[7])
{
    const TLightReport& l = Light_Get(index);
    out[0] = double(l.enabled);
    out[1] = double(l.type);
    const float* slot = l.type == 1 ? l.point : l.direction;
    for (int i = 0; i < 4; ++i) out[2 + i] = double(slot[i]);
    uint32_t word = 0;
    // Reverses the byte split, cutting off fractions: a light defined with 0x0000FF reports
    // 0xFF0000FF, or 4278190335, as its alpha was forced to full. A double holds any 32-bit value
    // exactly.
    for (int c = 0; c < 4; ++c) word |= uint32_t(int32_t(l.colour[c] * 255.0f) & 0xFF) << (8 * c);
    out[6] = double(word);
}
