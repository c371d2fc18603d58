// Text drawing and font loading. BM_DrawText draws 2,000 characters a frame (40 lines of 50)
// through the text drawer in the built-in default font; BM_GlyphQuadsAsSprites draws the same
// glyph rectangles of the same texture through the sprite path's part drawer, so the two
// rates compare in one run. BM_FontFileLoad opens DejaVu Sans over a range of characters,
// glyph records and kerning pairs included, for range ends 255 and 1,000.

#include "Files/Font/Font_Class.h"
#include "Files/Font/Font_Main.h"
#include "Files/Graphics/Graphics_Text.h"
#include "Files/Graphics/Graphics_Texture.h"
#include "Files/Graphics_API/Graphics_API.h"
#include "Files/Graphics_API/Graphics_View.h"
#include "Main/Quillborn_Settings.h"
#include "support/Bench_Gl.h"

#include <benchmark/benchmark.h>
#include <epoxy/gl.h>

#include <memory>
#include <string>
#include <vector>

namespace {
constexpr int kTextW = 640, kTextH = 480, kTextLines = 40, kTextColumns = 50;

struct TextBenchRig
{
    TBenchGl gl;
    CFontQB* font = nullptr;
    std::vector<std::string> lines;
    bool ok = false;
};

// Built on the first call and kept for the whole run, so the drawing benchmarks share one window
// and font. After a failed start ok stays false, and later calls return null without trying again.
TextBenchRig* TextBench_Rig()
{
    static TextBenchRig* rig = nullptr;
    if (rig) return rig->ok ? rig : nullptr;
    rig = new TextBenchRig;
    if (!BenchGl_Open(rig->gl, "text", kTextW, kTextH, false)) return nullptr;
    g_GR_Version2Project = true;
    rig->font = GR_Text_MakeDefaultFont();
    for (int i = 0; i < kTextLines; ++i) {
        std::string s;
        // Gives codes 33 to 126, printable characters without the space. For i = 1 and j = 30, (7
        // + 90) % 94 is 3, so the character is 36, '$'.
        for (int j = 0; j < kTextColumns; ++j) s += char(33 + (i * 7 + j * 3) % 94);
        rig->lines.push_back(s);
    }
    rig->ok = rig->font != nullptr;
    return rig->ok ? rig : nullptr;
}

void BM_DrawText(benchmark::State& state)
{
    TextBenchRig* r = TextBench_Rig();
    if (!r) {
        state.SkipWithError("no GL device");
        return;
    }
    for (auto _ : state) {
        GR_D3D_StartFrame();
        GR_D3D_Clear(0xFF202020u, 1.0f, 0, 1);
        // Lines start 11 pixels apart, the last at 39 * 11 = 429, inside the 480 pixel height.
        for (int i = 0; i < kTextLines; ++i)
            GR_Text_Draw(4, float(i * 11), r->lines[size_t(i)].c_str(), -1, -1);
        GR_D3D_EndFrame(true);
        // Without this wait the pass could end while the GPU still has drawing to do.
        glFinish();
    }
    // The rate is characters over elapsed time: 2,000 a frame at 100 microseconds a frame would
    // show 20 million a second.
    state.counters["chars/s"] = benchmark::Counter(double(state.iterations()) * kTextLines * kTextColumns,
                                                   benchmark::Counter::kIsRate);
}
// Wall time is used because waiting for the GPU may cost the thread little processor time.
BENCHMARK(BM_DrawText)->Unit(benchmark::kMicrosecond)->UseRealTime();

void BM_GlyphQuadsAsSprites(benchmark::State& state)
{
    TextBenchRig* r = TextBench_Rig();
    if (!r) {
        state.SkipWithError("no GL device");
        return;
    }
    const CFontQB& f = *r->font;
    for (auto _ : state) {
        // The frame calls, clear and final wait match BM_DrawText, so the rows differ only in how
        // the characters are drawn.
        GR_D3D_StartFrame();
        GR_D3D_Clear(0xFF202020u, 1.0f, 0, 1);
        for (int i = 0; i < kTextLines; ++i) {
            float x = 4;
            for (char ch : r->lines[size_t(i)]) {
                // The cast cannot meet a negative char, as the rig's codes stop at 126.
                const TFontGlyph* g = f.GetGlyph(uint32_t(ch));
                // A character without a glyph draws nothing and leaves x where it was.
                if (!g) continue;
                // The glyph's offset moves only its own rectangle; the position of the next
                // character depends on shift alone, and no kerning is applied here.
                GR_Texture_DrawPart(f.m_textureId, g->x, g->y, g->w, g->h, x + g->offset, float(i * 11), 1, 1,
                                    0, 0xFFFFFF, 1.0f);
                x += g->shift;
            }
        }
        GR_D3D_EndFrame(true);
        glFinish();
    }
    state.counters["chars/s"] = benchmark::Counter(double(state.iterations()) * kTextLines * kTextColumns,
                                                   benchmark::Counter::kIsRate);
}
BENCHMARK(BM_GlyphQuadsAsSprites)->Unit(benchmark::kMicrosecond)->UseRealTime();

void BM_FontFileLoad(benchmark::State& state)
{
    Font_Init();
    // The font is opened by an absolute system path, so outside access is switched on before the
    // load. It stays on afterwards.
    g_options.fileAccessOutsideSandbox = true;
    const int last = int(state.range(0));
    size_t glyphs = 0, pairs = 0;
    for (auto _ : state) {
        // A new font each pass means nothing loaded earlier is reused from the object, and its
        // destruction is timed too.
        CFontQB font;
        font.m_fileName = font.m_faceName = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
        font.m_size = 16, font.m_first = 32, font.m_last = last, font.m_antialias = 3;
        if (!font.LoadFreeType()) {
            // The library allows leaving the timing loop early only once the run is marked as
            // skipped.
            state.SkipWithError("DejaVu Sans (fonts-dejavu-core) is not installed");
            return;
        }
        // The font dies with the pass, so the counts are taken here. Resetting pairs keeps them
        // from adding up over passes, and the counters show the last one.
        glyphs = font.m_glyphs.size(), pairs = 0;
        for (const TFontGlyph& g : font.m_glyphs) pairs += g.kerning.size();
    }
    state.counters["glyphs"] = double(glyphs);
    state.counters["kerning_pairs"] = double(pairs);
}
// Each argument becomes the font's m_last, so the two rows differ only in the end of the range.
BENCHMARK(BM_FontFileLoad)->Arg(255)->Arg(1000)->Unit(benchmark::kMillisecond);
}  // namespace

BENCHMARK_MAIN();
