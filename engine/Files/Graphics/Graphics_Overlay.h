#pragma once

#include <cstdint>

// The runner's debug overlay: the frame-rate line and the timing markers' bars (Graphics_Timing.h), and the
// information panel with its menu of switches, drawn in window space at the end of each frame with the
// built-in debug font.

// Switches of the overlay word.
enum : uint32_t {
    kOverlayPanel = 1u << 0,
    kOverlayTiming = 1u << 1,
    kOverlayMenu = 1u << 3,
    kOverlayAudio = 1u << 4,
    kOverlayAudioGroups = 1u << 5,
};
uint32_t& Overlay_Flags();

// The overlay's font image on the device (made once, when there is a device) and the switches
// the runner's debug output flags turn on; Timing_Setup calls it.
void Overlay_Setup();
// Frees the font texture before the device goes.
void Overlay_Shutdown();

void Common_DrawOverlay();
// Drawing in window pixels (origin top left) with the overlay's states, between these two;
// the previous matrices and states come back at the end.
void Overlay_BeginPixelMode();
void Overlay_EndPixelMode();
// The frame-rate line the last overlay frame drew ("" when the timing display is off).
const char* Common_OverlayLine();

// Drawing with the debug font through the vertex batcher, in the current matrices.
void Common_DrawRectangle(float x, float y, float width, float height, uint32_t colour);
float Common_DrawText(float x, float y, float xscale, float yscale, uint32_t colour, const char* text,
                      int mostCharacters);
void Common_DrawTextCentred(float y, float width, uint32_t colour, const char* format, ...);
float Common_DrawTextF(float x, float y, uint32_t colour, const char* format, ...);
float Common_DrawOutlinedText(float x, float y, uint32_t outline, uint32_t colour, const char* format, ...);
float Common_TextWidth(const char* text, int mostCharacters);

// The built-in debug font: glyph c is {u, v, width, height} in pixels of a 256 x 128 image.
struct TDebugGlyph
{
    uint8_t u, v, width, height;
};
const TDebugGlyph& DebugFont_Glyph(unsigned char c);
// The font image: 256 x 128 pixels, white with the glyphs' coverage as alpha.
void DebugFont_Pixels(uint32_t* pixels);
// The two click sequences that open the panel (7 steps) and the menu (8 steps): byte 0 a
// column, byte 1 a row of a 10 x 10 grid over the game area, byte 2 a tolerance in cells.
const uint32_t* Overlay_PanelSequence();
const uint32_t* Overlay_MenuSequence();
