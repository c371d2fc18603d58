// Drawing a room of layers at 640 x 480: four tiled background layers (128 x 128 images, each
// with its own offset), a 200 x 200 tilemap of 16-pixel tiles and 2,000 instances with a
// 32 x 32 sprite spread over three layers, drawn through the view drawing of the engine (the
// layer walk, the tilemap's culling, the batcher, the GL device, the screen blit and present)
// and through a minimal raw GL loop that draws the same quads (one buffer, one draw per
// texture) in the same run, frames interleaved. BM_LayersDrawFrameRate reports both frame
// rates and their ratio.

#include "Files/Background/Background_Class.h"
#include "Files/Background/Background_Main.h"
#include "Files/Code/Code_Variable.h"
#include "Files/Graphics/Graphics_DrawView.h"
#include "Files/Graphics_API/Graphics_API.h"
#include "Files/Graphics_API/Graphics_ReadBackM.h"
#include "Files/Graphics_API/Graphics_Settings.h"
#include "Files/Graphics_API/Graphics_View.h"
#include "Files/Layer/Layer_Main.h"
#include "Files/Object/Instance_Class.h"
#include "Files/Object/Object_Class.h"
#include "Files/Room/Room_Class.h"
#include "Files/Run/Run_MainLoop.h"
#include "Main/Quillborn_Settings.h"
#include "Files/Sprite/Sprite_Class.h"
#include "Files/Sprite/Sprite_Main.h"
#include "os/Process.h"
#include "support/Bench_Gl.h"

#include <benchmark/benchmark.h>
#include <epoxy/gl.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <memory>
#include <vector>

namespace {
constexpr int kLayersDrawW = 640, kLayersDrawH = 480;
constexpr int kLayersDrawMapSide = 200, kLayersDrawTile = 16;
constexpr int kLayersDrawBackgrounds = 4, kLayersDrawBackSide = 128;
constexpr int kLayersDrawInstances = 2000, kLayersDrawSpriteSide = 32;
constexpr int kLayersDrawInstanceLayers = 3;
// The tileset image: 4 x 4 tiles of 16 pixels.
constexpr int kLayersDrawSetSide = 64, kLayersDrawSetColumns = 4, kLayersDrawSetTiles = 16;

struct LayersDrawRandom
{
    uint32_t s = 4321;
    float Next(float range)
    {
        s = s * 1664525u + 1013904223u;
        return float(s >> 8) / float(1 << 24) * range;
    }
};

// An image of side x side with a border of clear pixels, its colour from the seed.
std::vector<uint32_t> LayersDraw_Pixels(int side, uint32_t seed, uint32_t alpha)
{
    std::vector<uint32_t> px(size_t(side) * size_t(side));
    for (int y = 0; y < side; ++y)
        for (int x = 0; x < side; ++x) {
            const bool edge = x < 2 || y < 2 || x >= side - 2 || y >= side - 2;
            const uint32_t r = (uint32_t(x * 4) + seed * 40) & 0xFFu, g = uint32_t(y * 4) & 0xFFu,
                           b = seed * 70 & 0xFFu;
            const uint32_t rgb = r | g << 8 | b << 16;
            px[size_t(y * side + x)] = edge ? 0u : alpha << 24 | rgb;
        }
    return px;
}

// The tilemap cell at (column, row): tiles 1 to 15, none empty.
uint32_t LayersDraw_Cell(int column, int row)
{
    return uint32_t((row * 7 + column * 3) % (kLayersDrawSetTiles - 1) + 1);
}

// Where the background layers lie: the offset of layer k.
float LayersDraw_BackOffset(int k)
{
    return -float(k * 37 % kLayersDrawBackSide);
}

struct LayersDrawRig
{
    TBenchGl gl;
    TViewBounds bounds{};
    std::vector<float> positions;  // the instances' x, y, in drawing order
    // raw path
    GLuint program = 0, vao = 0, vbo = 0, fbo = 0, fboTex = 0;
    GLuint backTex[kLayersDrawBackgrounds] = {}, setTex = 0, spriteTex = 0;
    std::vector<float> verts;
    bool ok = false;
};
LayersDrawRig* g_layersDrawRig = nullptr;
// Kept alive for the tileset's lifetime: its frame table, tile n showing image n.
uint8_t g_layersDrawFrames[kLayersDrawSetTiles * 4] = {};

GLuint LayersDraw_RawTexture(const std::vector<uint32_t>& px, int side)
{
    GLuint t = 0;
    glGenTextures(1, &t);
    glBindTexture(GL_TEXTURE_2D, t);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, side, side, 0, GL_RGBA, GL_UNSIGNED_BYTE, px.data());
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
    return t;
}

