#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

class CFontQB;

// The text state (current font, alignments), the runner's default font, line splitting and
// the placement of lines. Colours have red in the low byte; alpha 0..1; angles in degrees.
// A negative separation is the font's line height; a negative wrap width does not wrap.
// Main thread only.
void GR_Text_SetFont(int32_t index);  // an index without font selects the default font (-1)
int32_t GR_Text_GetFont();
void GR_Text_SetHAlign(int32_t n);  // 0 left, 1 centre, 2 right; anything else stores 0
int32_t GR_Text_GetHAlign();
void GR_Text_SetVAlign(int32_t n);  // 0 top, 1 middle, 2 bottom
int32_t GR_Text_GetVAlign();
// At game end: font -1, both alignments 0, the draw colour opaque black.
void GR_Text_Reset();
// At shutdown: the default font goes too.
void GR_Text_Shutdown();
// The default font, made on first need: "debug" for legacy projects, "builtin" for version 2.
CFontQB* GR_Text_MakeDefaultFont();

// The lines of a text: each one zero-terminated inside the buffer.
struct TTextLineList
{
    std::vector<uint32_t> buffer;
    std::vector<uint32_t> starts;  // index of each line's first code point
    int Count() const { return int(starts.size()); }
    const uint32_t* Line(int i) const { return buffer.data() + starts[size_t(i)]; }
};
// Splits at CR, LF and CR LF, or with a wrap width at LF and between words, measuring with
// the font (the current one when null). Legacy projects read "#" as a line break first.
void GR_Text_SplitLines(const char* text, float wrap, TTextLineList& list, const CFontQB* font = nullptr);

void GR_Text_Draw(float x, float y, const char* text, float separation, float wrap);
void GR_Text_DrawColour(float x, float y, const char* text, float separation, float wrap, uint32_t c1,
                        uint32_t c2, uint32_t c3, uint32_t c4, float alpha);
void GR_Text_DrawTransformed(float x, float y, const char* text, float separation, float wrap, float xscale,
                             float yscale, float angle);
void GR_Text_DrawTransformedColour(float x, float y, const char* text, float separation, float wrap,
                                   float xscale, float yscale, float angle, uint32_t c1, uint32_t c2,
                                   uint32_t c3, uint32_t c4, float alpha);
int32_t GR_Text_Width(const char* text, float wrap);
int32_t GR_Text_Height(const char* text, float separation, float wrap);
