// The matrix members against the back end's matrices, on the null GPU.
#include "Files/Code/Code_Function.h"
#include "Files/Code/Code_Value.h"
#include "Files/Function/Function_D3D.h"
#include "Files/Graphics/Graphics_Shader.h"
#include "Files/Graphics/Graphics_Texture.h"
#include "Files/Graphics_API/Graphics_API.h"
#include "Files/Graphics_API/TexturesM.h"
#include "Files/Sprite/Sprite_Main.h"
#include "Main/QuillbornM.h"
#include "harness/Harness_Call.h"
#include "os/Folders.h"
#include "support/GpuEngine.h"
#include "support/GpuGolden.h"
#include "support/Test_LoadedFile.h"
#include "support/Test_Values.h"

#include "datafile/DataFile_Shaders.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace {
class MatrixBuiltinsNull : public GpuNullEngineTest
{
protected:
    static void SetUpTestSuite() { Harness_Start(); }
};
std::string Line(const std::vector<std::string>& words)
{
    const THarnessResult r = Harness_Call(words);
    EXPECT_TRUE(r.errors.empty()) << words[0];
    return r.line;
}
}  // namespace

// An identity view and a 640 x 480 orthographic projection put the left plane at x = -320.
TEST_F(MatrixBuiltinsNull, FrustumFollowsTheViewAndProjection)
{
    Line({"matrix_set", "r:0", "a:r:1,r:0,r:0,r:0,r:0,r:1,r:0,r:0,r:0,r:0,r:1,r:0,r:0,r:0,r:0,r:1"});
    Line({"matrix_set", "r:1",
          "a:r:0.003125,r:0,r:0,r:0,r:0,r:0.0041666667,r:0,r:0,r:0,r:0,r:0.005,r:0,r:0,r:0,r:0.5,r:1"});
    EXPECT_EQ(Line({"matrix_get", "r:1"}), "array { { 0.00,0,0,0,0,0.00,0,0,0,0,0.00,0,0,0,0.50,1 },  }");
    EXPECT_EQ(Line({"frustum_build"}), "number 0");
    const struct
    {
        const char *x, *r, *inside;
    } cases[] = {
        {"r:0", "r:1", "number 1"},
        {"r:-10000", "r:1", "number 0"},
        {"r:-319.5", "r:0", "number 1"},
        {"r:-320.5", "r:0", "number 0"},
        {"r:-320.5", "r:1", "number 1"},
        {"r:319.5", "r:0", "number 1"},
        {"r:320.5", "r:0", "number 0"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Line({"frustum_test_sphere", c.x, "r:0", "r:0", c.r}), c.inside) << c.x << " " << c.r;
}

namespace {
// The palette swapper's shader: the base texture's red channel picks a column of the palette
// texture, the row uniform picks the palette, and the frame's uv rectangle (from
// sprite_get_uvs) darkens the frame's lower half.
std::vector<TShaderDesc> D3DTest_PaletteShader()
{
    TShaderBlobDesc vs;
    vs.buffers = {{"VSConstants", 0, 320}};
    vs.uniforms = {{"qb_Matrices", 0, 0, 320, 3, 4, 4, 5}};
    vs.inputs = {{"POSITION", 0}, {"COLOR", 0}, {"TEXCOORD", 0}};
    vs.source = "#version 330 core\n"
                "layout(std140) uniform VSConstants { mat4 qb_Matrices[5]; };\n"
                "layout(location = 0) in vec3 in_Position;\n"
                "layout(location = 1) in vec4 in_Colour;\n"
                "layout(location = 2) in vec2 in_TextureCoord;\n"
                "out vec2 v_uv;\n"
                "void main() { gl_Position = qb_Matrices[4] * vec4(in_Position, 1.0); v_uv = in_TextureCoord; }\n";
    TShaderBlobDesc ps;
    ps.buffers = {{"PSConstants", 0, 32}};
    ps.uniforms = {{"u_uvs", 0, 0, 16, 3, 4, 1, 0}, {"u_row", 0, 16, 4, 3, 1, 1, 0}};
    ps.samplers = {{"qb_BaseTexture", 0}, {"u_palette", 3}};
    ps.source = "#version 330 core\n"
                "layout(std140) uniform PSConstants { vec4 u_uvs; float u_row; };\n"
                "uniform sampler2D qb_BaseTexture;\n"
                "uniform sampler2D u_palette;\n"
                "in vec2 v_uv; out vec4 o;\n"
                "void main() { vec4 base = texture(qb_BaseTexture, v_uv);\n"
                "  float column = floor(base.r * 255.0 / 64.0 + 0.5);\n"
                "  vec3 c = texture(u_palette, vec2((column + 0.5) / 4.0, (u_row + 0.5) / 2.0)).rgb;\n"
                "  float lower = (v_uv.y - u_uvs.y) / (u_uvs.w - u_uvs.y) >= 0.5 ? 0.5 : 1.0;\n"
                "  o = vec4(c * lower, base.a); }\n";
    TShaderDesc s;
    s.name = "sh_palette";
    s.vertex = DataFile_MakeShaderBlob(vs);
    s.pixel = DataFile_MakeShaderBlob(ps);
    s.attributes = {"in_Position", "in_Colour", "in_TextureCoord"};
    return {s};
}

class PaletteSwapGl : public GpuGlEngineTest
{
protected:
    // The GPU members come with version-2 projects; the test process registered its
    // built-ins as a legacy one, so they are added here once.
    static void SetUpTestSuite()
    {
        Harness_Start();
        int32_t id = -1;
        if (Code_Function_Find("gpu_set_blendmode_ext", &id)) return;
        const bool saved = g_loader.version2;
        g_loader.version2 = true;
        D3D_RegisterFunctions();
        g_loader.version2 = saved;
    }
    bool LoadShader(std::string& why)
    {
        CDataFileWriter w;
        DataFile_WriteSHDR(w, D3DTest_PaletteShader());
        if (!w.Build(m_shaderImage, why)) return false;
        const uint32_t at = w.PayloadOffset(DataFile_Tag("SHDR"));
        uint32_t length = 0;
        std::memcpy(&length, m_shaderImage.data() + at - 4, 4);
        return Shader_LoadChunk(m_shaderImage.data() + at, length, m_shaderImage.data(), m_shaderImage.size(), why);
    }
    std::vector<uint8_t> m_shaderImage;
};
}  // namespace

TEST_F(PaletteSwapGl, ASpriteRecolouredIntoASurfaceMatchesItsImage)
{
    if (!m_ready) return;
    std::string why;
    ASSERT_TRUE(LoadShader(why)) << why;
    ASSERT_EQ(Shader_Get(0)->m_error, "");
    // The page: an 8 x 8 frame at (8, 0) of four columns of palette indices 0..3 in red, with
    // a transparent top row; the left half of the page is another frame's.
    std::vector<uint32_t> page(16 * 8, 0xFF808080u);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x) page[size_t(y * 16 + 8 + x)] = y == 0 ? 0u : 0xFF000000u | uint32_t(x / 2 * 64);
    const std::string dir = Folders_Temp() + "zv-palette-swap/";
    std::filesystem::create_directories(dir);
    ASSERT_TRUE(GpuGolden_WritePng(dir + "page.png", page, 16, 8));
    CLoadedFile file("gen8 bv=15 major=1\ntxtr flags=0 file=" + dir +
                     "page.png\ntpag 8 0 8 8 0 0 8 8 8 8 0\nsprite spr_ship width=8 height=8 frames=0\n");
    const size_t size = file.Bytes().size();
    ASSERT_TRUE(TPAG_Load(file.Payload("TPAG"), file.Length("TPAG"), file.Image(), size));
    ASSERT_TRUE(TXTR_Load(file.Payload("TXTR"), file.Length("TXTR"), file.Image(), size));
    ASSERT_TRUE(Sprite_Load(file.Payload("SPRT"), file.Length("SPRT"), file.Image()));
    // Two palettes of four colours: row 0 warm, row 1 cool.
    const uint32_t palette[8] = {0xFF0000FFu, 0xFF0080FFu, 0xFF00FFFFu, 0xFFFFFFFFu,
                                 0xFFFF0000u, 0xFFFF8000u, 0xFFFFFF00u, 0xFF00FF00u};
    const int paletteTexture = GR_Texture_CreateFromPixels(4, 2, reinterpret_cast<const uint8_t*>(palette), 32);

    CErrorRecorder errors;
    CValueHolder uvs = Test_CallBuiltin("sprite_get_uvs", {Test_Real(0), Test_Real(0)});
    ASSERT_EQ(Test_Print(uvs.Get()), "{ { 0.50,0,1,1,0,0,1,1 },  }");
    const int stage = int(Test_CallBuiltin("shader_get_sampler_index", {Test_Real(0), Test_Str("u_palette")})
                              .Get()
                              ->m_real);
    ASSERT_EQ(stage, 3);
    const int surface = int(Test_CallBuiltin("surface_create", {Test_Real(16), Test_Real(16)}).Get()->m_real);
    ASSERT_TRUE(GR_D3D_StartFrame());
    Test_CallBuiltin("draw_clear_alpha", {Test_Real(0), Test_Real(1)});
    Test_CallBuiltin("surface_set_target", {Test_Real(surface)});
    Test_CallBuiltin("draw_clear_alpha", {Test_Real(0x404040), Test_Real(1)});
    // Colour only, no blending, point-sampled palette: the surface keeps its own alpha.
    Test_CallBuiltin("gpu_set_colorwriteenable", {Test_Real(1), Test_Real(1), Test_Real(1), Test_Real(0)});
    Test_CallBuiltin("gpu_set_blendmode_ext", {Test_Real(2), Test_Real(1)});
    Test_CallBuiltin("gpu_set_texfilter_ext", {Test_Real(stage), Test_Real(0)});
    Test_CallBuiltin("shader_set", {Test_Real(0)});
    Test_CallBuiltin("texture_set_stage", {Test_Real(stage), Test_Real(paletteTexture)});
    CValueHolder u = Test_CallBuiltin("shader_get_uniform", {Test_Real(0), Test_Str("u_uvs")});
    const RefArrayRow& row = uvs.Get()->m_arr->m_rows[0];
    Test_CallBuiltin("shader_set_uniform_f", {u, CValueHolder(row.m_items[0]), CValueHolder(row.m_items[1]),
                                              CValueHolder(row.m_items[2]), CValueHolder(row.m_items[3])});
    CValueHolder rowUniform = Test_CallBuiltin("shader_get_uniform", {Test_Real(0), Test_Str("u_row")});
    Test_CallBuiltin("shader_set_uniform_f", {rowUniform, Test_Real(0)});
    Test_CallBuiltin("draw_sprite", {Test_Real(0), Test_Real(0), Test_Real(0), Test_Real(0)});
    Test_CallBuiltin("shader_set_uniform_f", {rowUniform, Test_Real(1)});
    Test_CallBuiltin("draw_sprite", {Test_Real(0), Test_Real(0), Test_Real(8), Test_Real(8)});
    Test_CallBuiltin("shader_reset", {});
    Test_CallBuiltin("gpu_set_colorwriteenable", {Test_Real(1), Test_Real(1), Test_Real(1), Test_Real(1)});
    Test_CallBuiltin("gpu_set_blendmode", {Test_Real(0)});
    Test_CallBuiltin("surface_reset_target", {});
    Test_CallBuiltin("draw_surface_ext",
                     {Test_Real(surface), Test_Real(0), Test_Real(0), Test_Real(4), Test_Real(4), Test_Real(0),
                      Test_Real(0xFFFFFF), Test_Real(1)});
    std::vector<uint32_t> px(64 * 64, 0);
    ASSERT_TRUE(GR_D3D_ReadTexturePixels(GR_D3D_GetScreenTexture(), 0, 0, 64, 64, px.data()));
    GR_D3D_EndFrame(false);
    EXPECT_EQ(errors.Text(), "");
    // Each frame's top row is transparent: with blending off its colour still replaces the
    // surface's grey, and with alpha writes off the surface stays opaque there.
    EXPECT_EQ(px[1 * 64 + 1], 0xFF0000FFu);
    EXPECT_EQ(px[9 * 64 + 1], 0xFF0000FFu);    // warm palette, column 0
    EXPECT_EQ(px[40 * 64 + 60], 0xFF00FF00u);  // cool palette, column 3
    EXPECT_EQ(px[60 * 64 + 60], 0xFF008000u);  // its lower half, darkened through the frame's uvs
    EXPECT_EQ(px[9 * 64 + 57], 0xFF404040u);   // the surface around the frames
    std::string message;
    EXPECT_TRUE(GpuGolden_Compare(ZV_SOURCE_DIR, ZV_BINARY_DIR, "graphics", "palette_swap", px, 64, 64, 2, message))
        << message;
    Test_CallBuiltin("surface_free", {Test_Real(surface)});
    Sprite_Free();
    std::filesystem::remove_all(dir);
}
