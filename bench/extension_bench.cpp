// external_call of two exports of the test library (tests/fixtures/extension): one of two reals
// and one of a real and a text, each through the bridge with script values (DLL_Call, and the
// external_call built-in around it), against calling the same function through a plain
// function pointer with the values already unpacked, in the same run. The bridge's share is
// the ratio of the two times.
#include "Files/Code/Code_Function.h"
#include "Files/Code/Code_Value.h"
#include "Files/Extension/Extension_DLL.h"
#include "Files/Function/Function_Misc.h"
#include "Main/Quillborn_Settings.h"
#include "os/Library.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>

namespace {
// The trailing slash matters, because the file names below are appended to this string directly.
const std::string kExtensionBench_Folder = std::string(ZV_BINARY_DIR) + "/tests/extension/";

// The external_call built-in, as the family registers it.
TBuiltinFn ExtensionBench_ExternalCall()
{
    // The names are compared as std::string, since == between two C strings would compare
    // addresses and not text.
    for (size_t i = 0; i < kMiscExternalBuiltinCount; ++i)
        if (std::string(kMiscExternalBuiltins[i].name) == "external_call")
            return kMiscExternalBuiltins[i].function;
    // A null result is not fatal here: it makes ok false in the setup, and the rows then skip.
    return nullptr;
}

// Holds the same two exports in the forms the rows need: rr and rs as direct pointers, rrId and
// rsId as the numbers DLL_Call takes, and externalCall to go through the built-in with those
// numbers.
struct TExtensionBench
{
    TLibrary* library = nullptr;
    double (*rr)(double, double) = nullptr;
    double (*rs)(double, const char*) = nullptr;
    int32_t rrId = -1, rsId = -1;
    TBuiltinFn externalCall = nullptr;
    bool ok = false;
};

// The static local is filled on the first call and shared by all six rows. A failed setup is kept
// as well, so the load is not retried and each row skips with an error.
const TExtensionBench& ExtensionBench_Setup()
{
    static const TExtensionBench setup = [] {
        TExtensionBench s;
        // Set before either DLL_Define call, and placed in the same folder as the test library.
        g_runnerSettings.gameFileName = kExtensionBench_Folder + "bench.win";
        int error = 0;
        std::string why;
        // This handle serves the direct pointers. It is not closed here, because rr and rs are
        // valid only while the library stays loaded.
        s.library = Library_Open(kExtensionBench_Folder + "zvext_test.so", error, why);
        if (!s.library) {
            std::fprintf(stderr, "extension_bench: %s (build the zvext_test target)\n", why.c_str());
            return s;
        }
        // Nothing checks these casts, so the pointer types must match the signatures of the
        // exports exactly.
        s.rr = reinterpret_cast<double (*)(double, double)>(Library_Symbol(s.library, "zvt_rr"));
        s.rs = reinterpret_cast<double (*)(double, const char*)>(Library_Symbol(s.library, "zvt_rs"));
        // One flag for each argument, true meaning text: {false, true} describes a real followed
        // by a text, as zvt_rs takes.
        const bool reals[2] = {false, false}, realText[2] = {false, true};
        s.rrId = DLL_Define("zvext_test.dll", "zvt_rr", false, 2, reals, false);
        s.rsId = DLL_Define("zvext_test.dll", "zvt_rs", false, 2, realText, false);
        s.externalCall = ExtensionBench_ExternalCall();
        // The ids start at -1, so a real id of 0 passes the test while an unset one fails.
        s.ok = s.rr && s.rs && s.rrId >= 0 && s.rsId >= 0 && s.externalCall;
        return s;
    }();
    return setup;
}

RValue ExtensionBench_Real(double d)
{
    RValue v;
    v.m_real = d;
    v.m_flags = 0;
    v.m_kind = VALUE_REAL;
    return v;
}

void ExtensionBench_PointerRealReal(benchmark::State& state)
{
    const TExtensionBench& s = ExtensionBench_Setup();
    if (!s.ok) return state.SkipWithError("the test library did not load");
    double a = 1, b = 2;
    for (auto _ : state) {
        // Makes the compiler treat a as possibly changed on each pass, so the call cannot be
        // reduced to one with known constants.
        benchmark::DoNotOptimize(a);
        benchmark::DoNotOptimize(s.rr(a, b));
    }
}

void ExtensionBench_BridgeRealReal(benchmark::State& state)
{
    const TExtensionBench& s = ExtensionBench_Setup();
    if (!s.ok) return state.SkipWithError("the test library did not load");
    // The arguments are built before the loop, so only the call through the bridge is timed.
    RValue args[2] = {ExtensionBench_Real(1), ExtensionBench_Real(2)};
    CValueHolder result;
    for (auto _ : state) {
        DLL_Call(s.rrId, 2, args, result.Get());
        benchmark::DoNotOptimize(result.Get()->m_real);
    }
}

void ExtensionBench_BuiltinRealReal(benchmark::State& state)
{
    const TExtensionBench& s = ExtensionBench_Setup();
    if (!s.ok) return state.SkipWithError("the test library did not load");
    // The built-in takes the function's id as its first argument, so a call with two values passes
    // three: the id, 1 and 2.
    RValue args[3] = {ExtensionBench_Real(s.rrId), ExtensionBench_Real(1), ExtensionBench_Real(2)};
    CValueHolder result;
    for (auto _ : state) {
        s.externalCall(*result.Get(), nullptr, nullptr, 3, args);
        benchmark::DoNotOptimize(result.Get()->m_real);
    }
}

void ExtensionBench_PointerRealText(benchmark::State& state)
{
    const TExtensionBench& s = ExtensionBench_Setup();
    if (!s.ok) return state.SkipWithError("the test library did not load");
    double a = 3;
    const char* text = "four";
    for (auto _ : state) {
        benchmark::DoNotOptimize(text);
        benchmark::DoNotOptimize(s.rs(a, text));
    }
}

void ExtensionBench_BridgeRealText(benchmark::State& state)
{
    const TExtensionBench& s = ExtensionBench_Setup();
    if (!s.ok) return state.SkipWithError("the test library did not load");
    CValueHolder text;
    RValue_CreateString(text.Get(), "four");
    // The text element comes from the holder above, which stays in scope for the whole loop, so
    // the string outlives every call that reads it.
    RValue args[2] = {ExtensionBench_Real(3), *text.Get()};
    CValueHolder result;
    for (auto _ : state) {
        DLL_Call(s.rsId, 2, args, result.Get());
        benchmark::DoNotOptimize(result.Get()->m_real);
    }
}

void ExtensionBench_BuiltinRealText(benchmark::State& state)
{
    const TExtensionBench& s = ExtensionBench_Setup();
    if (!s.ok) return state.SkipWithError("the test library did not load");
    CValueHolder text;
    RValue_CreateString(text.Get(), "four");
    RValue args[3] = {ExtensionBench_Real(s.rsId), ExtensionBench_Real(3), *text.Get()};
    CValueHolder result;
    for (auto _ : state) {
        s.externalCall(*result.Get(), nullptr, nullptr, 3, args);
        benchmark::DoNotOptimize(result.Get()->m_real);
    }
}
}  // namespace

// Each signature runs as pointer, bridge, built-in, so the two rows to divide stand next to each
// other.
BENCHMARK(ExtensionBench_PointerRealReal);
BENCHMARK(ExtensionBench_BridgeRealReal);
BENCHMARK(ExtensionBench_BuiltinRealReal);
BENCHMARK(ExtensionBench_PointerRealText);
BENCHMARK(ExtensionBench_BridgeRealText);
BENCHMARK(ExtensionBench_BuiltinRealText);

BENCHMARK_MAIN();