void LayersDraw_SetUpRaw(LayersDrawRig& r)
{
    r.program = BenchGl_TexturedProgram();
    glGenVertexArrays(1, &r.vao);
    glGenBuffers(1, &r.vbo);
    for (int k = 0; k < kLayersDrawBackgrounds; ++k)
        r.backTex[k] = LayersDraw_RawTexture(LayersDraw_Pixels(kLayersDrawBackSide, uint32_t(k), 0x80),
                                             kLayersDrawBackSide);
    r.setTex = LayersDraw_RawTexture(LayersDraw_Pixels(kLayersDrawSetSide, 9, 0xFF), kLayersDrawSetSide);
    r.spriteTex =
        LayersDraw_RawTexture(LayersDraw_Pixels(kLayersDrawSpriteSide, 5, 0xC0), kLayersDrawSpriteSide);
    BenchGl_Target(kLayersDrawW, kLayersDrawH, r.fbo, r.fboTex);
}

// The engine's room: the game started on an empty version-2 room, then the layers added.
void LayersDraw_SetUpEngine(LayersDrawRig& r)
{
    g_loader.version2 = true;
    g_GR_Version2Project = true;
    Variable_InitNameTables(16, 16);
    Variable_CreateGlobalObject(16);
    const CObject* mover = Object_Add("mover", kObjectNoParent);
    auto made = std::make_unique<CRoom>();
    made->m_width = made->m_height = kLayersDrawMapSide * kLayersDrawTile;
    g_rooms.Add(std::move(made), "bench");
    g_roomOrder.push_back(0);
    Game_Start();
    CRoom* room = Room_Current();
    room->m_colour = 0x202020;

    for (int k = 0; k < kLayersDrawBackgrounds; ++k) {
        const int32_t sprite = Sprite_AddEmpty();
        const std::vector<uint32_t> px = LayersDraw_Pixels(kLayersDrawBackSide, uint32_t(k), 0x80);
        Sprite_Data(sprite)->LoadFromPixels(px.data(), kLayersDrawBackSide, kLayersDrawBackSide, 1, false,
                                            false, false, 0, 0, true);
        CLayer* layer = Layer_Create(room, 1000 - 100 * k, "back");
        layer->x = layer->y = LayersDraw_BackOffset(k);
        auto* e = Layer_NewElement<CLayerBackgroundElement>();
        e->background.spriteIndex = sprite;
        e->background.tileX = e->background.tileY = true;
        Layer_AddElement(room, layer, e, true);
    }

    for (int i = 0; i < kLayersDrawSetTiles; ++i) g_layersDrawFrames[i * 4] = uint8_t(i);
    const int32_t set = Background_AddNew();
    CBackground* ts = Background_Data(set);
    const std::vector<uint32_t> setPx = LayersDraw_Pixels(kLayersDrawSetSide, 9, 0xFF);
    ts->CreateFromPixels(setPx.data(), kLayersDrawSetSide, kLayersDrawSetSide, false, false, true, true);
    ts->m_tileWidth = ts->m_tileHeight = kLayersDrawTile;
    ts->m_columns = kLayersDrawSetColumns;
    ts->m_framesPerTile = 1;
    ts->m_tileCount = kLayersDrawSetTiles;
    ts->m_tileFrames = g_layersDrawFrames;
    auto* map = Layer_NewElement<CLayerTilemapElement>();
    map->tilesetIndex = set;
    map->width = map->height = kLayersDrawMapSide;
    map->cells.resize(size_t(kLayersDrawMapSide) * kLayersDrawMapSide);
    for (int row = 0; row < kLayersDrawMapSide; ++row)
        for (int column = 0; column < kLayersDrawMapSide; ++column)
            map->cells[size_t(row) * kLayersDrawMapSide + size_t(column)] = LayersDraw_Cell(column, row);
    Layer_AddElement(room, Layer_Create(room, 500, "tiles"), map, true);

    const int32_t sprite = Sprite_AddEmpty();
    const std::vector<uint32_t> spritePx = LayersDraw_Pixels(kLayersDrawSpriteSide, 5, 0xC0);
    Sprite_Data(sprite)->LoadFromPixels(spritePx.data(), kLayersDrawSpriteSide, kLayersDrawSpriteSide, 1,
                                        false, false, false, 0, 0, true);
    // Instances at depths 400, 300 and 200 go onto a layer of each depth.
    LayersDrawRandom rnd;
    std::vector<CInstance*> instances;
    for (int i = 0; i < kLayersDrawInstances; ++i) {
        const float x = std::floor(rnd.Next(kLayersDrawW - kLayersDrawSpriteSide));
        const float y = std::floor(rnd.Next(kLayersDrawH - kLayersDrawSpriteSide));
        CInstance* instance = room->CreateInstanceAtDepth(
            x, y, float(400 - i % kLayersDrawInstanceLayers * 100), mover->m_index);
        instance->m_spriteIndex = sprite;
        instance->m_instanceFlags |= kInstanceFlagVisible;
        instances.push_back(instance);
    }
    Room_ProcessPendingLists();
    // The raw loop draws them in the order the layers do: deepest layer first, each layer's list
    // in order.
    for (CLayer* layer = Room_DrawState(room)->layers.last; layer; layer = layer->previous)
        for (const CLayerElement& e : layer->elements)
            if (const auto* ie = Layer_As<CLayerInstanceElement>(&e); ie && ie->instance) {
                r.positions.push_back(ie->instance->m_x);
                r.positions.push_back(ie->instance->m_y);
            }

    GR_D3D_SetViewport(0, 0, kLayersDrawW, kLayersDrawH);
    GR_SetViewArea(0, 0, kLayersDrawW, kLayersDrawH, 0);
    r.bounds = GR_GetViewBounds();
}

