#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

// Frames of the real game (build/data.win) driven by zvcall: a table of calls runs headless
// with the clock and seeds pinned, and the frames of the chosen steps are read back. A frame
// step is zvcall's frame count from 0, so the first "@step 1" draws frame 0.
struct TGameFrame
{
    std::vector<uint32_t> pixels;  // red in the low byte, top row first
    int width = 0, height = 0;
    uint32_t At(int x, int y) const;
};

struct TGameFrames
{
    std::map<int, TGameFrame> frames;
    std::string output;  // zvcall's results and the game's console
    int exitCode = -1;
};
// Runs calls (zvcall lines) and keeps the frames of steps; false (with why) when zvcall fails or
// a frame is missing.
bool Test_RunGameFrames(const std::string& name, const std::string& calls, const std::vector<int>& steps,
                        TGameFrames& out, std::string& why);

// Each of red, green and blue within tolerance.
bool Test_ColourNear(uint32_t a, uint32_t b, int tolerance = 2);

// A sprite frame drawn at (x, y) (its top-left corner, origin 0) at a scale, unrotated and
// point-sampled: every screen pixel over an opaque texel of texels [left, right) x [top, bottom)
// of the frame must show that texel. The sprite strip is the PNG the asset tool wrote, frames side by side.
struct TSpriteCheck
{
    int samples = 0, mismatches = 0;
    std::string first;  // the first mismatch, for the report
};
TSpriteCheck Test_CheckSpriteAt(const TGameFrame& frame, const std::string& png, int frameCount,
                                int frameIndex, double x, double y, double scale, int left = 0, int top = 0,
                                int right = 1 << 20, int bottom = 1 << 20);

// The box holding every pixel of colour (within tolerance) inside [x0, x1) x [y0, y1); empty
// (count 0) when there is none.
struct TColourBox
{
    int count = 0, left = 0, top = 0, right = -1, bottom = -1;
};
TColourBox Test_FindColour(const TGameFrame& frame, uint32_t colour, int x0, int y0, int x1, int y1,
                           int tolerance = 2);
// The same for the pixels that differ between two frames.
TColourBox Test_FindChanges(const TGameFrame& a, const TGameFrame& b, int x0, int y0, int x1, int y1);
