// Legacy 3D models. BM_ModelDraw draws a recorded model of 10,000 small triangles with the
// d3d_model_draw built-in (the recording is made before timing starts), and BM_RawDrawArrays
// draws the same GL buffer object with a bare glDrawArrays in the same context (the state the
// model draw left bound); BM_ModelDrawRatio times both in turn and reports model / raw.

#include "Files/Code/Code_Function.h"
#include "Files/Code/Code_Value.h"
#include "Files/Function/Function_D3D.h"
#include "Files/Graphics/Graphics_3D_Model.h"
#include "Files/Graphics_API/GraphicsRecorder.h"
#include "Files/Graphics_API/Graphics_API.h"
#include "Files/Graphics_API/Graphics_View.h"
#include "Files/Graphics_API/VertexBuilderM.h"
#include "support/Bench_Gl.h"

#include <benchmark/benchmark.h>
#include <epoxy/gl.h>

#include <chrono>
#include <cstdint>

namespace {
constexpr int kModelBenchW = 640, kModelBenchH = 480, kModelBenchTriangles = 10000;

struct TModelBenchRig
{
    TBenchGl gl;
    int model = -1;
    TBuiltinFn draw = nullptr;
    bool ok = false;
};

// Small triangles over the whole target in one list, so that the draw and not the fill is
// measured.
TModelBenchRig* ModelBench_Rig()
{
    static TModelBenchRig* rig = nullptr;
    if (rig) return rig->ok ? rig : nullptr;
    rig = new TModelBenchRig;
    if (!BenchGl_Open(rig->gl, "3D models", kModelBenchW, kModelBenchH, false)) return nullptr;
    D3D_RegisterFunctions();  // a legacy project: the d3d_ members
    int32_t id = -1;
    if (Code_Function_Find("d3d_model_draw", &id)) Code_Function_GetEntry(id, nullptr, &rig->draw, nullptr);
    rig->model = Model_Create();
    C3DModel* m = Model_Get(rig->model);
    float v[10] = {float(kPrimTriangleList)};
    m->AddCommand(kModelPrimitiveBegin, v);
    for (int i = 0; i < kModelBenchTriangles; ++i) {
        const float x = float(i % 320) * 2, y = float(i / 320 % 240) * 2;
        const float corners[3][2] = {{x, y}, {x + 2, y}, {x, y + 2}};
        for (const auto& c : corners) {
            const float p[10] = {c[0], c[1], 0};
            m->AddCommand(kModelVertex, p);
        }
    }
    m->AddCommand(kModelPrimitiveEnd, v);
    rig->ok = rig->draw != nullptr;
    return rig->ok ? rig : nullptr;
}

void ModelBench_Draw(const TModelBenchRig& r)
{
    RValue result, args[5];
    RValue_InitUnset(&result);
    for (RValue& a : args) RValue_InitUnset(&a);
    RValue_SetReal(&args[0], r.model);
    for (int i = 1; i < 4; ++i) RValue_SetReal(&args[i], 0);
    RValue_SetReal(&args[4], -1);
    r.draw(result, nullptr, nullptr, 5, args);
    glFinish();
}

void ModelBench_Raw()
{
    glDrawArrays(GL_TRIANGLES, 0, 3 * kModelBenchTriangles);
    glFinish();
}

// Opens a frame and draws once, which records the model and leaves its program, layout and
// buffer bound for the raw draws.
bool ModelBench_Begin(benchmark::State& state, TModelBenchRig*& r)
{
    r = ModelBench_Rig();
    if (!r) {
        state.SkipWithError("no GL device");
        return false;
    }
    GR_D3D_StartFrame();
    GR_D3D_Clear(0xFF000000u, 1.0f, 0, 1);
    ModelBench_Draw(*r);
    const GraphicsRecorder* rec = Model_Get(r->model)->FirstRecording();
    if (!rec || rec->Count(GraphicsRecorder::kTriangles) != 3 * kModelBenchTriangles) {
        state.SkipWithError("the model was not recorded");
        return false;
    }
    return true;
}

void BM_ModelDraw(benchmark::State& state)
{
    TModelBenchRig* r = nullptr;
    if (!ModelBench_Begin(state, r)) return;
    for (auto _ : state) ModelBench_Draw(*r);
    GR_D3D_EndFrame(false);
    state.counters["triangles/s"] =
        benchmark::Counter(kModelBenchTriangles, benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_ModelDraw)->Unit(benchmark::kMicrosecond)->UseRealTime();

void BM_RawDrawArrays(benchmark::State& state)
{
    TModelBenchRig* r = nullptr;
    if (!ModelBench_Begin(state, r)) return;
    for (auto _ : state) ModelBench_Raw();
    GR_D3D_EndFrame(false);
    state.counters["triangles/s"] =
        benchmark::Counter(kModelBenchTriangles, benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_RawDrawArrays)->Unit(benchmark::kMicrosecond)->UseRealTime();

// Both paths in turn, draw by draw, so that load from other processes falls on both alike.
void BM_ModelDrawRatio(benchmark::State& state)
{
    TModelBenchRig* r = nullptr;
    if (!ModelBench_Begin(state, r)) return;
    double model = 0, raw = 0;
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        ModelBench_Draw(*r);
        const auto t1 = std::chrono::steady_clock::now();
        ModelBench_Raw();
        const auto t2 = std::chrono::steady_clock::now();
        model += std::chrono::duration<double, std::micro>(t1 - t0).count();
        raw += std::chrono::duration<double, std::micro>(t2 - t1).count();
    }
    GR_D3D_EndFrame(false);
    const double n = double(state.iterations());
    state.counters["model_us"] = model / n;
    state.counters["raw_us"] = raw / n;
    state.counters["model/raw"] = raw > 0 ? model / raw : 0;
}
BENCHMARK(BM_ModelDrawRatio)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(200);
}  // namespace

BENCHMARK_MAIN();
