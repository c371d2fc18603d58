// GIF capture from surfaces, read back with giflib's own decoder: the fixed palette, the
// quantiser's own tables, delays and the loop block, buffers and files, and small frames.
#include "Files/Graphics/Graphics_Gif.h"

#include "Files/Buffer/Buffer_Manager.h"
#include "Files/Buffer/IBuffer.h"
#include "Files/Graphics/Graphics_NeuQuant.h"
#include "Files/Graphics/Graphics_Surface.h"
#include "Files/Graphics/Graphics_Texture.h"
#include "Files/Graphics_API/Graphics_API.h"
#include "Files/Graphics_API/Graphics_ReadBackM.h"
#include "Main/QuillbornM.h"
#include "harness/Harness_Call.h"
#include "support/GpuEngine.h"
#include "support/Support_Runner.h"
#include "support/Test_Values.h"

#include <gif_lib.h>
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {
// A decoded GIF; frames empty when giflib could not read it.
struct GifTest_File
{
    // The object's own copy of the data, since giflib pulls from it through the callback for as
    // long as it decodes.
    std::vector<uint8_t> bytes;
    size_t at = 0;
    // Owned here: non-null means the whole file was decoded, and the destructor closes it.
    GifFileType* gif = nullptr;
    explicit GifTest_File(std::vector<uint8_t> b) : bytes(std::move(b))
    {
        int error = 0;
        gif = DGifOpen(
            this,
            [](GifFileType* f, GifByteType* out, int n) {
                // giflib hands back in UserData the pointer given to DGifOpen, which is this
                // object.
                auto* self = static_cast<GifTest_File*>(f->UserData);
                // Limited to what is left, so a truncated file gives a short count, which giflib
                // takes as a read error. As at cannot pass the size, the subtraction does not
                // wrap.
                const size_t take = std::min(size_t(n), self->bytes.size() - self->at);
                std::memcpy(out, self->bytes.data() + self->at, take);
                self->at += take;
                return int(take);
            },
            &error);
        // Slurp decodes all frames at once. When it fails the handle is closed and set to null, so
        // the destructor does not close it a second time.
        if (gif && DGifSlurp(gif) != GIF_OK) {
            DGifCloseFile(gif, &error);
            gif = nullptr;
        }
    }
    ~GifTest_File()
    {
        int error = 0;
        if (gif) DGifCloseFile(gif, &error);
    }
    // A copy would close the same handle twice, and giflib would still hold the address of the
    // first object.
    GifTest_File(const GifTest_File&) = delete;
    GifTest_File& operator=(const GifTest_File&) = delete;
};

// Copies the used bytes, so the result stays valid after Buffer_Free. An unknown id gives an empty
// vector, which giflib cannot open, and the test then stops at its null check.
std::vector<uint8_t> GifTest_BufferBytes(int id)
{
    IBuffer* b = Buffer_Get(id);
    return b ? std::vector<uint8_t>(b->Data(), b->Data() + b->UsedSize()) : std::vector<uint8_t>();
}

class GifCapture : public GpuGlEngineTest
{
protected:
    static void SetUpTestSuite() { Harness_Start(); }
    void TearDown() override
    {
        // Frees GIFs that are still open, as when an ASSERT left a test before its save, ahead of
        // the base class's own teardown.
        Gif_FreeAll();
        GpuGlEngineTest::TearDown();
    }
    // A surface whose pixels are written exactly (red in the low byte).
    int Surface(int w, int h, const std::vector<uint32_t>& pixels)
    {
        const int s = GR_Surface_Create(w, h, -1);
        // Written straight into the surface's texture, with no drawing or blending in between. The
        // vector must hold w * h pixels, row by row.
        GR_D3D_WriteTextureRegion(pixels.data(), GR_Texture_GetGPUTexture(GR_Surface_GetTexture(s)), 0, 0, w,
                                  h);
        return s;
    }
    double Call(const char* name, std::initializer_list<CValueHolder> args)
    {
        CValueHolder r = Test_CallBuiltin(name, args);
        // A result that is not a real becomes -999, which can be confused neither with the -1 of a
        // failed call nor with an id.
        return r.Get()->Kind() == VALUE_REAL ? r.Get()->m_real : -999;
    }
};
}  // namespace

TEST(GifPalette, FixedMappingAndEntries)
{
    // The index packs the top three bits of red, three of green and two of blue: full red is 7 *
    // 32 = 224 and full blue is 3.
    EXPECT_EQ(Gif_FixedIndex(0x0000FF), 224);  // pure red
    EXPECT_EQ(Gif_FixedIndex(0xFFFFFF), 255);
    EXPECT_EQ(Gif_FixedIndex(0xFF0000), 3);  // pure blue
    uint8_t rgb[3];
    Gif_FixedEntry(255, rgb);
    // An entry holds the middle of its range: 7 * 32 + 15 = 239 for red and green, 3 * 64 + 31 =
    // 223 for blue.
    EXPECT_EQ(std::vector<int>(rgb, rgb + 3), (std::vector<int>{239, 239, 223}));
    Gif_FixedEntry(0, rgb);
    EXPECT_EQ(std::vector<int>(rgb, rgb + 3), (std::vector<int>{15, 15, 31}));
}

