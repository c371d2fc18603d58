// The game's desktop-capture library, loaded by the runner as the library of the game's
// extension package: it measures the desktop and copies its pixels into the game's buffers.
// The game hands it raw buffer addresses; a null address is refused. Main thread.
#include "os/DesktopCapture.h"

#include <cstdint>
#include <cstring>
#include <string>

namespace {
// Mode 0 measures the primary display, any other the whole desktop (the game asks for 1).
bool DisplayCapture_wholeDesktop = true;

void DisplayCapture_PutS32(uint8_t* at, int32_t v)
{
    const uint32_t u = uint32_t(v);
    for (int i = 0; i < 4; ++i) at[i] = uint8_t(u >> (8 * i));
}

int32_t DisplayCapture_GetS32(const uint8_t* at)
{
    return int32_t(uint32_t(at[0]) | (uint32_t(at[1]) << 8) | (uint32_t(at[2]) << 16) |
                   (uint32_t(at[3]) << 24));
}
}  // namespace

// The game declares each address argument as a text, so each arrives as a character pointer.
extern "C" {
// 1 when the desktop can be measured.
__attribute__((visibility("default"))) double display_capture_init_raw()
{
    TDesktopRect rect;
    std::string why;
    return DesktopCapture_Measure(DisplayCapture_wholeDesktop, rect, why) ? 1 : 0;
}

// Writes left, top, width and height as four little-endian 32-bit integers into the 16-byte
// block; 1 when it did.
__attribute__((visibility("default"))) double display_capture_measure_raw(const char* block)
{
    if (!block) return 0;
    TDesktopRect rect;
    std::string why;
    if (!DesktopCapture_Measure(DisplayCapture_wholeDesktop, rect, why)) return 0;
    auto* out = reinterpret_cast<uint8_t*>(const_cast<char*>(block));
    DisplayCapture_PutS32(out, rect.x);
    DisplayCapture_PutS32(out + 4, rect.y);
    DisplayCapture_PutS32(out + 8, rect.w);
    DisplayCapture_PutS32(out + 12, rect.h);
    return 1;
}

// Copies the desktop inside the block's rectangle into pixels (width x height x 4 bytes, as a
// surface shows them); 1 when it did. An empty rectangle copies nothing and succeeds.
__attribute__((visibility("default"))) double display_capture_buffer_raw(const char* block,
                                                                         const char* pixels)
{
    if (!block || !pixels) return 0;
    const auto* in = reinterpret_cast<const uint8_t*>(block);
    TDesktopRect rect;
    rect.x = DisplayCapture_GetS32(in);
    rect.y = DisplayCapture_GetS32(in + 4);
    rect.w = DisplayCapture_GetS32(in + 8);
    rect.h = DisplayCapture_GetS32(in + 12);
    if (rect.w < 0 || rect.h < 0) return 0;
    if (rect.w == 0 || rect.h == 0) return 1;
    std::string why;
    return DesktopCapture_CopyPixels(rect, reinterpret_cast<uint8_t*>(const_cast<char*>(pixels)), why) ? 1
                                                                                                       : 0;
}

__attribute__((visibility("default"))) double display_capture_mode(double mode)
{
    DisplayCapture_wholeDesktop = mode != 0;
    return 1;
}
}
