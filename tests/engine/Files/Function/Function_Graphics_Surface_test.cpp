// The surface and texture members as scripts call them, on the null GPU and on the GL device.
#include "Files/Graphics/Graphics_Screen.h"
#include "Files/Graphics/Graphics_Surface.h"
#include "Files/Graphics/Graphics_Texture.h"
#include "Files/Graphics/Graphics_WindowM.h"
#include "Files/Graphics_API/Graphics_View.h"
#include "Files/Graphics/PNG_Reader.h"
#include "Files/Graphics_API/GPUState_Class.h"
#include "Files/Graphics_API/Graphics_API.h"
#include "Files/Graphics_API/Graphics_View.h"
#include "Main/Quillborn_Settings.h"
#include "Files/Sprite/Sprite_Main.h"
#include "Main/QuillbornM.h"
#include "harness/Harness_Call.h"
#include "os/Folders.h"
#include "support/GpuEngine.h"
#include "support/GpuGolden.h"
#include "support/Test_Env.h"
#include "support/Test_LoadedFile.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace {
// The result line of one call; the error texts it reported are appended after " !! ".
std::string Call(const std::vector<std::string>& words)
{
    // A result line is the kind and then the value, such as "number 1" or "undefined undefined".
    // Because errors are joined on, a comparison with the bare line also proves that no error was
    // reported.
    const THarnessResult r = Harness_Call(words);
    std::string text = r.line;
    for (const std::string& e : r.errors) text += " !! " + e;
    return text;
}
std::string Id(int id)
{
    return "r:" + std::to_string(id);
}
int Create(int w, int h)
{
    // Takes the text after the first blank, so "number 3" gives 3 and a refused surface gives -1.
    // Reported errors are dropped here, so a test that depends on the surface has to check the id.
    const THarnessResult r = Harness_Call({"surface_create", Id(w), Id(h)});
    return std::stoi(r.line.substr(r.line.find(' ') + 1));
}

// For what can be judged without real pixels: ids, sizes, error texts and recorded state. Tests
// that read pixels back use the GL fixture below.
class SurfaceBuiltinsNull : public GpuNullEngineTest
{
protected:
    static void SetUpTestSuite() { Harness_Start(); }
};

// A save area of its own under the temporary folder for the files the tests write.
class SurfaceBuiltinsGl : public GpuGlEngineTest
{
protected:
    static void SetUpTestSuite() { Harness_Start(); }
    void SetUp() override
    {
        GpuGlEngineTest::SetUp();
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        // The test's name is part of the path, so the tests of this fixture do not see each
        // other's files. Whatever an aborted run left there is removed before use.
        m_base = Folders_Temp() + "zv-surfaces-" + info->name() + "/";
        std::filesystem::remove_all(m_base);
        // The data folder and the game name are changed before Runner_SetSavePrePend is called, so
        // that call finds the new values in force. TearDown keeps the same order: both values go
        // back first, then the call is repeated.
        m_xdg = std::make_unique<CTestEnv>("XDG_DATA_HOME", (m_base + "xdg").c_str());
        m_oldGameName = g_loader.header.gameName;
        g_loader.header.gameName = "SurfaceGame";
        Runner_SetSavePrePend("");
        std::filesystem::create_directories(Runner_GetSavePrePend());
    }
    void TearDown() override
    {
        g_loader.header.gameName = m_oldGameName;
        m_xdg.reset();
        Runner_SetSavePrePend("");
        std::filesystem::remove_all(m_base);
        GpuGlEngineTest::TearDown();
    }
    // Clearing a bound surface sets its pixels to exactly this colour, alpha included, which the
    // copy and save tests rely on. The target is reset at once, or later drawing would still go
    // into the surface. A failed ASSERT_TRUE leaves only this helper, and the calling test runs
    // on.
    void Fill(int id, uint32_t colour)
    {
        ASSERT_TRUE(GR_Surface_SetTarget(0, id));
        GR_D3D_Clear(colour, 1.0f, 0, 1);
        ASSERT_TRUE(GR_Surface_ResetTarget());
    }
    // The size comes back through w and h, which the next call overwrites. A file that cannot be
    // read is a failed expectation and not a stop, so the tests compare the size as well as the
    // pixels.
    std::vector<uint32_t> ReadSaved(const std::string& name, int& w, int& h)
    {
        std::vector<uint32_t> px;
        EXPECT_TRUE(GpuGolden_ReadPng(Runner_GetSavePrePend() + name, px, w, h)) << name;
        return px;
    }

