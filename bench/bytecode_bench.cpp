// The interpreter's script calls: an entry that makes 1,000 calls of a script that returns at
// once (call.i, ret.v, popz.v), from a data file assembled and loaded in-process. Baseline in the
// same run: the same 1,000 calls as compiled code makes them, an indirect call of the compiled
// function with the runtime's result value. The ratio is the interpreter's cost per call
// (BM_ScriptCallsRatio runs both in turn; BM_Fib27Ratio and BM_FloatLoopRatio likewise run the
// interpreted programs beside Lua's).
// Beside them, when Lua 5.4 is there: recursive fib(27), a float loop of 10,000,000 iterations
// and a 100,000-entry string-keyed table in Lua, against the same three programs interpreted.
// The operator instructions: 1,000 add, multiply and compare triples on reals and on int32s
// against the compiled-code operators doing the same work, and the sum of 1 to 10,000,000 in a
// local against the compiled loop on the runtime's values.
#include "support/Bench_Bytecode.h"
#include "support/Bench_Clock.h"

#include "Files/Code/Code_Compiled.h"
#include "Files/Code/Code_Convert.h"
#include "Files/Code/Code_Operators.h"
#include "Files/Code/Code_Record.h"
#include "Files/Code/Code_Value.h"
#include "Files/Function/Function_Math.h"
#include "Files/Script/Script_Class.h"
#include "Files/Script/Script_Main.h"

#include <benchmark/benchmark.h>
#if ZV_BENCH_LUA
#include <lua.hpp>
#endif

#include <map>
#include <string>

namespace {
constexpr int kBytecodeBench_Calls = 1000;

constexpr int kBytecodeBench_Triples = 1000;
constexpr int kBytecodeBench_LoopCount = 10000000;
constexpr int kBytecodeBench_TableSize = 100000;

std::string BytecodeBench_Source()
{
    std::string s =
        ".code callee\n    push.d 1\n    pop.i.d local.x\n    push.v local.x\n    ret.v\n.code caller\n";
    for (int i = 0; i < kBytecodeBench_Calls; ++i) s += "    call.i callee 0\n    popz.v\n";
    // The operator triples: (a + b) * c < d, the bool taken by a branch.
    for (const char* t : {"d", "i"}) {
        s += std::string(".code ops_") + t + "\n";
        const bool real = *t == 'd';
        for (int i = 0; i < kBytecodeBench_Triples; ++i) {
            s += std::string("    push.") + t + (real ? " 1.5\n" : " 3\n") + "    push." + t +
                 (real ? " 2.25\n" : " 4\n") + "    add." + t + "." + t + "\n    push." + t +
                 (real ? " 3\n" : " 5\n") + "    mul." + t + "." + t + "\n    push." + t + " 100\n    set." +
                 t + "." + t + " 1\n    bf T" + t + std::to_string(i) + "\nT" + t + std::to_string(i) + ":\n";
        }
    }
    const std::string n = std::to_string(kBytecodeBench_LoopCount);
    s += Bench_BytecodeSumEntry("sum", kBytecodeBench_LoopCount);
    s += ".code floatloop\n    push.d 0\n    pop.v.d local.x\n" +
         Bench_BytecodeLoop("FLOAT", 0, "1", kBytecodeBench_LoopCount,
                            "    push.l.v x\n    push.d 0.5\n    add.d.v\n    pop.v.v local.x\n") +
         "    push.l.v x\n    ret.v\n";
    s += ".code fib args=1\n    push.v arg.#0\n    push.i.e 2\n    set.i.v 1\n    bf FIB\n    push.v arg.#0\n"
         "    ret.v\nFIB:\n    push.v arg.#0\n    push.i.e 1\n    sub.i.v\n    call.i fib 1\n    push.v "
         "arg.#0\n"
         "    push.i.e 2\n    sub.i.v\n    call.i fib 1\n    add.v.v\n    ret.v\n"
         ".code fib27\n    push.i 27\n    conv.i.v\n    call.i fib 1\n    ret.v\n";
    // The string-keyed table: a map keyed "k1" to "k100000"; the result is its size.
    s += ".code table\n    call.i ds_map_create 0\n    pop.v.v local.m\n" +
         Bench_BytecodeLoop(
             "TABLE", 1, "2", kBytecodeBench_TableSize,
             "    push.l.v i\n    push.s \"k\"\n    push.l.v i\n    call.i string 1\n    add.v.s\n"
             "    push.l.v m\n    call.i ds_map_set 3\n    popz.v\n") +
         "    push.l.v m\n    call.i ds_map_size 1\n    pop.v.v local.n\n    push.l.v m\n"
         "    call.i ds_map_destroy 1\n    popz.v\n    push.l.v n\n    ret.v\n";
    return s;
}

const char* const kBytecodeBench_Entries[] = {"ops_d", "ops_i", "sum", "floatloop", "fib27", "table"};

std::string BytecodeBench_ScriptLines()
{
    std::string lines = "script fib fib\n";
    for (const char* name : kBytecodeBench_Entries)
        lines += std::string("script ") + name + " " + name + "\n";
    return lines;
}

// The loaded game: the caller's code entry, or the reason there is none.
struct TBytecodeBenchGame
{
    CCode* caller = nullptr;
    std::map<std::string, CCode*> entries;  // kBytecodeBench_Entries
    std::string why;

