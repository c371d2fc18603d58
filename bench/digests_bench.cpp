// MD5 and SHA-1 over 1 MiB, against a plain byte-sum loop over the same block (the cost of
// just reading the bytes) in the same run. Bytes per second are reported for each.
#include "Files/Support/Support_MD5.h"
#include "Files/Support/Support_SHA1.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

namespace {
const std::vector<uint8_t>& DigestsBench_Data()
{
    static const std::vector<uint8_t> data = [] {
        std::vector<uint8_t> bytes(1 << 20);
        for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<uint8_t>(i * 37 + 11);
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
}  // namespace

BENCHMARK(DigestsBench_ByteSumBaseline);
BENCHMARK(DigestsBench_MD5);
BENCHMARK(DigestsBench_SHA1);

BENCHMARK_MAIN();
