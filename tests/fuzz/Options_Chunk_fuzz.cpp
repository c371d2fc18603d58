// Reads arbitrary bytes as a data file and hands each OPTN chunk to the options reader, with
// the header's facts when the file has one, then defines the constants it kept as the game's
// preparation does. Nothing may crash or read past the data.
#include "Fuzz_Console.h"
#include "Fuzz_DataFile.h"

#include "Files/Code/Code_Constant.h"
#include "Files/Runner/Runner_Options.h"

#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Fuzz_Quiet();
    Fuzz_WalkDataFile(
        data, size,
        [size](const std::string& tag, const uint8_t* payload, uint32_t length, const uint8_t* image) {
            if (tag != "OPTN") return;
            const TChunkRef chunk{Form_Tag("OPTN"), uint32_t(payload - image), length};
            std::string why;
            if (Option_Load(image, size, chunk, g_loader.header.bv, g_loader.header.IsVersion2(), why))
                Code_Constant_Prepare();
        });
    Code_Constant_SetOptionConstants(nullptr, 0);
    Code_Constant_Free();
    Option_Init();
    return 0;
}
