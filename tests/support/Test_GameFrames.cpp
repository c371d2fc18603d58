/*
 * Drives the game through zvcall, reads back screenshots of chosen steps and checks their pixels.
 * Test_RunGameFrames writes the calls to a file, runs the tool and loads the pictures into
 * TGameFrames. The checks then work in memory: Test_CheckSpriteAt maps screen pixels back to
 * texels of a sprite strip, and the two finders grow a box around matching or changed pixels. They
 * share Test_ColourNear, which ignores alpha.
 */
#include "support/Test_GameFrames.h"

#include "support/GpuGolden.h"
#include "support/Support_Runner.h"

#include <algorithm>
#include <cmath>

uint32_t TGameFrame::At(int x, int y) const
{
    // Outside the frame reads as 0, so scans may run past the edges; with alpha ignored, such a
    // pixel compares as black.
    if (x < 0 || y < 0 || x >= width || y >= height) return 0;
    return pixels[size_t(y) * size_t(width) + size_t(x)];
}

bool Test_RunGameFrames(const std::string& name, const std::string& calls, const std::vector<int>& steps,
                        TGameFrames& out, std::string& why)
{
    const std::string dir = Test_TempDir("frames_" + name);
    const std::string file = dir + "/calls.txt";
    if (!Test_WriteText(file, calls)) {
        why = "cannot write " + file;
        return false;
    }
    std::string list;
    // Steps 0, 5 and 9 become "0,5,9".
    for (int s : steps) list += (list.empty() ? "" : ",") + std::to_string(s);
    // The calls come on standard input; the pinned clock and seeds make the run repeat.
    const TRunResult r =
        Test_RunProgram("tools/harness/zvcall", {"--game", Test_BinaryDir() + "/data.win"},
                        "TZ=UTC ZV_TEST_CLOCK=1709294400 ZV_TEST_SEED=7 ZV_TEST_SCREENSHOTS=" + list +
                            " ZV_TEST_SCREENSHOT_DIR=" + dir + " XDG_DATA_HOME=" + dir + "/save",
                        "<'" + file + "'");
    out.output = r.output;
    out.exitCode = r.exitCode;
    if (r.exitCode != 0) {
        why = "zvcall ended with " + std::to_string(r.exitCode) + ":\n" + r.output;
        return false;
    }
    for (int s : steps) {
        TGameFrame& f = out.frames[s];
        if (!GpuGolden_ReadPng(dir + "/step_" + std::to_string(s) + ".png", f.pixels, f.width, f.height)) {
            why = "no frame of step " + std::to_string(s) + ":\n" + r.output;
            return false;
        }
    }
    return true;
}

bool Test_ColourNear(uint32_t a, uint32_t b, int tolerance)
{
    // Shifts 0, 8 and 16 visit red, green and blue; the loop ends before the alpha byte. With
    // tolerance 2, 100 against 102 passes and 100 against 103 fails.
    for (int shift = 0; shift < 24; shift += 8) {
        const int d = int((a >> shift) & 0xFF) - int((b >> shift) & 0xFF);
        if (d < -tolerance || d > tolerance) return false;
    }
    return true;
}

TSpriteCheck Test_CheckSpriteAt(const TGameFrame& frame, const std::string& png, int frameCount,
                                int frameIndex, double x, double y, double scale, int left, int top,
                                int right, int bottom)
{
    TSpriteCheck c;
    std::vector<uint32_t> strip;
    int w = 0, h = 0;
    // Unusable input is reported as one mismatch with no samples, so a caller that expects zero
    // mismatches fails.
    if (!GpuGolden_ReadPng(png, strip, w, h) || frameCount <= 0 || scale <= 0) {
        c.mismatches = 1;
        c.first = "cannot read " + png;
        return c;
    }
    // A strip 256 wide with 4 frames gives 64 per frame. The large default right and bottom are
    // then cut to the frame.
    const int fw = w / frameCount;
    right = std::min(right, fw);
    bottom = std::min(bottom, h);
    // Every screen pixel over the chosen texels shows the texel under its centre; pixels whose
    // centre lies within a hair of a texel edge are left out.
    const int x0 = int(std::floor(x + left * scale)), x1 = int(std::ceil(x + right * scale));
    // floor and ceil take in partly covered rows, and the test on j below drops the extras. With y
    // = 10, scale 1.5 and texels 0 to 3, the span 10 to 14.5 gives rows 10 to 14.
    const int y0 = int(std::floor(y + top * scale)), y1 = int(std::ceil(y + bottom * scale));
    for (int py = y0; py < y1; ++py) {
        // Maps the centre of the row back to texel units: with y = 10 and scale 2, row 13 gives
        // (13.5 - 10) / 2 = 1.75, so texel row 1.
        const double v = (py + 0.5 - y) / scale;
        const int j = int(std::floor(v));
        if (j < top || j >= bottom || v - j < 0.02 || j + 1 - v < 0.02) continue;
        for (int px = x0; px < x1; ++px) {
            const double u = (px + 0.5 - x) / scale;
            const int i = int(std::floor(u));
            if (i < left || i >= right || u - i < 0.02 || i + 1 - u < 0.02) continue;
            const uint32_t texel = strip[size_t(j) * size_t(w) + size_t(frameIndex * fw + i)];
            // A texel that is not fully opaque may show what lies behind it, so it is not sampled.
            // A wholly transparent area thus gives no mismatches; check samples as well.
            if ((texel >> 24) != 0xFF) continue;
            ++c.samples;
            if (Test_ColourNear(frame.At(px, py), texel)) continue;
            if (c.mismatches++ == 0)
                c.first = "texel " + std::to_string(i) + "," + std::to_string(j) + " at " +
                          std::to_string(px) + "," + std::to_string(py) + " is " +
                          std::to_string(frame.At(px, py) & 0xFFFFFF) + ", not " +
                          std::to_string(texel & 0xFFFFFF);
        }
    }
    return c;
}

namespace {
void GameFrames_Grow(TColourBox& box, int x, int y)
{
    // The first pixel sets the four edges, since growing the default box would hold left and top
    // at 0. The edges are inclusive: a single pixel gives left == right.
    if (box.count++ == 0) {
        box.left = box.right = x;
        box.top = box.bottom = y;
        return;
    }
    box.left = std::min(box.left, x);
    box.right = std::max(box.right, x);
    box.top = std::min(box.top, y);
    box.bottom = std::max(box.bottom, y);
}
}  // namespace

TColourBox Test_FindColour(const TGameFrame& frame, uint32_t colour, int x0, int y0, int x1, int y1,
                           int tolerance)
{
    TColourBox box;
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x)
            if (Test_ColourNear(frame.At(x, y), colour, tolerance)) GameFrames_Grow(box, x, y);
    return box;
}

// Uses the default tolerance of 2 per channel, so smaller differences do not count as changes.
TColourBox Test_FindChanges(const TGameFrame& a, const TGameFrame& b, int x0, int y0, int x1, int y1)
{
    TColourBox box;
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x)
            if (!Test_ColourNear(a.At(x, y), b.At(x, y))) GameFrames_Grow(box, x, y);
    return box;
}
