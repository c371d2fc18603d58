/*
 * Checks how shaders get from the data file's SHDR chunk to a draw: loading, lookup by name,
 * uniform writes, input layouts and the fallback for shaders that fail. Helpers describe each
 * stage as a blob, ShaderTest_File writes the blobs into an image in memory, and Shader_LoadChunk
 * reads that image back. The tests then act mostly through the script built-ins and inspect the
 * shader objects, the recorded draws or the console text. ShaderNull uses the null device and its
 * record, while ShaderGl compiles real GLSL and reads back pixels. Selecting a shader is shared
 * state, so uniform writes and draws depend on the last shader_set or shader_reset.
 */
#include "Files/Graphics/Graphics_Shader.h"

#include "Files/Asset/Asset_Registry.h"
#include "Files/Graphics/Graphics_Texture.h"
#include "Files/Graphics_API/Graphics_API.h"
#include "Files/Graphics_API/Graphics_View.h"
#include "Files/Graphics_API/ShaderM.h"
#include "Files/Graphics_API/TexturesM.h"
#include "Files/Graphics_API/VertexBuilderM.h"
#include "harness/Harness_Call.h"
#include "support/GpuEngine.h"
#include "support/GpuGolden.h"
#include "support/Test_Values.h"

#include "datafile/DataFile_Shaders.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {
// The block is 5 matrices of 64 bytes, 320 in all, and the three inputs sit at locations 0 to 2.
// ShaderTest_VertexBlob repeats these facts by hand, so a change here needs the same change there.
const char* const kShaderTestVS =
    "#version 330 core\n"
    "layout(std140) uniform VSConstants { mat4 qb_Matrices[5]; };\n"
    "layout(location = 0) in vec3 in_Position;\n"
    "layout(location = 1) in vec4 in_Colour;\n"
    "layout(location = 2) in vec2 in_TextureCoord;\n"
    "out vec4 v_colour; out vec2 v_uv;\n"
    "void main() { gl_Position = qb_Matrices[4] * vec4(in_Position, 1.0);\n"
    "  v_colour = in_Colour; v_uv = in_TextureCoord; }\n";

// In std140 each element of a vec2 array starts on a 16-byte boundary, so u_offsets lies at bytes
// 16, 32 and 48 of the block. The leading "_" of _u_tint and the "sampler__" of sampler__mask are
// there for the lookup test, which finds both names without them.
const char* const kShaderTestPS =
    "#version 330 core\n"
    "layout(std140) uniform PSConstants { vec4 _u_tint; vec2 u_offsets[3]; };\n"
    "uniform sampler2D qb_BaseTexture;\n"
    "uniform sampler2D sampler__mask;\n"
    "in vec4 v_colour; in vec2 v_uv; out vec4 o;\n"
    "void main() { o = texture(qb_BaseTexture, v_uv) * v_colour * _u_tint\n"
    "  + vec4(u_offsets[2], 0.0, 0.0) * texture(sampler__mask, v_uv).a; }\n";

// Pairs kShaderTestVS with the tables that describe it; the loader takes block sizes and uniform
// offsets from these tables.
std::vector<uint8_t> ShaderTest_VertexBlob()
{
    TShaderBlobDesc d;
    d.buffers = {{"VSConstants", 0, 320}};
    d.uniforms = {{"qb_Matrices", 0, 0, 320, 3, 4, 4, 5}};
    d.inputs = {{"POSITION", 0}, {"COLOR", 0}, {"TEXCOORD", 0}};
    d.source = kShaderTestVS;
    return DataFile_MakeShaderBlob(d);
}

// Takes the source apart from the tables, so a test can pass GLSL that does not compile under an
// otherwise valid description. The size of u_offsets is 40 because the last element takes just its
// 8 bytes: 16 + 16 + 8. Starting at byte 16, it ends the block at 56.
std::vector<uint8_t> ShaderTest_PixelBlob(const char* source)
{
    TShaderBlobDesc d;
    d.buffers = {{"PSConstants", 0, 56}};
    d.uniforms = {{"_u_tint", 0, 0, 16, 3, 4, 1, 0}, {"u_offsets", 0, 16, 40, 3, 2, 1, 3}};
    d.samplers = {{"qb_BaseTexture", 0}, {"sampler__mask", 1}};
    d.source = source;
    return DataFile_MakeShaderBlob(d);
}

