// The sprite resource built-ins on image files of the save area: loading PNG, JPEG, GIF and
// strips, copying, replacing, merging, masks, and saving frames and strips as PNGs that load
// back.
#include "Files/Function/Function_Resource.h"

#include "Files/Code/Code_Value.h"
#include "Files/Graphics/PNG_Reader.h"
#include "Files/Sprite/Sprite_Main.h"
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
// Writes three small images into a temporary save area before each test, so every sprite here
// starts as a file and goes through the real decoders. The sizes differ on purpose of telling them
// apart: a strip frame is 1 wide, the GIF 3 and the JPEG 4, so a width check shows which image a
// sprite holds.
class ResourceSprite : public GpuNullEngineTest
{
protected:
    void SetUp() override
    {
        GpuNullEngineTest::SetUp();
        Harness_Start();
        m_area = Test_TempDir("resource sprites") + "/";
        Runner_SetSavePrePend(m_area);
        // A 2 x 2 strip of two frames: red and green columns, opaque.
        ASSERT_TRUE(Test_WriteFile(m_area + "strip.png", Test_EncodeRGBA(2, 1, {0xFF0000FFu, 0xFF00FF00u})));
        // One channel of 4 x 2 pixels takes the 8 bytes given, each 200.
        ASSERT_TRUE(
            Test_WriteFile(m_area + "grey.jpg", Test_EncodeJPEG(4, 2, 1, std::vector<uint8_t>(8, 200))));
        TTestGifImage frame;
        // The three raster values are palette indexes. Entry 1 of the palette is 0, 0, 255, so the
        // whole 3 x 1 frame is blue.
        frame.width = 3, frame.height = 1, frame.raster = {1, 1, 1};
        ASSERT_TRUE(Test_WriteFile(m_area + "blue.gif", Test_EncodeGIF(3, 1, {0, 0, 0, 0, 0, 255}, {frame})));
    }
    void TearDown() override
    {
        // Sprites are freed before the base class takes the engine down.
        Sprite_Free();
        Runner_SetSavePrePend("");
        GpuNullEngineTest::TearDown();
    }
    // Gives -999 for a result that is not a number, so an undefined result cannot pass for an
    // index or for -1.
    double Call(const char* name, std::initializer_list<CValueHolder> args)
    {
        CValueHolder r = Test_CallBuiltin(name, args);
        return r.Get()->Kind() == VALUE_REAL ? r.Get()->m_real : -999;
    }
    // Returns the new sprite's index, or -1 when the file cannot be loaded. The four arguments
    // after the frame count stay 0 in all these tests.
    int Add(const char* file, int frames)
    {
        return int(Call("sprite_add", {Test_Str(file), Test_Real(frames), Test_Real(0), Test_Real(0),
                                       Test_Real(0), Test_Real(0)}));
    }

    std::string m_area;
};
}  // namespace

TEST_F(ResourceSprite, AddsEachImageFormatAndStrips)
{
    struct Case
    {
        const char* file;
        int frames, width, height;
    };
    // The frame count divides the width: strip.png is 2 x 1, so two frames give a sprite 1 wide
    // and 1 high.
    for (const Case& c : {Case{"strip.png", 2, 1, 1}, Case{"grey.jpg", 1, 4, 2}, Case{"blue.gif", 1, 3, 1}}) {
        SCOPED_TRACE(c.file);
        const int index = Add(c.file, c.frames);
        ASSERT_GE(index, 0);
        EXPECT_EQ(Call("sprite_get_number", {Test_Real(index)}), c.frames);
        EXPECT_EQ(Call("sprite_get_width", {Test_Real(index)}), c.width);
        EXPECT_EQ(Call("sprite_get_height", {Test_Real(index)}), c.height);
        EXPECT_EQ(Test_Print(Test_CallBuiltin("sprite_get_name", {Test_Real(index)}).Get()),
                  "__newsprite" + std::to_string(index));
    }
    const int count = Sprite_Count();
    EXPECT_EQ(Add("missing.png", 1), -1);
    // A failed load leaves no empty slot behind, so the count is the same as before the call.
    EXPECT_EQ(Sprite_Count(), count);
}

