// Arbitrary bytes as a data file whose code is bytecode, loaded as start-up loads it; then
// every code entry is run by the interpreter with two arguments and a scratch instance as
// self, each run stopped once it has taken a bound number of branches. Built-ins outside a
// list that only compute (strings, numbers, arrays, structures, the interpreter's helpers)
// do nothing, so that the code cannot reach files, the network or dialogs. Nothing may crash,
// hang or read outside the code, the stack or the file.
#include "Fuzz_Builtins.h"
#include "Fuzz_Console.h"
#include "Fuzz_Loader.h"

#include "Files/Code/Code_Constant.h"
#include "Files/Code/Code_Error.h"
#include "Files/Code/Code_Function.h"
#include "Files/Code/Code_Load.h"
#include "Files/Code/Code_Record.h"
#include "Files/Code/Code_VM.h"
#include "Files/Code/Code_Value.h"
#include "Files/Graphics/Graphics_Texture.h"
#include "Files/Object/Instance_Class.h"
#include "Files/Object/Object_Class.h"
#include "Files/Runner/Runner_Form.h"
#include "Files/Script/Script_Main.h"
#include "Files/Support/Support_DS.h"
#include "Files/Variable/Variable_BuiltIn.h"
#include "Files/timeline/TimeLine_Main.h"
#include "Main/Quillborn_Settings.h"

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace {
void BytecodeRunFuzz_RunEveryEntry()
{
    CInstance self(0.0f, 0.0f, 100001, 0, false);
    for (int32_t i = 0; i < g_codeChunkCount; ++i) {
        CCode code(i, 0);
        if (!code.m_bytecode) continue;
        CValueHolder args[2], result;
        RValue_SetReal(args[0].Get(), 3);
        RValue_CreateString(args[1].Get(), "two");
        RValue plain[2] = {*args[0].Get(), *args[1].Get()};
        VM_SetBranchBoundForTest(1 << 16);
        VM_ExecuteCode(&code, &self, &self, result.Get(), 2, plain);
        Error_ClearAborting();
    }
    VM_SetBranchBoundForTest(-1);
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool ready = [] {
        Fuzz_Quiet();
        GC_SetThreadMode(false);
        g_runnerSettings.headless = true;
        Variable_BuiltIn_Init();
        Code_Constant_Init();
        return true;
    }();
    (void)ready;
    // A copy of exactly the bytes given (the readers patch it), so reading one past the end is caught.
    std::vector<uint8_t> image(data, data + size);
    uint8_t* p = image.empty() ? nullptr : image.data();
    std::string why;
    if (Loader_PreScan(p, size, why) && !g_codeIsCompiled) {
        Fuzz_RestrictToComputingBuiltins();
        if (Loader_ProcessChunks(p, size) && Code_Constant_Prepare() && Script_Prepare() &&
            TimeLine_Prepare() && Object_Prepare())
            BytecodeRunFuzz_RunEveryEntry();
    }
    Fuzz_ForgetLoadedGame();
    g_codeIsCompiled = true;
    return 0;
}
