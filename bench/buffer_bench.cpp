// 1,000,000 f32 values and 1,000,000 u8 values written through IBuffer and read back, aligned
// and unaligned, against a plain std::vector<uint8_t> with memcpy doing the same appends and
// reads in the same run. Each benchmark reports values per second.
//
// The IBuffer rows come in two forms: a script value per call (what buffer_write and
// buffer_read do) and the typed entries engine code uses when it knows the type.
// The baseline is a fair per-value loop: every append checks the room and may grow the
// vector, so the writes cannot be merged into one block copy, and the read-back adds each
// value into a double in order, which the compiler may not reorder or vectorise (no fast
// math), so neither loop collapses.
#include "Files/Buffer/Buffer_Class.h"
#include "Files/Code/Code_Value.h"

#include <benchmark/benchmark.h>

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
template <typename T>
void BufferBench_Vector(benchmark::State& state, size_t lead)
{
    for (auto _ : state) {
        std::vector<uint8_t> bytes(1);
        size_t pos = lead;
        for (int i = 0; i < kBufferBench_Count; ++i) {
            const T v = T(i);
            if (pos + sizeof v > bytes.size()) bytes.resize(bytes.size() * 2 > pos + sizeof v ? bytes.size() * 2 : pos + sizeof v);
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
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kBufferBench_Count);
}

// Through a grow buffer (starting at one byte) with typed writes and reads of script values.
// Unaligned: alignment 1 and one u8 first, so every f32 sits at an odd offset.
void BufferBench_IBuffer(benchmark::State& state, int type, int alignment, bool lead)
{
    for (auto _ : state) {
        Buffer_Standard buffer(1, BUFFER_GROW, alignment);
        IBuffer* b = &buffer;
        RValue v = BufferBench_Real(0);
        if (lead) b->Write(BUFFER_U8, &v);
        for (int i = 0; i < kBufferBench_Count; ++i) {
            v.m_real = double(i & 0xFF);
            b->Write(type, &v);
        }
        b->Seek(0, 0);
        if (lead) b->Read(BUFFER_U8, &v);
        double sum = 0;
        for (int i = 0; i < kBufferBench_Count; ++i) {
            b->Read(type, &v);
            sum += v.Kind() == VALUE_REAL ? v.m_real : double(v.m_i32);
        }
        benchmark::DoNotOptimize(sum);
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
            if constexpr (sizeof(T) == 1) b->WriteU8(uint8_t(i));
            else b->WriteF32(float(i & 0xFF));
        }
        b->Seek(0, 0);
        uint8_t skip = 0;
        if (lead) b->ReadU8(skip);
        double sum = 0;
        for (int i = 0; i < kBufferBench_Count; ++i) {
            T v = 0;
            if constexpr (sizeof(T) == 1) b->ReadU8(v);
            else b->ReadF32(v);
            sum += double(v);
        }
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kBufferBench_Count);
}

void BufferBench_VectorF32Aligned(benchmark::State& state) { BufferBench_Vector<float>(state, 0); }
void BufferBench_VectorF32Unaligned(benchmark::State& state) { BufferBench_Vector<float>(state, 1); }
void BufferBench_VectorU8(benchmark::State& state) { BufferBench_Vector<uint8_t>(state, 0); }
void BufferBench_F32Aligned(benchmark::State& state) { BufferBench_IBuffer(state, BUFFER_F32, 4, false); }
void BufferBench_F32Unaligned(benchmark::State& state) { BufferBench_IBuffer(state, BUFFER_F32, 1, true); }
void BufferBench_U8(benchmark::State& state) { BufferBench_IBuffer(state, BUFFER_U8, 1, false); }
void BufferBench_U8Aligned4(benchmark::State& state) { BufferBench_IBuffer(state, BUFFER_U8, 4, false); }
void BufferBench_TypedF32Aligned(benchmark::State& state) { BufferBench_Typed<float>(state, 4, false); }
void BufferBench_TypedF32Unaligned(benchmark::State& state) { BufferBench_Typed<float>(state, 1, true); }
void BufferBench_TypedU8(benchmark::State& state) { BufferBench_Typed<uint8_t>(state, 1, false); }
}  // namespace

BENCHMARK(BufferBench_VectorF32Aligned)->Unit(benchmark::kMillisecond);
BENCHMARK(BufferBench_F32Aligned)->Unit(benchmark::kMillisecond);
BENCHMARK(BufferBench_TypedF32Aligned)->Unit(benchmark::kMillisecond);
BENCHMARK(BufferBench_VectorF32Unaligned)->Unit(benchmark::kMillisecond);
BENCHMARK(BufferBench_F32Unaligned)->Unit(benchmark::kMillisecond);
BENCHMARK(BufferBench_TypedF32Unaligned)->Unit(benchmark::kMillisecond);
BENCHMARK(BufferBench_VectorU8)->Unit(benchmark::kMillisecond);
BENCHMARK(BufferBench_U8)->Unit(benchmark::kMillisecond);
BENCHMARK(BufferBench_TypedU8)->Unit(benchmark::kMillisecond);
BENCHMARK(BufferBench_U8Aligned4)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
