// The game's palette-swap shader (shader 3) on the real GL device, with the uniforms the palette
// scripts give it: a 5 x 16 palette on a 256 x 256 page at (64, 32), palette 3.
#include "Files/Graphics/Graphics_Shader.h"

#include "Files/Code/Code_Function.h"
#include "Files/Graphics/Graphics_Texture.h"
#include "Files/Graphics_API/Graphics_API.h"
#include "Files/Graphics_API/Graphics_View.h"
#include "Files/Graphics_API/TexturesM.h"
#include "datafile/DataFile_Manifest.h"
#include "harness/Harness_Call.h"
#include "support/GpuEngine.h"
#include "support/GpuGolden.h"
#include "support/Support_Runner.h"
#include "support/Test_LoadedFile.h"
#include "support/Test_Values.h"

#include <gtest/gtest.h>

#include <cstring>
#include <cstdlib>
#include <string>
#include <vector>

namespace {
class PaletteShaderGl : public GpuGlEngineTest
{
protected:
    static void SetUpTestSuite() { Harness_Start(); }
};

// Row j of palette column k: column 0 holds the colours as drawn.
uint32_t PaletteShaderTest_Colour(int j, int k)
{
    const uint32_t r = uint32_t(j * 16 + 8), g = uint32_t(k * 60), b = uint32_t(250 - j * 12 - k * 7);
    return r | (g << 8) | (b << 16) | 0xFF000000u;
}
}  // namespace

TEST_F(PaletteShaderGl, RecoloursColumnZeroIntoThePaletteColumn)
{
    if (!m_ready) return;
    const std::string shaders = Test_SourceDir() + "/game/assets/shaders/";
    std::vector<uint8_t> image;
    std::string why;
    ASSERT_TRUE(DataFile_BuildFromManifest(
        "shader sh_pal_swap vertex=" + shaders + "sh_plain.vsh pixel=" + shaders + "sh_pal_swap.fsh\n", ".",
        image, why))
        << why;
    const uint32_t at = 16;  // the only chunk's payload
    uint32_t length = 0;
    std::memcpy(&length, image.data() + at - 4, 4);
    ASSERT_TRUE(Shader_LoadChunk(image.data() + at, length, image.data(), image.size(), why)) << why;
    ASSERT_EQ(Shader_Get(0)->m_error, "") << m_console.m_text;

    std::vector<uint32_t> page(256 * 256, 0);
    for (int j = 0; j < 16; ++j)
        for (int k = 0; k < 5; ++k)
            page[size_t(32 + j) * 256 + size_t(64 + k)] = PaletteShaderTest_Colour(j, k);
    const int pageId =
        GR_Texture_CreateFromPixels(256, 256, reinterpret_cast<const uint8_t*>(page.data()), page.size() * 4);
    // The drawn image: 4 x 4 blocks of the column-0 colours, rows 0 to 15, and one colour of no
    // palette row in the last block's corner pixel.
    std::vector<uint32_t> art(16 * 16);
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x)
            art[size_t(y * 16 + x)] = PaletteShaderTest_Colour((y / 4) * 4 + x / 4, 0);
    art[15 * 16 + 15] = 0xFF204060u;
    const int artId =
        GR_Texture_CreateFromPixels(16, 16, reinterpret_cast<const uint8_t*>(art.data()), art.size() * 4);

    ASSERT_TRUE(GR_D3D_StartFrame());
    GR_D3D_Clear(0xFF000000u, 1.0f, 0, 3);
    CErrorRecorder errors;
    Test_CallBuiltin("shader_set", {Test_Real(0)});
    CValueHolder pixelSize = Test_CallBuiltin("shader_get_uniform", {Test_Real(0), Test_Str("u_pixelSize")});
    CValueHolder uvs = Test_CallBuiltin("shader_get_uniform", {Test_Real(0), Test_Str("u_Uvs")});
    CValueHolder palette = Test_CallBuiltin("shader_get_uniform", {Test_Real(0), Test_Str("u_paletteId")});
    CValueHolder sampler =
        Test_CallBuiltin("shader_get_sampler_index", {Test_Real(0), Test_Str("u_palTexture")});
    Test_CallBuiltin("texture_set_stage", {sampler, Test_Real(pageId)});
    // The scripts switch the palette's filtering to linear; exact texel centres keep rows apart.
    int32_t filter = -1;
    if (Code_Function_Find("gpu_set_texfilter_ext", &filter))
        Test_CallBuiltin("gpu_set_texfilter_ext", {sampler, Test_Real(1)});
    Test_CallBuiltin("shader_set_uniform_f", {pixelSize, Test_Real(0.00390625), Test_Real(0.00390625)});
    Test_CallBuiltin("shader_set_uniform_f", {uvs, Test_Real(0.251953125), Test_Real(0.126953125),
                                              Test_Real(0.26953125), Test_Real(0.1875)});
    Test_CallBuiltin("shader_set_uniform_f", {palette, Test_Real(3)});
    GR_Texture_Draw(artId, 0, 0, 0, 0, 4, 4, 0, 0xFFFFFF, 1.0f);
    Test_CallBuiltin("shader_reset", {});
    std::vector<uint32_t> px(64 * 64, 0);
    ASSERT_TRUE(GR_D3D_ReadTexturePixels(GR_D3D_GetScreenTexture(), 0, 0, 64, 64, px.data()));
    GR_D3D_EndFrame(false);
    EXPECT_EQ(errors.Text(), "");

    auto near = [](uint32_t a, uint32_t b) {
        for (int c = 0; c < 32; c += 8)
            if (std::abs(int((a >> c) & 0xFF) - int((b >> c) & 0xFF)) > 2) return false;
        return true;
    };
    for (int j = 0; j < 16; ++j) {
        SCOPED_TRACE("row " + std::to_string(j));
        const int cx = (j % 4) * 16 + 6, cy = (j / 4) * 16 + 6;
        const uint32_t got = px[size_t(cy * 64 + cx)];
        EXPECT_TRUE(near(got, PaletteShaderTest_Colour(j, 3)))
            << std::hex << got << " wanted " << PaletteShaderTest_Colour(j, 3);
    }
    EXPECT_TRUE(near(px[size_t(62 * 64 + 62)], 0xFF204060u)) << "a colour of no row is drawn unchanged";
    std::string message;
    EXPECT_TRUE(GpuGolden_Compare(Test_SourceDir(), Test_BinaryDir(), "game", "palette_swap_shader", px, 64,
                                  64, 2, message))
        << message;
    GR_Texture_Free(artId);
    GR_Texture_Free(pageId);
}