    std::string m_base;
    std::unique_ptr<CTestEnv> m_xdg;
    const char* m_oldGameName = nullptr;
};
}  // namespace

TEST_F(SurfaceBuiltinsNull, CreateQueryAndFree)
{
    const int s = Create(32, 16);
    ASSERT_GE(s, 0);
    EXPECT_EQ(Call({"surface_exists", Id(s)}), "number 1");
    EXPECT_EQ(Call({"surface_get_width", Id(s)}), "number 32");
    EXPECT_EQ(Call({"surface_get_height", Id(s)}), "number 16");
    // An unknown id is answered with -1 and no error text, unlike the refused creations below.
    EXPECT_EQ(Call({"surface_get_width", "r:9999"}), "number -1");
    // The address differs from run to run, so only the start of the line is compared: rfind with
    // position 0 can match nowhere else.
    EXPECT_EQ(Call({"surface_get_texture", Id(s)}).rfind("ptr ", 0), 0u);
    EXPECT_EQ(Call({"surface_create", "r:0", "r:8"}),
              "number -1 !! Can't create a surface with either a width or height of 0");
    EXPECT_EQ(Call({"surface_create_ext", "s:x", "r:8", "r:8"}),
              "number -1 !! surface_create_ext() not supported");

    // A bound surface cannot be freed; the application surface is never freed.
    EXPECT_EQ(Call({"surface_set_target", Id(s)}), "number 1");
    EXPECT_EQ(Call({"surface_get_target"}), "number " + std::to_string(s));
    EXPECT_EQ(Call({"surface_get_target_ext", "r:4"}), "number -1");
    EXPECT_EQ(
        Call({"surface_free", Id(s)}),
        "undefined undefined !! Surface in use via surface_set_target(). It can not be freed until it has "
        "been removed from the surface stack.");
    EXPECT_EQ(Call({"surface_reset_target"}), "number 1");
    const int app = Create(8, 8);
    // Freeing the application surface is refused silently: no error text, and the surface still
    // exists afterwards. The mark is taken back before the engine's own free, so that no later
    // test finds it pointing at a dead surface.
    GR_Surface_SetApplicationSurface(app);
    EXPECT_EQ(Call({"surface_free", Id(app)}), "undefined undefined");
    EXPECT_EQ(Call({"surface_exists", Id(app)}), "number 1");
    GR_Surface_SetApplicationSurface(kNoApplicationSurface);
    GR_Surface_Free(app, true);
    EXPECT_EQ(Call({"surface_free", Id(s)}), "undefined undefined");
    EXPECT_EQ(Call({"surface_exists", Id(s)}), "number 0");
    EXPECT_EQ(Call({"surface_free", "r:-1"}), "undefined undefined");

    EXPECT_EQ(Call({"surface_get_depth_disable"}), "number 0");
    Call({"surface_depth_disable", "b:1"});
    EXPECT_EQ(Call({"surface_get_depth_disable"}), "number 1");
    // The flag is not tied to the surface freed above, so it is put back by hand.
    Call({"surface_depth_disable", "b:0"});
}

