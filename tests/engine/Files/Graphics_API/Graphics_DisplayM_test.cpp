/*
 * Checks the device's life from creation to shutdown, and what it shows in between. Plain tests
 * bring a null device up by hand and must free the textures and shut it down themselves, since the
 * device is global. GraphicsGl draws on a real backend and reads the 64 x 64 screen texture back,
 * while DisplayReset resizes the window or recreates the device on the null one. The last test
 * feeds a scripted window's events through the first present and looks at what is left for the
 * main pump.
 */
#include "Files/Graphics_API/Graphics_API.h"

#include "Files/Graphics/Graphics_Texture.h"
#include "Files/Graphics/Graphics_WindowM.h"
#include "Files/Graphics_API/Graphics_Settings.h"
#include "Files/Graphics_API/Graphics_View.h"
#include "Files/Graphics_API/TexturesM.h"
#include "support/GpuEngine.h"
#include "support/GpuGolden.h"
#include "support/GpuTestWindow.h"
#include "support/Test_TextureFile.h"

#include <cstdlib>
#include <utility>
#include <vector>

namespace {
TEST(GraphicsDevice, NamesTheDeviceKindFromTheRenderer)
{
    struct Case
    {
        const char* renderer;
        const char* line;
    };
    const Case cases[] = {{"llvmpipe (LLVM 15.0.6, 256 bits)", "DirectX11: Using warp device\n"},
                          {"softpipe", "DirectX11: Using warp device\n"},
                          {"AMD Radeon RX 6600", "DirectX11: Using hardware device\n"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.renderer);
        GpuRecordingConsole console;
        tagIConsole* saved = g_debugConsole;
        // The console is swapped in before the device starts, so that the line naming the device
        // kind is caught. It is a local, so the saved one goes back before the pass ends.
        g_debugConsole = &console;
        auto window = GpuTest_CreateNullWindow(64, 64);
        auto gpu = std::make_unique<NullGpu>();
        // The renderer name has to be set before the move below, which hands the backend over and
        // leaves gpu empty.
        gpu->m_renderer = c.renderer;
        ASSERT_TRUE(GR_D3D_InitWithBackend(std::move(gpu), window.get(), 64, 64, 0));
        GR_Texture_FreeAll();
        GR_D3D_Shutdown();
        g_debugConsole = saved;
        EXPECT_NE(console.m_text.find(c.line), std::string::npos) << console.m_text;
    }
}

TEST(GraphicsDevice, RenderSizeIsLimitedToTheWindow)
{
    auto window = GpuTest_CreateNullWindow(320, 200);
    ASSERT_TRUE(GR_D3D_InitWithBackend(std::make_unique<NullGpu>(), window.get(), 640, 480, 0));
    int w, h;
    GR_D3D_GetRenderSize(w, h);
    EXPECT_EQ(w, 320);
    EXPECT_EQ(h, 200);
    // Width and height are limited separately: 1000 is cut to 320 while 100 fits under 200 and
    // stays.
    GR_D3D_SetRenderSize(1000, 100);
    GR_D3D_GetRenderSize(w, h);
    EXPECT_EQ(w, 320);
    EXPECT_EQ(h, 100);
    GR_Texture_FreeAll();
    GR_D3D_Shutdown();
}

// No device is started here, so this relies on earlier tests having shut theirs down.
TEST(GraphicsDevice, FramesFailWithoutADevice)
{
    EXPECT_FALSE(GR_D3D_StartFrame());
    EXPECT_FALSE(GR_D3D_EndFrame(true));
}

class GraphicsGl : public GpuGlEngineTest
{
protected:
    // Returns the screen texture with its top row first, so pixel (x, y) is at y * 64 + x. The
    // buffer starts at zero, and a failed read is reported as a test failure.
    std::vector<uint32_t> Screen()
    {
        std::vector<uint32_t> px(64 * 64, 0);
        EXPECT_TRUE(GR_D3D_ReadTexturePixels(GR_D3D_GetScreenTexture(), 0, 0, 64, 64, px.data()));
        return px;
    }
};

TEST_F(GraphicsGl, StartsWithEveryBuiltinProgram)
{
    EXPECT_EQ(m_console.m_text.find("GPU call failed"), std::string::npos) << m_console.m_text;
    // The check above holds for any device, but the warp line is expected only from a software
    // one, so hardware skips the rest.
    if (!GR_D3D_IsSoftwareDevice()) GTEST_SKIP() << "running on a hardware device";
    EXPECT_NE(m_console.m_text.find("DirectX11: Using warp device\n"), std::string::npos);
}

TEST_F(GraphicsGl, AlphaTestDiscardsPixelsAtOrBelowTheReference)
{
    const uint32_t white = 0xFFFFFFFFu;
    const int id = GR_Texture_CreateFromPixels(1, 1, reinterpret_cast<const uint8_t*>(&white), 4);
    ASSERT_TRUE(GR_D3D_StartFrame());
    GR_D3D_Clear(0xFF000000u, 1.0f, 0, 3);
    GR_D3D_SetAlphaTest(true);
    GR_D3D_SetAlphaTestRef(128);
    GR_Texture_Draw(id, 0, 0, 0, 0, 8, 8, 0, 0xFFFFFF, 0.25f);  // alpha 63: discarded
    GR_Texture_Draw(id, 0, 0, 16, 0, 8, 8, 0, 0xFFFFFF, 1.0f);  // alpha 255: kept
    GR_D3D_SetAlphaTest(false);
    const std::vector<uint32_t> px = Screen();
    GR_D3D_EndFrame(false);
    // Pixel (4, 4) lies in the first quad and (20, 4) in the second, which spans x 16 to 23. The
    // discarded quad leaves the opaque black of the clear.
    EXPECT_EQ(px[4 * 64 + 4], 0xFF000000u);
    EXPECT_EQ(px[4 * 64 + 20], 0xFFFFFFFFu);
}

TEST_F(GraphicsGl, EachFrameClearsToAColourAndPresents)
{
    // The last colour is half transparent, so its alpha has to come back unchanged as well.
    const uint32_t colours[] = {0xFF336699u, 0xFF0000FFu, 0x80FFFFFFu};
    for (uint32_t c : colours) {
        ASSERT_TRUE(GR_D3D_StartFrame());
        GR_D3D_Clear(c, 1.0f, 0, 1);
        ASSERT_TRUE(GR_D3D_EndFrame(true));
        // Read after the frame has ended, so the screen texture must keep its contents through the
        // present.
        const std::vector<uint32_t> px = Screen();
        EXPECT_EQ(px[0], c);
        EXPECT_EQ(px[64 * 64 - 1], c);
    }
}

TEST_F(GraphicsGl, PartialViewportClearChangesOnlyThatPart)
{
    ASSERT_TRUE(GR_D3D_StartFrame());
    GR_D3D_Clear(0xFF000000u, 1.0f, 0, 3);
    // Covers x 16 to 23 and y 8 to 11. The checks below take its first and last pixels, then one
    // just above, one just right and one just below.
    GR_D3D_SetViewport(16, 8, 8, 4);
    GR_D3D_Clear(0xFF00FF00u, 1.0f, 0, 1);
    GR_D3D_SetViewport(0, 0, 64, 64);
    const std::vector<uint32_t> px = Screen();
    GR_D3D_EndFrame(false);
    EXPECT_EQ(px[8 * 64 + 16], 0xFF00FF00u);
    EXPECT_EQ(px[11 * 64 + 23], 0xFF00FF00u);
    EXPECT_EQ(px[7 * 64 + 16], 0xFF000000u);
    EXPECT_EQ(px[8 * 64 + 24], 0xFF000000u);
    EXPECT_EQ(px[12 * 64 + 16], 0xFF000000u);
}

// One RAW and one PNG texture with their page entries, drawn as textured quads and read back.
TEST_F(GraphicsGl, TexturedQuadsFromBothStoredFormatsReadBackExactly)
{
    std::vector<uint32_t> rawPx(8 * 8), pngPx(8 * 8);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x) {
            // The low byte follows x and the next one y, at most 7 * 32 = 224, so each pixel is
            // unique and a flipped or shifted image cannot pass.
            rawPx[size_t(y * 8 + x)] = 0xFF000000u | uint32_t(x * 32) | uint32_t(y * 32) << 8 | 0x400000u;
            pngPx[size_t(y * 8 + x)] = ((x + y) & 1) ? 0xFFFFFFFFu : 0xFF2080C0u;
        }
    TTextureTestFile file;
    file.textures.push_back(Test_Texture(DataFile_MakeRawImage(8, 8, rawPx)));
    file.textures.push_back(Test_Texture(GpuGolden_EncodePng(pngPx, 8, 8)));
    file.pages.push_back({0, 0, 8, 8, 0, 0, 8, 8, 8, 8, 0});
    file.pages.push_back({2, 2, 4, 4, 2, 2, 4, 4, 8, 8, 1});  // a trimmed item: the middle 4 x 4
    file.Build();
    ASSERT_TRUE(file.LoadPages());
    ASSERT_TRUE(file.LoadTextures());

