/*
 * Runs a generated game in the fixture runner and checks the picture it leaves behind.
 * Test_RunAndGrab writes the data file, runs it and reads the raw screen file back;
 * Test_GrabMatchesGolden then compares that result with a stored image. A failed step leaves the
 * pixels empty, and the run's output travels with them so the comparison can report it.
 */
#include "support/Test_ScreenGrab.h"

#include "support/GpuGolden.h"
#include "support/Test_LoadedFile.h"

#include <cstdio>
#include <cstdlib>

TScreenGrab Test_RunAndGrab(const std::string& dir, const std::string& manifest, const std::string& env)
{
    TScreenGrab out;
    const std::string game = dir + "/game.win";
    const std::string raw = dir + "/screen.raw";
    // A grab from an earlier run in the same folder would otherwise pass for this one's if the
    // game wrote none.
    std::remove(raw.c_str());
    if (!Test_WriteFile(game, Test_DataFile(Test_FixtureCompiledLine() + manifest))) {
        out.run.output = "could not write " + game;
        return out;
    }
    out.run = Test_RunProgram(
        "fixture_runner", {"-game", game},
        "ZV_TEST_MAX_FRAMES=30 ZV_TEST_SCREEN_OUT='" + raw + "'" + (env.empty() ? "" : " " + env));
    std::FILE* f = std::fopen(raw.c_str(), "rb");
    if (!f) return out;
    // The header line alone: a "\n" in the format would skip pixel bytes that look like spaces.
    char header[64] = {};
    int w = 0, h = 0;
    if (std::fgets(header, sizeof header, f) && std::sscanf(header, "%d %d", &w, &h) == 2 && w > 0 && h > 0 &&
        w <= 4096 && h <= 4096) {
        // The size is limited to 1 to 4096 each way before memory is taken for it. Each pixel is
        // four bytes, so 320 x 240 reads 307200 bytes from just after the header line.
        out.pixels.resize(size_t(w) * size_t(h));
        if (std::fread(out.pixels.data(), 4, out.pixels.size(), f) == out.pixels.size()) {
            // The size is set only after a full read; a short file leaves it 0 x 0 with no pixels.
            out.width = w, out.height = h;
        } else {
            out.pixels.clear();
        }
    }
    std::fclose(f);
    return out;
}

bool Test_GrabMatchesGolden(const TScreenGrab& grab, int width, int height, const std::string& area,
                            const std::string& name, int tolerance, std::string& message)
{
    // Tested before the size, because a missing grab is 0 x 0 and would be reported as a wrong
    // size without the run's output.
    if (grab.pixels.empty()) {
        message = "no screen grab; the run printed:\n" + grab.run.output;
        return false;
    }
    if (grab.width != width || grab.height != height) {
        message = "the grab is " + std::to_string(grab.width) + " x " + std::to_string(grab.height) +
                  ", not " + std::to_string(width) + " x " + std::to_string(height);
        return false;
    }
    // Without the variable, the current folder is used as the build folder.
    const char* build = std::getenv("ZV_BINARY_DIR");
    return GpuGolden_Compare(Test_SourceDir(), build ? build : ".", area, name, grab.pixels, width, height,
                             tolerance, message);
}