LayersDrawRig* LayersDraw_Rig()
{
    if (g_layersDrawRig) return g_layersDrawRig->ok ? g_layersDrawRig : nullptr;
    g_layersDrawRig = new LayersDrawRig;
    LayersDrawRig& r = *g_layersDrawRig;
    if (!BenchGl_Open(r.gl, "layers", kLayersDrawW, kLayersDrawH, true)) return nullptr;
    LayersDraw_SetUpEngine(r);
    BenchGl_Use(r.gl, false);
    LayersDraw_SetUpRaw(r);
    BenchGl_Use(r.gl, true);
    r.ok = r.positions.size() == size_t(kLayersDrawInstances) * 2;
    return r.ok ? g_layersDrawRig : nullptr;
}

// With grab, the frame's pixels are read back before it is shown.
void LayersDraw_EngineFrame(LayersDrawRig& r, TPixelBlock* grab = nullptr)
{
    GR_D3D_StartFrame();
    GR_DrawView(r.bounds);
    if (grab) GR_D3D_ReadScreenRegion(0, 0, kLayersDrawW, kLayersDrawH, *grab);
    GR_D3D_EndFrame(true);
    glFinish();
}

void LayersDraw_Quad(std::vector<float>& v, float x, float y, float w, float h, float u0, float v0, float u1,
                     float v1)
{
    const float X = x + w, Y = y + h;
    const float q[24] = {x, y, u0, v0, X, y, u1, v0, X, Y, u1, v1, X, Y, u1, v1, x, Y, u0, v1, x, y, u0, v0};
    v.insert(v.end(), q, q + 24);
}

