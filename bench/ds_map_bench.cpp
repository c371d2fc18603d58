// Map insert and find with 100,000 keys (strings and reals): the script map against
// std::unordered_map in the same run. The script map's bucket count is fixed when it is
// made (256 by default), so it is measured both at the default and with buckets for the
// whole key set (ds_map_create(131072)).
// The sized rows find string keys in maps of 100 to 1,000 keys with the default buckets,
// the size most script maps have: BM_DSMapFindSized and BM_StdFindSized apart, and
// BM_DSMapFindSizedRatio timing both in turn and reporting script map / std.
#include "Files/Code/Code_Value.h"
#include "Files/Support/Support_Crc32.h"
#include "Files/Support/Support_DS_Map.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <string>
#include <unordered_map>
#include <vector>

namespace {
constexpr int kDSMapBench_Keys = 100000;

struct DSMapBench_Keys
{
    std::vector<CValueHolder> strings;
    std::vector<CValueHolder> reals;
    std::vector<std::string> stdStrings;
    std::vector<double> stdReals;
    CValueHolder value;

    DSMapBench_Keys()
    {
        CRC32_BuildTable();
        for (int i = 0; i < kDSMapBench_Keys; ++i) {
            const std::string k = "key_" + std::to_string(i * 7919);
            CValueHolder s;
            RValue_CreateString(s.Get(), k.c_str());
            s.Get()->m_flags = 0;
            strings.push_back(s);
            stdStrings.push_back(k);
            const double r = i * 0.5 + 0.25;
            CValueHolder v;
            RValue_SetReal(v.Get(), r);
            reals.push_back(v);
            stdReals.push_back(r);
        }
        RValue_SetReal(value.Get(), 1.0);
    }
};

const DSMapBench_Keys& DSMapBench_Data()
{
    static const DSMapBench_Keys keys;
    return keys;
}

const std::vector<CValueHolder>& DSMapBench_Pick(bool strings)
{
    return strings ? DSMapBench_Data().strings : DSMapBench_Data().reals;
}

// range(0): 1 string keys, 0 real keys; range(1): bucket count.
void BM_DSMapInsert(benchmark::State& state)
{
    const std::vector<CValueHolder>& keys = DSMapBench_Pick(state.range(0) != 0);
    for (auto _ : state) {
        CDS_Map map(static_cast<int32_t>(state.range(1)));
        for (const CValueHolder& k : keys) map.Add(k.Get(), DSMapBench_Data().value.Get());
        benchmark::DoNotOptimize(map.Size());
    }
    state.SetItemsProcessed(state.iterations() * kDSMapBench_Keys);
}

void BM_DSMapFind(benchmark::State& state)
{
    const std::vector<CValueHolder>& keys = DSMapBench_Pick(state.range(0) != 0);
    CDS_Map map(static_cast<int32_t>(state.range(1)));
    for (const CValueHolder& k : keys) map.Add(k.Get(), DSMapBench_Data().value.Get());
    for (auto _ : state) {
        int found = 0;
        for (const CValueHolder& k : keys) found += map.Find(k.Get()) != nullptr;
        benchmark::DoNotOptimize(found);
    }
    state.SetItemsProcessed(state.iterations() * kDSMapBench_Keys);
}

template <typename K>
const std::vector<K>& DSMapBench_StdKeys();
template <>
const std::vector<std::string>& DSMapBench_StdKeys<std::string>()
{
    return DSMapBench_Data().stdStrings;
}
template <>
const std::vector<double>& DSMapBench_StdKeys<double>()
{
    return DSMapBench_Data().stdReals;
}

// The baseline: std::unordered_map with the same keys, growing as it needs.
template <typename K>
void BM_StdInsert(benchmark::State& state)
{
    const std::vector<K>& keys = DSMapBench_StdKeys<K>();
    for (auto _ : state) {
        std::unordered_map<K, double> map;
        for (const K& k : keys) map.emplace(k, 1.0);
        benchmark::DoNotOptimize(map.size());
    }
    state.SetItemsProcessed(state.iterations() * kDSMapBench_Keys);
}

template <typename K>
void BM_StdFind(benchmark::State& state)
{
    const std::vector<K>& keys = DSMapBench_StdKeys<K>();
    std::unordered_map<K, double> map;
    for (const K& k : keys) map.emplace(k, 1.0);
    for (auto _ : state) {
        int found = 0;
        for (const K& k : keys) found += map.find(k) != map.end();
        benchmark::DoNotOptimize(found);
    }
    state.SetItemsProcessed(state.iterations() * kDSMapBench_Keys);
}
// ---- small maps ----

// The first n string keys in a default map and in a std::unordered_map.
struct DSMapBench_Small
{
    CDS_Map map;
    std::unordered_map<std::string, double> std;
    const CValueHolder* keys;
    const std::string* stdKeys;
    int n;

