// Skeleton sprites per frame: N stick figures (tests/fixtures/skeletons: four bones, a weighted
// mesh and three regions on one page, the wave animation) each posed at its own frame and
// drawn through the engine at 640 x 480, against the same number of textured pieces (four a
// figure) drawn as plain sprites in the same run. BM_SkeletonPose poses without drawing, to
// split the cost between the animation and the drawing.
#include "Files/Animation/SkeletonInstance_Class.h"
#include "Files/Animation/SkeletonSprite_Class.h"
#include "Files/Graphics/Graphics_Texture.h"
#include "Files/Graphics_API/Graphics_API.h"
#include "Files/Graphics_API/Graphics_View.h"
#include "support/Bench_Gl.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

namespace {
constexpr int kSkeletonW = 640, kSkeletonH = 480;
// Matches the figure's one mesh and three regions, so the plain sprites draw as many pieces.
constexpr int kPiecesPerFigure = 4;

struct TSkeletonRig
{
    TBenchGl gl;
    std::unique_ptr<CSkeletonSprite> sprite;
    // Grows on demand and never shrinks; a benchmark with a smaller count uses the first n.
    std::vector<std::unique_ptr<CSkeletonInstance>> figures;
    int texture = -1;
    bool ok = false;
};
// Shared by the three benchmarks and kept until the process ends.
TSkeletonRig* g_skeletonRig = nullptr;

TSkeletonRig* SkeletonBench_Rig()
{
    // A device or fixture that failed once is not tried again; later callers get null.
    if (g_skeletonRig) return g_skeletonRig->ok ? g_skeletonRig : nullptr;
    g_skeletonRig = new TSkeletonRig;
    TSkeletonRig& r = *g_skeletonRig;
    if (!BenchGl_Open(r.gl, "skeleton", kSkeletonW, kSkeletonH, false)) return nullptr;
    r.sprite = std::make_unique<CSkeletonSprite>(
        (std::string(ZV_SOURCE_DIR) + "/tests/fixtures/skeletons/stick.json").c_str());
    if (!r.sprite->IsValid()) return nullptr;
    // One opaque colour over 12 x 24 pixels, 1,152 bytes. Only BM_SpritePieces draws it.
    std::vector<uint32_t> px(12 * 24, 0xFFE05A28u);
    r.texture =
        GR_Texture_CreateFromPixels(12, 24, reinterpret_cast<const uint8_t*>(px.data()), px.size() * 4);
    r.ok = true;
    return g_skeletonRig;
}

// Must run before SkeletonBench_Pose or a draw with the same n, since those index figures without
// a bounds check.
void SkeletonBench_Figures(TSkeletonRig& r, size_t n)
{
    while (r.figures.size() < n) r.figures.push_back(std::make_unique<CSkeletonInstance>(*r.sprite));
}

// Spreads the figures over x = 20 to 619 without a random generator: i = 17 gives 629 % 600 = 29,
// so 49. The x steps repeat after 600 figures and the y steps after 430, so the pairs of positions
// stay distinct for the 2,000 used here.
float SkeletonBench_X(size_t i)
{
    return float(20 + (i * 37) % (kSkeletonW - 40));
}
float SkeletonBench_Y(size_t i)
{
    // Gives y = 40 to 469.
    return float(40 + (i * 53) % (kSkeletonH - 50));
}

void SkeletonBench_Pose(TSkeletonRig& r, size_t n, int step)
{
    // Neighbouring figures are one frame apart and wrap at 30, so a single pass covers different
    // poses: at step 1, figure 28 is at frame 29 and figure 29 at frame 0.
    for (size_t i = 0; i < n; ++i)
        r.figures[i]->Pose(float((step + int(i)) % 30), SkeletonBench_X(i), SkeletonBench_Y(i), 1, 1, 0,
                           nullptr, nullptr);
}

void BM_SkeletonPose(benchmark::State& state)
{
    TSkeletonRig* r = SkeletonBench_Rig();
    if (!r) {
        state.SkipWithError("no GL device or no stick figure");
        return;
    }
    const size_t n = size_t(state.range(0));
    SkeletonBench_Figures(*r, n);
    int step = 0;
    for (auto _ : state) SkeletonBench_Pose(*r, n, ++step);
    // The library multiplies n by the iterations and divides by the time: 2,000 figures at 10 ms
    // an iteration read as 200,000 per second.
    state.counters["figures/s"] =
        benchmark::Counter(double(n), benchmark::Counter::kIsIterationInvariantRate);
}

void BM_SkeletonFigures(benchmark::State& state)
{
    TSkeletonRig* r = SkeletonBench_Rig();
    if (!r) {
        state.SkipWithError("no GL device or no stick figure");
        return;
    }
    const size_t n = size_t(state.range(0));
    SkeletonBench_Figures(*r, n);
    int step = 0;
    for (auto _ : state) {
        GR_D3D_StartFrame();
        GR_D3D_Clear(0xFF202020u, 1.0f, 0, 1);
        // Posing is inside the timed frame and comes before the render loop, which draws the
        // figures just posed. BM_SkeletonPose gives the share of this step.
        SkeletonBench_Pose(*r, n, ++step);
        for (size_t i = 0; i < n; ++i) r->sprite->RenderSkeleton(*r->figures[i], 0xFFFFFF, 1.0f);
        GR_D3D_EndFrame(true);
        BenchGl_Finish();
    }
    state.counters["figures/s"] =
        benchmark::Counter(double(n), benchmark::Counter::kIsIterationInvariantRate);
}

// The baseline: the figures' pieces as plain sprites, each turned a little every frame.
void BM_SpritePieces(benchmark::State& state)
{
    TSkeletonRig* r = SkeletonBench_Rig();
    if (!r) {
        state.SkipWithError("no GL device or no stick figure");
        return;
    }
    const size_t n = size_t(state.range(0));
    int step = 0;
    for (auto _ : state) {
        ++step;
        GR_D3D_StartFrame();
        GR_D3D_Clear(0xFF202020u, 1.0f, 0, 1);
        // Makes four draws per figure, so 2,000 figures become 8,000 sprites. They use the
        // skeletons' positions, with each further piece 4 pixels higher.
        for (size_t i = 0; i < n; ++i)
            for (int p = 0; p < kPiecesPerFigure; ++p)
                GR_Texture_Draw(r->texture, 6, 24, SkeletonBench_X(i), SkeletonBench_Y(i) - float(p * 4), 1,
                                1, float((step + int(i) + p) % 90), 0xFFFFFF, 1.0f);
        GR_D3D_EndFrame(true);
        BenchGl_Finish();
    }
    // Counts figures and not pieces, so the rate compares directly with BM_SkeletonFigures.
    state.counters["figures/s"] =
        benchmark::Counter(double(n), benchmark::Counter::kIsIterationInvariantRate);
}
}  // namespace

BENCHMARK(BM_SkeletonPose)->Arg(500)->Arg(2000)->Unit(benchmark::kMillisecond);
// The two drawing benchmarks go by wall time, so work that GL does on other threads is counted;
// posing alone keeps the default CPU time.
BENCHMARK(BM_SkeletonFigures)->Arg(500)->Arg(2000)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SpritePieces)->Arg(500)->Arg(2000)->UseRealTime()->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
