// The desktop through SDL's display bounds, and its pixels from the X11 root window. Built only
// into the game's desktop-capture library, which links SDL and Xlib itself.
#include "os/DesktopCapture.h"

#include <SDL.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <algorithm>
#include <cstring>
#include <string>

namespace {
// Starts SDL's video for the length of a call when the process has not started it.
class SdlDesktopCapture_Video
{
public:
    // m_started records that video was down beforehand, so that only a guard that started it will
    // stop it. When video already runs, m_ok keeps its initial true.
    SdlDesktopCapture_Video() : m_started(SDL_WasInit(SDL_INIT_VIDEO) == 0)
    {
        if (m_started) m_ok = SDL_InitSubSystem(SDL_INIT_VIDEO) == 0;
    }
    ~SdlDesktopCapture_Video()
    {
        // A failed start took no reference, so there is none to give back.
        if (m_started && m_ok) SDL_QuitSubSystem(SDL_INIT_VIDEO);
    }
    SdlDesktopCapture_Video(const SdlDesktopCapture_Video&) = delete;
    SdlDesktopCapture_Video& operator=(const SdlDesktopCapture_Video&) = delete;
    bool Ok() const { return m_ok; }

private:
    bool m_started;
    bool m_ok = true;
};

// The shift that brings a channel mask's lowest bit to bit 0.
int SdlDesktopCapture_Shift(unsigned long mask)
{
    int shift = 0;
    // The test for zero ends the loop on an empty mask, which would otherwise shift forever. A
    // mask of 0xff00 gives 8.
    while (mask && !(mask & 1)) {
        mask >>= 1;
        ++shift;
    }
    return shift;
}

// Scales a channel of any width to 0..255 by dividing by its largest value. With mask 0xf800 the
// shift is 11 and top is 31, so a stored 16 becomes 16 * 255 / 31 = 131, and 31 becomes 255. An
// empty mask returns early because top would be a zero divisor.
uint8_t SdlDesktopCapture_Channel(unsigned long pixel, unsigned long mask)
{
    if (!mask) return 0;
    const int shift = SdlDesktopCapture_Shift(mask);
    const unsigned long top = mask >> shift;
    return uint8_t(((pixel & mask) >> shift) * 255 / top);
}

// Writes tightly packed RGBA rows, so out must hold w * h * 4 bytes. Source rows are stepped by
// bytes_per_line instead, since they may carry padding.
void SdlDesktopCapture_Convert(XImage* image, int w, int h, uint8_t* out)
{
    // In this common layout a pixel lies in memory as blue, green, red and a spare byte, so bytes
    // can be copied directly. Other layouts go through XGetPixel and the masks, which is slower
    // but handles any depth and byte order.
    const bool plain = image->bits_per_pixel == 32 && image->byte_order == LSBFirst &&
                       image->red_mask == 0xff0000 && image->green_mask == 0xff00 && image->blue_mask == 0xff;
    for (int y = 0; y < h; ++y) {
        uint8_t* row = out + size_t(y) * size_t(w) * 4;
        const auto* in =
            reinterpret_cast<const uint8_t*>(image->data) + size_t(y) * size_t(image->bytes_per_line);
        for (int x = 0; x < w; ++x, row += 4) {
            if (plain) {
                row[0] = in[4 * x + 2];
                row[1] = in[4 * x + 1];
                row[2] = in[4 * x];
            } else {
                const unsigned long p = XGetPixel(image, x, y);
                row[0] = SdlDesktopCapture_Channel(p, image->red_mask);
                row[1] = SdlDesktopCapture_Channel(p, image->green_mask);
                row[2] = SdlDesktopCapture_Channel(p, image->blue_mask);
            }
            row[3] = 255;
        }
    }
}
}  // namespace

// Builds the smallest rectangle around the displays that report usable bounds, or takes display 0
// alone when wholeDesktop is false. Two 1920x1080 displays side by side give left 0 and right
// 3840, hence w = 3840 and h = 1080. On failure out is left untouched.
bool DesktopCapture_Measure(bool wholeDesktop, TDesktopRect& out, std::string& why)
{
    SdlDesktopCapture_Video video;
    if (!video.Ok()) {
        why = std::string("no video system: ") + SDL_GetError();
        return false;
    }
    const int displays = SDL_GetNumVideoDisplays();
    bool any = false;
    int left = 0, top = 0, right = 0, bottom = 0;
    for (int i = 0; i < (wholeDesktop ? displays : std::min(displays, 1)); ++i) {
        SDL_Rect r;
        if (SDL_GetDisplayBounds(i, &r) != 0 || r.w <= 0 || r.h <= 0) continue;
        // The first usable display sets the edges outright; starting from the zeros would wrongly
        // stretch the rectangle to the origin when the displays lie elsewhere.
        left = any ? std::min(left, r.x) : r.x;
        top = any ? std::min(top, r.y) : r.y;
        right = any ? std::max(right, r.x + r.w) : r.x + r.w;
        bottom = any ? std::max(bottom, r.y + r.h) : r.y + r.h;
        any = true;
    }
    if (!any) {
        why = "no display reports its bounds";
        return false;
    }
    out.x = left;
    out.y = top;
    out.w = right - left;
    out.h = bottom - top;
    return true;
}

bool DesktopCapture_CopyPixels(const TDesktopRect& rect, uint8_t* out, std::string& why)
{
    SdlDesktopCapture_Video video;
    const char* driver = video.Ok() ? SDL_GetCurrentVideoDriver() : nullptr;
    if (!driver || std::strcmp(driver, "x11") != 0) {
        why = std::string("the desktop's pixels can be read only under X11 (the video driver is ") +
              (driver ? driver : "none") + ")";
        return false;
    }
    if (!out || rect.w <= 0 || rect.h <= 0) {
        why = "nothing to copy";
        return false;
    }
    // This connection is separate from SDL's own, so each path below must reach XCloseDisplay.
    Display* display = XOpenDisplay(nullptr);
    if (!display) {
        why = "the X display cannot be opened";
        return false;
    }
    const Window root = DefaultRootWindow(display);
    XWindowAttributes attributes;
    bool ok = XGetWindowAttributes(display, root, &attributes) != 0;
    // A rectangle outside the root window would make the server answer with an error, which
    // Xlib's default handler turns into the end of the process: it is refused here instead.
    ok = ok && rect.x >= 0 && rect.y >= 0 && rect.w <= attributes.width - rect.x &&
         rect.h <= attributes.height - rect.y;
    XImage* image =
        ok ? XGetImage(display, root, rect.x, rect.y, unsigned(rect.w), unsigned(rect.h), AllPlanes, ZPixmap)
           : nullptr;
    const bool copied = image != nullptr;
    if (copied) {
        SdlDesktopCapture_Convert(image, rect.w, rect.h, out);
        // Frees the pixel data along with the image, so it has to come after the conversion.
        XDestroyImage(image);
    } else {
        why = ok ? "the X server gave no image" : "the rectangle does not lie inside the desktop";
    }
    XCloseDisplay(display);
    return copied;
}
