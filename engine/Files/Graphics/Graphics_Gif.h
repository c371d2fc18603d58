#pragma once

#include <cstdint>

// Animated GIFs recorded from surfaces: a table of open GIFs, each written through giflib into
// a binary buffer of the buffer table. Frames use the fixed 3-3-2 palette (the global colour
// table) or a 256-colour table of their own made by the quantiser. Main thread only.

// The fixed palette index of a colour word (red in the low byte): 3 bits of red, 3 of green,
// 2 of blue; and the palette's entry as red, green, blue.
uint8_t Gif_FixedIndex(uint32_t colour);
void Gif_FixedEntry(int index, uint8_t rgb[3]);

// A new GIF of that size (the background index from the colour when given); its index, or
// -1 when its buffer or giflib handle cannot be made.
int Gif_Open(int width, int height, bool hasBackground, uint32_t background);
// Appends the surface's contents as a frame shown for delay hundredths of a second, the GIF's
// pixel (j, i) taken from the surface at (x + j, y + i). Quality 0 is the fixed palette; 1, 2
// and 3 quantise with sample factors 30, 10 and 1, anything else with 10. A frame too small to
// quantise uses the fixed palette. 0 once the frame is built (also when the surface could not
// be read, which drops the frame); -1 for a GIF or surface that does not exist.
int Gif_AddSurface(int gif, int surface, int delay, int x, int y, int quality);
// Writes the whole GIF and closes it: into the named file (0, or -1 for a GIF that is not
// open) or into its buffer, whose id is the answer and which then belongs to the caller.
int Gif_Save(int gif, const char* file);
int Gif_SaveBuffer(int gif);
// Closes every open GIF and deletes its buffer (shutdown and tests).
void Gif_FreeAll();
