// Arbitrary bytes as what a logged-in debugger client sends: cut into requests by the lengths
// their headers give (the rest as one), each handed to the link's dispatcher. The game is a
// small bytecode program with a list, a map, a grid, a stack, a queue, a priority queue and a
// buffer, so that counts, string lengths, list starts and sizes, grid ranges, buffer pages,
// structure ids and the compiled expressions of breakpoints and watches meet real tables. The
// expressions are read, checked and patched but not run: their code would test the interpreter
// (fuzz_bytecode_run does), not the link. Nothing may crash or read or write outside the
// request, the reply or the expression's own code.
#include "Fuzz_Builtins.h"
#include "Fuzz_Console.h"

#include "Files/Code/Code_Constant.h"
#include "Files/Code/Code_Function.h"
#include "Files/Code/Code_GC.h"
#include "Files/Code/Code_VMSupport.h"
#include "Files/Debug/Debug_Breakpoints.h"
#include "Files/Debug/Debug_NetworkInterface.h"
#include "Files/Object/Object_Class.h"
#include "Main/Quillborn_Settings.h"
#include "Files/Run/Run_MainLoop.h"
#include "Files/Runner/Runner_Form.h"
#include "Files/Script/Script_Main.h"
#include "Files/Variable/Variable_BuiltIn.h"
#include "Main/Quillborn.h"
#include "datafile/DataFile_Manifest.h"

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {
const char kDebugPacketFuzz_Code[] =
    ".code tick args=1\n"
    "    push.v arg.#0\n    push.i.e 1\n    add.i.v\n    pop.v.v local.r\n"
    "    push.l.v r\n    call.i string 1\n    pop.v.v global.text\n"
    "    push.v global.text\n    ret.v\n";

void DebugPacketFuzz_Call(const char* name, std::initializer_list<double> args, RValue* result = nullptr)
{
    int32_t id = -1;
    if (!Code_Function_Find(name, &id)) return;
    std::vector<RValue> values;
    for (double a : args) {
        RValue v;
        RValue_InitUnset(&v);
        RValue_SetReal(&v, a);
        values.push_back(v);
    }
    std::vector<RValue*> pointers;
    for (RValue& v : values) pointers.push_back(&v);
    RValue out;
    RValue_InitUnset(&out);
    VM_CallBuiltin(nullptr, nullptr, result ? result : &out, int(pointers.size()), id, pointers.data());
    if (!result) RValue_Free(&out);
}

// The program, loaded as start-up loads a data file, and the structures made once.
bool DebugPacketFuzz_Game()
{
    const auto folder = std::filesystem::temp_directory_path() / "zv-fuzz-debug-packet";
    std::filesystem::create_directories(folder);
    std::ofstream((folder / "game.asm").string()) << kDebugPacketFuzz_Code;
    std::vector<uint8_t> file;
    std::string why;
    if (!DataFile_BuildFromManifest(
            "gen8 bv=15 major=2 name=Fuzz display=Fuzz width=8 height=8 flags=0 rooms=0\n"
            "bytecode game.asm\nscript tick tick\n",
            folder.string(), file, why))
        return false;
    static std::vector<uint8_t> image;  // the loaded game points into it for the process
    image = file;
    if (!Loader_PreScan(image.data(), image.size(), why)) return false;
    Fuzz_RestrictToComputingBuiltins();
    if (!Loader_ProcessChunks(image.data(), image.size()) || !Script_Prepare()) return false;
    DebugPacketFuzz_Call("ds_list_create", {});
    for (double v : {1.0, 2.0, 3.0}) DebugPacketFuzz_Call("ds_list_add", {0, v});
    DebugPacketFuzz_Call("ds_map_create", {});
    DebugPacketFuzz_Call("ds_map_add", {0, 7, 8});
    DebugPacketFuzz_Call("ds_grid_create", {3, 2});
    DebugPacketFuzz_Call("ds_stack_create", {});
    DebugPacketFuzz_Call("ds_stack_push", {0, 5});
    DebugPacketFuzz_Call("ds_queue_create", {});
    DebugPacketFuzz_Call("ds_queue_enqueue", {0, 6});
    DebugPacketFuzz_Call("ds_priority_create", {});
    DebugPacketFuzz_Call("ds_priority_add", {0, 9, 1});
    DebugPacketFuzz_Call("buffer_create", {1500, 0, 1});
    return true;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool ready = [] {
        Fuzz_Quiet();
        GC_SetThreadMode(false);
        g_runnerSettings.headless = true;
        Runner_MarkMainThread();
        Variable_BuiltIn_Init();
        Code_Constant_Init();
        if (!DebugPacketFuzz_Game()) std::fputs("the fuzz game did not load\n", stderr);
        Debug_SetExpressionsRunForTest(false);
        return true;
    }();
    (void)ready;
    Debug_StartTestSession(nullptr);
    for (size_t at = 0; at < size;) {
        uint32_t total = 0;
        if (size - at >= 12) std::memcpy(&total, data + at + 8, 4);
        const size_t n = total >= 16 && total <= size - at ? total : size - at;
        // A copy of exactly the request, so that reading one byte past it is caught.
        const std::vector<uint8_t> request(data + at, data + at + n);
        ProcessDebugPacket(nullptr, request.data(), request.size());
        at += n;
    }
    Debug_EndTestSession();
    g_common.debuggerPaused = false;
    VM_SetBreakpointsSuspended(false);
    g_pendingRoomCode = kRoomNone;
    return 0;
}
