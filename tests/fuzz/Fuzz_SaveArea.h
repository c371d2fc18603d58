#pragma once

// A save area and a program folder of the fuzz target's own under the temporary folder, one per
// process (targets may run side by side), made on first use and removed when the process ends.
// Inputs that stand for files are written there and reached by their names, as a game would.
#include "Main/Quillborn_Settings.h"
#include "Files/Variable/Variable_Global.h"
#include "Main/QuillbornM.h"
#include "os/Folders.h"
#include "os/Process.h"

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>

struct TFuzzSaveArea
{
    std::string base, area, program;  // area and program end in '/'
};

inline const TFuzzSaveArea& Fuzz_SaveArea()
{
    static const TFuzzSaveArea folders = [] {
        TFuzzSaveArea f;
        std::random_device random;
        do {
            f.base = Folders_Temp() + "zv-fuzz-" + std::to_string(random()) + "/";
        } while (!std::filesystem::create_directory(f.base));
        Process_SetEnv("XDG_DATA_HOME", (f.base + "xdg").c_str());
        g_loader.header.gameName = "FuzzGame";
        Runner_SetSavePrePend("");
        f.area = Runner_GetSavePrePend();
        f.program = f.base + "prog/";
        std::filesystem::create_directories(f.area);
        std::filesystem::create_directories(f.program);
        g_runnerSettings.gameFileName = f.program + "game.win";
        g_variableGlobals.workingDirectory = f.program;
        // Kept apart from the folders' record, which is gone by the time exit handlers run.
        static const std::string* const base = new std::string(f.base);
        std::atexit([] { std::filesystem::remove_all(*base); });
        return f;
    }();
    return folders;
}

// Writes the bytes as NAME in the save area; the full path.
inline std::string Fuzz_PutSaveFile(const std::string& name, const uint8_t* data, size_t size)
{
    const std::string path = Fuzz_SaveArea().area + name;
    std::ofstream(path, std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(data), std::streamsize(size));
    return path;
}
