// The background editors over the save area: made, loaded, replaced, copied, grabbed from a
// surface, saved as PNGs that load back, and deleted.
#include "Files/Function/Function_Resource.h"

#include "Files/Background/Background_Main.h"
#include "Files/Code/Code_Value.h"
#include "Files/Graphics/Graphics_Bitmap32.h"
#include "Files/Graphics_API/Graphics_API.h"
#include "Main/QuillbornM.h"
#include "harness/Harness_Call.h"
#include "support/GpuEngine.h"
#include "support/Support_Runner.h"
#include "support/Test_Console.h"
#include "support/Test_Images.h"
#include "support/Test_Values.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {
// Gives each test a temporary save area and frees the backgrounds afterwards. Pixels are 32-bit
// words with alpha in the top byte and red in the lowest, so opaque red is 0xFF0000FF and opaque
// green 0xFF00FF00. The tests run built-ins by name and check them through other built-ins or by
// reading the bitmap itself.
class ResourceBackground : public GpuNullEngineTest
{
protected:
    void SetUp() override
    {
        GpuNullEngineTest::SetUp();
        Harness_Start();
        // The trailing slash is needed because file names are appended straight to this string, as
        // with pair.png below.
        m_area = Test_TempDir("resource backgrounds") + "/";
        // From here on, relative names handed to the built-ins, such as "pair.png", resolve inside
        // the temporary folder.
        Runner_SetSavePrePend(m_area);
        // 2 x 1: red, then half-transparent green.
        ASSERT_TRUE(Test_WriteFile(m_area + "pair.png", Test_EncodeRGBA(2, 1, {0xFF0000FFu, 0x8000FF00u})));
    }
    void TearDown() override
    {
        // The backgrounds go first, while the engine they were made on is still up.
        Background_Free();
        Runner_SetSavePrePend("");
        GpuNullEngineTest::TearDown();
    }
    // A result that is not a number becomes -999, which no test expects, so it cannot be taken for
    // the failure results 0 and -1.
    double Call(const char* name, std::initializer_list<CValueHolder> args)
    {
        CValueHolder r = Test_CallBuiltin(name, args);
        return r.Get()->Kind() == VALUE_REAL ? r.Get()->m_real : -999;
    }
    // A missing background or bitmap gives 0xDEADBEEF instead of a null dereference. Its top byte
    // is 0xDE, so the alpha checks for 0x80 and 0 fail on it as well.
    uint32_t Pixel(int index, int x, int y)
    {
        const CBackground* b = Background_Data(index);
        return b && b->GetBitmap() ? b->GetBitmap()->At(x, y) : 0xDEADBEEFu;
    }

    std::string m_area;
};
}  // namespace

TEST_F(ResourceBackground, MadeImagesSaveAsPngsThatLoadBack)
{
    const int count = Background_Count();
    const int plain =
        int(Call("background_create_colour", {Test_Real(3), Test_Real(2), Test_Real(0x0000FF)}));
    EXPECT_EQ(plain, count);
    // The colour 0x0000FF has no alpha of its own and the pixel gets 0xFF. Position (2, 1) is the
    // last pixel of the 3 x 2 image, so the fill has reached the far corner.
    EXPECT_EQ(Pixel(plain, 2, 1), 0xFF0000FFu);
    // One gradient, one new background, its index the result.
    const int gradient = int(Call("background_create_gradient", {Test_Real(4), Test_Real(1), Test_Real(0),
                                                                 Test_Real(0xFFFFFF), Test_Real(0)}));
    EXPECT_EQ(gradient, count + 1);
    EXPECT_EQ(Background_Count(), count + 2);
    EXPECT_EQ(Call("background_get_preload", {Test_Real(gradient)}), 1);
    // The generated name ends in the index of the background, so index 1 would be
    // "__newbackground1".
    EXPECT_EQ(std::string(Background_Name(gradient)), "__newbackground" + std::to_string(gradient));
    Test_CallBuiltin("background_save", {Test_Real(plain), Test_Str("saved/plain.png")});
    // The reload makes a separate background, so the checks below read what the file held and not
    // the image still kept by plain.
    const int again = int(Call("background_add", {Test_Str("saved/plain.png"), Test_Real(0), Test_Real(0)}));
    ASSERT_GE(again, 0);
    EXPECT_EQ(Call("background_get_width", {Test_Real(again)}), 3);
    EXPECT_EQ(Call("background_get_height", {Test_Real(again)}), 2);
    EXPECT_EQ(Pixel(again, 0, 0), 0xFF0000FFu);
    // A huge request is held to the largest texture instead of failing to allocate.
    const int huge = int(Call("background_create_color", {Test_Real(1e9), Test_Real(1), Test_Real(0)}));
    EXPECT_LE(Call("background_get_width", {Test_Real(huge)}), 16384);
    // The upper limit alone would also accept 0, or the -999 that Call gives for a result that is
    // not a number.
    EXPECT_GT(Call("background_get_width", {Test_Real(huge)}), 0);
}