TEST_F(ResourceSprite, CopiesReplacesMergesAndDeletes)
{
    const int strip = Add("strip.png", 2), gif = Add("blue.gif", 1);
    // The copy is what the rest of the test changes; strip and gif stay as they were loaded.
    const int copy = int(Call("sprite_duplicate", {Test_Real(strip)}));
    EXPECT_EQ(Call("sprite_get_number", {Test_Real(copy)}), 2);
    EXPECT_EQ(Call("sprite_duplicate", {Test_Real(99)}), -1);
    // A replace keeps the index; a missing sprite gives -1.
    EXPECT_EQ(Call("sprite_replace", {Test_Real(copy), Test_Str("grey.jpg"), Test_Real(1), Test_Real(0),
                                      Test_Real(0), Test_Real(0), Test_Real(0)}),
              1);
    // Frames of the strip are 1 wide and grey.jpg is 4, so the copy now holds the JPEG.
    EXPECT_EQ(Call("sprite_get_width", {Test_Real(copy)}), 4);
    EXPECT_EQ(Call("sprite_replace", {Test_Real(99), Test_Str("grey.jpg"), Test_Real(1), Test_Real(0),
                                      Test_Real(0), Test_Real(0), Test_Real(0)}),
              -1);
    // Assign copies into the destination; merge appends the source's frames.
    CErrorRecorder errors;
    // The recorder begins only now, so whatever the two calls on sprite 99 above may report is not
    // part of the list below.
    Test_CallBuiltin("sprite_assign", {Test_Real(copy), Test_Real(gif)});
    EXPECT_EQ(Call("sprite_get_width", {Test_Real(copy)}), 3);
    // Assigning brings over the image but not the name: the sprite is still called after its own
    // index.
    EXPECT_EQ(Sprite_Name(copy), "__newsprite" + std::to_string(copy));
    Test_CallBuiltin("sprite_merge", {Test_Real(copy), Test_Real(gif)});
    // After the assign the copy has the GIF's single frame, and merging the GIF again makes 1 + 1
    // = 2.
    EXPECT_EQ(Call("sprite_get_number", {Test_Real(copy)}), 2);
    Test_CallBuiltin("sprite_assign", {Test_Real(copy), Test_Real(99)});
    Test_CallBuiltin("sprite_merge", {Test_Real(99), Test_Real(copy)});
    // One bad index is enough for a refusal, whether it is the source, as in the assign, or the
    // destination, as in the merge.
    EXPECT_EQ(errors.Texts(), (std::vector<std::string>{"Cannot assign to or from non-existing sprite",
                                                        "Cannot merge to or from non-existing sprite"}));
    EXPECT_EQ(Call("sprite_delete", {Test_Real(copy)}), 1);
    // Deleting a sprite twice gives -1, where background_delete gives 0.
    EXPECT_EQ(Call("sprite_delete", {Test_Real(copy)}), -1);
    EXPECT_EQ(Call("sprite_exists", {Test_Real(copy)}), 0);
    EXPECT_EQ(Test_Print(Test_CallBuiltin("sprite_get_name", {Test_Real(copy)}).Get()), "<undefined>");
}

TEST_F(ResourceSprite, CollisionMasksAndBoxes)
{
    const int gif = Add("blue.gif", 1);
    // The flag is cleared first so that the 1 read after building the mask must come from
    // sprite_collision_mask.
    Call("sprite_set_precise", {Test_Real(gif), Test_Real(0)});
    EXPECT_EQ(Call("sprite_get_precise", {Test_Real(gif)}), 0);
    // A manual box from the mask built at run time; the precise flag goes on.
    Test_CallBuiltin("sprite_collision_mask",
                     {Test_Real(gif), Test_Real(0), Test_Real(2), Test_Real(1), Test_Real(0), Test_Real(2),
                      Test_Real(0), Test_Real(1), Test_Real(0)});
    EXPECT_EQ(Call("sprite_get_precise", {Test_Real(gif)}), 1);
    // The box was asked for as left 1, top 0, right 2, bottom 0, and right is inclusive: 2 is the
    // last column of the 3-wide image.
    EXPECT_EQ(Call("sprite_get_bbox_left", {Test_Real(gif)}), 1);
    EXPECT_EQ(Call("sprite_get_bbox_right", {Test_Real(gif)}), 2);
    // The sprite keeps the mode the mask was made with, so a manual box can follow.
    EXPECT_EQ(Call("sprite_get_bbox_mode", {Test_Real(gif)}), 2);
    Test_CallBuiltin("sprite_set_bbox",
                     {Test_Real(gif), Test_Real(0), Test_Real(0), Test_Real(1), Test_Real(0)});
    // The new right edge of 1 replaces the 2 set with the mask.
    EXPECT_EQ(Call("sprite_get_bbox_right", {Test_Real(gif)}), 1);
    Test_CallBuiltin("sprite_set_offset", {Test_Real(gif), Test_Real(2), Test_Real(-1)});
    EXPECT_EQ(Call("sprite_get_xoffset", {Test_Real(gif)}), 2);
    // Offsets are kept as given, even the -1 that lies outside the image.
    EXPECT_EQ(Call("sprite_get_yoffset", {Test_Real(gif)}), -1);
}

TEST_F(ResourceSprite, SavedFramesAndStripsLoadBack)
{
    const int strip = Add("strip.png", 2);
    // Frames count from 0, so frame 1 is the second one, the green pixel.
    Test_CallBuiltin("sprite_save", {Test_Real(strip), Test_Real(1), Test_Str("saved/frame.png")});
    Test_CallBuiltin("sprite_save_strip", {Test_Real(strip), Test_Str("saved/strip.png")});
    const int frame = Add("saved/frame.png", 1), again = Add("saved/strip.png", 2);
    // Both indexes are checked before the bitmaps are read, since the lines below dereference the
    // sprite data directly.
    ASSERT_GE(frame, 0);
    ASSERT_GE(again, 0);
    EXPECT_EQ(Sprite_Data(frame)->GetBitmap(0)->At(0, 0), 0xFF00FF00u);
    // Both frames are compared because a strip written in the wrong order would still load with
    // the right size.
    EXPECT_EQ(Sprite_Data(again)->GetBitmap(0)->At(0, 0), 0xFF0000FFu);
    EXPECT_EQ(Sprite_Data(again)->GetBitmap(1)->At(0, 0), 0xFF00FF00u);
    // A frame outside the sprite has no bitmap to save.
    CConsoleRecorder console;
    Test_CallBuiltin("sprite_save", {Test_Real(strip), Test_Real(5), Test_Str("saved/none.png")});
    // The sprite has frames 0 and 1 only; asking for frame 5 ends in a console line and not in a
    // recorded error.
    EXPECT_EQ(console.Text(), "sprite_save() failed - no bitmap data available\n");
}