// Stands where a stage's blob would be: compiler text with its terminating zero, which the + 1
// copies.
std::vector<uint8_t> ShaderTest_Message(const char* text)
{
    return std::vector<uint8_t>(text, text + std::strlen(text) + 1);
}

// Builds a file holding only the shader chunk and reads it; the image stays with the fixture.
class ShaderTest_File
{
public:
    // Returns false with the reason in why, whether the writer or the loader refuses. The chunk's
    // length is read from the four bytes just before its payload. The whole image is passed as
    // well as the chunk, because the offsets in the chunk are checked against the end of the file.
    bool Load(const std::vector<TShaderDesc>& shaders, std::string& why)
    {
        CDataFileWriter w;
        DataFile_WriteSHDR(w, shaders);
        if (!w.Build(m_image, why)) return false;
        const uint32_t at = w.PayloadOffset(DataFile_Tag("SHDR"));
        uint32_t length = 0;
        std::memcpy(&length, m_image.data() + at - 4, 4);
        return Shader_LoadChunk(m_image.data() + at, length, m_image.data(), m_image.size(), why);
    }
    std::vector<uint8_t> m_image;
};

// A shader both stages of which load; its attribute names follow the order of the vertex blob's
// inputs.
TShaderDesc ShaderTest_Good(const char* name)
{
    TShaderDesc s;
    s.name = name;
    s.vertex = ShaderTest_VertexBlob();
    s.pixel = ShaderTest_PixelBlob(kShaderTestPS);
    s.attributes = {"in_Position", "in_Colour", "in_TextureCoord"};
    return s;
}

// Reads one float from the CPU copy of a uniform's buffer. The byte argument counts from the start
// of the uniform, so the second element of u_offsets is at 16, not 8. The shader must have a
// program object, which one with compiler text in place of a blob has not. Uniforms are numbered
// through the vertex stage first: 0 is qb_Matrices, 1 _u_tint, 2 u_offsets.
float ShaderTest_FloatAt(int shader, int uniform, int byte)
{
    ShaderObject* o = ShaderObject_Get(Shader_Get(shader)->m_object);
    const ShaderUniform& u = o->m_uniforms[size_t(uniform)];
    float f;
    std::memcpy(&f, o->m_buffers[size_t(u.buffer)].copy.data() + u.offset + byte, 4);
    return f;
}

// Loads a fresh table before each test, with entries in the order gap, sh_tint, gap, sh_broken.
// Gaps take no index, so the tests address sh_tint as 0 and sh_broken as 1.
class ShaderNull : public GpuNullEngineTest
{
protected:
    static void SetUpTestSuite() { Harness_Start(); }
    void SetUp() override
    {
        GpuNullEngineTest::SetUp();
        TShaderDesc gap;
        gap.present = false;
        TShaderDesc message;
        message.name = "sh_broken";
        // Only the pixel stage carries text, which is why the failing stage is later expected to
        // be 1.
        message.pixel = ShaderTest_Message("ERROR: 0:3: 'vec5' : undeclared identifier");
        std::string why;
        ASSERT_TRUE(m_file.Load({gap, ShaderTest_Good("sh_tint"), gap, message}, why)) << why;
    }
    ShaderTest_File m_file;
};
}  // namespace

