// Arbitrary bytes as the debug file beside a game ("game.zvdebug"), read the way start-up
// finds and reads it: its information, script and instance chunks are located and kept.
// Nothing may crash or read past the data.
#include "Fuzz_Console.h"
#include "Fuzz_SaveArea.h"

#include "Files/Base/Console.h"
#include "Files/Runner/Runner_Form.h"
#include "Main/Quillborn_Settings.h"

#include <cstdint>
#include <fstream>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const std::string folder = [] {
        Fuzz_QuietConsoles();
        const std::string program = Fuzz_SaveArea().program;
        // Start-up reads the game file whole before anything checks it.
        std::ofstream(program + "game.win", std::ios::binary) << "FORM";
        return program;
    }();
    std::ofstream(folder + "game.zvdebug", std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(data), std::streamsize(size));
    g_runnerSettings.gameFileName = folder + "game.win";
    if (RunnerLoadGame() && g_loader.debugInstances) {
        // What was kept lies inside the debug image.
        const uint8_t* end = g_loader.debugImage + g_loader.debugSize;
        if (g_loader.debugInstances < g_loader.debugImage || g_loader.debugInstances > end) __builtin_trap();
    }
    Loader_FreeTables();
    return 0;
}
