// 1,000,000 f32 values and 1,000,000 u8 values written through IBuffer and read back, aligned
// and unaligned, against a plain std::vector<uint8_t> with memcpy doing the same appends and
// reads in the same run. Each benchmark reports values per second.
//
// The IBuffer rows come in three forms: a script value per call (the buffer's part of
// buffer_write and buffer_read: WriteValue and ReadValue), the typed entries engine code uses
// when it knows the type, and the buffer_write and buffer_read built-ins themselves, called
// through the built-in table as compiled code calls them (the buffer by its index, the type
// and the value as script values, the result a script value).
// The baseline is a fair per-value loop: every append checks the room and may grow the
// vector, so the writes cannot be merged into one block copy, and the read-back adds each
// value into a double in order, which the compiler may not reorder or vectorise (no fast
// math), so neither loop collapses.
#include "Files/Buffer/Buffer_Class.h"
#include "Files/Buffer/Buffer_Manager.h"
#include "Files/Code/Code_Function.h"
#include "Files/Code/Code_Value.h"
#include "Files/Function/Function_Buffer.h"

#include "support/Bench_Clock.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <cstring>
#include <vector>

namespace {
constexpr int kBufferBench_Count = 1000000;

RValue BufferBench_Real(double d)
{
    RValue v;
    v.m_real = d;
    v.m_flags = 0;
    v.m_kind = VALUE_REAL;
    return v;
}

// The baseline: a growable byte vector, doubling as it fills, one memcpy per value each way.
// Both passes are functions of their own wherever they are called from: inlined into a larger
// loop, the compiler may keep a pass's running sum in memory around the buffer's rarely taken
// calls (no vector register survives a call), which would time the benchmark's own sum.
template <typename T>
[[gnu::noinline]] double BufferBench_VectorPass(size_t lead)
{
    std::vector<uint8_t> bytes(1);
    size_t pos = lead;
    for (int i = 0; i < kBufferBench_Count; ++i) {
        const T v = T(i);
        if (pos + sizeof v > bytes.size())
            bytes.resize(bytes.size() * 2 > pos + sizeof v ? bytes.size() * 2 : pos + sizeof v);
        std::memcpy(bytes.data() + pos, &v, sizeof v);
        pos += sizeof v;
    }
    double sum = 0;
    pos = lead;
    for (int i = 0; i < kBufferBench_Count; ++i) {
        T v;
        std::memcpy(&v, bytes.data() + pos, sizeof v);
        pos += sizeof v;
        sum += double(v);
    }
    return sum;
}

// Through a grow buffer (starting at one byte) with typed writes and reads of script values.
// Unaligned: alignment 1 and one u8 first, so every f32 sits at an odd offset. The buffer is
// reached through a pointer the compiler knows nothing about, as a built-in reaches it.
[[gnu::noinline]] double BufferBench_IBufferPass(int type, int alignment, bool lead)
{
    Buffer_Standard buffer(1, BUFFER_GROW, alignment);
    IBuffer* b = &buffer;
    asm volatile("" : "+r"(b));  // the compiler no longer knows what b points at
    RValue v = BufferBench_Real(0);
    if (lead) b->WriteValue(BUFFER_U8, &v);
    for (int i = 0; i < kBufferBench_Count; ++i) {
        v.m_real = double(i & 0xFF);
        b->WriteValue(type, &v);
    }
    b->Seek(0, 0);
    if (lead) b->ReadValue(BUFFER_U8, &v);
    double sum = 0;
    for (int i = 0; i < kBufferBench_Count; ++i) {
        b->ReadValue(type, &v);
        sum += v.Kind() == VALUE_REAL ? v.m_real : double(v.m_i32);
    }
    return sum;
}

template <typename T>
void BufferBench_Vector(benchmark::State& state, size_t lead)
{
    for (auto _ : state) benchmark::DoNotOptimize(BufferBench_VectorPass<T>(lead));
    state.SetItemsProcessed(int64_t(state.iterations()) * kBufferBench_Count);
}

void BufferBench_IBuffer(benchmark::State& state, int type, int alignment, bool lead)
{
    for (auto _ : state) benchmark::DoNotOptimize(BufferBench_IBufferPass(type, alignment, lead));
    state.SetItemsProcessed(int64_t(state.iterations()) * kBufferBench_Count);
}

// The buffer and its baseline in turn, pass by pass, so that load from other processes falls
// on both alike: buffer / vector.
template <typename T>
void BufferBench_Ratio(benchmark::State& state, int type, int alignment, bool lead)
{
    // One pass of each first: the allocator then hands out the large blocks from its heap
    // as it does from then on, instead of fresh pages for the first passes.
    benchmark::DoNotOptimize(BufferBench_VectorPass<T>(lead ? 1 : 0));
    benchmark::DoNotOptimize(BufferBench_IBufferPass(type, alignment, lead));
    TBenchPair pair;
    for (auto _ : state)
        pair.Run([&] { benchmark::DoNotOptimize(BufferBench_VectorPass<T>(lead ? 1 : 0)); },
                 [&] { benchmark::DoNotOptimize(BufferBench_IBufferPass(type, alignment, lead)); });
    pair.SetRatio(state, "buffer/vector", 1, 0);
}

TBuiltinFn BufferBench_Builtin(const char* name)
{
    static const bool registered = (Buffer_RegisterBuiltins(), true);
    (void)registered;
    int32_t id = -1;
    TBuiltinFn fn = nullptr;
    if (Code_Function_Find(name, &id)) Code_Function_GetEntry(id, nullptr, &fn, nullptr);
    return fn;
}

// The built-ins through the table, on a grow buffer of the buffer table.
void BufferBench_Builtins(benchmark::State& state, int type, int alignment, bool lead)
{
    const TBuiltinFn write = BufferBench_Builtin("buffer_write");
    const TBuiltinFn read = BufferBench_Builtin("buffer_read");
    if (!write || !read) {
        state.SkipWithError("no buffer built-ins");
        return;
    }
    for (auto _ : state) {
        const int32_t index = Buffer_Create(1, BUFFER_GROW, alignment);
        RValue result = BufferBench_Real(0);
        RValue args[3] = {BufferBench_Real(index), BufferBench_Real(BUFFER_U8), BufferBench_Real(0)};
        if (lead) write(result, nullptr, nullptr, 3, args);
        args[1].m_real = type;
        for (int i = 0; i < kBufferBench_Count; ++i) {
            args[2].m_real = double(i & 0xFF);
            write(result, nullptr, nullptr, 3, args);
        }
        Buffer_Get(index)->Seek(0, 0);
        args[1].m_real = BUFFER_U8;
        if (lead) read(result, nullptr, nullptr, 2, args);
        args[1].m_real = type;
        double sum = 0;
        for (int i = 0; i < kBufferBench_Count; ++i) {
            read(result, nullptr, nullptr, 2, args);
            sum += result.Kind() == VALUE_REAL ? result.m_real : double(result.m_i32);
        }
        benchmark::DoNotOptimize(sum);
        Buffer_Free(index);
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kBufferBench_Count);
}

// The typed entries on the same grow buffer.
template <typename T>
void BufferBench_Typed(benchmark::State& state, int alignment, bool lead)
{
    for (auto _ : state) {
        Buffer_Standard buffer(1, BUFFER_GROW, alignment);
        IBuffer* b = &buffer;
        if (lead) b->WriteU8(0);
        for (int i = 0; i < kBufferBench_Count; ++i) {
            if constexpr (sizeof(T) == 1)
                b->WriteU8(uint8_t(i));
            else
                b->WriteF32(float(i & 0xFF));
        }
        b->Seek(0, 0);
        uint8_t skip = 0;
        if (lead) b->ReadU8(skip);
        double sum = 0;
        for (int i = 0; i < kBufferBench_Count; ++i) {
            T v = 0;
            if constexpr (sizeof(T) == 1)
                b->ReadU8(v);
            else
                b->ReadF32(v);
            sum += double(v);
        }
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kBufferBench_Count);
}

void BufferBench_VectorF32Aligned(benchmark::State& state)
{
    BufferBench_Vector<float>(state, 0);
}
void BufferBench_VectorF32Unaligned(benchmark::State& state)
{
    BufferBench_Vector<float>(state, 1);
}
void BufferBench_VectorU8(benchmark::State& state)
{
    BufferBench_Vector<uint8_t>(state, 0);
}
void BufferBench_F32Aligned(benchmark::State& state)
{
    BufferBench_IBuffer(state, BUFFER_F32, 4, false);
}
void BufferBench_F32Unaligned(benchmark::State& state)
{
    BufferBench_IBuffer(state, BUFFER_F32, 1, true);
}
void BufferBench_U8(benchmark::State& state)
{
    BufferBench_IBuffer(state, BUFFER_U8, 1, false);
}
void BufferBench_U8Aligned4(benchmark::State& state)
{
    BufferBench_IBuffer(state, BUFFER_U8, 4, false);
}
void BufferBench_TypedF32Aligned(benchmark::State& state)
{
    BufferBench_Typed<float>(state, 4, false);
}
void BufferBench_TypedF32Unaligned(benchmark::State& state)
{
    BufferBench_Typed<float>(state, 1, true);
}
void BufferBench_TypedU8(benchmark::State& state)
{
    BufferBench_Typed<uint8_t>(state, 1, false);
}
void BufferBench_BuiltinF32Aligned(benchmark::State& state)
{
    BufferBench_Builtins(state, BUFFER_F32, 4, false);
}
void BufferBench_BuiltinU8(benchmark::State& state)
{
    BufferBench_Builtins(state, BUFFER_U8, 1, false);
}
void BufferBench_RatioF32Aligned(benchmark::State& state)
{
    BufferBench_Ratio<float>(state, BUFFER_F32, 4, false);
}
void BufferBench_RatioF32Unaligned(benchmark::State& state)
{
    BufferBench_Ratio<float>(state, BUFFER_F32, 1, true);
}
void BufferBench_RatioU8(benchmark::State& state)
{
    BufferBench_Ratio<uint8_t>(state, BUFFER_U8, 1, false);
}
}  // namespace