TEST(GifQuantiser, RefusesBadFactorsAndSmallFramesAndKeepsTheFirstColour)
{
    std::string why;
    std::vector<uint32_t> pixels(1200, 0xFF00FF00u);
    pixels[0] = 0xFFFF0000u;  // pure blue first: neuron 2
    EXPECT_FALSE(CNeuQuant(31).SetPixels(pixels.data(), 1200, why));
    EXPECT_EQ(why, "Sample must be 1..30");
    EXPECT_FALSE(CNeuQuant(10).SetPixels(pixels.data(), 502, why));
    EXPECT_EQ(why, "Gif too small");
    // With a factor of 10 the limit lies at exactly 1000 pixels: 400 and 999 are refused and 1000
    // is accepted.
    EXPECT_FALSE(CNeuQuant::CanQuantise(20 * 20, 10));
    EXPECT_FALSE(CNeuQuant::CanQuantise(999, 10));
    EXPECT_TRUE(CNeuQuant::CanQuantise(1000, 10));
    CNeuQuant q(10);
    ASSERT_TRUE(q.SetPixels(pixels.data(), 1200, why));
    q.Process();
    // Search and the entries take blue first, then green and red. The single blue pixel among 1200
    // must come back exactly.
    const int* blue = q.MapEntry(q.Search(255, 0, 0));
    EXPECT_EQ(std::vector<int>(blue, blue + 3), (std::vector<int>{255, 0, 0}));
    const int* green = q.MapEntry(q.Search(0, 255, 0));
    // Green is learned from the samples and only comes close, so the error summed over the three
    // channels may reach 6.
    EXPECT_LE(std::abs(green[1] - 255) + green[0] + green[2], 6);
}

TEST_F(GifCapture, FixedFramesCarryDelayLoopAndPalette)
{
    if (!m_ready) return;
    ASSERT_TRUE(GR_D3D_StartFrame());
    // The first row holds one pixel each of white, red, blue and black, which the fixed palette
    // maps to 255, 224, 3 and 0.
    const int s = Surface(4, 2, {0xFFFFFFFFu, 0xFF0000FFu, 0xFFFF0000u, 0xFF000000u, 0, 0, 0, 0});
    // The third argument is the background colour; red becomes index 224 in the header and fills
    // the frame that misses the surface.
    const int gif = int(Call("gif_open", {Test_Real(4), Test_Real(2), Test_Real(0x0000FF)}));
    ASSERT_GE(gif, 0);
    EXPECT_EQ(Call("gif_add_surface",
                   {Test_Real(gif), Test_Real(s), Test_Real(7), Test_Real(0), Test_Real(0), Test_Real(0)}),
              0);
    // Offsets past the surface give a frame of the background index alone.
    EXPECT_EQ(Call("gif_add_surface",
                   {Test_Real(gif), Test_Real(s), Test_Real(9), Test_Real(50), Test_Real(50), Test_Real(0)}),
              0);
    // An unknown surface is refused without harming the GIF, which still saves with its two
    // frames.
    EXPECT_EQ(Call("gif_add_surface", {Test_Real(gif), Test_Real(999), Test_Real(9)}), -1);
    const int buffer = int(Call("gif_save_buffer", {Test_Real(gif)}));
    ASSERT_GE(buffer, 0);
    // Saving finishes the GIF and gives up its id, so a second save finds nothing.
    EXPECT_EQ(Call("gif_save_buffer", {Test_Real(gif)}), -1);
    GifTest_File f(GifTest_BufferBytes(buffer));
    ASSERT_NE(f.gif, nullptr);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(f.bytes.data()), 6), "GIF89a");
    EXPECT_EQ(f.gif->SWidth, 4);
    EXPECT_EQ(f.gif->SBackGroundColor, 224);
    ASSERT_NE(f.gif->SColorMap, nullptr);
    EXPECT_EQ(f.gif->SColorMap->ColorCount, 256);
    EXPECT_EQ(f.gif->SColorMap->Colors[255].Blue, 223);
    ASSERT_EQ(f.gif->ImageCount, 2);
    const SavedImage& first = f.gif->SavedImages[0];
    // No table of its own: the frame uses the global one in the header.
    EXPECT_EQ(first.ImageDesc.ColorMap, nullptr);
    EXPECT_EQ(std::vector<int>(first.RasterBits, first.RasterBits + 4), (std::vector<int>{255, 224, 3, 0}));
    ASSERT_NE(std::string(f.bytes.begin(), f.bytes.end()).find("NETSCAPE2.0"), std::string::npos);
    // giflib keeps the blocks that precede an image with that image: the application name, its
    // data, and the frame's delay block.
    ASSERT_EQ(first.ExtensionBlockCount, 3);
    EXPECT_EQ(first.ExtensionBlocks[0].Function, APPLICATION_EXT_FUNC_CODE);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(first.ExtensionBlocks[0].Bytes), 11), "NETSCAPE2.0");
    // Sub-block 1 followed by a 16-bit loop count of 0, which means repeat forever.
    EXPECT_EQ(std::vector<int>(first.ExtensionBlocks[1].Bytes, first.ExtensionBlocks[1].Bytes + 3),
              (std::vector<int>{1, 0, 0}));
    GraphicsControlBlock control;
    // Index 1 is the second frame, added with a delay of 9.
    ASSERT_EQ(DGifSavedExtensionToGCB(f.gif, 1, &control), GIF_OK);
    EXPECT_EQ(control.DelayTime, 9);
    EXPECT_EQ(control.TransparentColor, NO_TRANSPARENT_COLOR);
    const SavedImage& second = f.gif->SavedImages[1];
    EXPECT_EQ(std::vector<int>(second.RasterBits, second.RasterBits + 8), std::vector<int>(8, 224));
    Buffer_Free(buffer);
    GR_D3D_EndFrame(false);
}