    ASSERT_TRUE(GR_D3D_StartFrame());
    GR_D3D_Clear(0xFF101010u, 1.0f, 0, 3);
    // At scale 4 the 8 x 8 item fills 32 x 32 pixels, so screen pixel (31, 31) shows its last
    // texel, rawPx[63].
    EXPECT_TRUE(GR_TPage_Draw(TPAG_Get(0), 0, 0, 0, 0, 4, 4, 0, 0xFFFFFF, 1.0f));
    // The trimmed item starts 2 texels in, which is 8 pixels at scale 4. Its first texel, (2, 2)
    // of the PNG, therefore lands at (40, 40), and (32, 32) keeps the clear colour.
    EXPECT_TRUE(GR_TPage_Draw(TPAG_Get(1), 0, 0, 32, 32, 4, 4, 0, 0xFFFFFF, 1.0f));
    // This tinted, half transparent quad has no pixel check of its own; only the comparison of the
    // whole picture covers it.
    EXPECT_TRUE(GR_TPage_Draw(TPAG_Get(0), 0, 0, 32, 0, 2, 2, 0, 0x00FF00, 0.5f));
    const std::vector<uint32_t> px = Screen();
    ASSERT_TRUE(GR_D3D_EndFrame(true));

    EXPECT_EQ(px[0], rawPx[0]);
    EXPECT_EQ(px[31 * 64 + 31], rawPx[63]);
    EXPECT_EQ(px[(32 + 8) * 64 + 32 + 8], pngPx[2 * 8 + 2]);  // the trimmed item keeps its offset
    EXPECT_EQ(px[32 * 64 + 32], 0xFF101010u);
    std::string message;
    EXPECT_TRUE(
        GpuGolden_Compare(ZV_SOURCE_DIR, ZV_BINARY_DIR, "graphics", "textured_quads", px, 64, 64, 2, message))
        << message;
    TXTR_Free();
}
}  // namespace