// The quads of every layer, deepest first, built again each frame as the engine builds them;
// runs of quads that share a texture are drawn with one call.
void LayersDraw_RawFrame(LayersDrawRig& r, std::vector<uint32_t>* grab = nullptr)
{
    struct Run
    {
        GLuint texture;
        int first, count;
    };
    Run runs[kLayersDrawBackgrounds + 2];
    int n = 0;
    r.verts.clear();
    const auto quads = [&r] { return int(r.verts.size() / 24); };
    for (int k = 0; k < kLayersDrawBackgrounds; ++k) {
        const int at = quads();
        const float offset = LayersDraw_BackOffset(k), side = float(kLayersDrawBackSide);
        for (float y = offset; y < float(kLayersDrawH); y += side)
            for (float x = offset; x < float(kLayersDrawW); x += side)
                LayersDraw_Quad(r.verts, x, y, side, side, 0, 0, 1, 1);
        runs[n++] = {r.backTex[k], at, quads() - at};
    }
    {
        // The cells the engine's culling keeps: those touching the view and one more on each
        // far side.
        const int at = quads();
        const int columns = std::min(kLayersDrawMapSide, kLayersDrawW / kLayersDrawTile + 2);
        const int rows = std::min(kLayersDrawMapSide, kLayersDrawH / kLayersDrawTile + 2);
        const float step = float(kLayersDrawTile) / float(kLayersDrawSetSide);
        for (int row = 0; row < rows; ++row)
            for (int column = 0; column < columns; ++column) {
                const uint32_t tile = LayersDraw_Cell(column, row);
                const float u = float(tile % kLayersDrawSetColumns) * step,
                            v = float(tile / kLayersDrawSetColumns) * step;
                LayersDraw_Quad(r.verts, float(column * kLayersDrawTile), float(row * kLayersDrawTile),
                                float(kLayersDrawTile), float(kLayersDrawTile), u, v, u + step, v + step);
            }
        runs[n++] = {r.setTex, at, quads() - at};
    }
    {
        const int at = quads();
        const float side = float(kLayersDrawSpriteSide);
        for (size_t i = 0; i < r.positions.size(); i += 2)
            LayersDraw_Quad(r.verts, r.positions[i], r.positions[i + 1], side, side, 0, 0, 1, 1);
        runs[n++] = {r.spriteTex, at, quads() - at};
    }

    glBindFramebuffer(GL_FRAMEBUFFER, r.fbo);
    glViewport(0, 0, kLayersDrawW, kLayersDrawH);
    glDisable(GL_SCISSOR_TEST);
    glDisable(GL_DEPTH_TEST);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glClearColor(0.125f, 0.125f, 0.125f, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glUseProgram(r.program);
    glUniform2f(glGetUniformLocation(r.program, "uScreen"), float(kLayersDrawW), float(kLayersDrawH));
    glActiveTexture(GL_TEXTURE0);
    glBindSampler(0, 0);
    glBindVertexArray(r.vao);
    glBindBuffer(GL_ARRAY_BUFFER, r.vbo);
    const GLsizeiptr bytes = GLsizeiptr(r.verts.size() * sizeof(float));
    glBufferData(GL_ARRAY_BUFFER, bytes, nullptr, GL_STREAM_DRAW);
    glBufferSubData(GL_ARRAY_BUFFER, 0, bytes, r.verts.data());
    for (GLuint i = 0; i < 8; ++i) glDisableVertexAttribArray(i);
    glEnableVertexAttribArray(0);
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 16, nullptr);
    glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, 16, reinterpret_cast<void*>(8));
    for (int i = 0; i < n; ++i) {
        glBindTexture(GL_TEXTURE_2D, runs[i].texture);
        glDrawArrays(GL_TRIANGLES, runs[i].first * 6, runs[i].count * 6);
    }
    if (grab) {
        // Bottom row first in GL: turned to top row first.
        std::vector<uint32_t> rows(size_t(kLayersDrawW) * kLayersDrawH);
        glReadPixels(0, 0, kLayersDrawW, kLayersDrawH, GL_RGBA, GL_UNSIGNED_BYTE, rows.data());
        grab->resize(rows.size());
        for (int y = 0; y < kLayersDrawH; ++y)
            std::copy_n(rows.begin() + std::ptrdiff_t(y * kLayersDrawW), kLayersDrawW,
                        grab->begin() + std::ptrdiff_t((kLayersDrawH - 1 - y) * kLayersDrawW));
    }
    BenchGl_Present(r.gl, r.fbo, kLayersDrawW, kLayersDrawH);
}