    explicit DSMapBench_Small(int count)
        : keys(DSMapBench_Data().strings.data()), stdKeys(DSMapBench_Data().stdStrings.data()), n(count)
    {
        for (int i = 0; i < n; ++i) {
            map.Add(keys[i].Get(), DSMapBench_Data().value.Get());
            std.emplace(stdKeys[i], 1.0);
        }
    }
};

// Each pass finds every key 16 times over, so that a pass of 100 keys is not mostly the timer.
constexpr int kDSMapBench_SmallRounds = 16;

int DSMapBench_SmallPass(const DSMapBench_Small& s)
{
    int found = 0;
    for (int r = 0; r < kDSMapBench_SmallRounds; ++r)
        for (int i = 0; i < s.n; ++i) found += s.map.Find(s.keys[i].Get()) != nullptr;
    return found;
}

int DSMapBench_StdSmallPass(const DSMapBench_Small& s)
{
    int found = 0;
    for (int r = 0; r < kDSMapBench_SmallRounds; ++r)
        for (int i = 0; i < s.n; ++i) found += s.std.find(s.stdKeys[i]) != s.std.end();
    return found;
}

void BM_DSMapFindSized(benchmark::State& state)
{
    const DSMapBench_Small s(int(state.range(0)));
    for (auto _ : state) benchmark::DoNotOptimize(DSMapBench_SmallPass(s));
    state.SetItemsProcessed(state.iterations() * s.n * kDSMapBench_SmallRounds);
}

void BM_StdFindSized(benchmark::State& state)
{
    const DSMapBench_Small s(int(state.range(0)));
    for (auto _ : state) benchmark::DoNotOptimize(DSMapBench_StdSmallPass(s));
    state.SetItemsProcessed(state.iterations() * s.n * kDSMapBench_SmallRounds);
}

// Both in turn, pass by pass, so that load from other processes falls on both alike.
void BM_DSMapFindSizedRatio(benchmark::State& state)
{
    const DSMapBench_Small s(int(state.range(0)));
    double script = 0, plain = 0;
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize(DSMapBench_SmallPass(s));
        const auto t1 = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize(DSMapBench_StdSmallPass(s));
        const auto t2 = std::chrono::steady_clock::now();
        script += std::chrono::duration<double>(t1 - t0).count();
        plain += std::chrono::duration<double>(t2 - t1).count();
    }
    state.counters["map/std"] = plain > 0 ? script / plain : 0;
}
}  // namespace

BENCHMARK(BM_StdFindSized)
    ->ArgName("keys")
    ->Arg(100)
    ->Arg(200)
    ->Arg(500)
    ->Arg(1000)
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_DSMapFindSized)
    ->ArgName("keys")
    ->Arg(100)
    ->Arg(200)
    ->Arg(500)
    ->Arg(1000)
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_DSMapFindSizedRatio)
    ->ArgName("keys")
    ->Arg(100)
    ->Arg(200)
    ->Arg(500)
    ->Arg(1000)
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_StdInsert<std::string>)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DSMapInsert)
    ->ArgNames({"string", "buckets"})
    ->Args({1, 131072})
    ->Args({1, 256})
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StdInsert<double>)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DSMapInsert)
    ->ArgNames({"string", "buckets"})
    ->Args({0, 131072})
    ->Args({0, 256})
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StdFind<std::string>)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DSMapFind)
    ->ArgNames({"string", "buckets"})
    ->Args({1, 131072})
    ->Args({1, 256})
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StdFind<double>)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DSMapFind)
    ->ArgNames({"string", "buckets"})
    ->Args({0, 131072})
    ->Args({0, 256})
    ->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
