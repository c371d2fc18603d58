/*
 * Does the colour arithmetic of the drawing code: packing and splitting channels, HSV conversion,
 * blending, and the four corner colours of a textured quad. Quad colours are returned as a pointer
 * into shared static arrays, so a caller must use them before asking again. Ordinary colours carry
 * red in the low byte, while the RGB to HSV step expects red in bits 16 to 23; Colour_ToHSV swaps
 * the two before calling it.
 */
#include "Files/Graphics/Graphics_Colour.h"

#include <cmath>
#include <cstdint>

namespace {
bool GraphicsColour_cornerIds = false;

// Quad colours: white comes from two fixed arrays refreshed only when the alpha moves; any
// other colour is worked out into one shared array on every call.
struct TGraphicsColourQuads
{
    float alpha = 1.0f;
    uint32_t plain[4] = {0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu};
    uint32_t cornerIds[4] = {0xFFFEFFFEu, 0xFFFEFFFFu, 0xFFFFFFFEu, 0xFFFFFFFFu};
    uint32_t common[4] = {};
} GraphicsColour_quads;

// The corner number is split over bit 0 (low bit, in red) and bit 16 (high bit, in blue). White at
// full alpha gives 0xFFFEFFFE for corner 0 and 0xFFFEFFFF for corner 1.
void GraphicsColour_Fill(uint32_t w, bool cornerIds, uint32_t out[4])
{
    if (!cornerIds) {
        out[0] = out[1] = out[2] = out[3] = w;
        return;
    }
    const uint32_t base = w & ~0x10001u;
    out[0] = base;
    out[1] = base | 1u;
    out[2] = base | 0x10000u;
    out[3] = w | 0x10001u;
}

// Adding 0.5 before the cut rounds to nearest: 0.5 scales to 127.5 and becomes 128.
uint8_t GraphicsColour_Byte(float channel)
{
    const int b = int(channel * 255.0f + 0.5f);
    return uint8_t(b >= 255 ? 255 : b < 0 ? 0 : b);
}

// NaN counts as 0, so the channel conversions after it stay defined.
float GraphicsColour_Clamp255(float x)
{
    return !(x > 0.0f) ? 0.0f : x > 255.0f ? 255.0f : x;
}
}  // namespace

void GR_Colour_SetCornerIdMode(bool on)
{
    GraphicsColour_cornerIds = on;
}
bool GR_Colour_GetCornerIdMode()
{
    return GraphicsColour_cornerIds;
}

const uint32_t* GR_Colour_GetQuadColours(uint32_t colour, float alpha)
{
    TGraphicsColourQuads& c = GraphicsColour_quads;
    // The colour's top byte plays no part in the test. Both white arrays are refreshed together,
    // so switching corner-id mode needs no refresh of its own.
    if ((colour & 0xFFFFFFu) == 0xFFFFFFu) {
        if (std::fabs(alpha - c.alpha) > 0.0001f) {
            c.alpha = alpha;
            const uint32_t w = GR_Colour_WithAlpha(0xFFFFFFu, alpha);
            GraphicsColour_Fill(w, false, c.plain);
            GraphicsColour_Fill(w, true, c.cornerIds);
        }
        return GraphicsColour_cornerIds ? c.cornerIds : c.plain;
    }
    GraphicsColour_Fill(GR_Colour_WithAlpha(colour, alpha), GraphicsColour_cornerIds, c.common);
    return c.common;
}

int32_t GR_Colour_MakeRGB(int32_t red, int32_t green, int32_t blue)
{
    // A channel above 255 spills into the next: red 300 alone gives 300, read back as red 44 and
    // green 1. Unsigned arithmetic keeps overflow defined.
    return int32_t(uint32_t(red) + uint32_t(green) * 256u + uint32_t(blue) * 65536u);
}
uint32_t GR_Colour_MakeRGBBytes(int32_t red, int32_t green, int32_t blue)
{
    return (uint32_t(red) & 0xFFu) | (uint32_t(green) & 0xFFu) << 8 | (uint32_t(blue) & 0xFFu) << 16;
}
int32_t GR_Colour_GetRed(int32_t colour)
{
    return colour & 0xFF;
}
int32_t GR_Colour_GetGreen(int32_t colour)
{
    return (colour >> 8) & 0xFF;
}
int32_t GR_Colour_GetBlue(int32_t colour)
{
    return (colour >> 16) & 0xFF;
}

THSVColour Colour_ClampHSV(float h, float s, float v)
{
    return {GraphicsColour_Clamp255(h), GraphicsColour_Clamp255(s), GraphicsColour_Clamp255(v)};
}

