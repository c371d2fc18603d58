// 3D models through their built-ins: the text form in files and buffers, and drawing through
// recordings on the null GPU.
#include "Files/Graphics/Graphics_3D_Model.h"

#include "Files/Buffer/Buffer_Manager.h"
#include "Files/Buffer/IBuffer.h"
#include "Files/Graphics/Graphics_Draw.h"
#include "Files/Graphics/Graphics_Texture.h"
#include "Files/Graphics_API/GraphicsRecorder.h"
#include "Files/Graphics_API/VertexBuilderM.h"
#include "harness/Harness_Call.h"
#include "support/GpuEngine.h"
#include "support/Test_SaveArea.h"
#include "support/Test_Values.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {
// Calls the d3d_model_* built-ins by name, then looks into the C3DModel behind the returned id to
// see what the calls left there. SampleModel's six commands feed the save, load and draw tests,
// whose command indexes and vertex counts follow from it. Models, buffers and the draw colour are
// shared engine state, so SetUp resets the colour and alpha, and TearDown frees the models and
// buffers. The draw tests set the replay count beside the recorded vertices to tell a recording
// that was reused or recoloured from one that was built again.
class ModelBuiltins : public GpuNullEngineTest
{
protected:
    static void SetUpTestSuite() { Harness_Start(); }
    void SetUp() override
    {
        GpuNullEngineTest::SetUp();
        // Recordings take in the current draw colour, so a green left by one test would change the
        // vertex colours the next one expects.
        GR_Draw_SetColour(0xFFFFFF);
        GR_Draw_SetAlpha(1);
    }
    void TearDown() override
    {
        // Models go before the base fixture does, since their recordings may still hold vertex
        // buffers.
        Model_FreeAll();
        Buffer_FreeAll();
        GpuNullEngineTest::TearDown();
    }
    static CValueHolder Call(const char* name, std::initializer_list<CValueHolder> args)
    {
        return Test_CallBuiltin(name, args);
    }
    static int NewModel() { return int(Call("d3d_model_create", {}).Get()->m_real); }
    // A closed 24-step cylinder and a list triangle of a coloured vertex (colour 255, alpha
    // 0.5) and two plain ones.
    static int SampleModel()
    {
        // Tests index the commands by this order: 0 the cylinder, 1 the primitive begin, 2 the
        // coloured vertex, 3 and 4 the plain ones, 5 the end.
        const int m = NewModel();
        const CValueHolder id = Test_Real(m);
        // The ten values after the id land in p[0] to p[9] in this order, so the 20 is p[5], the
        // closed flag p[8] and the step count p[9].
        Call("d3d_model_cylinder",
             {id, Test_Real(0), Test_Real(0), Test_Real(0), Test_Real(10), Test_Real(10), Test_Real(20),
              Test_Real(1), Test_Real(2), Test_Bool(1), Test_Real(24)});
        Call("d3d_model_primitive_begin", {id, Test_Real(kPrimTriangleList)});
        Call("d3d_model_vertex_colour",
             {id, Test_Real(1.5), Test_Real(-2), Test_Real(3), Test_Real(255), Test_Real(0.5)});
        Call("d3d_model_vertex", {id, Test_Real(4), Test_Real(5), Test_Real(6)});
        Call("d3d_model_vertex", {id, Test_Real(7), Test_Real(8), Test_Real(9)});
        Call("d3d_model_primitive_end", {id});
        return m;
    }
    int Draws()
    {
        // Draws may still wait in the batch, so it is flushed before the count; clearing the
        // record lets the next call count from zero.
        GR_D3D_FlushBatch();
        const int n = int(m_gpu->m_draws.size());
        ClearRecord();
        return n;
    }
};

