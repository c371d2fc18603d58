#pragma once

#include <cstdint>

// What the drawing front end keeps for the emitters, and the colour arithmetic of the drawing
// code. Colours have red in bits 0-7, green 8-15, blue 16-23 and alpha on top.

// Four corner colours for a textured quad (the colour's low 24 bits, alpha byte = alpha x 255
// cut toward zero, clamped), in the corner order of the quad emitters; with corner-id mode on,
// the low bits of red and blue carry the corner number. Valid until the next call.
const uint32_t* GR_Colour_GetQuadColours(uint32_t colour, float alpha);
// The current draw alpha as a float: its byte over 255.
extern float g_drawAlpha;
inline float GR_Draw_GetAlpha()
{
    return g_drawAlpha;
}
// The z every emitter writes.
extern float g_drawDepth;
inline float GR_Draw_GetDepth()
{
    return g_drawDepth;
}
// Sets it: clamped to -16000..16000 in 3D mode or in rooms with layers, else 0.
void GR_Draw_SetDepth(float depth);

// Corner-id mode (shader_enable_corner_id): quad colours carry the corner number.
void GR_Colour_SetCornerIdMode(bool on);
bool GR_Colour_GetCornerIdMode();
// (colour & 0xFFFFFF) with trunc(alpha x 255) on top, clamped to 0..255.
inline uint32_t GR_Colour_WithAlpha(uint32_t colour, float alpha)
{
    // NaN and huge alphas land on the clamps instead of an undefined conversion.
    const float scaled = alpha * 255.0f;
    const int a = !(scaled > 0.0f) ? 0 : scaled >= 256.0f ? 255 : int(scaled);
    return (colour & 0xFFFFFFu) | uint32_t(a > 255 ? 255 : a) << 24;
}

// red + green x 256 + blue x 65536 in 32-bit arithmetic, nothing masked.
int32_t GR_Colour_MakeRGB(int32_t red, int32_t green, int32_t blue);
// The same with each channel cut to its low 8 bits.
uint32_t GR_Colour_MakeRGBBytes(int32_t red, int32_t green, int32_t blue);
int32_t GR_Colour_GetRed(int32_t colour);
int32_t GR_Colour_GetGreen(int32_t colour);
int32_t GR_Colour_GetBlue(int32_t colour);

// Hue, saturation and value, each on 0..255 (hue 255 is a full turn).
struct THSVColour
{
    float h, s, v;
};
THSVColour Colour_ClampHSV(float h, float s, float v);
uint32_t Colour_HSVToRGB(const THSVColour& hsv);
// Takes red in bits 16-23 and blue in 0-7 (the byte order of Colour_ToHSV's swap).
THSVColour Colour_RGBToHSV(uint32_t bgr);
THSVColour Colour_ToHSV(uint32_t colour);
// Per channel round-to-nearest-even(a x (1 - x) + b x x) in float, cut to 8 bits; the amount
// is not clamped, so amounts outside 0..1 wrap. Top byte 0.
uint32_t Colour_Merge(uint32_t c1, uint32_t c2, float amount);

// The byte-colour record of particle colour mixing: blue, green, red.
struct TByteColour
{
    uint8_t b[3];
};
void Colour_SetBytes(TByteColour& record, int32_t red, int32_t green, int32_t blue);
uint32_t Colour_FromBytes(const TByteColour& record);
