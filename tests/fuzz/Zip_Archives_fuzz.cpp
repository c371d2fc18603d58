// Arbitrary bytes as a zip archive in the save area, unpacked by zip_unzip into a folder there
// and then again, by the extractor itself, with the names listed into slots of a fixed width.
// Nothing may crash, write outside the folder, or expand past the limits.
#include "Fuzz_Console.h"
#include "Fuzz_Builtins.h"
#include "Fuzz_SaveArea.h"

#include "Files/Command/Command_Unzip.h"

#include <cstdint>
#include <filesystem>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool ready = [] {
        Fuzz_Quiet();
        TUnzipLimits limits;
        limits.entryBytes = 1 << 20;
        limits.totalBytes = 4 << 20;
        limits.ratioFloor = 1 << 16;
        Command_UnzipSetLimits(limits);
        return true;
    }();
    (void)ready;
    const std::string area = Fuzz_SaveArea().area;
    const std::string archive = Fuzz_PutSaveFile("archive.zip", data, size);
    Fuzz_CallBuiltin("zip_unzip", {"archive.zip", "out"});
    char names[8][48];
    Command_UnzipFile(archive.c_str(), (area + "listed").c_str(), names[0], int(sizeof names[0]), 8);
    // Whatever was written stays inside the save area, and no link was made.
    std::error_code error;
    for (const auto& e : std::filesystem::recursive_directory_iterator(Fuzz_SaveArea().base, error))
        if (e.is_symlink() || (e.is_regular_file() && e.path().string().rfind(area, 0) != 0))
            __builtin_trap();
    std::filesystem::remove_all(area + "out", error);
    std::filesystem::remove_all(area + "listed", error);
    return 0;
}
