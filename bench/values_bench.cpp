// Script values against plain C++ as the floor, side by side in one run: real addition,
// real comparison with the epsilon, string concatenation, array reads and writes.
#include "Files/Code/Code_Convert.h"
#include "Files/Code/Code_Operators.h"
#include "Files/Code/Code_Value.h"
#include "Files/Support/Support_Array.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

namespace {
constexpr double kValuesBench_Epsilon = 1e-05;
constexpr int kValuesBench_ArraySize = 1024;

RValue ValuesBench_Real(double d)
{
    RValue v;
    v.m_real = d;
    v.m_flags = 0;
    v.m_kind = VALUE_REAL;
    return v;
}

void BM_RealAdd_Value(benchmark::State& state)
{
    RValue sum = ValuesBench_Real(0);
    const RValue step = ValuesBench_Real(1.5);
    for (auto _ : state) {
        RValue next;
        RValue_Add(&next, &sum, &step);
        sum = next;
        benchmark::DoNotOptimize(sum);
    }
}
BENCHMARK(BM_RealAdd_Value);

void BM_RealAdd_Double(benchmark::State& state)
{
    double sum = 0;
    const double step = 1.5;
    for (auto _ : state) {
        sum = sum + step;
        benchmark::DoNotOptimize(sum);
    }
}
BENCHMARK(BM_RealAdd_Double);

void BM_RealCompare_Value(benchmark::State& state)
{
    RValue a = ValuesBench_Real(0.1 + 0.2);
    const RValue b = ValuesBench_Real(0.3);
    for (auto _ : state) {
        benchmark::DoNotOptimize(a);
        benchmark::DoNotOptimize(DS_CompareValues(&a, &b, kValuesBench_Epsilon, false));
    }
}
BENCHMARK(BM_RealCompare_Value);

void BM_RealCompare_Double(benchmark::State& state)
{
    double a = 0.1 + 0.2;
    const double b = 0.3;
    for (auto _ : state) {
        benchmark::DoNotOptimize(a);
        const double d = a - b;
        benchmark::DoNotOptimize(std::fabs(d) <= kValuesBench_Epsilon ? 0 : (d < 0 ? -1 : 1));
    }
}
BENCHMARK(BM_RealCompare_Double);

void BM_Concat_Value(benchmark::State& state)
{
    RValue a, b;
    a.m_flags = b.m_flags = 0;
    RValue_CreateString(&a, "score: ");
    RValue_CreateString(&b, "123450");
    for (auto _ : state) {
        RValue joined;
        RValue_Add(&joined, &a, &b);  // one allocation: the record and its text together
        benchmark::DoNotOptimize(joined.m_str);
        RValue_Free(&joined);
    }
    RValue_Free(&a);
    RValue_Free(&b);
}
BENCHMARK(BM_Concat_Value);

void BM_Concat_StdString(benchmark::State& state)
{
    // Long enough to leave the small-string buffer, so both sides allocate.
    const std::string a = "score and then some more: ";
    const std::string b = "1234500000";
    for (auto _ : state) {
        std::string joined = a + b;
        benchmark::DoNotOptimize(joined.data());
    }
}
BENCHMARK(BM_Concat_StdString);

void BM_Concat_ValueLong(benchmark::State& state)
{
    RValue a, b;
    a.m_flags = b.m_flags = 0;
    RValue_CreateString(&a, "score and then some more: ");
    RValue_CreateString(&b, "1234500000");
    for (auto _ : state) {
        RValue joined;
        RValue_Add(&joined, &a, &b);
        benchmark::DoNotOptimize(joined.m_str);
        RValue_Free(&joined);
    }
    RValue_Free(&a);
    RValue_Free(&b);
}
BENCHMARK(BM_Concat_ValueLong);

void BM_ArrayRead_Value(benchmark::State& state)
{
    RValue a;
    RValue_InitUnset(&a);
    for (int i = 0; i < kValuesBench_ArraySize; ++i) *Array_GetWriteRef(&a, i) = ValuesBench_Real(i);
    for (auto _ : state) {
        double sum = 0;
        for (int i = 0; i < kValuesBench_ArraySize; ++i) sum += RValue::GetArrayElementRef(&a, i)->m_real;
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * kValuesBench_ArraySize);
    RValue_Free(&a);
}
BENCHMARK(BM_ArrayRead_Value);

void BM_ArrayRead_Vector(benchmark::State& state)
{
    std::vector<double> a(kValuesBench_ArraySize);
    for (int i = 0; i < kValuesBench_ArraySize; ++i) a[i] = i;
    for (auto _ : state) {
        double sum = 0;
        for (int i = 0; i < kValuesBench_ArraySize; ++i) sum += a[i];
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * kValuesBench_ArraySize);
}
BENCHMARK(BM_ArrayRead_Vector);

// A loop of element writes as compiled game code makes them: through a writer, which checks
// each write inline (same record, still the owner, in range) and calls out only when that
// fails. One writer per loop of writes, so taking and giving back its reference is timed too.
void BM_ArrayWrite_Value(benchmark::State& state)
{
    RValue a;
    RValue_InitUnset(&a);
    for (int i = 0; i < kValuesBench_ArraySize; ++i) *Array_GetWriteRef(&a, i) = ValuesBench_Real(0);
    for (auto _ : state) {
        CArrayWriter w(&a);
        for (int i = 0; i < kValuesBench_ArraySize; ++i) w.Ref(i)->m_real = i;  // in place: a owns it
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kValuesBench_ArraySize);
    RValue_Free(&a);
}
BENCHMARK(BM_ArrayWrite_Value);

// The same writes one by one through Array_GetWriteRef, which checks the value's kind and
// record afresh on every write.
void BM_ArrayWrite_ValueGetWriteRef(benchmark::State& state)
{
    RValue a;
    RValue_InitUnset(&a);
    for (int i = 0; i < kValuesBench_ArraySize; ++i) *Array_GetWriteRef(&a, i) = ValuesBench_Real(0);
    for (auto _ : state) {
        for (int i = 0; i < kValuesBench_ArraySize; ++i)
            Array_GetWriteRef(&a, i)->m_real = i;  // in place: a owns it
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kValuesBench_ArraySize);
    RValue_Free(&a);
}
BENCHMARK(BM_ArrayWrite_ValueGetWriteRef);

// array_create(n, value): a new array filled through the runtime's own write loop, at a
// small size (where making the writer counts) and at the size of the rows above.
void BM_ArrayWrite_Fill(benchmark::State& state)
{
    const RValue fill = ValuesBench_Real(2);
    RValue a;
    RValue_InitUnset(&a);
    for (auto _ : state) {
        Array_CreateFilled(&a, static_cast<int32_t>(state.range(0)), &fill);
        benchmark::DoNotOptimize(a.m_arr);
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
    RValue_Free(&a);
}
BENCHMARK(BM_ArrayWrite_Fill)->Arg(4)->Arg(kValuesBench_ArraySize);

// The baseline stores one element per step, as the script write does: left to itself the
// compiler turns this loop into a few wide vector stores, which no element-by-element write
// through a checked reference can match, and the ratio would measure that instead.
void BM_ArrayWrite_Vector(benchmark::State& state)
{
    std::vector<double> a(kValuesBench_ArraySize);
    benchmark::DoNotOptimize(a.data());
    for (auto _ : state) {
#if defined(__clang__)
#pragma clang loop vectorize(disable) interleave(disable)
#endif
        for (int i = 0; i < kValuesBench_ArraySize; ++i) a[i] = i;
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kValuesBench_ArraySize);
}
BENCHMARK(BM_ArrayWrite_Vector);

// b = a; b[0] = 1: the first write through the second holder copies the whole array.
void BM_ArrayCopyOnWrite_Value(benchmark::State& state)
{
    RValue a;
    RValue_InitUnset(&a);
    for (int i = 0; i < kValuesBench_ArraySize; ++i) *Array_GetWriteRef(&a, i) = ValuesBench_Real(i);
    for (auto _ : state) {
        RValue b;
        RValue_InitUnset(&b);
        RValue::Assign(&b, &a);
        Array_GetWriteRef(&b, 0)->m_real = 1;
        benchmark::DoNotOptimize(b.m_arr);
        RValue_Free(&b);
    }
    RValue_Free(&a);
}
BENCHMARK(BM_ArrayCopyOnWrite_Value);

void BM_ArrayCopyOnWrite_Vector(benchmark::State& state)
{
    std::vector<double> a(kValuesBench_ArraySize);
    for (auto _ : state) {
        std::vector<double> b = a;
        b[0] = 1;
        benchmark::DoNotOptimize(b.data());
    }
}
BENCHMARK(BM_ArrayCopyOnWrite_Vector);

// The same copy of a vector whose elements are 16 bytes, as the script values are: the bytes
// copied match, so the ratio to this one shows the cost of the count pass and the records.
struct TValuesBench_Tagged
{
    double payload;
    uint32_t flags, kind;
};
void BM_ArrayCopyOnWrite_Vector16(benchmark::State& state)
{
    std::vector<TValuesBench_Tagged> a(kValuesBench_ArraySize);
    for (auto _ : state) {
        std::vector<TValuesBench_Tagged> b = a;
        b[0].payload = 1;
        benchmark::DoNotOptimize(b.data());
    }
}
BENCHMARK(BM_ArrayCopyOnWrite_Vector16);
}  // namespace

BENCHMARK_MAIN();
