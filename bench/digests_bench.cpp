// MD5 and SHA-1 over 1 MiB, against a plain byte-sum loop over the same block (the cost of
// just reading the bytes) in the same run. Bytes per second are reported for each. The
// md5_string_utf8 and sha1_string_utf8 built-ins hash a 1 MiB text of the same bytes through
// the built-in table: their ratio to the plain digests is the cost of the call and the text.
#include "Files/Code/Code_Function.h"
#include "Files/Code/Code_Value.h"
#include "Files/Code/Code_Families.h"
#include "Files/Support/Support_MD5.h"
#include "Files/Support/Support_SHA1.h"
#include "Files/Variable/Variable_BuiltIn.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

namespace {
const std::vector<uint8_t>& DigestsBench_Data()
{
    static const std::vector<uint8_t> data = [] {
        std::vector<uint8_t> bytes(1 << 20);
        // Printable ASCII, so the same bytes are also a text for the built-ins.
        for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<uint8_t>(32 + (i * 37 + 11) % 95);
        return bytes;
    }();
    return data;
}

void DigestsBench_ByteSumBaseline(benchmark::State& state)
{
    const std::vector<uint8_t>& data = DigestsBench_Data();
    for (auto _ : state) {
        uint64_t sum = 0;
        for (uint8_t b : data) sum += b;
        benchmark::DoNotOptimize(sum);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(data.size()));
}

void DigestsBench_MD5(benchmark::State& state)
{
    const std::vector<uint8_t>& data = DigestsBench_Data();
    for (auto _ : state) {
        MD5Context context;
        MD5_Init(&context);
        MD5_Update(&context, data.data(), data.size());
        MD5_Final(&context);
        benchmark::DoNotOptimize(context.digest);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(data.size()));
}

void DigestsBench_SHA1(benchmark::State& state)
{
    const std::vector<uint8_t>& data = DigestsBench_Data();
    for (auto _ : state) {
        SHA1Context context;
        SHA1_Reset(&context);
        SHA1_Input(&context, data.data(), data.size());
        SHA1_Result(&context);
        benchmark::DoNotOptimize(context.intermediate_hash);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(data.size()));
}

// Calls a built-in by name with the bench's text as its one argument.
void DigestsBench_Builtin(benchmark::State& state, const char* name)
{
    static const bool registered = [] {
        Variable_BuiltIn_Init();
        Code_RegisterBuiltinFamilies(nullptr);
        return true;
    }();
    (void)registered;
    const std::vector<uint8_t>& data = DigestsBench_Data();
    int32_t id = -1;
    if (!Code_Function_Find(name, &id)) {
        state.SkipWithError("the built-in is not registered");
        return;
    }
    RValue text;
    RValue_InitUnset(&text);
    RValue_CreateStringBytes(&text, reinterpret_cast<const char*>(data.data()), int32_t(data.size()));
    for (auto _ : state) {
        CValueHolder result;
        g_builtinTable[id].m_function(*result.Get(), nullptr, nullptr, 1, &text);
        benchmark::DoNotOptimize(result.Get()->m_ptr);
    }
    RValue_Free(&text);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(data.size()));
}
}  // namespace

BENCHMARK(DigestsBench_ByteSumBaseline);
BENCHMARK(DigestsBench_MD5);
BENCHMARK(DigestsBench_SHA1);
BENCHMARK_CAPTURE(DigestsBench_Builtin, md5_string_utf8, "md5_string_utf8");
BENCHMARK_CAPTURE(DigestsBench_Builtin, sha1_string_utf8, "sha1_string_utf8");

BENCHMARK_MAIN();
