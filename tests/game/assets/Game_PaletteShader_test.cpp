// The game's palette-swap shader (shader 3) on the real GL device, with the uniforms the palette
// scripts give it: a 5 x 16 palette on a 256 x 256 page at (64, 32), palette 3.
#include "Files/Graphics/Graphics_Shader.h"

#include "Files/Code/Code_Function.h"
#include "Files/Graphics/Graphics_Texture.h"
#include "Files/Graphics_API/GPUState_Class.h"
#include "Files/Graphics_API/Graphics_API.h"
#include "Files/Graphics_API/Graphics_View.h"
#include "Files/Graphics_API/TexturesM.h"
#include "datafile/DataFile_Manifest.h"
#include "game/common/Game_Scripts.h"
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

namespace {
// The palette shader as the game packs it (its line of game/data.manifest) and the plain search
// of the palette in the pixel stage alone, loaded as shaders 0 and 1.
bool PaletteShaderTest_LoadBoth(std::vector<uint8_t>& image, std::string& why)
{
    const std::string source = Test_SourceDir();
    std::string manifest = Test_ReadText(source + "/game/data.manifest");
    const size_t at = manifest.find("\nshader sh_pal_swap ");
    if (at == std::string::npos) return why = "no palette shader in the game's manifest", false;
    std::string game = manifest.substr(at + 1, manifest.find('\n', at + 1) - at - 1);
    for (size_t p = game.find("=assets/"); p != std::string::npos; p = game.find("=assets/", p))
        game.replace(p + 1, 7, source + "/game/assets/"), p += 1;
    const std::string shaders = source + "/game/assets/shaders/";
    const std::string lines =
        game + "\nshader sh_search vertex=" + shaders + "sh_plain.vsh pixel=" + shaders + "sh_pal_swap.fsh\n";
    if (!DataFile_BuildFromManifest(lines, ".", image, why)) return false;
    uint32_t length = 0;
    std::memcpy(&length, image.data() + 12, 4);
    return Shader_LoadChunk(image.data() + 16, length, image.data(), image.size(), why);
}

struct TPaletteShaderCase
{
    const char* what;
    int pageSize, left, top, columns, rows;  // pageSize 0: the palette is a texture of its own
    double palette;
};
}  // namespace

