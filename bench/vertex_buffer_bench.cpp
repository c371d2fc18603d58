// Script vertex buffers. BM_FrozenSubmit draws a frozen buffer of 100,000 triangle-list
// vertices with vertex_submit's engine routine, and BM_RawDrawArrays draws the same GL buffer
// object with a bare glDrawArrays in the same context (the state the submit left bound);
// BM_FrozenSubmitRatio times both in turn and reports submit / raw. BM_CheckedFill writes
// 100,000 vertices (position, colour, texture coordinate) through the checked built-ins as
// compiled code calls them, BM_MemcpyFill copies the same bytes element by element into a
// std::vector, and BM_CheckedFillRatio reports checked / memcpy, on the wall clock and on the
// thread's processor time.

#include "Files/Buffer/Buffer_Vertex.h"
#include "Files/Code/Code_Function.h"
#include "Files/Code/Code_Value.h"
#include "Files/Function/Function_Shader.h"
#include "Files/Graphics/Graphics_Colour.h"
#include "Files/Graphics_API/Graphics_API.h"
#include "Files/Graphics_API/Graphics_View.h"
#include "Files/Graphics_API/VertexBuilderM.h"
#include "Files/Graphics_API/VertexFormatM.h"
#include "game/common/Game_Code.h"
#include "support/Bench_Clock.h"
#include "support/Bench_Gl.h"

#include <benchmark/benchmark.h>
#include <epoxy/gl.h>

#include <chrono>
#include <cstdint>
#include <cstring>
#include <vector>