TEST_F(ModelBuiltins, FilesRoundTripInTheirTextForm)
{
    CTestSaveArea area("models");
    const int m = SampleModel();
    Call("d3d_model_save", {Test_Real(m), Test_Str("shapes/one.d3d")});
    const std::string text = CTestSaveArea::Slurp(area.Area() + "shapes/one.d3d");
    EXPECT_EQ(text.substr(0, 8), "100\r\n6\r\n");
    // A line is the command kind, then a blank and ten columns for each value, with four decimals.
    // Whole numbers are written the same way: the closed flag as 1.0000, the 24 steps as 24.0000.
    EXPECT_NE(
        text.find("11     0.0000     0.0000     0.0000    10.0000    10.0000    20.0000     1.0000     2.0000"
                  "     1.0000    24.0000\r\n"),
        std::string::npos)
        << text;
    // The line break in front pins the 3 to the start of a line, so it can't match the tail of
    // some other number.
    EXPECT_NE(text.find("\r\n3     1.5000    -2.0000     3.0000   255.0000     0.5000     0.0000"),
              std::string::npos)
        << text;

    const int back = NewModel();
    EXPECT_EQ(Call("d3d_model_load", {Test_Real(back), Test_Str("shapes/one.d3d")}).Get()->m_real, 1.0);
    const C3DModel* loaded = Model_Get(back);
    ASSERT_EQ(loaded->CommandCount(), 6);
    // Six lines give room for exactly six commands, with no spare slots from growing.
    EXPECT_EQ(loaded->CommandCapacity(), 6);
    const ModelCommand& cyl = loaded->Command(0);
    EXPECT_EQ(cyl.kind, kModelCylinder);
    EXPECT_EQ(cyl.p[5].f, 20.0f);
    EXPECT_EQ(cyl.p[8].i, 1);   // closed
    EXPECT_EQ(cyl.p[9].i, 24);  // steps
    const ModelCommand& coloured = loaded->Command(2);
    EXPECT_EQ(coloured.kind, kModelVertexColour);
    // The colour is read as an integer and its neighbours as floats: which member of p[] is valid
    // depends on the command kind and the position.
    EXPECT_EQ(coloured.p[3].i, 255);
    EXPECT_EQ(coloured.p[4].f, 0.5f);
    EXPECT_EQ(loaded->Command(1).p[0].f, float(kPrimTriangleList));
}

// The buffer holds NUL-terminated lines; loading reads the whole block whatever the position.
TEST_F(ModelBuiltins, BuffersRoundTripWithNulSeparatedLines)
{
    const int m = SampleModel();
    // Sixteen bytes hold far less than the text of six commands, so the save has to grow the
    // buffer.
    const int buffer = Buffer_Create(16, 1, 1);
    Call("d3d_model_save_buffer", {Test_Real(m), Test_Real(buffer)});
    IBuffer* b = Buffer_Get(buffer);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->Tell(), 0);
    // Built with an explicit length, because the text holds NULs and a plain C string would end
    // after the first line.
    const std::string bytes(reinterpret_cast<const char*>(b->Data()), size_t(b->UsedSize()));
    const char nul = '\0';
    EXPECT_EQ(bytes.substr(0, 8), std::string("100\n") + nul + "6\n" + nul);
    // Unlike the file form, values here stand one blank apart without padding, and a line ends in
    // a line feed and a NUL with no carriage return.
    EXPECT_NE(bytes.find(std::string(
                             "3 1.5000 -2.0000 3.0000 255.0000 0.5000 0.0000 0.0000 0.0000 0.0000 0.0000\n") +
                         nul),
              std::string::npos);
    b->Seek(0, 40);  // the position does not matter
    const int back = NewModel();
    Call("d3d_model_load_buffer", {Test_Real(back), Test_Real(buffer)});
    EXPECT_NE(m_console.m_text.find("Calling d3d_model_load_buffer"), std::string::npos);
    ASSERT_EQ(Model_Get(back)->CommandCount(), 6);
    EXPECT_EQ(Model_Get(back)->Command(0).p[9].i, 24);
    EXPECT_EQ(Model_Get(back)->Command(2).p[3].i, 255);
    // A buffer that does not exist changes nothing.
    Call("d3d_model_load_buffer", {Test_Real(back), Test_Real(buffer + 50)});
    EXPECT_EQ(Model_Get(back)->CommandCount(), 6);
}