// Every pixel the game's shader draws is the pixel the search draws: the first matching row
// wins, colours one step off a row match and two steps do not, transparent pixels and colours
// of no row keep their colour, a tint multiplies the result, and rows past the eighth are found.
TEST_F(PaletteShaderGl, TheGamesShaderDrawsWhatTheSearchOfEachPixelDraws)
{
    if (!m_ready) return;
    std::vector<uint8_t> image;
    std::string why;
    ASSERT_TRUE(PaletteShaderTest_LoadBoth(image, why)) << why;
    ASSERT_EQ(Shader_Get(0)->m_error, "") << m_console.m_text;
    ASSERT_EQ(Shader_Get(1)->m_error, "") << m_console.m_text;

    const TPaletteShaderCase cases[] = {
        {"16 rows on a page", 256, 64, 32, 5, 16, 3},
        {"8 rows on a page", 128, 10, 7, 5, 8, 4},
        {"3 rows, a texture of its own", 0, 0, 0, 4, 3, 2},
        {"12 rows, a texture of its own", 0, 0, 0, 3, 12, 1},
    };
    for (const TPaletteShaderCase& c : cases) {
        SCOPED_TRACE(c.what);
        const int pw = c.pageSize ? c.pageSize : c.columns, ph = c.pageSize ? c.pageSize : c.rows;
        std::vector<uint32_t> page(size_t(pw * ph), 0);
        for (int j = 0; j < c.rows; ++j)
            for (int k = 0; k < c.columns; ++k)
                page[size_t(c.top + j) * size_t(pw) + size_t(c.left + k)] = PaletteShaderTest_Colour(j, k);
        // Row 5 repeats row 2's colour: the first of the two wins.
        if (c.rows > 5)
            page[size_t(c.top + 5) * size_t(pw) + size_t(c.left)] = PaletteShaderTest_Colour(2, 0);
        const int pageId = GR_Texture_CreateFromPixels(pw, ph, reinterpret_cast<const uint8_t*>(page.data()),
                                                       page.size() * 4);
        // The art: each row's colour, the same one and two steps off, transparent, and colours
        // of no row.
        std::vector<uint32_t> art(16 * 16);
        for (int y = 0; y < 16; ++y)
            for (int x = 0; x < 16; ++x) {
                uint32_t colour = PaletteShaderTest_Colour(y, 0);
                const uint32_t step = x >= 12 ? 0 : uint32_t(x / 4) << (8 * (x % 3));
                colour = x % 2 ? colour + step : colour - step;
                if (x == 13) colour &= 0x00FFFFFFu;
                if (x == 14) colour = 0xFF000000u | uint32_t(y * 15) << 8;
                art[size_t(y * 16 + x)] = colour;
            }
        const int artId =
            GR_Texture_CreateFromPixels(16, 16, reinterpret_cast<const uint8_t*>(art.data()), art.size() * 4);
        // As the scripts do: the texel's size as the texture gives it (its own may be padded).
        const double tw = Test_CallBuiltin("texture_get_texel_width", {Test_Real(pageId)}).Get()->m_real;
        const double th = Test_CallBuiltin("texture_get_texel_height", {Test_Real(pageId)}).Get()->m_real;
        // The game's shader, the search, and the game's shader told what the palette scripts
        // tell it of the palette's length: a short palette is drawn without the further search.
        const double top = c.pageSize ? c.top * th + th / 2 : th / 2;
        const double bottom = c.pageSize ? (c.top + c.rows) * th : 1 + th / 2;
        EXPECT_EQ(Decks_PaletteIsShort(top, th, bottom), c.rows <= 8);
        std::vector<uint32_t> drawn[3];
        for (int pass = 0; pass < 3; ++pass) {
            const int shader = pass == 1 ? 1 : 0;
            ASSERT_TRUE(GR_D3D_StartFrame());
            GR_D3D_Clear(0xFF102030u, 1.0f, 0, 3);
            Test_CallBuiltin("shader_set", {Test_Real(shader)});
            CValueHolder pixelSize =
                Test_CallBuiltin("shader_get_uniform", {Test_Real(shader), Test_Str("u_pixelSize")});
            CValueHolder uvs = Test_CallBuiltin("shader_get_uniform", {Test_Real(shader), Test_Str("u_Uvs")});
            CValueHolder index =
                Test_CallBuiltin("shader_get_uniform", {Test_Real(shader), Test_Str("u_paletteId")});
            CValueHolder sampler =
                Test_CallBuiltin("shader_get_sampler_index", {Test_Real(shader), Test_Str("u_palTexture")});
            EXPECT_EQ(Test_Print(sampler.Get()), "1");
            Test_CallBuiltin("texture_set_stage", {sampler, Test_Real(pageId)});
            // Linear filtering on the palette's stage, as the scripts set it (the sampler's
            // magnifying and minifying filters).
            const int stage = int(sampler.Get()->m_real);
            g_GPUState.SetSamplerState(stage, 0, 1);
            g_GPUState.SetSamplerState(stage, 1, 1);
            Test_CallBuiltin("shader_set_uniform_f", {pixelSize, Test_Real(tw), Test_Real(th)});
            if (c.pageSize)
                Test_CallBuiltin("shader_set_uniform_f",
                                 {uvs, Test_Real(c.left * tw + tw / 2), Test_Real(c.top * th + th / 2),
                                  Test_Real((c.left + c.columns) * tw), Test_Real((c.top + c.rows) * th)});
            else
                Test_CallBuiltin("shader_set_uniform_f", {uvs, Test_Real(tw / 2), Test_Real(th / 2),
                                                          Test_Real(1 + tw / 2), Test_Real(1 + th / 2)});
            Test_CallBuiltin("shader_set_uniform_f", {index, Test_Real(c.palette)});
            if (shader == 0) {
                CValueHolder shortPalette =
                    Test_CallBuiltin("shader_get_uniform", {Test_Real(0), Test_Str("u_shortPalette")});
                const bool told = pass == 2 && Decks_PaletteIsShort(top, th, bottom);
                Test_CallBuiltin("shader_set_uniform_i", {shortPalette, Test_Real(told ? 1 : 0)});
            }
            GR_Texture_Draw(artId, 0, 0, 0, 0, 2, 2, 0, 0xFFFFFF, 1.0f);
            GR_Texture_Draw(artId, 0, 0, 32, 0, 2, 2, 0, 0x80C0FF, 0.5f);
            Test_CallBuiltin("shader_reset", {});
            g_GPUState.SetSamplerState(stage, 0, 0);
            g_GPUState.SetSamplerState(stage, 1, 0);
            drawn[pass].assign(64 * 32, 0);
            ASSERT_TRUE(
                GR_D3D_ReadTexturePixels(GR_D3D_GetScreenTexture(), 0, 0, 64, 32, drawn[pass].data()));
            GR_D3D_EndFrame(false);
        }
        // The case draws something recoloured, and the two shaders the same pixels.
        EXPECT_EQ(drawn[1][size_t(2 * 64 + 2)] & 0xFFFFFFu,
                  PaletteShaderTest_Colour(1, int(c.palette)) & 0xFFFFFFu);
        for (int pass : {0, 2})
            for (size_t i = 0; i < drawn[pass].size(); ++i)
                if (drawn[pass][i] != drawn[1][i]) {
                    ADD_FAILURE() << "pass " << pass << ", pixel (" << i % 64 << ", " << i / 64
                                  << "): " << std::hex << drawn[pass][i] << " where the search draws "
                                  << drawn[1][i];
                    break;
                }
        GR_Texture_Free(artId);
        GR_Texture_Free(pageId);
    }
}

// The palette scripts' length test at its edges: a sprite palette of eight rows is short and one
// of nine is not, wherever it lies on its page; a surface's image reaches half a texel past its
// last row, so a surface of seven rows is short and one of eight is not.
TEST(PaletteLength, EightRowsAreShortAndANinthRowIsNot)
{
    struct Case
    {
        const char* what;
        double top, th, bottom;
        bool isShort;
    };
    const double page = 1.0 / 2048;
    const Case cases[] = {
        {"8 rows at the page's top", page / 2, page, 8 * page, true},
        {"9 rows at the page's top", page / 2, page, 9 * page, false},
        {"8 rows low on the page", 1012 * page + page / 2, page, 1020 * page, true},
        {"9 rows low on the page", 1012 * page + page / 2, page, 1021 * page, false},
        {"1 row", page / 2, page, page, true},
        {"a surface of 7 rows", 1.0 / 14, 1.0 / 7, 1 + 1.0 / 14, true},
        {"a surface of 8 rows", 1.0 / 16, 1.0 / 8, 1 + 1.0 / 16, false},
        {"a surface of 3 rows", 1.0 / 6, 1.0 / 3, 1 + 1.0 / 6, true},
    };
    for (const Case& c : cases) EXPECT_EQ(Decks_PaletteIsShort(c.top, c.th, c.bottom), c.isShort) << c.what;
}