namespace {
// kVertexBenchCount sizes the fill passes and the frozen buffer, and it is the figure behind the
// vertices/s counters. The width and height go to BenchGl_Open only. The grid in VertexBench_Rig
// holds their halves as literals (320 and 240 cells of 2 pixels), so a new size has to be carried
// over there by hand.
constexpr int kVertexBenchW = 640, kVertexBenchH = 480, kVertexBenchCount = 100000;

// The elements are added in the order in which the writers later supply them: position (8 bytes),
// colour (4) and, if asked for, texture coordinate (8). The fill passes ask for all three, 20
// bytes a vertex, which is also the stride of VertexBench_MemcpyPass. The id stays -1 unless
// VertexFormat_End stores one.
int32_t VertexBench_Format(bool texcoord)
{
    const char* why = nullptr;
    VertexFormat_Begin(why);
    VertexFormat_AddFixed("vertex_format_add_position", kVFTypeFloat2, kVFUsagePosition, why);
    VertexFormat_AddFixed("vertex_format_add_colour", kVFTypeColour, kVFUsageColour, why);
    if (texcoord) VertexFormat_AddFixed("vertex_format_add_textcoord", kVFTypeFloat2, kVFUsageTexcoord, why);
    int32_t id = -1;
    VertexFormat_End(id, why);
    return id;
}

struct TVertexBenchRig
{
    TBenchGl gl;
    int frozen = -1;
    // Set only at the very end of VertexBench_Rig, so an early return leaves it false and later
    // calls see the failure.
    bool ok = false;
};

// Small triangles over the whole target, so that the draw and not the fill is measured.
TVertexBenchRig* VertexBench_Rig()
{
    // Built on the first call and kept for the whole run, because the library may enter a
    // benchmark function several times and the three draw benchmarks share the rig. A failed
    // set-up is kept too: later calls return nullptr at once and don't try to open the device
    // again.
    static TVertexBenchRig* rig = nullptr;
    if (rig) return rig->ok ? rig : nullptr;
    rig = new TVertexBenchRig;
    if (!BenchGl_Open(rig->gl, "vertex buffers", kVertexBenchW, kVertexBenchH, false)) return nullptr;
    const int32_t format = VertexBench_Format(false);
    rig->frozen = VertexBuffer_Create(256);
    VertexBuffer_Begin(rig->frozen, format);
    // Integer division: 100,000 / 3 gives 33,333 triangles, which is 99,999 vertices.
    for (int i = 0; i < kVertexBenchCount / 3; ++i) {
        // Cells of 2 x 2 pixels, 320 to a row. The last triangle, i = 33,332, is column 52 of row
        // 104, so its corner is at x = 104, y = 208. The % 240 would start to wrap at 76,800
        // triangles.
        const float x = float(i % 320) * 2, y = float(i / 320 % 240) * 2;
        const float corners[3][2] = {{x, y}, {x + 2, y}, {x, y + 2}};
        for (const auto& c : corners) {
            VertexBuffer_WriteFloat2(rig->frozen, c[0], c[1]);
            // The triangle's index is its colour. It stays below 2^24, so it can't run into the
            // opaque alpha in the top byte.
            VertexBuffer_WriteArgb(rig->frozen, 0xFF000000u | uint32_t(i));
        }
    }
    VertexBuffer_End(rig->frozen);
    VertexBuffer_Freeze(rig->frozen);
    // The flag is read back from the buffer, since the calls above report nothing that is checked
    // here. Without it a benchmark named for frozen buffers could time one that isn't.
    const VertexBuffer* b = Vertex_GetBuffer(rig->frozen);
    rig->ok = b && b->m_frozen;
    return rig->ok ? rig : nullptr;
}

void VertexBench_Submit(const TVertexBenchRig& r)
{
    // Used for the timed draws and also, from VertexBench_Begin, for the untimed one that binds
    // the state.
    VertexBuffer_Submit(r.frozen, kPrimTriangleList, -1);
    // GL only queues the draw. Waiting here puts the drawing itself into the measured time and
    // keeps one draw's work from running into the next measurement.
    glFinish();
}

// Sets no state of its own: the program, the vertex layout and the buffer must still be bound from
// a VertexBench_Submit of the same rig in the same frame. The vertex count comes from the buffer,
// so both paths draw the same range.
void VertexBench_Raw(const TVertexBenchRig& r)
{
    glDrawArrays(GL_TRIANGLES, 0, Vertex_GetBuffer(r.frozen)->m_vertexCount);
    glFinish();
}

// Opens a frame and draws once, so the program, layout and buffer are bound for the raw draws.
bool VertexBench_Begin(benchmark::State& state, TVertexBenchRig*& r)
{
    // On failure r is null and no frame has been opened, so the caller must return without
    // GR_D3D_EndFrame. On success the frame is left open and the caller has to end it after its
    // loop.
    r = VertexBench_Rig();
    if (!r) {
        state.SkipWithError("no GL device");
        return false;
    }
    GR_D3D_StartFrame();
    GR_D3D_Clear(0xFF000000u, 1.0f, 0, 1);
    VertexBench_Submit(*r);
    return true;
}

void BM_FrozenSubmit(benchmark::State& state)
{
    TVertexBenchRig* r = nullptr;
    if (!VertexBench_Begin(state, r)) return;
    for (auto _ : state) VertexBench_Submit(*r);
    GR_D3D_EndFrame(false);
    // The library multiplies this kind of counter by the iterations and divides by the time: at
    // 200 microseconds a draw, 100,000 vertices come out as 500 million a second.
    state.counters["vertices/s"] =
        benchmark::Counter(kVertexBenchCount, benchmark::Counter::kIsIterationInvariantRate);
}
// Real time, because the thread may sleep in glFinish while the draw runs, and processor time
// would miss that part.
BENCHMARK(BM_FrozenSubmit)->Unit(benchmark::kMicrosecond)->UseRealTime();

void BM_RawDrawArrays(benchmark::State& state)
{
    TVertexBenchRig* r = nullptr;
    if (!VertexBench_Begin(state, r)) return;
    // Nothing between these draws rebinds anything; they all run on the state left by the submit
    // in VertexBench_Begin.
    for (auto _ : state) VertexBench_Raw(*r);
    GR_D3D_EndFrame(false);
    state.counters["vertices/s"] =
        benchmark::Counter(kVertexBenchCount, benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_RawDrawArrays)->Unit(benchmark::kMicrosecond)->UseRealTime();

// Both paths in turn, draw by draw, so that load from other processes falls on both alike.
void BM_FrozenSubmitRatio(benchmark::State& state)
{
    TVertexBenchRig* r = nullptr;
    if (!VertexBench_Begin(state, r)) return;
    double submit = 0, raw = 0;
    for (auto _ : state) {
        // Three clock readings bound the two draws, t1 ending one and starting the other. Each raw
        // draw directly follows a submit, so it finds the state it needs, and the glFinish in each
        // keeps the submit's drawing out of the raw time.
        const auto t0 = std::chrono::steady_clock::now();
        VertexBench_Submit(*r);
        const auto t1 = std::chrono::steady_clock::now();
        VertexBench_Raw(*r);
        const auto t2 = std::chrono::steady_clock::now();
        submit += std::chrono::duration<double, std::micro>(t1 - t0).count();
        raw += std::chrono::duration<double, std::micro>(t2 - t1).count();
    }
    GR_D3D_EndFrame(false);
    // The sums run over all iterations, so dividing by their number gives the mean time of one
    // draw. The ratio is taken from the sums and needs no division.
    const double n = double(state.iterations());
    state.counters["submit_us"] = submit / n;
    state.counters["raw_us"] = raw / n;
    state.counters["submit/raw"] = raw > 0 ? submit / raw : 0;
}
// The iteration count is fixed, so the means always rest on 200 pairs. The row's own time is that
// of a pair, not of one draw.
BENCHMARK(BM_FrozenSubmitRatio)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(200);

// ---- filling ----

struct TVertexBenchFill
{
    // Shared by all the fill passes. The three function pointers serve VertexBench_CheckedPass
    // alone; the other passes reach their routines by name or directly.
    int buffer = -1;
    int32_t format = -1;
    TBuiltinFn position = nullptr, colour = nullptr, texcoord = nullptr;
    std::vector<uint8_t> copy;
};

// Looks the built-in up as it is registered at this moment and gives nullptr for a name that isn't
// found, so registration has to come first.
TBuiltinFn VertexBench_Builtin(const char* name)
{
    int32_t id = -1;
    TBuiltinFn fn = nullptr;
    if (Code_Function_Find(name, &id)) Code_Function_GetEntry(id, nullptr, &fn, nullptr);
    return fn;
}

// Declared ahead because VertexBench_Fill registers it, while its body stands further down.
void VertexBench_Nothing(RValue& result, CInstance*, CInstance*, int, RValue* args);

// Set up once, on the first call. The callers fetch it before their timed loops, so registration,
// lookups and allocation stay out of the figures.
TVertexBenchFill& VertexBench_Fill()
{
    static TVertexBenchFill* fill = nullptr;
    if (fill) return *fill;
    fill = new TVertexBenchFill;
    VertexBuffer_RegisterFunctions();  // the checked set is bound at registration
    fill->position = VertexBench_Builtin("vertex_position");
    fill->colour = VertexBench_Builtin("vertex_colour");
    fill->texcoord = VertexBench_Builtin("vertex_texcoord");
    // Registered under a name because VertexBench_CompiledCallPass calls it by name, as it would
    // any other built-in.
    Code_Function_Register("bench_nothing", VertexBench_Nothing, 3, 0);
    fill->format = VertexBench_Format(true);
    fill->buffer = VertexBuffer_Create(32768);
    // 20 bytes a vertex, 2,000,000 in all, allocated here so that the memcpy pass never has to
    // grow the vector.
    fill->copy.resize(size_t(kVertexBenchCount) * 20);
    return *fill;
}

void VertexBench_CheckedPass(TVertexBenchFill& f)
{
    RValue result, args[3];
    // Plain locals, given a defined state before the setters and the built-ins touch them.
    RValue_InitUnset(&result);
    for (RValue& a : args) RValue_InitUnset(&a);
    VertexBuffer_Begin(f.buffer, f.format);
    // The buffer argument is set once for the whole pass; only args[1] and args[2] change, three
    // times a vertex.
    RValue_SetReal(&args[0], f.buffer);
    for (int i = 0; i < kVertexBenchCount; ++i) {
        // Both are integer operations: vertex 1000 gets x = 360, y = 1. The other writing passes
        // use the same positions.
        RValue_SetReal(&args[1], i % 640);
        RValue_SetReal(&args[2], i / 640);
        f.position(result, nullptr, nullptr, 3, args);
        RValue_SetReal(&args[1], 0xFFFFFF);
        RValue_SetReal(&args[2], 1);
        f.colour(result, nullptr, nullptr, 3, args);
        RValue_SetReal(&args[1], 0.5);
        RValue_SetReal(&args[2], 0.25);
        f.texcoord(result, nullptr, nullptr, 3, args);
    }
    VertexBuffer_End(f.buffer);
    benchmark::DoNotOptimize(Vertex_GetBuffer(f.buffer)->m_data);
}

void VertexBench_MemcpyPass(TVertexBenchFill& f)
{
    uint8_t* out = f.copy.data();
    for (int i = 0; i < kVertexBenchCount; ++i) {
        const float xy[2] = {float(i % 640), float(i / 640)};
        const uint32_t colour = 0xFFFFFFFFu;
        const float uv[2] = {0.5f, 0.25f};
        // The offsets 0, 8 and 12 pack the vertex without gaps, so vertex 2 starts at byte 40.
        std::memcpy(out, xy, 8);
        std::memcpy(out + 8, &colour, 4);
        std::memcpy(out + 12, uv, 8);
        out += 20;
    }
    benchmark::DoNotOptimize(f.copy.data());
    // Makes the compiler treat the copied bytes as read, so it can't drop the stores.
    benchmark::ClobberMemory();
}

// The checked writer routine with native values, as engine code calls it.
void VertexBench_WriterPass(TVertexBenchFill& f)
{
    VertexBuffer_Begin(f.buffer, f.format);
    for (int i = 0; i < kVertexBenchCount; ++i) {
        const float xy[2] = {float(i % 640), float(i / 640)};
        // Worked out for each vertex inside the loop, so the conversion counts in this pass's
        // time.
        const uint32_t colour = GR_Colour_WithAlpha(0xFFFFFF, 1);
        const float uv[2] = {0.5f, 0.25f};
        // The template argument is the element's size in bytes; the three add up to the 20 of the
        // format.
        VertexBuffer_WriteElement<8>("vertex_position", f.buffer, kVFUsagePosition, kVFTypeFloat2, xy);
        VertexBuffer_WriteElement<4>("vertex_colour", f.buffer, kVFUsageColour, kVFTypeColour, &colour);
        VertexBuffer_WriteElement<8>("vertex_texcoord", f.buffer, kVFUsageTexcoord, kVFTypeFloat2, uv);
    }
    VertexBuffer_End(f.buffer);
    benchmark::DoNotOptimize(Vertex_GetBuffer(f.buffer)->m_data);
}

// A built-in that only sets its result, called as the writers are.
[[gnu::noinline]] void VertexBench_Nothing(RValue& result, CInstance*, CInstance*, int, RValue* args)
{
    RValue_SetReal(&result, 0);
    // Keeps the callers' argument stores alive although nothing here reads them.
    benchmark::DoNotOptimize(args);
}

// The writer built-ins called as the game's compiled functions call any built-in.
void VertexBench_CompiledPass(TVertexBenchFill& f)
{
    VertexBuffer_Begin(f.buffer, f.format);
    const double buffer = f.buffer;
    for (int i = 0; i < kVertexBenchCount; ++i) {
        Game_Builtin<"vertex_position">(nullptr, nullptr, {buffer, double(i % 640), double(i / 640)});
        Game_Builtin<"vertex_colour">(nullptr, nullptr, {buffer, 0xFFFFFF, 1});
        Game_Builtin<"vertex_texcoord">(nullptr, nullptr, {buffer, 0.5, 0.25});
    }
    VertexBuffer_End(f.buffer);
    benchmark::DoNotOptimize(Vertex_GetBuffer(f.buffer)->m_data);
}

// The empty built-in three times a vertex, called so.
void VertexBench_CompiledCallPass(TVertexBenchFill&)
{
    for (int i = 0; i < kVertexBenchCount; ++i) {
        Game_Builtin<"bench_nothing">(nullptr, nullptr, {0.0, double(i % 640), double(i / 640)});
        Game_Builtin<"bench_nothing">(nullptr, nullptr, {0.0, 0xFFFFFF, 1});
        Game_Builtin<"bench_nothing">(nullptr, nullptr, {0.0, 0.5, 0.25});
    }
}

void VertexBench_CallPass(TVertexBenchFill&)
{
    static TBuiltinFn nothing = VertexBench_Nothing;
    TBuiltinFn fn = nothing;
    // Hides the pointer's value from the compiler, so the calls below stay indirect like those of
    // VertexBench_CheckedPass. The arguments are set in the same way too, so the difference
    // between the two passes is the work done inside the writers.
    benchmark::DoNotOptimize(fn);
    RValue result, args[3];
    RValue_InitUnset(&result);
    for (RValue& a : args) RValue_InitUnset(&a);
    RValue_SetReal(&args[0], 0);
    for (int i = 0; i < kVertexBenchCount; ++i) {
        RValue_SetReal(&args[1], i % 640);
        RValue_SetReal(&args[2], i / 640);
        fn(result, nullptr, nullptr, 3, args);
        RValue_SetReal(&args[1], 0xFFFFFF);
        RValue_SetReal(&args[2], 1);
        fn(result, nullptr, nullptr, 3, args);
        RValue_SetReal(&args[1], 0.5);
        RValue_SetReal(&args[2], 0.25);
        fn(result, nullptr, nullptr, 3, args);
    }
}

using TVertexBenchPass = void (*)(TVertexBenchFill&);

void VertexBench_FillRow(benchmark::State& state, TVertexBenchPass pass)
{
    TVertexBenchFill& f = VertexBench_Fill();
    for (auto _ : state) pass(f);
    state.counters["vertices/s"] =
        benchmark::Counter(kVertexBenchCount, benchmark::Counter::kIsIterationInvariantRate);
}

// The pass and the memcpy in turn, pass by pass, so that load from other processes falls on
// both alike: pass / memcpy.
void VertexBench_FillRatio(benchmark::State& state, TVertexBenchPass pass)
{
    TVertexBenchFill& f = VertexBench_Fill();
    TBenchPair pair;
    // Each iteration runs the pass first and the memcpy second, so the row's own time is the sum
    // of both; the ratio in the counter is the figure to read.
    for (auto _ : state) pair.Run([&] { pass(f); }, [&] { VertexBench_MemcpyPass(f); });
    pair.SetRatio(state, "pass/memcpy", 0, 1);
}

void BM_CheckedFill(benchmark::State& state)
{
    VertexBench_FillRow(state, VertexBench_CheckedPass);
}
void BM_MemcpyFill(benchmark::State& state)
{
    VertexBench_FillRow(state, VertexBench_MemcpyPass);
}
void BM_CheckedWriterFill(benchmark::State& state)
{
    VertexBench_FillRow(state, VertexBench_WriterPass);
}
void BM_BuiltinCallFill(benchmark::State& state)
{
    VertexBench_FillRow(state, VertexBench_CallPass);
}
void BM_CompiledFill(benchmark::State& state)
{
    VertexBench_FillRow(state, VertexBench_CompiledPass);
}
// The counterpart of BM_CompiledFill with no vertices written: what remains is the cost of the
// calls themselves.
void BM_CompiledCallFill(benchmark::State& state)
{
    VertexBench_FillRow(state, VertexBench_CompiledCallPass);
}
void BM_CompiledFillRatio(benchmark::State& state)
{
    VertexBench_FillRatio(state, VertexBench_CompiledPass);
}
void BM_CompiledCallFillRatio(benchmark::State& state)
{
    VertexBench_FillRatio(state, VertexBench_CompiledCallPass);
}
void BM_CheckedFillRatio(benchmark::State& state)
{
    VertexBench_FillRatio(state, VertexBench_CheckedPass);
}
void BM_CheckedWriterFillRatio(benchmark::State& state)
{
    VertexBench_FillRatio(state, VertexBench_WriterPass);
}
void BM_BuiltinCallFillRatio(benchmark::State& state)
{
    VertexBench_FillRatio(state, VertexBench_CallPass);
}
// The fill rows keep the default processor time, as the passes don't wait for the GPU; their
// vertices/s is therefore per second of processor time.
BENCHMARK(BM_CheckedFill)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MemcpyFill)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CheckedWriterFill)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BuiltinCallFill)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CheckedFillRatio)->Unit(benchmark::kMillisecond)->Iterations(50);
BENCHMARK(BM_CheckedWriterFillRatio)->Unit(benchmark::kMillisecond)->Iterations(50);
BENCHMARK(BM_BuiltinCallFillRatio)->Unit(benchmark::kMillisecond)->Iterations(50);
BENCHMARK(BM_CompiledFill)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CompiledCallFill)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CompiledFillRatio)->Unit(benchmark::kMillisecond)->Iterations(50);
BENCHMARK(BM_CompiledCallFillRatio)->Unit(benchmark::kMillisecond)->Iterations(50);
}  // namespace

BENCHMARK_MAIN();