namespace {
class DisplayReset : public GpuNullEngineTest
{
};

TEST_F(DisplayReset, PendingSizeResizesWindowScreenAndRenderSize)
{
    // Setting the size only records it; the resize call below applies it to the window, the screen
    // texture and the render size together.
    GR_D3D_SetPendingWindowSize(320, 200);
    GR_D3D_ResizeWindow();
    int w, h;
    m_window->GetSize(w, h);
    EXPECT_EQ(w, 320);
    EXPECT_EQ(h, 200);
    EXPECT_EQ(GR_D3D_GetScreenTexture()->width, 320);
    GR_D3D_GetRenderSize(w, h);
    EXPECT_EQ(w, 320);
    EXPECT_EQ(h, 200);
    EXPECT_NE(m_console.m_text.find("Resizing window..."), std::string::npos);
}

TEST_F(DisplayReset, SameSizeRebuildsWithoutMovingTheWindow)
{
    // Taken before the resize because the rebuild gives the screen texture a new handle, even at
    // an unchanged size.
    const GpuHandle before = GR_D3D_GetScreenTexture()->record->texture;
    GR_D3D_SetPendingWindowSize(640, 480);
    GR_D3D_ResizeWindow();
    EXPECT_EQ(m_console.m_text.find("Resizing window..."), std::string::npos);
    EXPECT_NE(m_console.m_text.find("Resizing swap chain..."), std::string::npos);
    EXPECT_NE(GR_D3D_GetScreenTexture()->record->texture, before);
    GR_D3D_ResizeWindow();  // no pending size: the remembered one stays
    int w, h;
    m_window->GetSize(w, h);
    EXPECT_EQ(w, 640);
}

TEST_F(DisplayReset, RecreatedDeviceRebuildsTexturesWhenDrawn)
{
    // Recreating the device is given no backend, unlike the start-up call, so the environment
    // variable selects the null one. It is removed straight afterwards so that later tests are not
    // affected.
    setenv("ZV_GPU", "null", 1);
    const uint32_t px = 0xFF00FF00u;
    const int id = GR_Texture_CreateFromPixels(1, 1, reinterpret_cast<const uint8_t*>(&px), 4);
    GR_D3D_SetTexture(0, GR_Texture_GetGPUTexture(id));
    GR_D3D_RecreateDevice();
    unsetenv("ZV_GPU");
    ASSERT_NE(GR_D3D_Device(), nullptr);
    // The texture's id outlives the device but its GPU record does not. Setting the texture again
    // is what builds a new record.
    EXPECT_EQ(GR_Texture_GetGPUTexture(id)->record, nullptr);
    GR_D3D_SetTexture(0, GR_Texture_GetGPUTexture(id));
    EXPECT_NE(GR_Texture_GetGPUTexture(id)->record, nullptr);
    // The fixture's pointer still names the old device, so it is moved to the new one. The cast
    // holds because the null backend was selected above.
    m_gpu = static_cast<NullGpu*>(GR_D3D_Device());
}
}  // namespace

