// The screen snapshot command.
#include "Files/Command/Command_Screen.h"

#include "Files/Base/Console.h"
#include "Files/Code/Code_Error.h"
#include "Files/Graphics/PNG_Writer.h"
#include "Files/Graphics_API/Graphics_API.h"
#include "Files/Graphics_API/Graphics_ReadBackM.h"
#include "os/FileWrite.h"
#include "os/Process.h"

#include <cstdlib>
#include <set>
#include <string>
#include <vector>

namespace {
// The window as the PNG writer takes it (blue in the low byte); false when it cannot be read.
bool CommandScreen_Grab(TPixelBlock& screen)
{
    // The region runs from the window's top left corner over its whole current size. On false the
    // callers leave screen alone and print a console line.
    if (!GR_D3D_ReadScreenRegion(0, 0, GR_Window_GetWidth(), GR_Window_GetHeight(), screen)) return false;
    // The read gives red in the low byte; the writer takes blue there.
    for (uint32_t& p : screen.pixels) p = (p & 0xFF00FF00u) | ((p & 0xFFu) << 16) | ((p >> 16) & 0xFFu);
    // A pixel read as 0xFF112233 is now 0xFF332211: the mask keeps alpha and green in place while
    // the two outer colours change sides.
    return true;
}

// The test switches ZV_TEST_SCREENSHOTS=N[,N...] and ZV_TEST_SCREENSHOT_DIR=DIR, read once.
struct TCommandTestShots
{
    std::set<int64_t> steps;
    std::string folder;
    TCommandTestShots()
    {
        const std::string list = Process_GetEnv("ZV_TEST_SCREENSHOTS");
        folder = Process_GetEnv("ZV_TEST_SCREENSHOT_DIR");
        if (folder.empty()) folder = ".";
        // Cuts the list at its commas: "5,,x,12" gives the items "5", "", "x" and "12", of which 5
        // and 12 are kept. The last item ends at the end of the list, so from then moves past it
        // and the loop ends.
        for (size_t from = 0; from < list.size();) {
            size_t end = list.find(',', from);
            if (end == std::string::npos) end = list.size();
            const std::string item = list.substr(from, end - from);
            char* stop = nullptr;
            // stop must reach the end of the item, so "12a" is dropped whole and not read as 12.
            // An empty item also leaves stop at a terminator, which is why emptiness is tested
            // apart.
            const long long n = std::strtoll(item.c_str(), &stop, 10);
            if (!item.empty() && *stop == '\0' && n > 0) steps.insert(n);
            from = end + 1;
        }
    }
};
}  // namespace

void Command_SaveScreen(const char* fileName)
{
    if (!fileName || !*fileName) {
        Error_ReportFatal("Trying to save screen to empty image file name.", false);
        return;
    }
    TPixelBlock screen;
    if (!CommandScreen_Grab(screen)) {
        g_debugConsole->Output("Unable to save screen to \"%s\": the screen could not be read\n", fileName);
        return;
    }
    std::string why;
    if (!write_png_file(fileName, screen.pixels.data(), screen.width, screen.height, why))
        g_debugConsole->Output("Unable to save screen to \"%s\": %s\n", fileName, why.c_str());
}

void Command_TestScreenshot(int64_t step)
{
    // Built on the first call, so a later change of the environment has no effect. Steps not in
    // the set return before anything is read from the screen.
    static const TCommandTestShots shots;
    if (shots.steps.count(step) == 0) return;
    const std::string name = "step_" + std::to_string(step) + ".png";
    TPixelBlock screen;
    std::vector<uint8_t> png;
    std::string why;
    if (!CommandScreen_Grab(screen)) {
        why = "the screen could not be read";
    } else if (PNG_Encode(screen.pixels.data(), screen.width, screen.height, png, why) &&
               FileWrite_ReplaceWhole(shots.folder, name, png.data(), png.size(), why)) {
        g_debugConsole->Output("screenshot step %lld\n", (long long)step);
        return;
    }
    g_debugConsole->Output("Unable to save screen to \"%s/%s\": %s\n", shots.folder.c_str(), name.c_str(),
                           why.c_str());
}