TEST_F(SurfaceBuiltinsNull, ResizeLimits)
{
    const int s = Create(8, 8);
    // The limit is inclusive: 8192 passes and 8193 is refused. The bad values go in as the width
    // beside a valid height of 16, so the width alone causes the error.
    EXPECT_EQ(Call({"surface_resize", Id(s), "r:8192", "r:8192"}), "number 1");
    EXPECT_EQ(Call({"surface_get_width", Id(s)}), "number 8192");
    for (const char* bad : {"r:8193", "r:0", "r:-4"})
        EXPECT_EQ(Call({"surface_resize", Id(s), bad, "r:16"}),
                  "undefined undefined !! Invalid surface dimensions")
            << bad;
    EXPECT_EQ(Call({"surface_resize", "r:99999", "r:16", "r:16"}),
              "undefined undefined !! Surface does not exist");
    // The application surface changes size at the next frame.
    const int app = Create(64, 64);
    GR_Surface_SetApplicationSurface(app);
    // The call only notes the new size, so the width still reads 64 while 100 is pending. No frame
    // runs here to use the note, and it is cleared by hand below so that it cannot reach another
    // test.
    EXPECT_EQ(Call({"surface_resize", Id(app), "r:100", "r:50"}), "number 1");
    EXPECT_TRUE(GR_AppSurface().resizePending);
    EXPECT_EQ(GR_AppSurface().pendingWidth, 100);
    EXPECT_EQ(Call({"surface_get_width", Id(app)}), "number 64");
    GR_AppSurface().resizePending = false;
    GR_Surface_SetApplicationSurface(kNoApplicationSurface);
    GR_Surface_Free(app, true);
    GR_Surface_Free(s, true);
}

TEST_F(SurfaceBuiltinsNull, TextureMembers)
{
    // A slot id is no page entry: the default uvs; the used fraction of a plain id is 1.
    const int s = Create(8, 8);
    const std::string tex = "l:" + std::to_string(GR_Surface_GetTexture(s));
    // The eight values are left, top, right and bottom on the page, then the crop offset, then the
    // used share of the width and height. The default therefore means a whole page with nothing
    // cut away.
    EXPECT_EQ(Call({"texture_get_uvs", tex}), "array { { 0,0,1,1,0,0,1,1 },  }");
    EXPECT_EQ(Call({"texture_get_uvs", "r:-1"}), "array { { 0,0,1,1,0,0,1,1 },  }");
    EXPECT_EQ(Call({"texture_exists", tex}), "number 1");
    EXPECT_EQ(Call({"texture_exists", "r:20000"}), "number 0");
    EXPECT_EQ(Call({"texture_get_width", "r:20000"}), "number 1");

    const int saved = g_PNG_TextureScale;
    EXPECT_EQ(Call({"texture_global_scale", "r:4"}), "undefined undefined");
    EXPECT_EQ(g_PNG_TextureScale, 4);
    // The order matters: the check after the loop expects the last refused value, -2, to be the
    // one stored.
    for (const char* bad : {"r:3", "r:0", "r:-2"}) {
        EXPECT_EQ(
            Call({"texture_global_scale", bad}),
            "undefined undefined !! texture global scale needs to be a positive power of 2 integer (i.e. 1, "
            "2, 4, 8....)")
            << bad;
    }
    EXPECT_EQ(g_PNG_TextureScale, -2);  // the refused value is stored all the same
    g_PNG_TextureScale = saved;

    // On stage 3, state 0 follows the interpolation flag, while states 2 and 3 hold the repeat
    // flag inverted: repeat on reads 0, repeat off reads 1. The calls further down name no stage
    // and must reach stage 3 too.
    Call({"texture_set_interpolation_ext", "r:3", "b:0"});
    Call({"texture_set_repeat_ext", "r:3", "b:1"});
    EXPECT_EQ(g_GPUState.GetSamplerState(3, 0), 0u);
    EXPECT_EQ(g_GPUState.GetSamplerState(3, 2), 0u);
    Call({"texture_set_repeat_ext", "r:9", "b:0"});  // outside the stages: nothing
    Call({"texture_set_interpolation", "b:1"});
    Call({"texture_set_repeat", "b:0"});
    EXPECT_EQ(g_GPUState.GetSamplerState(3, 0), 1u);
    EXPECT_EQ(g_GPUState.GetSamplerState(3, 3), 1u);
    GR_Surface_Free(s, true);
}