namespace {
// A window whose system queue is a list the test fills.
class DisplayScriptedWindow : public IWindow
{
public:
    bool Create(const TWindowDesc&, std::string&) override { return true; }
    void Destroy() override {}
    void Show() override { ++m_shows; }
    void SetCaption(const std::string&) override {}
    void SetSize(int, int) override {}
    void GetSize(int& width, int& height) const override { width = 64, height = 64; }
    bool SetFullscreen(bool) override { return false; }
    bool IsFullscreen() const override { return false; }
    // Hands out the queued events oldest first, one a call, and returns false once the list is
    // empty, leaving out untouched.
    bool PollEvent(TWindowEvent& out) override
    {
        if (m_queue.empty()) return false;
        out = m_queue.front();
        m_queue.erase(m_queue.begin());
        return true;
    }
    void* NativeHandle() const override { return nullptr; }
    std::string DriverName() const override { return "scripted"; }

    std::vector<TWindowEvent> m_queue;
    int m_shows = 0;
};

// Events without a key keep 0, which is what the expected MouseDown entry below compares against.
TWindowEvent DisplayTest_Event(TWindowEvent::Kind kind, int key = 0)
{
    TWindowEvent e;
    e.kind = kind;
    e.key = key;
    return e;
}

TEST(GraphicsDevice, FirstShowingKeepsThePlayersInputForTheMainPump)
{
    TWindowEvent drained;
    // The synthetic queue is shared by the whole program, so events left by earlier tests are
    // emptied out before this one counts its own.
    while (Window_TakeSyntheticEvent(drained)) {
    }
    DisplayScriptedWindow window;
    // Input is mixed with focus, size and quit events, so that both the sorting and the order of
    // what is kept are tested.
    window.m_queue = {
        DisplayTest_Event(TWindowEvent::FocusGained), DisplayTest_Event(TWindowEvent::KeyDown, 'A'),
        DisplayTest_Event(TWindowEvent::Resized),     DisplayTest_Event(TWindowEvent::MouseDown),
        DisplayTest_Event(TWindowEvent::KeyUp, 'A'),  DisplayTest_Event(TWindowEvent::Quit)};
    // The device gets a plain pointer to this local window, which stays alive until the shutdown
    // at the end.
    ASSERT_TRUE(GR_D3D_InitWithBackend(std::make_unique<NullGpu>(), &window, 64, 64, 0));
    GR_D3D_Present();
    GR_D3D_Present();  // shown once only
    EXPECT_EQ(window.m_shows, 1);
    // The showing's own focus and size changes go; the input waits, in order, and the quit is
    // posted again for the pump.
    std::vector<std::pair<TWindowEvent::Kind, int>> kept;
    while (Window_TakeSyntheticEvent(drained)) kept.emplace_back(drained.kind, drained.key);
    // Of the six events three remain. The quit is not among them, as it is taken through its own
    // call below.
    const std::vector<std::pair<TWindowEvent::Kind, int>> want = {
        {TWindowEvent::KeyDown, 'A'}, {TWindowEvent::MouseDown, 0}, {TWindowEvent::KeyUp, 'A'}};
    EXPECT_EQ(kept, want);
    EXPECT_TRUE(Window_TakePostedQuit());
    GR_Texture_FreeAll();
    GR_D3D_Shutdown();
}
}  // namespace