TEST_F(ShaderNull, TableSkipsEmptyEntriesAndKeepsCompilerMessages)
{
    // Four entries were written, but the two gaps are not counted.
    ASSERT_EQ(Shader_Count(), 2);
    EXPECT_EQ(Shader_FindByName("sh_tint"), 0);
    EXPECT_EQ(Shader_FindByName("sh_broken"), 1);
    EXPECT_EQ(Shader_FindByName("nope"), -1);
    CValueHolder found;
    EXPECT_TRUE(Asset_FindByName("sh_broken", found.Get()));  // the lookup of any asset by name
    EXPECT_EQ(Test_Print(found.Get()), "1");
    EXPECT_EQ(Test_Print(Test_CallBuiltin("shader_get_name", {Test_Real(1)}).Get()), "sh_broken");
    EXPECT_EQ(Test_Print(Test_CallBuiltin("shader_is_compiled", {Test_Real(0)}).Get()), "1");
    EXPECT_EQ(Test_Print(Test_CallBuiltin("shader_is_compiled", {Test_Real(1)}).Get()), "0");
    const CShader* broken = Shader_Get(1);
    EXPECT_EQ(broken->m_error, "ERROR: 0:3: 'vec5' : undeclared identifier");
    EXPECT_EQ(broken->m_failingStage, 1);
    // No program object exists for a shader that carries an error, yet its entry stays in the
    // table and can be found by name.
    EXPECT_EQ(broken->m_object, -1);
    EXPECT_EQ(Shader_Get(0)->m_attributes.size(), 3u);

    CErrorRecorder errors;
    // Index 2 is the first past the end, though the file's table has four entries.
    Test_CallBuiltin("shader_get_name", {Test_Real(2)});
    EXPECT_EQ(errors.Text(), "Illegal shader index 2");
    errors.Clear();
    Test_CallBuiltin("shader_set", {Test_Real(5)});
    EXPECT_EQ(errors.Text(), "Illegal shader handle");
    errors.Clear();
    // Selecting the broken shader raises its text; draws then use the built-in programs.
    Test_CallBuiltin("shader_set", {Test_Real(1)});
    EXPECT_EQ(errors.Text(), "ERROR: 0:3: 'vec5' : undeclared identifier");
    uint32_t program = 0, layout = 0;
    // False tells the caller to draw with the built-in programs, even though a shader was
    // selected.
    EXPECT_FALSE(Shader_GetDrawObjects(kVertexFormatPosColourTex, program, layout));
    Test_CallBuiltin("shader_reset", {});
}

// A name matches with or without its prefix and gives the same index. An undeclared name yields
// -1, whereas a shader index outside the table raises an error.
TEST_F(ShaderNull, LookupsAcceptTheDeclaredPrefixes)
{
    EXPECT_EQ(Test_Print(Test_CallBuiltin("shader_get_uniform", {Test_Real(0), Test_Str("u_tint")}).Get()),
              "1");
    EXPECT_EQ(Test_Print(Test_CallBuiltin("shader_get_uniform", {Test_Real(0), Test_Str("_u_tint")}).Get()),
              "1");
    EXPECT_EQ(Test_Print(Test_CallBuiltin("shader_get_uniform", {Test_Real(0), Test_Str("none")}).Get()),
              "-1");
    EXPECT_EQ(
        Test_Print(Test_CallBuiltin("shader_get_sampler_index", {Test_Real(0), Test_Str("mask")}).Get()),
        "1");
    EXPECT_EQ(
        Test_Print(
            Test_CallBuiltin("shader_get_sampler_index", {Test_Real(0), Test_Str("qb_BaseTexture")}).Get()),
        "0");
    CErrorRecorder errors;
    Test_CallBuiltin("shader_get_uniform", {Test_Real(9), Test_Str("u_tint")});
    EXPECT_EQ(errors.Text(), "Illegal shader handle");
}

