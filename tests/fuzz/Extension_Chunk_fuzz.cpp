// Feeds arbitrary bytes as a data file to the extension chunk reader, then binds what it read:
// every offset, count and text must be checked against the image, and the per-id tables stay
// within their bound whatever the ids say. The program folder is one that does not exist, so
// no name the input makes up can load a library.
#include "Fuzz_DataFile.h"

#include "Files/Base/Console.h"
#include "Files/Code/Code_Value.h"
#include "Files/Extension/Extension_DLL.h"
#include "Files/Extension/Extension_Main.h"
#include "Main/Quillborn_Settings.h"

#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static DummyConsole quiet;
    g_debugConsole = &quiet;
    g_runnerSettings.gameFileName = "/nonexistent/zv-fuzz/game.win";
    Fuzz_WalkDataFile(
        data, size, [](const std::string& tag, const uint8_t* chunk, uint32_t length, const uint8_t* image) {
            if (tag != "EXTN" || !Extension_Load(chunk, length, image)) return;
            Extension_FindFunction("fn");
            Extension_Prepare();
            RValue result;
            RValue_InitUnset(&result);
            RValue_SetReal(&result, 0);
            for (int id = 0; id < Extension_FunctionCount() && id < 64; ++id)
                Extension_Call(id, 0, nullptr, &result);
            RValue_Free(&result);
        });
    Extension_Free();
    DLL_FreeTable();
    return 0;
}