BENCHMARK(BufferBench_VectorF32Aligned)->Unit(benchmark::kMillisecond);
BENCHMARK(BufferBench_F32Aligned)->Unit(benchmark::kMillisecond);
BENCHMARK(BufferBench_TypedF32Aligned)->Unit(benchmark::kMillisecond);
BENCHMARK(BufferBench_BuiltinF32Aligned)->Unit(benchmark::kMillisecond);
BENCHMARK(BufferBench_VectorF32Unaligned)->Unit(benchmark::kMillisecond);
BENCHMARK(BufferBench_F32Unaligned)->Unit(benchmark::kMillisecond);
BENCHMARK(BufferBench_TypedF32Unaligned)->Unit(benchmark::kMillisecond);
BENCHMARK(BufferBench_VectorU8)->Unit(benchmark::kMillisecond);
BENCHMARK(BufferBench_U8)->Unit(benchmark::kMillisecond);
BENCHMARK(BufferBench_TypedU8)->Unit(benchmark::kMillisecond);
BENCHMARK(BufferBench_BuiltinU8)->Unit(benchmark::kMillisecond);
BENCHMARK(BufferBench_U8Aligned4)->Unit(benchmark::kMillisecond);
BENCHMARK(BufferBench_RatioF32Aligned)->Unit(benchmark::kMillisecond)->Iterations(100);
BENCHMARK(BufferBench_RatioF32Unaligned)->Unit(benchmark::kMillisecond)->Iterations(100);
BENCHMARK(BufferBench_RatioU8)->Unit(benchmark::kMillisecond)->Iterations(200);

BENCHMARK_MAIN();