TEST_F(ShaderNull, UniformWritesGoToTheShaderJustSet)
{
    Test_CallBuiltin("shader_set", {Test_Real(0)});
    EXPECT_EQ(Test_Print(Test_CallBuiltin("shader_current", {}).Get()), "0");
    // The first argument is the uniform's index and the rest are values. Two values into a
    // four-float uniform fill bytes 0 to 7 and leave the others as they were.
    Test_CallBuiltin("shader_set_uniform_f", {Test_Real(1), Test_Real(0.5), Test_Real(0.25)});
    EXPECT_FLOAT_EQ(ShaderTest_FloatAt(0, 1, 0), 0.5f);
    EXPECT_FLOAT_EQ(ShaderTest_FloatAt(0, 1, 4), 0.25f);
    EXPECT_FLOAT_EQ(ShaderTest_FloatAt(0, 1, 8), 0.0f);  // two values written
    Test_CallBuiltin("shader_set_uniform_f", {Test_Real(1)});
    EXPECT_FLOAT_EQ(ShaderTest_FloatAt(0, 1, 0), 0.5f);  // none written

    // A float2 array of three elements spreads six floats over 16-byte registers.
    CValueHolder six =
        Test_Array({{Test_Real(1), Test_Real(2), Test_Real(3), Test_Real(4), Test_Real(5), Test_Real(6)}});
    Test_CallBuiltin("shader_set_uniform_f_array", {Test_Real(2), six});
    for (auto [byte, want] : {std::pair{0, 1.0f}, {4, 2.0f}, {16, 3.0f}, {20, 4.0f}, {32, 5.0f}, {36, 6.0f}})
        EXPECT_FLOAT_EQ(ShaderTest_FloatAt(0, 2, byte), want) << byte;
    // Eight floats are more than the six that three float2 elements hold. The write is refused
    // whole and logged, not raised as an error, so the first float stays 1 and does not become 9.
    CValueHolder eight = Test_Array({{Test_Real(9), Test_Real(9), Test_Real(9), Test_Real(9), Test_Real(9),
                                      Test_Real(9), Test_Real(9), Test_Real(9)}});
    GpuRecordingConsole output;
    // The recording console is a local object, so the global pointer has to be put back before the
    // test ends.
    tagIConsole* saved = g_outputConsole;
    g_outputConsole = &output;
    Test_CallBuiltin("shader_set_uniform_f_array", {Test_Real(2), eight});
    g_outputConsole = saved;
    EXPECT_EQ(output.m_text, "Trying to set too much data for shader uniform u_offsets...\n");
    EXPECT_FLOAT_EQ(ShaderTest_FloatAt(0, 2, 0), 1.0f);

    CErrorRecorder errors;
    Test_CallBuiltin("shader_set_uniform_f_array", {Test_Real(2), Test_Real(3)});
    EXPECT_EQ(errors.Text(), "Illegal argument type");
    errors.Clear();
    // Six values do not fill a single matrix of 16, so the count is an error here, unlike the
    // surplus values of MatrixArrayOfTwentyValuesSetsOneMatrix.
    Test_CallBuiltin("shader_set_uniform_matrix_array", {Test_Real(0), six});
    EXPECT_EQ(errors.Text(), "Illegal array count");
    // Back to the built-in programs either way.
    Test_CallBuiltin("shader_set", {Test_Real(-1)});
    EXPECT_EQ(Test_Print(Test_CallBuiltin("shader_current", {}).Get()), "-1");
    EXPECT_EQ(Shader_GetCurrent(), nullptr);
}

