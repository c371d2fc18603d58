#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Compares 32-bit pixels (red in the low byte, top row first) with
// tests/golden/<area>/<name>.png, every channel within tolerance. UPDATE_GOLDEN=1 writes the
// golden instead. On a mismatch <name>.actual.png and <name>.diff.png go to the test output
// folder and the message says how many pixels differ and gives the first.
// sourceDir and outputDir are the source tree and the build tree (the tests' ZV_SOURCE_DIR and
// ZV_BINARY_DIR); the environment variables of the same names win when set.
bool GpuGolden_Compare(const std::string& sourceDir, const std::string& outputDir, const std::string& area,
                       const std::string& name, const std::vector<uint32_t>& pixels, int width, int height,
                       int tolerance, std::string& message);
bool GpuGolden_WritePng(const std::string& path, const std::vector<uint32_t>& pixels, int width, int height);
bool GpuGolden_ReadPng(const std::string& path, std::vector<uint32_t>& pixels, int& width, int& height);
// A small PNG file in memory, for texture fixtures.
std::vector<uint8_t> GpuGolden_EncodePng(const std::vector<uint32_t>& pixels, int width, int height);
