// The interpreter's script calls: an entry that makes 1,000 calls of a script that returns at
// once (call.i, ret.v, popz.v), from a data file assembled and loaded in-process. Baseline in the
// same run: the same 1,000 calls as compiled code makes them, an indirect call of the compiled
// function with the runtime's result value. The ratio is the interpreter's cost per call.
// Beside them, when Lua 5.4 is there: recursive fib(27), a float loop of 10,000,000 iterations
// and a 100,000-entry string-keyed table in Lua, the numbers the interpreter's own loops,
// recursion and structs are to beat once the operator instructions run.
#include "datafile/DataFile_Manifest.h"
#include "datafile/DataFile_Writer.h"
#include "Files/Base/Console.h"
#include "Files/Code/Code_Compiled.h"
#include "Files/Code/Code_Record.h"
#include "Files/Code/Code_Value.h"
#include "Files/IO/LoadSave.h"
#include "Files/Runner/Runner_Form.h"
#include "Files/Script/Script_Class.h"
#include "Files/Script/Script_Main.h"

#include <benchmark/benchmark.h>
#if ZV_BENCH_LUA
#include <lua.hpp>
#endif

#include <filesystem>
#include <fstream>
#include <random>
#include <string>

namespace {
constexpr int kBytecodeBench_Calls = 1000;

class CBytecodeBenchQuiet : public tagIConsole
{
public:
    void Output(const char*, ...) override {}
};

std::string BytecodeBench_Source()
{
    std::string s = ".code callee\n    push.d 1\n    pop.i.d local.x\n    push.v local.x\n    ret.v\n.code caller\n";
    for (int i = 0; i < kBytecodeBench_Calls; ++i) s += "    call.i callee 0\n    popz.v\n";
    return s;
}

// The loaded game: the caller's code entry, or the reason there is none.
struct TBytecodeBenchGame
{
    CCode* caller = nullptr;
    std::string why;

    TBytecodeBenchGame()
    {
        std::random_device seed;
        const auto folder = std::filesystem::temp_directory_path() / ("zv-bytecode-bench-" + std::to_string(seed()));
        std::filesystem::create_directories(folder);
        std::ofstream((folder / "bench.asm").string()) << BytecodeBench_Source();
        std::vector<uint8_t> image;
        const bool built = DataFile_BuildFromManifest(
            "gen8 bv=15 major=1 name=Bench display=Bench width=64 height=64 flags=0\n"
            "bytecode bench.asm\nscript callee callee\nscript caller caller\n",
            folder.string(), image, why);
        const std::string path = (folder / "bench.win").string();
        if (built && DataFile_WriteFile(path, image, why)) Load(path);
        std::error_code ignored;
        std::filesystem::remove_all(folder, ignored);
    }

    void Load(const std::string& path)
    {
        CBytecodeBenchQuiet quiet;
        tagIConsole* saved[3] = {g_startupConsole, g_debugConsole, g_outputConsole};
        g_startupConsole = g_debugConsole = g_outputConsole = &quiet;
        size_t size = 0;
        auto* bytes = reinterpret_cast<uint8_t*>(LoadSave_ReadWholeFile(path, &size));
        if (bytes && Loader_PreScan(bytes, size, why) && Loader_ProcessChunks(bytes, size) && Script_Prepare()) {
            const CScript* script = Script_Data(Script_Find("caller"));
            caller = script ? script->GetCode() : nullptr;
        }
        if (!caller && why.empty()) why = "the loader refused the file";
        g_startupConsole = saved[0];
        g_debugConsole = saved[1];
        g_outputConsole = saved[2];
    }
};

const TBytecodeBenchGame& BytecodeBench_Game()
{
    static const TBytecodeBenchGame game;
    return game;
}

void BytecodeBench_Callee(CInstance*, CInstance*, RValue* result, int, RValue**)
{
    RValue_SetReal(result, 1.0);
}

void BM_InterpretedScriptCalls(benchmark::State& state)
{
    const TBytecodeBenchGame& game = BytecodeBench_Game();
    if (!game.caller) {
        state.SkipWithError(("no bytecode game: " + game.why).c_str());
        return;
    }
    for (auto _ : state) {
        RValue result;
        RValue_InitUnset(&result);
        VM_ExecuteCode(game.caller, nullptr, nullptr, &result, 0);
        RValue_Free(&result);
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kBytecodeBench_Calls);
}

// The baseline: the calls compiled code makes, through its function table.
void BM_CompiledScriptCalls(benchmark::State& state)
{
    static const TCompiledFunction table[] = {{"callee", BytecodeBench_Callee}};
    const TCompiledFunction* volatile entry = &table[0];
    for (auto _ : state) {
        for (int i = 0; i < kBytecodeBench_Calls; ++i) {
            RValue result;
            RValue_InitUnset(&result);
            entry->m_function(nullptr, nullptr, &result, 0, nullptr);
            benchmark::DoNotOptimize(result.m_real);
            RValue_Free(&result);
        }
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kBytecodeBench_Calls);
}
#if ZV_BENCH_LUA
// Runs a Lua chunk once per iteration in one state made for the benchmark.
void BytecodeBench_Lua(benchmark::State& state, const char* chunk)
{
    lua_State* lua = luaL_newstate();
    luaL_openlibs(lua);
    if (luaL_loadstring(lua, chunk) != LUA_OK) {
        state.SkipWithError(lua_tostring(lua, -1));
        lua_close(lua);
        return;
    }
    const int function = luaL_ref(lua, LUA_REGISTRYINDEX);
    for (auto _ : state) {
        lua_rawgeti(lua, LUA_REGISTRYINDEX, function);
        if (lua_pcall(lua, 0, 1, 0) != LUA_OK) {
            state.SkipWithError(lua_tostring(lua, -1));
            break;
        }
        benchmark::DoNotOptimize(lua_tonumber(lua, -1));
        lua_pop(lua, 1);
    }
    lua_close(lua);
}

void BM_LuaFib27(benchmark::State& state)
{
    BytecodeBench_Lua(state, "local function fib(n) if n < 2 then return n end return fib(n - 1) + fib(n - 2) end "
                             "return fib(27)");
}
void BM_LuaFloatLoop(benchmark::State& state)
{
    BytecodeBench_Lua(state, "local x = 0.0 for i = 1, 10000000 do x = x + 0.5 end return x");
}
void BM_LuaStringKeyedTable(benchmark::State& state)
{
    BytecodeBench_Lua(state, "local t = {} for i = 1, 100000 do t['k' .. i] = i end return #t");
}
#endif
}  // namespace

#if ZV_BENCH_LUA
BENCHMARK(BM_LuaFib27)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LuaFloatLoop)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LuaStringKeyedTable)->Unit(benchmark::kMillisecond);
#endif
BENCHMARK(BM_CompiledScriptCalls)->Iterations(1000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_InterpretedScriptCalls)->Iterations(1000)->Unit(benchmark::kMicrosecond);
BENCHMARK_MAIN();