TEST_F(ModelBuiltins, LoadingOddFilesKeepsWhatTheyHoldAndNeverReadsPastThem)
{
    CTestSaveArea area("modelfiles");
    struct Case
    {
        const char* name;
        std::string bytes;
        int commands;
    };
    // The count line is only an upper limit: 1000000000 with two lines behind it gives two
    // commands. A line that can't be parsed still takes up one of the counted slots, so "hello"
    // and a vertex make two.
    const Case cases[] = {
        {"a trailing blank spoils the header", "100 \n1\n2 1 2 3 0 0 0 0 0 0 0\n", 0},
        {"another header", "101\n1\n2 1 2 3 0 0 0 0 0 0 0\n", 0},
        {"a last line without a line break is read whole", "100\n2\n2 1 2 3\n4 5 6 7 8 9", 2},
        {"fewer lines than the count", "100\n1000000000\n2 1 2 3\n2 4 5 6\n", 2},
        {"no count line", "100\n", 0},
        {"a negative count", "100\n-4\n2 1 2 3\n", 0},
        {"a line that is no command", "100\n2\nhello\n2 1 2 3\n", 2},
        {"nothing at all", "", 0},
    };
    const int m = NewModel();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CTestSaveArea::Put(area.Area() + "odd.txt", c.bytes);
        // Puts a command in the model before each load, so a result of 0 shows that loading threw
        // the old contents away.
        Call("d3d_model_vertex", {Test_Real(m), Test_Real(0), Test_Real(0), Test_Real(0)});
        // Kept on purpose: a file that is found answers 1, whatever it holds.
        EXPECT_EQ(Call("d3d_model_load", {Test_Real(m), Test_Str("odd.txt")}).Get()->m_real, 1.0);
        EXPECT_EQ(Model_Get(m)->CommandCount(), c.commands);
    }
    // A line that is no command draws nothing; values a line lacks keep the line before's.
    const C3DModel* model = Model_Get(m);
    CTestSaveArea::Put(area.Area() + "odd.txt", "100\n3\nhello\n2 1 2 3 4 5 6 7 8 9 10\n3 7\n");
    Call("d3d_model_load", {Test_Real(m), Test_Str("odd.txt")});
    // The third line gives only p[0] = 7, so p[1] = 2 and p[3] = 4 come from the second. The 4
    // must be carried as a number: the bits of 4.0f read as an integer would be 1082130432.
    ASSERT_EQ(model->CommandCount(), 3);
    EXPECT_EQ(model->Command(0).kind, -1);
    EXPECT_EQ(model->Command(2).kind, kModelVertexColour);
    EXPECT_EQ(model->Command(2).p[0].f, 7.0f);
    EXPECT_EQ(model->Command(2).p[1].f, 2.0f);
    EXPECT_EQ(model->Command(2).p[3].i, 4);
    // Whole-number values keep every digit, and those beyond int32 stick to its ends.
    CTestSaveArea::Put(area.Area() + "odd.txt",
                       "100\n2\n11 0 0 0 1 1 1 1 1 1 16777217\n3 0 0 0 99999999999 1\n");
    Call("d3d_model_load", {Test_Real(m), Test_Str("odd.txt")});
    ASSERT_EQ(model->CommandCount(), 2);
    // 16777217 is 2^24 + 1, the first whole number a float can't hold; a detour through float
    // would give 16777216.
    EXPECT_EQ(model->Command(0).p[9].i, 16777217);
    EXPECT_EQ(model->Command(1).p[3].i, INT32_MAX);

    m_console.m_text.clear();
    EXPECT_EQ(Call("d3d_model_load", {Test_Real(m), Test_Str("missing.txt")}).Get()->m_real, 0.0);
    EXPECT_EQ(m_console.m_text, "d3d_model_load - unable to find file missing.txt\n");
    // The program folder is looked in after the save area.
    CTestSaveArea::Put(area.Program() + "bundled.txt", "100\n1\n1\n");
    EXPECT_EQ(Call("d3d_model_load", {Test_Real(m), Test_Str("bundled.txt")}).Get()->m_real, 1.0);
    EXPECT_EQ(model->CommandCount(), 1);
}

TEST_F(ModelBuiltins, IdsAreReusedAndUnknownOnesIgnored)
{
    // Declarators are initialised from left to right, so b is the later id. Freeing a leaves a gap
    // below b, and the next model must fill it.
    const int a = NewModel(), b = NewModel();
    EXPECT_EQ(b, a + 1);
    Call("d3d_model_destroy", {Test_Real(a)});
    EXPECT_EQ(Model_Get(a), nullptr);
    EXPECT_EQ(NewModel(), a);
    CErrorRecorder errors;
    Call("d3d_model_vertex", {Test_Real(b + 10), Test_Real(0), Test_Real(0), Test_Real(0)});
    Call("d3d_model_draw", {Test_Real(-1), Test_Real(0), Test_Real(0), Test_Real(0), Test_Real(-1)});
    // With an unknown id the result isn't even a real, which sets it apart from the 0 of a missing
    // file and the 1 of a loaded one.
    EXPECT_NE(Call("d3d_model_load", {Test_Real(b + 10), Test_Str("x")}).Get()->Kind(), VALUE_REAL);
    EXPECT_EQ(errors.Text(), "");
    Call("d3d_model_clear", {Test_Real(b)});
    EXPECT_EQ(Model_Get(b)->CommandCapacity(), 0);
}