// A block both stages declare under one name and size is one buffer of the program, so a write
// reaches both stages; a block of the same name and another size stays the stage's own. A
// sampler both stages name is the pixel stage's.
TEST_F(ShaderNull, BlocksAndSamplersBothStagesDeclareAreOne)
{
    // The vertex stage gets PSConstants in slot 1 and the pixel stage in slot 0, so the match must
    // rest on name and size, not on the slot. Other has 16 bytes in one and 32 in the other and
    // must stay apart. Neither source text declares Other: the merge works from the tables.
    TShaderDesc s = ShaderTest_Good("sh_shared");
    TShaderBlobDesc vd;
    vd.buffers = {{"VSConstants", 0, 320}, {"PSConstants", 1, 56}, {"Other", 2, 16}};
    vd.uniforms = {{"qb_Matrices", 0, 0, 320, 3, 4, 4, 5},
                   {"_u_tint", 1, 0, 16, 3, 4, 1, 0},
                   {"u_other", 2, 0, 16, 3, 4, 1, 0}};
    vd.samplers = {{"sampler__mask", 0}};
    vd.inputs = {{"POSITION", 0}, {"COLOR", 0}, {"TEXCOORD", 0}};
    vd.source = kShaderTestVS;
    s.vertex = DataFile_MakeShaderBlob(vd);
    TShaderBlobDesc pd;
    pd.buffers = {{"PSConstants", 0, 56}, {"Other", 1, 32}};
    pd.uniforms = {{"_u_tint", 0, 0, 16, 3, 4, 1, 0},
                   {"u_offsets", 0, 16, 40, 3, 2, 1, 3},
                   {"u_wide", 1, 16, 16, 3, 4, 1, 0}};
    pd.samplers = {{"qb_BaseTexture", 0}, {"sampler__mask", 1}};
    pd.source = kShaderTestPS;
    s.pixel = DataFile_MakeShaderBlob(pd);
    ShaderTest_File file;
    std::string why;
    // Loading replaces the table the fixture made, so index 0 is now sh_shared.
    ASSERT_TRUE(file.Load({s}, why)) << why;
    const ShaderObject* o = ShaderObject_Get(Shader_Get(0)->m_object);
    ASSERT_NE(o, nullptr);
    // Three vertex blocks and two pixel blocks, less the one they share, make four.
    ASSERT_EQ(o->m_buffers.size(), 4u);  // VSConstants, PSConstants once, Other twice
    // Gives -1 for a name not found, so a failed lookup shows as a wrong number instead of
    // indexing the uniforms with -1.
    auto bufferOf = [o](const char* name) {
        const int u = ShaderObject_GetUniform(o, name);
        return u < 0 ? -1 : o->m_uniforms[size_t(u)].buffer;
    };
    EXPECT_EQ(bufferOf("u_tint"), 1);
    EXPECT_EQ(bufferOf("u_offsets"), 1);
    EXPECT_EQ(bufferOf("u_other"), 2);
    // The vertex stage's blocks take 0 to 2, so the pixel stage's own Other comes after them as 3.
    EXPECT_EQ(bufferOf("u_wide"), 3);
    // The vertex stage names this sampler at slot 0 and the pixel stage at slot 1; the answer 1
    // shows that the pixel stage's wins.
    EXPECT_EQ(
        Test_Print(Test_CallBuiltin("shader_get_sampler_index", {Test_Real(0), Test_Str("mask")}).Get()),
        "1");
}

TEST_F(ShaderNull, MatrixArrayOfTwentyValuesSetsOneMatrix)
{
    Shader_Set(0);
    CValueHolder twenty =
        Test_Array({{Test_Real(1),  Test_Real(2),  Test_Real(3),  Test_Real(4),  Test_Real(5),
                     Test_Real(6),  Test_Real(7),  Test_Real(8),  Test_Real(9),  Test_Real(10),
                     Test_Real(11), Test_Real(12), Test_Real(13), Test_Real(14), Test_Real(15),
                     Test_Real(16), Test_Real(17), Test_Real(18), Test_Real(19), Test_Real(20)}});
    Test_CallBuiltin("shader_set_uniform_matrix_array", {Test_Real(0), twenty});
    // Byte 60 is the sixteenth float, the last of the first matrix. The values 17 to 20 do not
    // fill another matrix and are dropped; had they been written, byte 64 would hold 17.
    EXPECT_FLOAT_EQ(ShaderTest_FloatAt(0, 0, 60), 16.0f);
    // The second matrix is still the projection the shader was given when it was applied.
    Matrix projection;
    GR_D3D_GetMatrix(kMatrixProjection, projection);
    EXPECT_FLOAT_EQ(ShaderTest_FloatAt(0, 0, 64), projection.m[0]);
    Shader_Reset();
}

