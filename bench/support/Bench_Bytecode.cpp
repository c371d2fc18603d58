/*
 * Turns assembly text into a data file in a scratch folder and loads it into this process through
 * the runner's own loader, and generates assembly for counting loops. The load runs in a fixed
 * order: build the image, write it, read it back, scan, process the chunks, prepare the scripts.
 * The first step that fails ends it, and the folder is removed either way.
 */
#include "support/Bench_Bytecode.h"

#include "datafile/DataFile_Manifest.h"
#include "datafile/DataFile_Writer.h"
#include "Files/Base/Console.h"
#include "Files/IO/LoadSave.h"
#include "Files/Runner/Runner_Form.h"
#include "Files/Script/Script_Main.h"

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <random>
#include <vector>

namespace {
class CBenchBytecodeQuiet : public tagIConsole
{
public:
    void Output(const char*, ...) override {}
};

bool BenchBytecode_Load(const std::string& path, std::string& why)
{
    CBenchBytecodeQuiet quiet;
    tagIConsole* saved[3] = {g_startupConsole, g_debugConsole, g_outputConsole};
    // All three consoles point at a local object, so they must be put back before the function
    // returns.
    g_startupConsole = g_debugConsole = g_outputConsole = &quiet;
    size_t size = 0;
    auto* bytes = reinterpret_cast<uint8_t*>(LoadSave_ReadWholeFile(path, &size));
    const bool loaded =
        bytes && Loader_PreScan(bytes, size, why) && Loader_ProcessChunks(bytes, size) && Script_Prepare();
    g_startupConsole = saved[0];
    g_debugConsole = saved[1];
    g_outputConsole = saved[2];
    // A stage that fails without giving a reason still leaves the caller one.
    if (!loaded && why.empty()) why = "the loader refused the file";
    return loaded;
}
}  // namespace

bool Bench_LoadBytecodeGame(const std::string& header, const std::string& source, const std::string& body,
                            std::string& why)
{
    std::random_device seed;
    const auto folder =
        std::filesystem::temp_directory_path() / ("zv-bytecode-bench-" + std::to_string(seed()));
    std::filesystem::create_directories(folder);
    std::ofstream((folder / "bench.asm").string()) << source;
    std::vector<uint8_t> image;
    const std::string path = (folder / "bench.win").string();
    // The "bytecode" line is pasted straight after header, so header must be empty or end with a
    // newline.
    const bool loaded =
        DataFile_BuildFromManifest(header + "bytecode bench.asm\n" + body, folder.string(), image, why) &&
        DataFile_WriteFile(path, image, why) && BenchBytecode_Load(path, why);
    // With the error code, a clean-up that fails neither throws nor changes the result.
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
    return loaded;
}

// The test stands after the body and the step, so the body runs at least once, whatever the limit.
// The step comes first, so the test sees the next value of i. The text of body must end with a
// newline, since the step's first instruction follows it directly.
std::string Bench_BytecodeLoop(const char* label, int from, const char* kind, int limit,
                               const std::string& body)
{
    return "    push.i " + std::to_string(from) + "\n    pop.v.i local.i\n" + label + ":\n" + body +
           "    push.l.v i\n    push.i.e 1\n    add.i.v\n    pop.v.v local.i\n    push.l.v i\n    push.i " +
           std::to_string(limit) + "\n    set.i.v " + kind + "\n    bt " + label + "\n";
}

// For count 3 the body adds 1, 2 and 3, then i becomes 4 and the loop ends with 6. As the loop
// tests last, count must be at least 1.
std::string Bench_BytecodeSumEntry(const char* name, int count)
{
    return std::string(".code ") + name + "\n    push.d 0\n    pop.v.d local.s\n" +
           Bench_BytecodeLoop("SUM", 1, "2", count,
                              "    push.l.v s\n    push.l.v i\n    add.v.v\n    pop.v.v local.s\n") +
           "    push.l.v s\n    ret.v\n";
}