uint32_t Colour_HSVToRGB(const THSVColour& hsv)
{
    float H = hsv.h * 360.0f / 255.0f;
    // A full turn must become 0, or it would land in the default case as sector 6 and come out
    // magenta instead of red. Hue 85 is 120 degrees, sector 2 with f 0, which at full saturation
    // and value gives pure green.
    if (H == 360.0f) H = 0.0f;
    const float S = hsv.s / 255.0f, V = hsv.v / 255.0f;
    float r = V, g = V, b = V;
    if (S != 0.0f) {
        const float hh = H / 60.0f;
        const int i = int(hh);
        const float f = hh - float(i);
        const float p = (1.0f - S) * V, q = (1.0f - f * S) * V, t = (1.0f - (1.0f - f) * S) * V;
        switch (i) {
            case 0:
                r = V, g = t, b = p;
                break;
            case 1:
                r = q, g = V, b = p;
                break;
            case 2:
                r = p, g = V, b = t;
                break;
            case 3:
                r = p, g = q, b = V;
                break;
            case 4:
                r = t, g = p, b = V;
                break;
            default:
                r = V, g = p, b = q;
                break;
        }
    }
    return uint32_t(GraphicsColour_Byte(r)) | uint32_t(GraphicsColour_Byte(g)) << 8 |
           uint32_t(GraphicsColour_Byte(b)) << 16;
}

THSVColour Colour_RGBToHSV(uint32_t bgr)
{
    const float r = float((bgr >> 16) & 0xFF) / 255.0f;
    const float g = float((bgr >> 8) & 0xFF) / 255.0f;
    const float b = float(bgr & 0xFF) / 255.0f;
    const float mx = std::fmax(r, std::fmax(g, b)), mn = std::fmin(r, std::fmin(g, b));
    float H = 0.0f, S = 0.0f;
    const float V = mx;
    if (mx != 0.0f) {
        const float d = mx - mn;
        S = d / mx;
        if (S != 0.0f) {
            // The largest channel picks the third of the circle. Pure blue gives 240 degrees, hue
            // 170; red with more blue than green comes out negative and is wrapped by 360 below.
            if (r == mx)
                H = (g - b) * 60.0f / d;
            else if (g != mx)
                H = (r - g) * 60.0f / d + 240.0f;
            else
                H = (b - r) * 60.0f / d + 120.0f;
            if (H < 0.0f) H += 360.0f;
        }
    }
    float hue = H * 255.0f / 360.0f;
    hue = hue >= 255.0f ? 255.0f : hue < 0.0f ? 0.0f : hue;
    return {hue, GraphicsColour_Clamp255(S * 255.0f), GraphicsColour_Clamp255(V * 255.0f)};
}

THSVColour Colour_ToHSV(uint32_t colour)
{
    const uint32_t swapped = (colour & 0xFF00FF00u) | (colour & 0xFFu) << 16 | (colour >> 16 & 0xFFu);
    return Colour_RGBToHSV(swapped);
}

uint32_t Colour_Merge(uint32_t c1, uint32_t c2, float amount)
{
    uint32_t out = 0;
    for (int shift = 0; shift < 24; shift += 8) {
        // Amount 0.5 between 0 and 255 gives 127.5, rounded to 128; amount 2 between 0 and 200
        // gives 400, kept as 144.
        const float a = float((c1 >> shift) & 0xFF), b = float((c2 >> shift) & 0xFF);
        const float v = std::nearbyint(a * (1.0f - amount) + b * amount);  // ties to even
        // Out-of-range amounts wrap modulo 256; the float is brought into range first so the
        // conversion is defined for any amount a script passes.
        const float wrapped = std::isfinite(v) ? std::fmod(v, 4294967296.0f) : 0.0f;
        // The step through int64_t is needed because a negative float has no defined conversion to
        // uint32_t; -56 becomes 200.
        out |= (uint32_t(int64_t(wrapped)) & 0xFFu) << shift;
    }
    return out;
}

void Colour_SetBytes(TByteColour& record, int32_t red, int32_t green, int32_t blue)
{
    // Blue is stored first. Colour_FromBytes undoes this by putting b[0] back into bits 16 to 23.
    record.b[2] = uint8_t(red);
    record.b[1] = uint8_t(green);
    record.b[0] = uint8_t(blue);
}
uint32_t Colour_FromBytes(const TByteColour& record)
{
    return uint32_t(record.b[0]) << 16 | uint32_t(record.b[1]) << 8 | uint32_t(record.b[2]);
}
