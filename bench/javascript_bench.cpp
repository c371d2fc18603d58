// The object runtime against plain C++ in the same run: property get and put by name on an
// object of 16 properties against std::unordered_map, element reads and writes through the
// element store against std::vector, and number text against bare std::to_chars.
// Aims: property get and put within 3x of the map, elements within 3x of the vector, number
// text within 2x of std::to_chars. The baselines are kept honest: in the property and element
// pairs every value read goes through benchmark::DoNotOptimize and every iteration ends in
// benchmark::ClobberMemory, so the vector loop stays one load and one store per element (not
// folded, hoisted or vectorised); every to_chars result pointer goes through DoNotOptimize.
#include "Files/Code/Code_Variable.h"
#include "Files/javascript/Javascript.h"

#include <benchmark/benchmark.h>

#include <charconv>
#include <cmath>
#include <string>
#include <unordered_map>
#include <vector>

namespace {
constexpr int kJavascriptBench_Properties = 16;
constexpr uint32_t kJavascriptBench_Elements = 1024;

std::vector<std::string>& JavascriptBench_Names()
{
    static std::vector<std::string> names = [] {
        std::vector<std::string> n;
        for (int i = 0; i < kJavascriptBench_Properties; ++i) n.push_back("property" + std::to_string(i));
        return n;
    }();
    return names;
}

void JavascriptBench_World()
{
    static bool made = false;
    if (made) return;
    made = true;
    Variable_InitNameTables(16, 16);
    JS_InitStandardObjects();
}

RValue JavascriptBench_Real(double d)
{
    RValue v;
    v.m_real = d;
    v.m_flags = 7;
    v.m_kind = VALUE_REAL;
    return v;
}

void BM_PropertyGetPut_Object(benchmark::State& state)
{
    JavascriptBench_World();
    ZVObjectBase* o = JS_NewOrdinaryObject();
    for (const std::string& n : JavascriptBench_Names()) {
        RValue v = JavascriptBench_Real(1);
        JS_DefineOwnProperty(o, n.c_str(), &v, false);
    }
    int i = 0;
    for (auto _ : state) {
        const char* name = JavascriptBench_Names()[size_t(i++ & (kJavascriptBench_Properties - 1))].c_str();
        RValue v;
        JS_Get(o, &v, name);
        RValue next = JavascriptBench_Real(v.m_real + 1);
        JS_Put(o, &next, name, false);
        benchmark::DoNotOptimize(v);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_PropertyGetPut_Object);

void BM_PropertyGetPut_Map(benchmark::State& state)
{
    std::unordered_map<std::string, double> m;
    for (const std::string& n : JavascriptBench_Names()) m[n] = 1;
    int i = 0;
    for (auto _ : state) {
        const std::string& name = JavascriptBench_Names()[size_t(i++ & (kJavascriptBench_Properties - 1))];
        const double v = m.find(name)->second;
        m[name] = v + 1;
        benchmark::DoNotOptimize(v);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_PropertyGetPut_Map);

void BM_ElementReadWrite_Store(benchmark::State& state)
{
    JavascriptBench_World();
    ZVObjectBase* store = JS_NewElementStore(kJavascriptBench_Elements, VALUE_UNSET);
    for (uint32_t k = 0; k < kJavascriptBench_Elements; ++k) {
        RValue v = JavascriptBench_Real(k);
        JS_ArraySetElement(store, k, &v);
    }
    uint32_t i = 0;
    for (auto _ : state) {
        const uint32_t k = i++ & (kJavascriptBench_Elements - 1);
        const double d = JS_StoreElement(store, k)->m_real;
        RValue next = JavascriptBench_Real(d + 1);
        JS_ArraySetElement(store, k, &next);
        benchmark::DoNotOptimize(d);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_ElementReadWrite_Store);

void BM_ElementReadWrite_Vector(benchmark::State& state)
{
    std::vector<double> v(kJavascriptBench_Elements);
    for (uint32_t k = 0; k < kJavascriptBench_Elements; ++k) v[k] = k;
    uint32_t i = 0;
    for (auto _ : state) {
        const uint32_t k = i++ & (kJavascriptBench_Elements - 1);
        const double d = v[k];
        v[k] = d + 1;
        benchmark::DoNotOptimize(d);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_ElementReadWrite_Vector);

// 1,000,000 doubles of mixed magnitudes per iteration.
std::vector<double>& JavascriptBench_Doubles()
{
    static std::vector<double> d = [] {
        std::vector<double> out;
        uint64_t seed = 12345;
        for (int i = 0; i < 1000000; ++i) {
            seed = seed * 6364136223846793005ull + 1442695040888963407ull;
            out.push_back(double(seed >> 11) / double(1ull << 53) * std::pow(10.0, int(seed % 40) - 20));
        }
        return out;
    }();
    return d;
}

// The texts are released outside the timed part: releasing a string is the value layer's cost.
void BM_NumberText_ToString(benchmark::State& state)
{
    const std::vector<double>& d = JavascriptBench_Doubles();
    std::vector<RValue> texts(d.size());
    for (auto _ : state) {
        for (size_t i = 0; i < d.size(); ++i) {
            RValue in = JavascriptBench_Real(d[i]);
            JS_ToString(&texts[i], &in);
        }
        benchmark::DoNotOptimize(texts.data());
        state.PauseTiming();
        for (RValue& t : texts) RValue_Free(&t);
        state.ResumeTiming();
    }
}
BENCHMARK(BM_NumberText_ToString)->Unit(benchmark::kMillisecond);

void BM_NumberText_ToChars(benchmark::State& state)
{
    const std::vector<double>& d = JavascriptBench_Doubles();
    char buffer[64];
    for (auto _ : state) {
        for (double x : d) {
            const auto r = std::to_chars(buffer, buffer + sizeof buffer, x);
            benchmark::DoNotOptimize(r.ptr);
        }
    }
}
BENCHMARK(BM_NumberText_ToChars)->Unit(benchmark::kMillisecond);
}  // namespace

BENCHMARK_MAIN();