// The first draw replays the commands; later draws with the same texture and colour use the
// recording, a new draw colour rewrites it in place, and another texture gets its own.
TEST_F(ModelBuiltins, DrawsReplayOncePerTextureAndRecolourInPlace)
{
    const int m = SampleModel();
    const C3DModel* model = Model_Get(m);
    // Position stays fixed, so between draws only the texture and the draw colour can call for new
    // work; -1 draws untextured.
    auto draw = [&](double texture) {
        Call("d3d_model_draw", {Test_Real(m), Test_Real(1), Test_Real(2), Test_Real(3), Test_Real(texture)});
    };
    draw(-1);
    draw(-1);
    EXPECT_EQ(model->ReplayCount(), 1);
    EXPECT_EQ(Draws(), 2);  // the triangles of each draw, from one static buffer
    const GraphicsRecorder* r = model->FirstRecording();
    ASSERT_NE(r, nullptr);
    // Counts vertices, not triangles: 3 * 97 = 291.
    const int triangles = r->Count(GraphicsRecorder::kTriangles);
    // A closed 24-step cylinder: two fans of 24 triangles and a strip of 48, and one list triangle.
    EXPECT_EQ(triangles, 3 * (24 + 48 + 24 + 1));
    // Opaque white is kept as 0xFFFFFFFE, one below the full value, while the opaque green further
    // down is kept exactly.
    EXPECT_EQ(r->m_colour, 0xFFFFFFFEu);

    GR_Draw_SetColour(0x00FF00);
    draw(-1);
    EXPECT_EQ(model->ReplayCount(), 1);
    EXPECT_EQ(r->m_colour, 0xFF00FF00u);
    const VertexPosNormColourTex* v = r->Vertices(GraphicsRecorder::kTriangles);
    EXPECT_EQ(v[0].colour, 0xFF00FF00u);
    // The list triangle was added last, so its first vertex is 291 - 3 = 288. Colour 255 sits in
    // the low byte, and alpha 0.5 gives 127.5, cut to 0x7F.
    EXPECT_EQ(v[triangles - 3].colour, 0x7F0000FFu);          // the coloured vertex keeps its own
    EXPECT_TRUE(r->HasBuffer(GraphicsRecorder::kTriangles));  // uploaded again by that draw

    std::vector<uint32_t> px(4 * 4, 0xFFFFFFFFu);
    const int tex =
        GR_Texture_CreateFromPixels(4, 4, reinterpret_cast<const uint8_t*>(px.data()), px.size() * 4);
    draw(tex);
    EXPECT_EQ(model->RecordingCount(), 2);
    EXPECT_EQ(model->ReplayCount(), 2);
    // The texture goes: its recording is made again (untextured) at the next draw with it.
    GR_Texture_Free(tex);
    // The recording count stays at 2 while the replay count rises, so the stale recording is
    // replaced and not joined by a third.
    draw(tex);
    EXPECT_EQ(model->RecordingCount(), 2);
    EXPECT_EQ(model->ReplayCount(), 3);
}

TEST_F(ModelBuiltins, AModelOfColouredVerticesIsNeverRecoloured)
{
    const int m = NewModel();
    const CValueHolder id = Test_Real(m);
    Call("d3d_model_primitive_begin", {id, Test_Real(kPrimTriangleStrip)});
    // x is the vertex number and y alternates between 0 and 1, so x alone tells later which strip
    // vertex was copied.
    for (int i = 0; i < 4; ++i)
        Call("d3d_model_vertex_colour",
             {id, Test_Real(i), Test_Real(i & 1), Test_Real(0), Test_Real(255), Test_Real(1)});
    Call("d3d_model_primitive_end", {id});
    Call("d3d_model_draw", {id, Test_Real(0), Test_Real(0), Test_Real(0), Test_Real(-1)});
    const GraphicsRecorder* r = Model_Get(m)->FirstRecording();
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->m_colour, GraphicsRecorder::kNoDrawColour);
    ASSERT_EQ(r->Count(GraphicsRecorder::kTriangles), 6);
    const VertexPosNormColourTex* v = r->Vertices(GraphicsRecorder::kTriangles);
    // A strip of four becomes two list triangles. The second, 1 2 3, is turned round to 3 2 1 so
    // that both wind the same way.
    const float want[6] = {0, 1, 2, 3, 2, 1};
    for (int i = 0; i < 6; ++i) EXPECT_EQ(v[i].x, want[i]) << i;
    GR_Draw_SetColour(0x00FF00);
    Call("d3d_model_draw", {id, Test_Real(0), Test_Real(0), Test_Real(0), Test_Real(-1)});
    EXPECT_EQ(r->Vertices(GraphicsRecorder::kTriangles)[0].colour, 0xFF0000FFu);
    EXPECT_TRUE(r->HasBuffer(GraphicsRecorder::kTriangles));
    EXPECT_EQ(Model_Get(m)->ReplayCount(), 1);
}
}  // namespace
