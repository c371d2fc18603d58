// Reading INI documents. BM_IniParse reads a text of N sections, each with two keys, into a
// document; BM_IniLineSplit, its baseline, only cuts the same text into lines, each copied
// into a vector of strings. Both report
// bytes per second and their growth with N (both should be linear), so one run shows what
// the document costs over a plain walk of the text; 200,000 sections is the largest case.

#include "Files/Base/IniFile_Class.h"

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

namespace {
std::string IniBench_Text(int sections)
{
    std::string text;
    text.reserve(size_t(sections) * 40);
    for (int i = 0; i < sections; ++i) {
        const std::string n = std::to_string(i);
        text += "[section" + n + "]\r\nname=player " + n + "\r\nscore = " + n + " ; best\r\n";
    }
    return text;
}

void BM_IniParse(benchmark::State& state)
{
    const std::string text = IniBench_Text(int(state.range(0)));
    for (auto _ : state) {
        IniFile ini(text.data(), text.size());
        benchmark::DoNotOptimize(ini.SectionCount());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(text.size()));
    state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_IniParse)
    ->RangeMultiplier(2)
    ->Range(25000, 200000)
    ->Unit(benchmark::kMillisecond)
    ->Complexity(benchmark::oN);

void BM_IniLineSplit(benchmark::State& state)
{
    const std::string text = IniBench_Text(int(state.range(0)));
    for (auto _ : state) {
        std::vector<std::string> lines;
        for (size_t at = 0; at < text.size();) {
            size_t end = text.find('\n', at);
            if (end == std::string::npos) end = text.size();
            lines.emplace_back(text, at, end - at);
            at = end + 1;
        }
        benchmark::DoNotOptimize(lines.data());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(text.size()));
    state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_IniLineSplit)
    ->RangeMultiplier(2)
    ->Range(25000, 200000)
    ->Unit(benchmark::kMillisecond)
    ->Complexity(benchmark::oN);
}  // namespace

BENCHMARK_MAIN();
