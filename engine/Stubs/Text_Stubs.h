#pragma once

#include <cstdint>

// TODO(the fonts issue): the text state, layout and drawing. Until then the font and the two
// alignments are only stored (as the text state stores them), nothing is drawn and every
// text measures 0.
void GR_Text_SetFont(int32_t index);
int32_t GR_Text_GetFont();
void GR_Text_SetHAlign(int32_t n);  // 0, 1 or 2; anything else stores 0
int32_t GR_Text_GetHAlign();
void GR_Text_SetVAlign(int32_t n);
int32_t GR_Text_GetVAlign();
// At game end: font -1, both alignments 0, the draw colour opaque black.
void GR_Text_Reset();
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
