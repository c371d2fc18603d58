// Vector sprite drawing: a vector sprite of 1,000 discs of 20 triangles each (20,000
// triangles, four solid fills) drawn over a 640 x 480 frame with anti-aliased edges off and
// on, and the same triangles, already placed, through the primitive routines
// (GR_Draw_TriangleColour), all through the batcher, the GL device, blit and present, in the
// same run. BM_VectorRatio times them two by two, frame by frame in turn, and reports the
// vector frame's time over the primitives' (anti-aliasing off) and the cost of anti-aliasing
// (its frame's time over the frame without).

#include "Files/Code/Code_Value.h"
#include "Files/Graphics/Graphics_Draw.h"
#include "Files/Graphics_API/Graphics_API.h"
#include "Files/Graphics_API/Graphics_View.h"
#include "Files/Sprite/Sprite_Class.h"
#include "datafile/DataFile_Vector.h"
#include "support/Bench_Gl.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <memory>
#include <thread>
#include <vector>

void F_draw_enable_swf_aa(RValue& r, CInstance* self, CInstance* other, int argc, RValue* args);

namespace {
constexpr int kVectorW = 640, kVectorH = 480;
constexpr int kVectorColumns = 40, kVectorRows = 25, kVectorSegments = 22;
constexpr float kVectorTwips = 20.0f;
constexpr uint32_t kVectorColours[4] = {0xFF40C0FFu, 0xFFFF8040u, 0xC080FF40u, 0xFFE0E0E0u};

struct TVectorTriangle
{
    float x[3], y[3];
    uint32_t colour;
};

struct VectorRig
{
    TBenchGl gl;
    std::unique_ptr<CSprite> sprite;
    std::vector<TVectorTriangle> triangles;  // the sprite's, in pixels where it is drawn
    bool ok = false;
};
VectorRig* g_vectorRig = nullptr;

// The discs, each a mesh of its own (radius 7, 16 x 19 apart), and their triangles in pixels.
TVectorDesc Vector_Discs(std::vector<TVectorTriangle>& triangles)
{
    TVectorDesc d;
    d.version = 8;
    TVectorSubshapeDesc sub;
    for (uint32_t c : kVectorColours) {
        TVectorFillDesc f;
        f.colour = c;
        sub.fills.push_back(f);
    }
    for (int j = 0; j < kVectorRows; ++j)
        for (int i = 0; i < kVectorColumns; ++i) {
            const int fill = (i + j) % 4;
            TVectorMeshDesc m;
            const float cx = (8.0f + 16.0f * float(i)) * kVectorTwips,
                        cy = (10.0f + 19.0f * float(j)) * kVectorTwips;
            DataFile_VectorPolygon(
                DataFile_VectorEllipse(cx, cy, 7 * kVectorTwips, 7 * kVectorTwips, kVectorSegments), fill, m);
            for (size_t t = 0; t + 2 < m.triangles.size(); t += 3) {
                TVectorTriangle tri;
                for (int k = 0; k < 3; ++k) {
                    tri.x[k] = m.points[m.triangles[t + size_t(k)] * 2] / kVectorTwips;
                    tri.y[k] = m.points[m.triangles[t + size_t(k)] * 2 + 1] / kVectorTwips;
                }
                tri.colour = kVectorColours[fill];
                triangles.push_back(tri);
            }
            sub.meshes.push_back(std::move(m));
        }
    TVectorItemDesc item;
    item.id = 1;
    item.subshapes.push_back(std::move(sub));
    d.items.push_back(std::move(item));
    d.bounds[1] = kVectorW * kVectorTwips, d.bounds[3] = kVectorH * kVectorTwips;
    TVectorFrameDesc frame;
    frame.bounds[1] = d.bounds[1], frame.bounds[3] = d.bounds[3];
    TVectorObjectDesc o;
    frame.objects.push_back(o);
    d.frames.push_back(std::move(frame));
    return d;
}

VectorRig* Vector_Rig()
{
    if (g_vectorRig) return g_vectorRig->ok ? g_vectorRig : nullptr;
    g_vectorRig = new VectorRig;
    VectorRig& r = *g_vectorRig;
    if (!BenchGl_Open(r.gl, "vector", kVectorW, kVectorH, false)) return nullptr;
    const std::vector<uint8_t> bytes = DataFile_WriteVector(Vector_Discs(r.triangles));
    r.sprite = std::make_unique<CSprite>();
    if (!r.sprite->LoadVectorData(bytes.data(), bytes.size(), 0, 0)) return nullptr;
    r.ok = true;
    return g_vectorRig;
}

void Vector_SetAA(bool on)
{
    RValue flag{}, unused{};
    RValue_SetReal(&flag, on ? 1 : 0);
    F_draw_enable_swf_aa(unused, nullptr, nullptr, 1, &flag);
}

enum { kVectorPlain, kVectorAA, kVectorPrimitives };

void Vector_Frame(VectorRig& r, int path)
{
    GR_D3D_StartFrame();
    GR_D3D_Clear(0xFF202020u, 1.0f, 0, 1);
    if (path == kVectorPrimitives) {
        GR_Draw_SetAlpha(1);
        for (const TVectorTriangle& t : r.triangles)
            GR_Draw_TriangleColour(t.x[0], t.y[0], t.x[1], t.y[1], t.x[2], t.y[2], t.colour, t.colour,
                                   t.colour, false);
    } else {
        Vector_SetAA(path == kVectorAA);
        r.sprite->DrawVector(0, 0, 0, 0, 0, 1, 1, 0, 0xFFFFFF, 1);
    }
    GR_D3D_EndFrame(true);
    BenchGl_Finish();
}

void BM_VectorSprite(benchmark::State& state)
{
    VectorRig* r = Vector_Rig();
    if (!r) {
        state.SkipWithError("no GL device");
        return;
    }
    for (auto _ : state) Vector_Frame(*r, int(state.range(0)));
    state.counters["triangles"] = double(r->triangles.size());
}

// Two frames in turn, so that load from other processes falls on both alike: the vector
// frame's time over the primitives' (the same triangles), and the anti-aliased frame's over
// the plain one's. (Three kinds of frame in turn make the software renderer's anti-aliased
// frames slower by a varying factor, which says nothing about the drawing.)
double Vector_PairMs(VectorRig& r, int first, int second, double& secondMs)
{
    double ms[2] = {};
    int frames = 0;
    for (int i = -3; i < 60; ++i) {
        double took[2];
        for (int k = 0; k < 2; ++k) {
            const auto t0 = std::chrono::steady_clock::now();
            Vector_Frame(r, k == 0 ? first : second);
            took[k] =
                std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
        }
        if (i < 0) continue;  // warm-up
        ms[0] += took[0], ms[1] += took[1];
        ++frames;
    }
    secondMs = ms[1] / frames;
    return ms[0] / frames;
}

void BM_VectorRatio(benchmark::State& state)
{
    VectorRig* r = Vector_Rig();
    if (!r) {
        state.SkipWithError("no GL device");
        return;
    }
    double plain = 0, primitives = 0, aa = 0, plainBesideAA = 0;
    for (auto _ : state) {
        plain = Vector_PairMs(*r, kVectorPlain, kVectorPrimitives, primitives);
        aa = Vector_PairMs(*r, kVectorAA, kVectorPlain, plainBesideAA);
    }
    Vector_SetAA(false);
    state.counters["vector_ms"] = plain;
    state.counters["primitives_ms"] = primitives;
    state.counters["vector_aa_ms"] = aa;
    state.counters["vector_over_primitives"] = primitives > 0 ? plain / primitives : 0.0;
    state.counters["aa_over_plain"] = plainBesideAA > 0 ? aa / plainBesideAA : 0.0;
    state.counters["triangles"] = double(r->triangles.size());
    state.counters["cores"] = double(std::thread::hardware_concurrency());
}
}  // namespace

BENCHMARK(BM_VectorSprite)
    ->Arg(kVectorPlain)
    ->Arg(kVectorAA)
    ->Arg(kVectorPrimitives)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_VectorRatio)->Iterations(1)->Unit(benchmark::kSecond);

BENCHMARK_MAIN();