TEST_F(GifCapture, QuantisedFramesHaveTheirOwnTableAndSmallOnesAreFixed)
{
    if (!m_ready) return;
    ASSERT_TRUE(GR_D3D_StartFrame());
    // 40 x 30 is 1200 pixels, enough for the quantiser; the 400 of the 20 x 20 surface are too
    // few, so that one falls back to the fixed palette.
    std::vector<uint32_t> pixels(40 * 30, 0xFF00FF00u);
    pixels[0] = 0xFFFF0000u;
    const int big = Surface(40, 30, pixels), small = Surface(20, 20, std::vector<uint32_t>(400, 0xFFFFFFFFu));
    const int a = int(Call("gif_open", {Test_Real(40), Test_Real(30)}));
    const int b = int(Call("gif_open", {Test_Real(20), Test_Real(20)}));
    EXPECT_EQ(Call("gif_add_surface", {Test_Real(a), Test_Real(big), Test_Real(5)}), 0);
    EXPECT_EQ(Call("gif_add_surface", {Test_Real(b), Test_Real(small), Test_Real(5)}), 0);
    const std::string area = Test_TempDir("gif capture") + "/";
    // The save name is relative, so this prefix sends the file to a temporary folder. It is
    // cleared again before the first ASSERT that could leave the test early.
    Runner_SetSavePrePend(area);
    EXPECT_EQ(Call("gif_save", {Test_Real(b), Test_Str("small.gif")}), 0);
    EXPECT_EQ(Call("gif_save", {Test_Real(b), Test_Str("small.gif")}), -1);
    // A file that was not written reads as no bytes, which ends in a null gif below.
    std::ifstream in(area + "small.gif", std::ios::binary);
    GifTest_File small20(std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {}));
    Runner_SetSavePrePend("");
    ASSERT_NE(small20.gif, nullptr);
    ASSERT_EQ(small20.gif->ImageCount, 1);
    EXPECT_EQ(small20.gif->SavedImages[0].ImageDesc.ColorMap, nullptr);  // the fixed palette
    EXPECT_EQ(small20.gif->SavedImages[0].RasterBits[0], 255);

    const int buffer = int(Call("gif_save_buffer", {Test_Real(a)}));
    GifTest_File f(GifTest_BufferBytes(buffer));
    ASSERT_NE(f.gif, nullptr);
    const SavedImage& frame = f.gif->SavedImages[0];
    ASSERT_NE(frame.ImageDesc.ColorMap, nullptr);
    EXPECT_EQ(frame.ImageDesc.ColorMap->ColorCount, 256);
    // The colour is looked up through the frame's table, because the order of a trained table is
    // not fixed. Pixel 0 is the lone blue one and must be exact, while the green of pixel 1 may be
    // off by 5.
    const GifColorType& first = frame.ImageDesc.ColorMap->Colors[frame.RasterBits[0]];
    EXPECT_EQ(std::vector<int>({first.Red, first.Green, first.Blue}), (std::vector<int>{0, 0, 255}));
    const GifColorType& rest = frame.ImageDesc.ColorMap->Colors[frame.RasterBits[1]];
    EXPECT_GE(rest.Green, 250);
    Buffer_Free(buffer);
    GR_D3D_EndFrame(false);
}

TEST_F(GifCapture, OpenNeedsItsSize)
{
    if (!m_ready) return;
    // Has to exist before the call to catch its message. The call gives a width but no height.
    CErrorRecorder errors;
    EXPECT_EQ(Call("gif_open", {Test_Real(4)}), -1);
    EXPECT_EQ(errors.Text(), "gif_open: must specify dimensions for gif");
}
