// The screen snapshot command.
#include "Files/Command/Command_Layer.h"

#include "Files/Base/Console.h"
#include "Files/Code/Code_Error.h"
#include "Files/Graphics/PNG_Writer.h"
#include "Files/Graphics_API/Graphics_API.h"
#include "Files/Graphics_API/Graphics_ReadBackM.h"

#include <string>

void Command_SaveScreen(const char* fileName)
{
    if (!fileName || !*fileName) {
        Error_ReportFatal("Trying to save screen to empty image file name.", false);
        return;
    }
    TPixelBlock screen;
    if (!GR_D3D_ReadScreenRegion(0, 0, GR_Window_GetWidth(), GR_Window_GetHeight(), screen)) {
        g_debugConsole->Output("Unable to save screen to \"%s\": the screen could not be read\n", fileName);
        return;
    }
    // The read gives red in the low byte; the writer takes blue there.
    for (uint32_t& p : screen.pixels) p = (p & 0xFF00FF00u) | ((p & 0xFFu) << 16) | ((p >> 16) & 0xFFu);
    std::string why;
    if (!write_png_file(fileName, screen.pixels.data(), screen.width, screen.height, why))
        g_debugConsole->Output("Unable to save screen to \"%s\": %s\n", fileName, why.c_str());
}