// The position and colour format has no texture coordinate, which the shader's third input needs.
TEST_F(ShaderNull, MismatchedLayoutIsLoggedOnceAndNothingDraws)
{
    Shader_Set(0);
    ClearRecord();
    m_console.m_text.clear();
    const int before = int(m_gpu->m_draws.size());
    for (int i = 0; i < 2; ++i) {
        auto* v = static_cast<VertexPosColour*>(
            GR_D3D_AllocVerts(kPrimTriangleList, nullptr, kVertexFormatPosColour, 3));
        std::memset(v, 0, 3 * sizeof *v);
        // Flushing inside the loop makes each triangle a draw of its own, so the second one meets
        // the layout already known to fail. The layout message therefore appears once and the draw
        // message twice.
        GR_D3D_FlushBatch();
    }
    EXPECT_EQ(int(m_gpu->m_draws.size()), before);
    EXPECT_EQ(m_console.m_text,
              "Could not generate input layout (is there a mismatch between your shader and vertex format?)\n"
              "Draw failed due to invalid input layout\n"
              "Draw failed due to invalid input layout\n");
    // The 24-byte format feeds every input: the shader's own program draws it.
    auto* t = static_cast<VertexPosColourTex*>(
        GR_D3D_AllocVerts(kPrimTriangleList, nullptr, kVertexFormatPosColourTex, 3));
    std::memset(t, 0, 3 * sizeof *t);
    GR_D3D_FlushBatch();
    ASSERT_EQ(int(m_gpu->m_draws.size()), before + 1);
    // Comparing programs shows that the draw went through the user shader and not through a
    // built-in one.
    EXPECT_EQ(m_gpu->m_draws.back().draw.program, ShaderObject_Get(Shader_Get(0)->m_object)->m_program);
    Shader_Reset();
}