TEST_F(SurfaceBuiltinsGl, CopiesReplacePixelsAndNeverBlend)
{
    // Returning here lets the test pass with nothing checked. The other GL tests begin the same
    // way.
    if (!m_ready) return;
    ASSERT_TRUE(GR_D3D_StartFrame());
    const int src = Create(2, 2), dst = Create(8, 8);
    // Half has an alpha of 0x80, so blending it over the green would give a mixed colour. Reading
    // exactly this value back proves that the pixel was replaced.
    const uint32_t half = 0x800000FFu, green = 0xFF00FF00u;
    Fill(src, half);
    Fill(dst, green);
    const uint32_t blendBefore = g_GPUState.GetRenderState(12);
    Call({"surface_copy", Id(dst), "r:1", "r:1", Id(src)});
    EXPECT_EQ(g_GPUState.GetRenderState(12), blendBefore);  // the state comes back after the copy
    EXPECT_EQ(Call({"surface_getpixel_ext", Id(dst), "r:1", "r:1"}), "number " + std::to_string(half));
    // The 2 x 2 source placed at (1, 1) covers up to (2, 2); the two green checks below, at (3, 1)
    // and (0, 0), lie just outside it.
    EXPECT_EQ(Call({"surface_getpixel_ext", Id(dst), "r:2", "r:2"}), "number " + std::to_string(half));
    // The plain variant drops the alpha: 0x800000FF becomes 0xFF, which is 255.
    EXPECT_EQ(Call({"surface_getpixel", Id(dst), "r:2", "r:2"}),
              "number " + std::to_string(half & 0xFFFFFFu));
    EXPECT_EQ(Call({"surface_getpixel_ext", Id(dst), "r:3", "r:1"}), "number " + std::to_string(green));
    EXPECT_EQ(Call({"surface_getpixel_ext", Id(dst), "r:0", "r:0"}), "number " + std::to_string(green));

    // A part: one column of the source lands at the right edge.
    Call({"surface_copy_part", Id(dst), "r:7", "r:0", Id(src), "r:1", "r:0", "r:1", "r:2"});
    EXPECT_EQ(Call({"surface_getpixel_ext", Id(dst), "r:7", "r:1"}), "number " + std::to_string(half));
    EXPECT_EQ(Call({"surface_getpixel_ext", Id(dst), "r:6", "r:1"}), "number " + std::to_string(green));
    // A position outside the surface reads as 0 without an error.
    EXPECT_EQ(Call({"surface_getpixel_ext", Id(dst), "r:99", "r:0"}), "number 0");
    EXPECT_EQ(Call({"surface_copy", Id(dst), "r:0", "r:0", "r:99999"}),
              "undefined undefined !! Trying to use non-existing surface.");
    GR_D3D_EndFrame(false);
    GR_Surface_Free(src, true);
    GR_Surface_Free(dst, true);
}

TEST_F(SurfaceBuiltinsGl, SavedFilesReadBackIdentical)
{
    if (!m_ready) return;
    ASSERT_TRUE(GR_D3D_StartFrame());
    const int s = Create(4, 3);
    Fill(s, 0xFF336699u);
    const uint32_t pixel[1] = {0x80FF0010u};
    // One pixel at column 2, row 1 is made different, so that a shifted or wrongly cut picture
    // shows up in the comparison.
    GR_D3D_WriteTextureRegion(pixel, GR_Texture_GetGPUTexture(GR_Surface_GetTexture(s)), 2, 1, 1, 1);
    Call({"surface_save", Id(s), "s:whole.png"});
    Call({"surface_save_part", Id(s), "s:part.png", "r:2", "r:1", "r:4", "r:4"});
    GR_D3D_EndFrame(false);

    int w = 0, h = 0;
    std::vector<uint32_t> whole = ReadSaved("whole.png", w, h);
    ASSERT_EQ(w, 4);
    ASSERT_EQ(h, 3);
    std::vector<uint32_t> expected(12, 0xFF336699u);
    // Row 1 of a picture 4 wide, column 2: index 6.
    expected[1 * 4 + 2] = 0x80FF0010u;
    EXPECT_EQ(whole, expected);
    // The part reaching past the texture keeps its size; the rest is transparent black.
    std::vector<uint32_t> part = ReadSaved("part.png", w, h);
    ASSERT_EQ(w, 4);
    ASSERT_EQ(h, 4);
    std::vector<uint32_t> partExpected(16, 0);
    // The part starts at (2, 1) of a 4 x 3 surface, so two columns and two rows hold picture data:
    // indices 0, 1, 4 and 5. The odd pixel becomes the first one.
    partExpected[0] = 0x80FF0010u;
    partExpected[1] = 0xFF336699u;
    partExpected[4] = partExpected[5] = 0xFF336699u;
    EXPECT_EQ(part, partExpected);
    GR_Surface_Free(s, true);
}