TEST_F(ResourceBackground, FilesReplaceCopyAssignAndDelete)
{
    // Records through the whole test, so the order of the failing calls below is the order of the
    // list compared at the end.
    CErrorRecorder errors;
    // Without removing the background the file's alpha stays.
    const int pair = int(Call("background_add", {Test_Str("pair.png"), Test_Real(0), Test_Real(0)}));
    ASSERT_GE(pair, 0);
    // The second pixel was written as 0x8000FF00; shifting it right by 24 leaves the alpha, 0x80.
    EXPECT_EQ(Pixel(pair, 1, 0) >> 24, 0x80u);
    EXPECT_EQ(Call("background_add", {Test_Str("missing.png"), Test_Real(0), Test_Real(0)}), -1);
    const int plain = int(Call("background_create_colour", {Test_Real(5), Test_Real(5), Test_Real(0)}));
    EXPECT_EQ(
        Call("background_replace", {Test_Real(plain), Test_Str("pair.png"), Test_Real(0), Test_Real(0)}), 1);
    // The 5 x 5 image is now 2 wide, so the new image went in under the same index.
    EXPECT_EQ(Call("background_get_width", {Test_Real(plain)}), 2);
    EXPECT_EQ(Call("background_replace", {Test_Real(99), Test_Str("pair.png"), Test_Real(0), Test_Real(0)}),
              0);
    const int copy = int(Call("background_duplicate", {Test_Real(plain)}));
    // By now plain holds pair.png, so the copy starts with its red pixel and not with the black it
    // was created with.
    EXPECT_EQ(Pixel(copy, 0, 0), 0xFF0000FFu);
    EXPECT_EQ(Call("background_duplicate", {Test_Real(99)}), -1);
    // Assign copies into the destination; a missing source or a destination outside the table fails.
    const int target = int(Call("background_create_colour", {Test_Real(7), Test_Real(7), Test_Real(0)}));
    Test_CallBuiltin("background_assign", {Test_Real(target), Test_Real(copy)});
    // The destination was 7 wide before the call and takes the source's width of 2.
    EXPECT_EQ(Call("background_get_width", {Test_Real(target)}), 2);
    Test_CallBuiltin("background_assign", {Test_Real(target), Test_Real(99)});
    Test_CallBuiltin("background_assign", {Test_Real(99), Test_Real(copy)});
    // The alpha of one from the brightness of another: black gives clear.
    const int black = int(Call("background_create_colour", {Test_Real(2), Test_Real(1), Test_Real(0)}));
    Test_CallBuiltin("background_set_alpha_from_background", {Test_Real(copy), Test_Real(black)});
    // This pixel was opaque red until the call, so the zero alpha can only come from the black
    // background.
    EXPECT_EQ(Pixel(copy, 0, 0) >> 24, 0u);
    Test_CallBuiltin("background_set_alpha_from_background", {Test_Real(copy), Test_Real(99)});
    EXPECT_EQ(Call("background_delete", {Test_Real(copy)}), 1);
    // A second delete of the same index gives 0 and records an error; it does not touch another
    // background.
    EXPECT_EQ(Call("background_delete", {Test_Real(copy)}), 0);
    EXPECT_EQ(Call("background_exists", {Test_Real(copy)}), 0);
    Test_CallBuiltin("background_save", {Test_Real(copy), Test_Str("gone.png")});
    // Not every failing call is in the list: adding missing.png only returns -1, and taking alpha
    // from background 99 records nothing.
    EXPECT_EQ(errors.Texts(), (std::vector<std::string>{
                                  "Trying to replace non-existing background.",
                                  "Trying to duplicate non-existing background.",
                                  "Error assigning a background.",
                                  "Error assigning a background.",
                                  "Trying to delete non-existing background.",
                                  "Trying to save non-existing background bitmap.",
                              }));
}

TEST_F(ResourceBackground, GrabsFromASurfaceKeepTheirIndexWhenNothingIsRead)
{
    const int surface = int(Call("surface_create", {Test_Real(8), Test_Real(8)}));
    // The surface is drawn to and read back inside one frame, which has to be open before the
    // target is set.
    ASSERT_TRUE(GR_D3D_StartFrame());
    Test_CallBuiltin("surface_set_target", {Test_Real(surface)});
    Test_CallBuiltin("draw_clear_alpha", {Test_Real(0x00FF00), Test_Real(1)});
    Test_CallBuiltin("surface_reset_target", {});
    // The grabbed area starts at (2, 2) and is 3 wide and 4 high, well inside the 8 x 8 surface.
    // Only its size and the presence of a bitmap are checked, not its colour.
    const int grabbed =
        int(Call("background_create_from_surface", {Test_Real(surface), Test_Real(2), Test_Real(2),
                                                    Test_Real(3), Test_Real(4), Test_Real(0), Test_Real(0)}));
    GR_D3D_EndFrame(false);
    EXPECT_EQ(Call("background_get_width", {Test_Real(grabbed)}), 3);
    EXPECT_EQ(Call("background_get_height", {Test_Real(grabbed)}), 4);
    EXPECT_NE(Background_Data(grabbed)->GetBitmap(), nullptr);
    // No such surface: the background is made all the same, without an image.
    const int count = Background_Count();
    const int empty =
        int(Call("background_create_from_surface", {Test_Real(77), Test_Real(0), Test_Real(0), Test_Real(3),
                                                    Test_Real(4), Test_Real(0), Test_Real(0)}));
    // The new background takes the next free index even though nothing was read, so the caller
    // gets a usable index and not -1.
    EXPECT_EQ(empty, count);
    EXPECT_EQ(Call("background_exists", {Test_Real(empty)}), 1);
    EXPECT_EQ(Call("background_get_width", {Test_Real(empty)}), 0);
    CConsoleRecorder console;
    Test_CallBuiltin("background_save", {Test_Real(empty), Test_Str("empty.png")});
    // A background that exists without a bitmap is reported on the console, while a deleted one is
    // recorded as an error, as the test above expects.
    EXPECT_EQ(console.Text(), "background_save() failed - no bitmap data available\n");
}