// Each case builds a valid chunk and then damages it in one way, either by shortening the length
// passed in or by overwriting an offset in the image.
TEST(ShaderChunk, DamagedChunksAreRefused)
{
    struct Case
    {
        const char* name;
        size_t cut;          // bytes of the payload kept (0: all)
        uint32_t badOffset;  // written over the first entry offset when non-zero
        const char* why;
    };
    // Three bytes are too few for the four-byte count that opens the payload. The offset
    // 0xFFFFFF00 lies far beyond the end of so small an image.
    const Case cases[] = {
        {"count runs past the chunk", 3, 0, "SHDR: the shader count runs past the chunk"},
        {"record outside the file", 0, 0xFFFFFF00u, "SHDR: a shader record runs past the end of the file"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CDataFileWriter w;
        DataFile_WriteSHDR(w, {ShaderTest_Good("sh")});
        std::vector<uint8_t> image;
        std::string why;
        ASSERT_TRUE(w.Build(image, why));
        const uint32_t at = w.PayloadOffset(DataFile_Tag("SHDR"));
        uint32_t length = 0;
        std::memcpy(&length, image.data() + at - 4, 4);
        if (c.cut) length = uint32_t(c.cut);
        // The first entry offset follows the four-byte count, hence + 4.
        if (c.badOffset) std::memcpy(image.data() + at + 4, &c.badOffset, 4);
        why.clear();
        EXPECT_FALSE(Shader_LoadChunk(image.data() + at, length, image.data(), image.size(), why));
        EXPECT_EQ(why, c.why);
        // A refused chunk leaves no shaders behind.
        EXPECT_EQ(Shader_Count(), 0);
    }
}

namespace {
class ShaderGl : public GpuGlEngineTest
{
protected:
    static void SetUpTestSuite() { Harness_Start(); }
};
}  // namespace

TEST_F(ShaderGl, UserShaderTintsAndFailedShaderFallsBack)
{
    if (!m_ready) return;
    TShaderDesc bad = ShaderTest_Good("sh_bad");
    // GLSL has no vec5, so the driver rejects this stage although its tables are valid.
    bad.pixel = ShaderTest_PixelBlob("#version 330 core\nout vec4 o; void main() { o = vec5(1.0); }\n");
    ShaderTest_File file;
    std::string why;
    // The load still succeeds: a stage that fails to compile is an error of that shader and does
    // not refuse the chunk.
    ASSERT_TRUE(file.Load({ShaderTest_Good("sh_tint"), bad}, why)) << why;
    EXPECT_EQ(Shader_Get(0)->m_error, "");
    EXPECT_EQ(Shader_Get(1)->m_error, "Pixel shader not compatible with this device");
    EXPECT_NE(m_console.m_text.find("gl: pixel shader"), std::string::npos) << m_console.m_text;

    const uint32_t white = 0xFFFFFFFFu;
    // With one white texel, the result is the vertex colour times the tint. The mask term adds
    // nothing, as u_offsets is never written here and stays zero.
    const int id = GR_Texture_CreateFromPixels(1, 1, reinterpret_cast<const uint8_t*>(&white), 4);
    ASSERT_TRUE(GR_D3D_StartFrame());
    GR_D3D_Clear(0xFF000000u, 1.0f, 0, 3);
    CErrorRecorder errors;
    Test_CallBuiltin("shader_set", {Test_Real(0)});
    CValueHolder tint = Test_CallBuiltin("shader_get_uniform", {Test_Real(0), Test_Str("u_tint")});
    Test_CallBuiltin("shader_set_uniform_f",
                     {tint, Test_Real(1), Test_Real(0.5), Test_Real(0), Test_Real(1)});
    // Covers 4 to 28 in both directions, so the sample taken at (16, 16) is in its middle. The
    // four squares fill the quarters of the 64 x 64 screen in the same way.
    GR_Texture_Draw(id, 0, 0, 4, 4, 24, 24, 0, 0xFFFFFF, 1.0f);
    // A uniform set later changes the next draws only.
    Test_CallBuiltin("shader_set_uniform_f", {tint, Test_Real(0), Test_Real(0), Test_Real(1), Test_Real(1)});
    // The first square must keep the old tint even though both draws use the same texture and
    // shader, so the uniform write may not reach back into vertices already batched.
    GR_Texture_Draw(id, 0, 0, 36, 4, 24, 24, 0, 0xFFFFFF, 1.0f);
    // The broken shader reports its text and the built-in programs draw plain white.
    Test_CallBuiltin("shader_set", {Test_Real(1)});
    GR_Texture_Draw(id, 0, 0, 4, 36, 24, 24, 0, 0xFFFFFF, 1.0f);
    Test_CallBuiltin("shader_reset", {});
    GR_Texture_Draw(id, 0, 0, 36, 36, 24, 24, 0, 0x00FF00, 1.0f);
    std::vector<uint32_t> px(64 * 64, 0);
    // The screen texture is read before the frame ends, while it still holds the four squares.
    ASSERT_TRUE(GR_D3D_ReadTexturePixels(GR_D3D_GetScreenTexture(), 0, 0, 64, 64, px.data()));
    GR_D3D_EndFrame(false);
    // The text appears once, from selecting shader 1; neither the good shader nor the reset adds
    // to it.
    EXPECT_EQ(errors.Text(), "Pixel shader not compatible with this device");
    // Pixels hold red in the lowest byte. The tint 1, 0.5, 0, 1 on white gives red FF, green 80
    // and blue 00, read as 0xFF0080FF.
    EXPECT_EQ(px[16 * 64 + 16], 0xFF0080FFu);
    EXPECT_EQ(px[16 * 64 + 48], 0xFFFF0000u);
    EXPECT_EQ(px[48 * 64 + 16], 0xFFFFFFFFu);
    EXPECT_EQ(px[48 * 64 + 48], 0xFF00FF00u);
    std::string message;
    // The samples above test one point in each square; the stored image also covers the edges and
    // the background.
    EXPECT_TRUE(GpuGolden_Compare(ZV_SOURCE_DIR, ZV_BINARY_DIR, "graphics", "user_shader_tint", px, 64, 64, 2,
                                  message))
        << message;
}