    TBytecodeBenchGame()
    {
        if (Bench_LoadBytecodeGame(
                "gen8 bv=15 major=1 name=Bench display=Bench width=64 height=64 flags=0\n",
                BytecodeBench_Source(),
                "script callee callee\nscript caller caller\n" + BytecodeBench_ScriptLines(), why)) {
            const CScript* script = Script_Data(Script_Find("caller"));
            caller = script ? script->GetCode() : nullptr;
            for (const char* name : kBytecodeBench_Entries)
                if (const CScript* entry = Script_Data(Script_Find(name))) entries[name] = entry->GetCode();
        }
        if (!caller && why.empty()) why = "the loader refused the file";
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

// The caller's 1,000 interpreted calls, once.
void BytecodeBench_InterpretedCalls(CCode* caller)
{
    RValue result;
    RValue_InitUnset(&result);
    VM_ExecuteCode(caller, nullptr, nullptr, &result, 0);
    RValue_Free(&result);
}

// The baseline: the same 1,000 calls as compiled code makes them, through its function table.
void BytecodeBench_CompiledCalls()
{
    static const TCompiledFunction table[] = {{"callee", BytecodeBench_Callee}};
    const TCompiledFunction* volatile entry = &table[0];
    for (int i = 0; i < kBytecodeBench_Calls; ++i) {
        RValue result;
        RValue_InitUnset(&result);
        entry->m_function(nullptr, nullptr, &result, 0, nullptr);
        benchmark::DoNotOptimize(result.m_real);
        RValue_Free(&result);
    }
}

void BM_InterpretedScriptCalls(benchmark::State& state)
{
    const TBytecodeBenchGame& game = BytecodeBench_Game();
    if (!game.caller) {
        state.SkipWithError(("no bytecode game: " + game.why).c_str());
        return;
    }
    for (auto _ : state) BytecodeBench_InterpretedCalls(game.caller);
    state.SetItemsProcessed(int64_t(state.iterations()) * kBytecodeBench_Calls);
}

void BM_CompiledScriptCalls(benchmark::State& state)
{
    for (auto _ : state) BytecodeBench_CompiledCalls();
    state.SetItemsProcessed(int64_t(state.iterations()) * kBytecodeBench_Calls);
}

// Both in turn, pass by pass: interpreted / compiled.
void BM_ScriptCallsRatio(benchmark::State& state)
{
    const TBytecodeBenchGame& game = BytecodeBench_Game();
    if (!game.caller) {
        state.SkipWithError(("no bytecode game: " + game.why).c_str());
        return;
    }
    TBenchPair pair;
    for (auto _ : state)
        pair.Run([&] { BytecodeBench_InterpretedCalls(game.caller); }, [] { BytecodeBench_CompiledCalls(); });
    pair.SetRatio(state, "interpreted/compiled", 0, 1);
}

// The entry of that name, or null with the figure withheld.
CCode* BytecodeBench_Entry(benchmark::State& state, const char* name)
{
    const TBytecodeBenchGame& game = BytecodeBench_Game();
    const auto it = game.entries.find(name);
    if (it != game.entries.end() && it->second) return it->second;
    state.SkipWithError(("no bytecode entry " + std::string(name) + ": " + game.why).c_str());
    return nullptr;
}

// Runs the entry once: false, with the figure withheld, when its result is not want.
bool BytecodeBench_RunOnce(benchmark::State& state, CCode* entry, double want)
{
    RValue result;
    RValue_InitUnset(&result);
    VM_ExecuteCode(entry, nullptr, nullptr, &result, 0);
    const double got = want != 0 ? RValue_ToReal(&result) : 0;
    RValue_Free(&result);
    if (got == want) return true;
    state.SkipWithError(("wrong result " + std::to_string(got)).c_str());
    return false;
}

// Runs an entry once per iteration; its result must be want, else the figure is withheld.
void BytecodeBench_Run(benchmark::State& state, const char* name, double want)
{
    CCode* entry = BytecodeBench_Entry(state, name);
    if (!entry) return;
    for (auto _ : state)
        if (!BytecodeBench_RunOnce(state, entry, want)) break;
}

// The triples: 1,000 of (a + b) * c < d on reals, then on int32s.
void BM_InterpretedRealOperators(benchmark::State& state)
{
    BytecodeBench_Run(state, "ops_d", 0);
    state.SetItemsProcessed(int64_t(state.iterations()) * kBytecodeBench_Triples);
}
void BM_InterpretedInt32Operators(benchmark::State& state)
{
    BytecodeBench_Run(state, "ops_i", 0);
    state.SetItemsProcessed(int64_t(state.iterations()) * kBytecodeBench_Triples);
}
// The baseline: the same triples as compiled code makes them, on the runtime's values.
void BytecodeBench_CompiledTriples(benchmark::State& state, const RValue& a, const RValue& b, const RValue& c,
                                   const RValue& d)
{
    const double epsilon = Math_GetEpsilon();
    for (auto _ : state) {
        for (int i = 0; i < kBytecodeBench_Triples; ++i) {
            RValue sum, product;
            RValue_Add(&sum, &a, &b);
            RValue_Mul(&product, &sum, &c);
            const bool less = DS_CompareValues(&product, &d, epsilon, true) < 0;
            benchmark::DoNotOptimize(less);
            benchmark::ClobberMemory();
        }
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kBytecodeBench_Triples);
}
void BM_CompiledRealOperators(benchmark::State& state)
{
    RValue a, b, c, d;
    RValue_SetReal(&a, 1.5);
    RValue_SetReal(&b, 2.25);
    RValue_SetReal(&c, 3);
    RValue_SetReal(&d, 100);
    BytecodeBench_CompiledTriples(state, a, b, c, d);
}
void BM_CompiledInt32Operators(benchmark::State& state)
{
    RValue v[4];
    const int32_t x[4] = {3, 4, 5, 100};
    for (int i = 0; i < 4; ++i) {
        v[i].m_i64 = 0;
        v[i].m_i32 = x[i];
        v[i].m_flags = 0;
        v[i].m_kind = VALUE_INT32;
    }
    BytecodeBench_CompiledTriples(state, v[0], v[1], v[2], v[3]);
}

// The sum of 1 to 10,000,000 in a local.
void BM_InterpretedSumLoop(benchmark::State& state)
{
    BytecodeBench_Run(state, "sum", 50000005000000.0);
}
void BM_CompiledSumLoop(benchmark::State& state)
{
    const double epsilon = Math_GetEpsilon();
    for (auto _ : state) {
        RValue s, i, one, limit;
        RValue_SetReal(&s, 0);
        RValue_SetReal(&i, 1);
        RValue_SetReal(&one, 1);
        RValue_SetReal(&limit, kBytecodeBench_LoopCount);
        benchmark::DoNotOptimize(&one);
        do {
            RValue_Add(&s, &s, &i);
            RValue_Add(&i, &i, &one);
            benchmark::ClobberMemory();
        } while (DS_CompareValues(&i, &limit, epsilon, true) <= 0);
        benchmark::DoNotOptimize(s.m_real);
    }
}

void BM_InterpretedFib27(benchmark::State& state)
{
    BytecodeBench_Run(state, "fib27", 196418);
}
void BM_InterpretedFloatLoop(benchmark::State& state)
{
    BytecodeBench_Run(state, "floatloop", 5000000);
}
void BM_InterpretedStringKeyedTable(benchmark::State& state)
{
    BytecodeBench_Run(state, "table", kBytecodeBench_TableSize);
}

#if ZV_BENCH_LUA
constexpr const char* kBytecodeBench_LuaFib27 =
    "local function fib(n) if n < 2 then return n end return fib(n - 1) + fib(n - 2) end return fib(27)";
constexpr const char* kBytecodeBench_LuaFloatLoop =
    "local x = 0.0 for i = 1, 10000000 do x = x + 0.5 end return x";

// A Lua chunk loaded into a state of its own, run as often as asked.
class CBytecodeBenchLua
{
public:
    CBytecodeBenchLua(benchmark::State& state, const char* chunk) : m_state(state), m_lua(luaL_newstate())
    {
        luaL_openlibs(m_lua);
        if (luaL_loadstring(m_lua, chunk) == LUA_OK) {
            m_function = luaL_ref(m_lua, LUA_REGISTRYINDEX);
        } else {
            state.SkipWithError(lua_tostring(m_lua, -1));
        }
    }
    ~CBytecodeBenchLua() { lua_close(m_lua); }
    CBytecodeBenchLua(const CBytecodeBenchLua&) = delete;
    CBytecodeBenchLua& operator=(const CBytecodeBenchLua&) = delete;

    bool Loaded() const { return m_function != LUA_NOREF; }
    // One run; false, with the figure withheld, when the chunk fails.
    bool RunOnce()
    {
        lua_rawgeti(m_lua, LUA_REGISTRYINDEX, m_function);
        if (lua_pcall(m_lua, 0, 1, 0) != LUA_OK) {
            m_state.SkipWithError(lua_tostring(m_lua, -1));
            return false;
        }
        benchmark::DoNotOptimize(lua_tonumber(m_lua, -1));
        lua_pop(m_lua, 1);
        return true;
    }

private:
    benchmark::State& m_state;
    lua_State* m_lua;
    int m_function = LUA_NOREF;
};

// Runs a Lua chunk once per iteration in one state made for the benchmark.
void BytecodeBench_Lua(benchmark::State& state, const char* chunk)
{
    CBytecodeBenchLua lua(state, chunk);
    if (!lua.Loaded()) return;
    for (auto _ : state)
        if (!lua.RunOnce()) break;
}

// The entry and the Lua chunk in turn, run by run, so that load from other processes falls on
// both alike: interpreted / lua.
void BytecodeBench_AgainstLua(benchmark::State& state, const char* name, double want, const char* chunk)
{
    CCode* entry = BytecodeBench_Entry(state, name);
    CBytecodeBenchLua lua(state, chunk);
    if (!entry || !lua.Loaded()) return;
    TBenchPair pair;
    bool ok = true;
    for (auto _ : state) {
        pair.Run([&] { ok = ok && BytecodeBench_RunOnce(state, entry, want); },
                 [&] { ok = ok && lua.RunOnce(); });
        if (!ok) return;
    }
    pair.SetRatio(state, "interpreted/lua", 0, 1);
}

void BM_LuaFib27(benchmark::State& state)
{
    BytecodeBench_Lua(state, kBytecodeBench_LuaFib27);
}
void BM_LuaFloatLoop(benchmark::State& state)
{
    BytecodeBench_Lua(state, kBytecodeBench_LuaFloatLoop);
}
void BM_Fib27Ratio(benchmark::State& state)
{
    BytecodeBench_AgainstLua(state, "fib27", 196418, kBytecodeBench_LuaFib27);
}
void BM_FloatLoopRatio(benchmark::State& state)
{
    BytecodeBench_AgainstLua(state, "floatloop", 5000000, kBytecodeBench_LuaFloatLoop);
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
BENCHMARK(BM_Fib27Ratio)->Unit(benchmark::kMillisecond)->Iterations(40);
BENCHMARK(BM_FloatLoopRatio)->Unit(benchmark::kMillisecond)->Iterations(10);
#endif
BENCHMARK(BM_InterpretedFib27)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_InterpretedFloatLoop)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_InterpretedStringKeyedTable)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CompiledScriptCalls)->MinTime(0.5)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_InterpretedScriptCalls)->MinTime(0.5)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ScriptCallsRatio)->Unit(benchmark::kMicrosecond)->Iterations(100000);
BENCHMARK(BM_CompiledRealOperators)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_InterpretedRealOperators)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_CompiledInt32Operators)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_InterpretedInt32Operators)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_CompiledSumLoop)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_InterpretedSumLoop)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