// How many pixels of one frame differ between the paths by more than 8 in a channel: near 0
// when both draw the same picture.
int LayersDraw_DifferingPixels(LayersDrawRig& r)
{
    TPixelBlock engine;
    std::vector<uint32_t> raw;
    BenchGl_Use(r.gl, true);
    LayersDraw_EngineFrame(r, &engine);
    BenchGl_Use(r.gl, false);
    LayersDraw_RawFrame(r, &raw);
    BenchGl_Use(r.gl, true);
    if (engine.pixels.size() != raw.size()) return -1;
    int differing = 0;
    for (size_t i = 0; i < raw.size(); ++i)
        for (int shift = 0; shift < 24; shift += 8) {
            const int a = int(engine.pixels[i] >> shift & 0xFFu), b = int(raw[i] >> shift & 0xFFu);
            if (a - b > 8 || b - a > 8) {
                ++differing;
                break;
            }
        }
    return differing;
}

void BM_LayersDrawFrameRate(benchmark::State& state)
{
    LayersDrawRig* r = LayersDraw_Rig();
    if (!r) {
        state.SkipWithError("no GL device");
        return;
    }
    // Frames of the two paths in turn, so that load from other processes falls on both alike;
    // the first few warm up.
    constexpr int kFrames = 120;
    double engineMs = 0, rawMs = 0;
    for (auto _ : state) {
        double e = 0, g = 0;
        for (int i = -5; i < kFrames; ++i) {
            BenchGl_Use(r->gl, true);
            const auto t0 = std::chrono::steady_clock::now();
            LayersDraw_EngineFrame(*r);
            const auto t1 = std::chrono::steady_clock::now();
            BenchGl_Use(r->gl, false);
            LayersDraw_RawFrame(*r);
            const auto t2 = std::chrono::steady_clock::now();
            if (i < 0) continue;
            e += std::chrono::duration<double, std::milli>(t1 - t0).count();
            g += std::chrono::duration<double, std::milli>(t2 - t1).count();
        }
        engineMs = e / kFrames;
        rawMs = g / kFrames;
    }
    BenchGl_Use(r->gl, true);
    state.counters["engine_fps"] = 1000.0 / engineMs;
    state.counters["rawgl_fps"] = 1000.0 / rawMs;
    state.counters["ratio"] = rawMs / engineMs;  // engine frame rate over the raw loop's
    state.counters["quads"] = double(r->verts.size() / 24);
    state.counters["differing_pixels"] = LayersDraw_DifferingPixels(*r);
    state.counters["cores"] = double(Process_UsableCoreCount());
}
}  // namespace

// Wall time: the software GL device draws on threads of its own.
BENCHMARK(BM_LayersDrawFrameRate)->Iterations(1)->UseRealTime()->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
