/*
 * Checks rendered pixels against stored PNG images. The comparison works out the golden's path,
 * then either writes it anew or reads it back, and tests the size before the pixels. A mismatch
 * leaves two PNGs, the picture as drawn and a map of the bad pixels. Callers see red in the low
 * byte throughout; the swap the engine's encoder needs is done in the encode step, which the file
 * writer also goes through.
 */
#include "support/GpuGolden.h"

#include "Files/Graphics/PNG_Writer.h"

#include <png.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>

namespace {
// A variable set to an empty string counts as unset, so the fallback is used.
std::string GpuGolden_Env(const char* name, const char* fallback)
{
    const char* v = std::getenv(name);
    return v && *v ? v : fallback;
}
}  // namespace

std::vector<uint8_t> GpuGolden_EncodePng(const std::vector<uint32_t>& pixels, int width, int height)
{
    // The engine's encoder takes blue in the low byte; these pixels have red there.
    std::vector<uint32_t> swapped(pixels.size());
    for (size_t i = 0; i < pixels.size(); ++i) {
        const uint32_t p = pixels[i];
        // Green and alpha stay put while red and blue trade places: opaque red 0xFF0000FF becomes
        // 0xFFFF0000.
        swapped[i] = (p & 0xFF00FF00u) | ((p & 0xFFu) << 16) | ((p >> 16) & 0xFFu);
    }
    std::vector<uint8_t> out;
    std::string why;
    // An empty result means failure: the pixel count doesn't match the size, or the encoder
    // refused.
    if (pixels.size() != size_t(width) * size_t(height) ||
        !PNG_Encode(swapped.data(), width, height, out, why))
        return {};
    return out;
}

bool GpuGolden_WritePng(const std::string& path, const std::vector<uint32_t>& pixels, int width, int height)
{
    const std::vector<uint8_t> png = GpuGolden_EncodePng(pixels, width, height);
    if (png.empty()) return false;
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(png.data()), std::streamsize(png.size()));
    return bool(out);
}

bool GpuGolden_ReadPng(const std::string& path, std::vector<uint32_t>& pixels, int& width, int& height)
{
    png_image img;
    std::memset(&img, 0, sizeof img);
    img.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&img, path.c_str())) return false;
    // Asking for RGBA makes libpng convert what the file holds to four 8-bit channels, which on a
    // little-endian machine puts red in the low byte. The size is known only after the header read
    // above, so the buffer is made here.
    img.format = PNG_FORMAT_RGBA;
    width = int(img.width);
    height = int(img.height);
    pixels.assign(size_t(width) * size_t(height), 0);
    return png_image_finish_read(&img, nullptr, pixels.data(), 0, nullptr) != 0;
}

// Expects pixels to hold width * height entries: the loop runs over pixels and uses the same index
// into the golden, whose size is checked only against width and height.
bool GpuGolden_Compare(const std::string& sourceDir, const std::string& outputDir, const std::string& area,
                       const std::string& name, const std::vector<uint32_t>& pixels, int width, int height,
                       int tolerance, std::string& message)
{
    const std::string golden =
        GpuGolden_Env("ZV_SOURCE_DIR", sourceDir.c_str()) + "/tests/golden/" + area + "/" + name + ".png";
    // In update mode nothing is compared; true means only that the golden was written.
    if (GpuGolden_Env("UPDATE_GOLDEN", "0") == "1") {
        if (!GpuGolden_WritePng(golden, pixels, width, height)) {
            message = "cannot write " + golden;
            return false;
        }
        return true;
    }
    std::vector<uint32_t> want;
    int gw = 0, gh = 0;
    if (!GpuGolden_ReadPng(golden, want, gw, gh)) {
        message = "cannot read " + golden + " (run with UPDATE_GOLDEN=1 to make it)";
        return false;
    }
    if (gw != width || gh != height) {
        message = "size " + std::to_string(width) + "x" + std::to_string(height) +
                  " differs from the golden " + std::to_string(gw) + "x" + std::to_string(gh);
        return false;
    }
    // Starts as opaque black; pixels out of tolerance turn opaque red.
    std::vector<uint32_t> diff(pixels.size(), 0xFF000000u);
    long bad = 0;
    for (size_t i = 0; i < pixels.size(); ++i) {
        int worst = 0;
        for (int c = 0; c < 4; ++c) {
            const int a = int((pixels[i] >> (8 * c)) & 0xFF), b = int((want[i] >> (8 * c)) & 0xFF);
            // A pixel is judged by its worst channel, alpha included: with a tolerance of 2, a
            // channel off by 2 passes and one off by 3 fails.
            worst = std::abs(a - b) > worst ? std::abs(a - b) : worst;
        }
        if (worst > tolerance) {
            if (bad == 0) {
                char text[160];
                // The index runs row by row, so in a picture 64 wide, pixel 130 is at (2, 2).
                std::snprintf(text, sizeof text, "first at (%d, %d): got 0x%08x, want 0x%08x",
                              int(i % size_t(width)), int(i / size_t(width)), pixels[i], want[i]);
                message = text;
            }
            ++bad;
            diff[i] = 0xFF0000FFu;
        }
    }
    if (bad == 0) return true;
    const std::string out = GpuGolden_Env("ZV_BINARY_DIR", outputDir.c_str()) + "/test-output/" + area + "/";
    GpuGolden_WritePng(out + name + ".actual.png", pixels, width, height);
    GpuGolden_WritePng(out + name + ".diff.png", diff, width, height);
    // Until here message holds the first bad pixel; it now goes between the count and the folder.
    message = std::to_string(bad) + " pixels differ; " + message + "; see " + out;
    return false;
}
