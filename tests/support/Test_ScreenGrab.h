#pragma once

#include "support/Support_Runner.h"

#include <cstdint>
#include <string>
#include <vector>

// A game run by the fixture runner whose grabber object wrote the window to a raw file
// (ZV_TEST_SCREEN_OUT), read back.
struct TScreenGrab
{
    TRunResult run;
    std::vector<uint32_t> pixels;  // red in the low byte, top row first; empty without a grab
    int width = 0, height = 0;
};

// Writes the data file of the manifest (the compiled test functions' line put first) into
// dir as game.win and runs it for 30 frames with extra environment assignments.
TScreenGrab Test_RunAndGrab(const std::string& dir, const std::string& manifest, const std::string& env = "");

// Whether the grab is width x height and matches tests/golden/<area>/<name>.png within the
// tolerance (see GpuGolden_Compare); message says why not.
bool Test_GrabMatchesGolden(const TScreenGrab& grab, int width, int height, const std::string& area,
                            const std::string& name, int tolerance, std::string& message);