TEST_F(SurfaceBuiltinsGl, SpriteUvsArePageFractionsOnTheDevice)
{
    if (!m_ready) return;
    // A 16 x 8 page: frame 0 fills its left half, frame 1 is a 4 x 6 crop offset by (2, 1).
    const std::string page = m_base + "page.png";
    ASSERT_TRUE(GpuGolden_WritePng(page, std::vector<uint32_t>(16 * 8, 0xFF00FF00u), 16, 8));
    CLoadedFile file("gen8 bv=15 major=1\ntxtr flags=0 file=" + page +
                     "\n"
                     "tpag 0 0 8 8 0 0 8 8 8 8 0\ntpag 8 0 4 8 2 1 4 6 8 8 0\n"
                     "sprite frames width=8 height=8 frames=0,1\n");
    const size_t size = file.Bytes().size();
    // The loader's order: the page entries first, then the textures that bind them.
    ASSERT_TRUE(TPAG_Load(file.Payload("TPAG"), file.Length("TPAG"), file.Image(), size));
    ASSERT_TRUE(TXTR_Load(file.Payload("TXTR"), file.Length("TXTR"), file.Image(), size));
    ASSERT_TRUE(Sprite_Load(file.Payload("SPRT"), file.Length("SPRT"), file.Image()));
    // The page is 16 wide, so the 8 columns of frame 0 end at 8/16 = 0.50.
    EXPECT_EQ(Call({"sprite_get_uvs", "r:0", "r:0"}), "array { { 0,0,0.50,1,0,0,1,1 },  }");
    // Frame 1 runs from 8/16 = 0.50 to 12/16 = 0.75 across and down to 6/8 = 0.75. The offset (2,
    // 1) stays in pixels, and the last two values are 4/8 and 8/8 of the sprite's size.
    EXPECT_EQ(Call({"sprite_get_uvs", "r:0", "r:1"}), "array { { 0.50,0,0.75,0.75,2,1,0.50,1 },  }");
    Sprite_Free();
}

TEST_F(SurfaceBuiltinsGl, ScreenSavePartClipsToTheWindow)
{
    if (!m_ready) return;
    ASSERT_TRUE(GR_D3D_StartFrame());
    GR_D3D_Clear(0xFF204080u, 1.0f, 0, 1);
    // x = -10 takes 10 columns off the width; the bottom is cut at the window's height.
    Call({"screen_save_part", "s:cut.png", "r:-10", "r:" + std::to_string(Window_GetHeight() - 4), "r:40",
          "r:10"});
    // Starting at the window's right edge leaves no columns at all. In that case no file is
    // written, which the last check confirms.
    Call({"screen_save_part", "s:none.png", "r:" + std::to_string(Window_GetWidth()), "r:0", "r:8", "r:8"});
    GR_D3D_EndFrame(false);
    int w = 0, h = 0;
    const std::vector<uint32_t> cut = ReadSaved("cut.png", w, h);
    EXPECT_EQ(w, 30);
    EXPECT_EQ(h, 4);
    // 30 columns by 4 rows are 120 pixels, all in the clear colour, so nothing from outside the
    // window was mixed in.
    EXPECT_EQ(cut, std::vector<uint32_t>(120, 0xFF204080u));
    EXPECT_FALSE(std::filesystem::exists(Runner_GetSavePrePend() + "none.png"));
}
