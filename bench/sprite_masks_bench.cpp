// The precise test of two overlapping 64 x 64 sprites against the bounding-box test of the
// same pair. Baseline: the box test, four comparisons. The masks are solid only on a ring
// of each frame, so the precise test walks much of the overlap before it finds a pixel.
#include "Files/Sprite/Sprite_Class.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

namespace {
CSprite* SpriteMasksBench_Ring()
{
    auto* s = new CSprite();
    std::vector<uint32_t> px(64 * 64, 0);
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x)
            if (x < 2 || y < 2 || x > 61 || y > 61) px[size_t(y * 64 + x)] = 0xFFFFFFFFu;
    // Loaded as it is, then masked by its alpha; no textures are needed for the test.
    s->LoadFromPixels(px.data(), 64, 64, 1, true, false, false, 32, 32, true);
    s->m_transparent = true;
    s->BuildMasks();
    return s;
}

void BM_PreciseMasks64(benchmark::State& state)
{
    CSprite* a = SpriteMasksBench_Ring();
    CSprite* b = SpriteMasksBench_Ring();
    const int32_t boxA[4] = {68, 68, 131, 131}, boxB[4] = {90, 90, 153, 153};
    for (auto _ : state)
        benchmark::DoNotOptimize(
            a->CollideInstance(0, boxA, 100, 100, 1, 1, 0, b, 0, boxB, 122, 122, 1, 1, 0));
    delete a;
    delete b;
}
BENCHMARK(BM_PreciseMasks64);

void BM_PreciseMasks64Turned(benchmark::State& state)
{
    CSprite* a = SpriteMasksBench_Ring();
    CSprite* b = SpriteMasksBench_Ring();
    const int32_t boxA[4] = {55, 55, 145, 145}, boxB[4] = {77, 77, 167, 167};
    for (auto _ : state)
        benchmark::DoNotOptimize(
            a->CollideInstance(0, boxA, 100, 100, 1, 1, 45, b, 0, boxB, 122, 122, 1, 1, 30));
    delete a;
    delete b;
}
BENCHMARK(BM_PreciseMasks64Turned);

void BM_BoxTest64(benchmark::State& state)
{
    volatile int32_t l1 = 68, t1 = 68, r1 = 131, b1 = 131, l2 = 90, t2 = 90, r2 = 153, b2 = 153;
    for (auto _ : state) benchmark::DoNotOptimize(l2 <= r1 && r2 >= l1 && t2 <= b1 && b2 >= t1);
}
BENCHMARK(BM_BoxTest64);
}  // namespace

BENCHMARK_MAIN();
