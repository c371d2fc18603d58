// Array.prototype.sort against std::sort in the same run: 100,000 reals with a comparator
// function object (a - b) against std::sort of the same doubles with the same comparator in
// C++, and the default text order against std::sort of the numbers' texts.
#include "Files/Code/Code_Variable.h"
#include "Files/javascript/Javascript.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

namespace {
constexpr uint32_t kJsSortBench_Count = 100000;

// Both the array rows and the text baseline call this, and the library may enter a benchmark
// function several times, so the flag keeps the name tables and standard objects from being set up
// twice.
void JsSortBench_World()
{
    static bool made = false;
    if (made) return;
    made = true;
    Variable_InitNameTables(16, 16);
    JS_InitStandardObjects();
}

// Built on first use from a fixed seed, so every row sorts the same doubles in the same starting
// order. Callers get a const reference and must copy before sorting.
const std::vector<double>& JsSortBench_Values()
{
    static const std::vector<double> values = [] {
        std::mt19937 random(12345);
        std::uniform_real_distribution<double> d(0, 1000000);
        std::vector<double> v(kJsSortBench_Count);
        for (double& x : v) x = d(random);
        return v;
    }();
    return values;
}

// Reads m_real without checking the kind, which holds because the array is filled with reals only.
// Arguments 3 and 5 give -2, so 3 goes first; with fewer than two arguments the result is 0, a
// tie.
void JsSortBench_Subtract(RValue& result, CInstance*, CInstance*, int argc, RValue* args)
{
    RValue_SetReal(&result, argc >= 2 ? args[0].m_real - args[1].m_real : 0);
}

// A fresh array of the values and its "sort" member.
void JsSortBench_Array(RValue* array, RValue* sort)
{
    JS_NewArray(array, kJsSortBench_Count);
    ZVObjectBase* store = JS_ElementStore(array->m_obj);
    RValue v;
    v.m_flags = 7;
    v.m_kind = VALUE_REAL;
    for (uint32_t i = 0; i < kJsSortBench_Count; ++i) {
        v.m_real = JsSortBench_Values()[i];
        JS_ArraySetElement(store, i, &v);
    }
    // Looked up here so that the timed call does not include finding the member.
    JS_Get(array->m_obj, sort, "sort");
}

// The sort works in place, so each iteration needs a new unsorted array; making and freeing it
// happens while the clock is paused.
void JsSortBench_Run(benchmark::State& state, bool withComparator)
{
    JsSortBench_World();
    RValue comparator;
    JS_MakeObjectValue(&comparator, JS_NewNativeFunction(JsSortBench_Subtract, 2));
    for (auto _ : state) {
        state.PauseTiming();
        RValue array, sort, result;
        JsSortBench_Array(&array, &sort);
        RValue_InitUnset(&result);
        state.ResumeTiming();
        // The comparator's address is passed in both cases; an argument count of 0 is what selects
        // the default text order.
        JS_CallValue(array.m_obj, &result, &sort, withComparator ? 1 : 0, &comparator);
        state.PauseTiming();
        RValue_Free(&result);
        RValue_Free(&sort);
        RValue_Free(&array);
        state.ResumeTiming();
    }
    RValue_Free(&comparator);
}

void BM_Sort_Comparator_Array(benchmark::State& state)
{
    JsSortBench_Run(state, true);
}
BENCHMARK(BM_Sort_Comparator_Array)->Unit(benchmark::kMillisecond);

void BM_Sort_Comparator_StdSort(benchmark::State& state)
{
    for (auto _ : state) {
        state.PauseTiming();
        // A fresh copy each time, or every iteration after the first would sort data already in
        // order.
        std::vector<double> v = JsSortBench_Values();
        state.ResumeTiming();
        // Keeps the subtraction of JsSortBench_Subtract; a negative difference means a goes first.
        std::sort(v.begin(), v.end(), [](double a, double b) { return a - b < 0; });
        benchmark::DoNotOptimize(v.data());
    }
}
BENCHMARK(BM_Sort_Comparator_StdSort)->Unit(benchmark::kMillisecond);

void BM_Sort_Text_Array(benchmark::State& state)
{
    JsSortBench_Run(state, false);
}
BENCHMARK(BM_Sort_Text_Array)->Unit(benchmark::kMillisecond);

void BM_Sort_Text_StdSort(benchmark::State& state)
{
    JsSortBench_World();
    for (auto _ : state) {
        state.PauseTiming();
        std::vector<std::string> texts;
        texts.reserve(kJsSortBench_Count);
        for (double d : JsSortBench_Values()) {
            char buffer[64];
            // The returned length bounds the text taken from the buffer.
            const int n = JS_NumberText(d, buffer);
            texts.emplace_back(buffer, size_t(n));
        }
        state.ResumeTiming();
        // Compares characters, not magnitudes: "100" comes before "20".
        std::sort(texts.begin(), texts.end());
        benchmark::DoNotOptimize(texts.data());
    }
}
BENCHMARK(BM_Sort_Text_StdSort)->Unit(benchmark::kMillisecond);
}  // namespace

BENCHMARK_MAIN();
