/*
 * Tests vertex buffers from the script built-ins that fill them down to the draws they cause. A
 * format is declared first, then a buffer is begun with it, filled element by element, ended, and
 * then submitted or frozen. Writers come in two modes, switched by one global flag: checked ones
 * place each element by the format, unchecked ones append bytes and count elements. The builder
 * tests read the raw bytes and the recorded errors, the draw tests read what a null GPU recorded,
 * and the last test compares real GL pixels.
 */
#include "Files/Buffer/Buffer_Vertex.h"

#include "Files/Code/Code_Function.h"
#include "Files/Graphics/Graphics_Shader.h"
#include "Files/Graphics/Graphics_Texture.h"
#include "Files/Graphics/Graphics_TextureHandle.h"
#include "Files/Graphics_API/Graphics_API.h"
#include "Files/Graphics_API/Graphics_Settings.h"
#include "Files/Graphics_API/Graphics_View.h"
#include "Files/Graphics_API/TexturesM.h"
#include "Files/Graphics_API/VertexBuilderM.h"
#include "Files/Graphics_API/VertexFormatM.h"
#include "harness/Harness_Call.h"
#include "support/GpuEngine.h"
#include "support/GpuGolden.h"
#include "support/Test_Console.h"
#include "support/Test_Values.h"

#include "datafile/DataFile_Shaders.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {
// A format of the given (type, usage) elements, made through the built-ins.
int32_t VertexTest_Format(std::initializer_list<std::pair<int, int>> elements)
{
    Test_CallBuiltin("vertex_format_begin", {});
    for (const auto& e : elements)
        Test_CallBuiltin("vertex_format_add_custom", {Test_Real(e.first), Test_Real(e.second)});
    return int32_t(Test_CallBuiltin("vertex_format_end", {}).Get()->m_real);
}

// The position is a byte offset, not an index of floats or vertices. Copying with memcpy reads the
// float without assuming that the address is aligned for it.
float VertexTest_FloatAt(const VertexBuffer* b, size_t at)
{
    float f;
    std::memcpy(&f, b->m_data + at, 4);
    return f;
}

// The same for a 32-bit word, used for packed colours, where a comparison as float would not do.
uint32_t VertexTest_WordAt(const VertexBuffer* b, size_t at)
{
    uint32_t w;
    std::memcpy(&w, b->m_data + at, 4);
    return w;
}

class VertexBufferBuiltins : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { Harness_Start(); }
    void TearDown() override
    {
        // The flag is global and several tests switch it off, so it is set back here even when a
        // test stops at a failed ASSERT. Otherwise the next test would run with unchecked writers.
        Code_Function_SetArgumentChecks(true);
        VertexBuffer_FreeAll();
        VertexFormat_FreeAll();
    }
    // Collects the errors raised by the built-ins, so a test can go on after one and compare the
    // texts at its end.
    CErrorRecorder m_errors;
};
}  // namespace

TEST_F(VertexBufferBuiltins, ElementsLandAtTheirFormatOffsetsInWhateverOrderTheyAreWritten)
{
    const int32_t pc =
        VertexTest_Format({{kVFTypeFloat2, kVFUsagePosition}, {kVFTypeColour, kVFUsageColour}});
    const int id = int(Test_CallBuiltin("vertex_create_buffer", {}).Get()->m_real);
    Test_CallBuiltin("vertex_begin", {Test_Real(id), Test_Real(pc)});
    // The colour is written first but must land at byte 8, behind the position. Alpha 0.5 becomes
    // 0.5 x 255 = 127.5, cut to 0x7F in the top byte.
    Test_CallBuiltin("vertex_colour", {Test_Real(id), Test_Real(0x123456), Test_Real(0.5)});
    Test_CallBuiltin("vertex_position", {Test_Real(id), Test_Real(3), Test_Real(4)});
    Test_CallBuiltin("vertex_end", {Test_Real(id)});
    const VertexBuffer* b = Vertex_GetBuffer(id);
    EXPECT_EQ(b->m_vertexCount, 1);
    EXPECT_EQ(VertexTest_FloatAt(b, 0), 3.0f);
    EXPECT_EQ(VertexTest_FloatAt(b, 4), 4.0f);
    EXPECT_EQ(VertexTest_WordAt(b, 8), 0x7F123456u);

    // Writers without a usage take the next element of their type: position, then texcoord.
    const int32_t pt =
        VertexTest_Format({{kVFTypeFloat2, kVFUsagePosition}, {kVFTypeFloat2, kVFUsageTexcoord}});
    // Beginning again restarts the same buffer with another format: the count below is 1 again,
    // not 2.
    Test_CallBuiltin("vertex_begin", {Test_Real(id), Test_Real(pt)});
    Test_CallBuiltin("vertex_float2", {Test_Real(id), Test_Real(1), Test_Real(2)});
    Test_CallBuiltin("vertex_float2", {Test_Real(id), Test_Real(0.25), Test_Real(0.75)});
    Test_CallBuiltin("vertex_end", {Test_Real(id)});
    EXPECT_EQ(b->m_vertexCount, 1);
    // Byte 4 is the y of the first float2 and byte 8 the x of the second, so the two writes did
    // not land on each other.
    EXPECT_EQ(VertexTest_FloatAt(b, 4), 2.0f);
    EXPECT_EQ(VertexTest_FloatAt(b, 8), 0.25f);
    EXPECT_EQ(m_errors.Text(), "");
}

// The order warning comes for each out-of-order element and for nothing written in order,
// whichever way the vertices before were written; arguments other than plain reals read as
// the general readers read them.
TEST_F(VertexBufferBuiltins, OrderWarningsAndArgumentKindsFollowEachWrite)
{
    // One vertex is 8 + 4 + 8 = 20 bytes, with the colour at 8 and the texture coordinate at 12.
    const int32_t pct = VertexTest_Format({{kVFTypeFloat2, kVFUsagePosition},
                                           {kVFTypeColour, kVFUsageColour},
                                           {kVFTypeFloat2, kVFUsageTexcoord}});
    const int id = int(Test_CallBuiltin("vertex_create_buffer", {}).Get()->m_real);
    CConsoleRecorder debug;
    Test_CallBuiltin("vertex_begin", {Test_Real(id), Test_Real(pct)});
    // The helpers take a whole value instead of a number, so that a string or an oversized real
    // can be passed in the place of a plain one.
    const auto position = [&](CValueHolder x) {
        Test_CallBuiltin("vertex_position", {Test_Real(id), x, Test_Real(2)});
    };
    const auto colour = [&](CValueHolder c) {
        Test_CallBuiltin("vertex_colour", {Test_Real(id), c, Test_Real(1)});
    };
    const auto texcoord = [&] {
        Test_CallBuiltin("vertex_texcoord", {Test_Real(id), Test_Real(0.5), Test_Real(0.25)});
    };
    position(Test_Real(1)), colour(Test_Real(0x102030)), texcoord();  // in order
    colour(Test_Real(-1)), position(Test_Real(2)), texcoord();        // the colour early
    // The string "3" reads as 3. The colour 4294967301 does not fit 32 bits, keeps its low ones
    // and becomes 5.
    position(Test_Str("3")), colour(Test_Real(4294967296.0 + 5)), texcoord();
    position(Test_Real(4)), texcoord(), colour(Test_Real(6));  // the texture coordinate early
    Test_CallBuiltin("vertex_end", {Test_Real(id)});
    const std::string warning =
        " - vertex buffer is being filled out of order, should be filled in same order as format "
        "declaration\n";
    // The text is compared whole, which also proves that the element written late, such as the
    // position after its colour, gives no warning of its own. Only the one that came early does,
    // under the name of its built-in.
    EXPECT_EQ(debug.Text(), "warning - vertex_colour" + warning + "warning - vertex_texcoord" + warning);
    EXPECT_EQ(m_errors.Text(), "");
    const VertexBuffer* b = Vertex_GetBuffer(id);
    ASSERT_EQ(b->m_vertexCount, 4);
    // Alpha 1 puts 0xFF on top of each colour, and the colour -1 fills the 24 bits below it.
    const struct
    {
        float x;
        uint32_t colour;
    } vertices[] = {{1, 0xFF102030u}, {2, 0xFFFFFFFFu}, {3, 0xFF000005u}, {4, 0xFF000006u}};
    for (size_t v = 0; v < 4; ++v) {
        EXPECT_EQ(VertexTest_FloatAt(b, v * 20), vertices[v].x) << v;
        EXPECT_EQ(VertexTest_WordAt(b, v * 20 + 8), vertices[v].colour) << v;
        // Byte 16 of a vertex is the second half of its texture coordinate, so this also finds a
        // texcoord put into the wrong slot by an early write.
        EXPECT_EQ(VertexTest_FloatAt(b, v * 20 + 16), 0.25f) << v;
    }
}

TEST_F(VertexBufferBuiltins, ElementMisuseIsFatalWithItsFullText)
{
    const int32_t pc =
        VertexTest_Format({{kVFTypeFloat2, kVFUsagePosition}, {kVFTypeColour, kVFUsageColour}});
    const int id = int(Test_CallBuiltin("vertex_create_buffer", {}).Get()->m_real);
    Test_CallBuiltin("vertex_begin", {Test_Real(id), Test_Real(pc)});
    Test_CallBuiltin("vertex_position", {Test_Real(id), Test_Real(1), Test_Real(2)});
    // The colour is still due, so a second position cannot start the next vertex.
    Test_CallBuiltin("vertex_position", {Test_Real(id), Test_Real(1), Test_Real(2)});
    // The format has no normal at all, which is a different error from an element written twice.
    Test_CallBuiltin("vertex_normal", {Test_Real(id), Test_Real(0), Test_Real(0), Test_Real(1)});
    // The format goes while the buffer is being filled: the next write finds it gone.
    Test_CallBuiltin("vertex_format_delete", {Test_Real(pc)});
    Test_CallBuiltin("vertex_colour", {Test_Real(id), Test_Real(0), Test_Real(1)});
    const std::vector<std::string> want = {
        "VERTEX BUILDER: element already written, must write the whole vertex first\n\n",
        "VERTEX BUILDER: Vertex format does not contain selected type.\n\n",
        "VERTEX BUILDER: vertex format invalid\n\n",
    };
    // The texts are compared as a list, one entry for each misuse, so both their number and their
    // order count.
    EXPECT_EQ(m_errors.Texts(), want);
    // No vertex was ever completed, as the colour never got in.
    EXPECT_EQ(Vertex_GetBuffer(id)->m_vertexCount, 0);
}

// The writers keep what they know of the building format between writes: deleting another
// format leaves the writes as they were, and a buffer frozen while it is being built (the
// engine's freeze does not look) refuses the next element.
TEST_F(VertexBufferBuiltins, WritersFollowFormatDeletionsAndFreezingBetweenWrites)
{
    const int32_t pc =
        VertexTest_Format({{kVFTypeFloat2, kVFUsagePosition}, {kVFTypeColour, kVFUsageColour}});
    // This format is never used for building. It exists only to be deleted in the middle of a
    // vertex.
    const int32_t other = VertexTest_Format({{kVFTypeFloat3, kVFUsagePosition}});
    const int id = int(Test_CallBuiltin("vertex_create_buffer", {}).Get()->m_real);
    Test_CallBuiltin("vertex_begin", {Test_Real(id), Test_Real(pc)});
    for (int v = 0; v < 3; ++v) {
        Test_CallBuiltin("vertex_position", {Test_Real(id), Test_Real(v), Test_Real(10 + v)});
        // The deletion falls between the position and the colour of the second vertex, where the
        // writer already has state for a half-filled vertex.
        if (v == 1) Test_CallBuiltin("vertex_format_delete", {Test_Real(other)});
        Test_CallBuiltin("vertex_argb", {Test_Real(id), Test_Real(0xAA000000u + uint32_t(v))});
    }
    const VertexBuffer* b = Vertex_GetBuffer(id);
    EXPECT_EQ(b->m_vertexCount, 3);
    for (int v = 0; v < 3; ++v) {
        // Vertices are 12 bytes apart, and byte 4 holds y, which was written as 10 + v.
        EXPECT_EQ(VertexTest_FloatAt(b, size_t(v) * 12 + 4), float(10 + v)) << v;
        EXPECT_EQ(VertexTest_WordAt(b, size_t(v) * 12 + 8), 0xAA000000u + uint32_t(v)) << v;
    }
    // Checked before the freeze, so the text at the end can only come from the write after it.
    EXPECT_EQ(m_errors.Text(), "");
    // Opens a fourth vertex and leaves it without its colour, so the freeze meets a buffer in the
    // middle of a vertex.
    Test_CallBuiltin("vertex_position", {Test_Real(id), Test_Real(5), Test_Real(6)});
    VertexBuffer_Freeze(id);
    ASSERT_TRUE(Vertex_GetBuffer(id)->m_frozen);
    Test_CallBuiltin("vertex_argb", {Test_Real(id), Test_Real(1)});
    EXPECT_EQ(m_errors.Text(), "VERTEX BUILDER: Illegal vertex buffer specified.");
}

TEST_F(VertexBufferBuiltins, CheckedWritesAfterUncheckedOnesAndWideFormatsStayInsideTheData)
{
    // 32 vertices of 8 bytes fill 256: the 32nd comes from the unchecked writer, so the checked
    // one after it must find the data full, whatever it settled at the 31st.
    const int32_t f = VertexTest_Format({{kVFTypeFloat2, kVFUsagePosition}});
    const int id = int(Test_CallBuiltin("vertex_create_buffer_ext", {Test_Real(256)}).Get()->m_real);
    Test_CallBuiltin("vertex_begin", {Test_Real(id), Test_Real(f)});
    // Checked writes up to byte 31 x 8 = 248, which leaves room for exactly one more vertex.
    for (int i = 0; i < 31; ++i)
        Test_CallBuiltin("vertex_position", {Test_Real(id), Test_Real(i), Test_Real(0)});
    Code_Function_SetArgumentChecks(false);
    Test_CallBuiltin("vertex_position", {Test_Real(id), Test_Real(31), Test_Real(0)});
    Code_Function_SetArgumentChecks(true);
    // The 33rd vertex needs bytes 256 to 263, so the data must have grown to at least 264 before
    // it is written.
    Test_CallBuiltin("vertex_position", {Test_Real(id), Test_Real(32), Test_Real(7)});
    const VertexBuffer* b = Vertex_GetBuffer(id);
    ASSERT_GE(b->m_capacity, 264u);
    // Byte 248 is the x of the unchecked vertex, and byte 260 the y of the one after it. Both must
    // survive the growth.
    EXPECT_EQ(VertexTest_FloatAt(b, 248), 31.0f);
    EXPECT_EQ(VertexTest_FloatAt(b, 260), 7.0f);
    EXPECT_EQ(b->m_vertexCount, 33);
    Test_CallBuiltin("vertex_end", {Test_Real(id)});

    // Past 32 elements there are no bits left: the vertex is complete once the first 32 are in.
    Test_CallBuiltin("vertex_format_begin", {});
    // All 33 elements have the same type and usage, so each vertex_float1 below takes the next one
    // of them.
    for (int i = 0; i < 33; ++i)
        Test_CallBuiltin("vertex_format_add_custom", {Test_Real(kVFTypeFloat1), Test_Real(1)});
    const int32_t wide = int32_t(Test_CallBuiltin("vertex_format_end", {}).Get()->m_real);
    Test_CallBuiltin("vertex_begin", {Test_Real(id), Test_Real(wide)});
    for (int i = 0; i < 32; ++i) Test_CallBuiltin("vertex_float1", {Test_Real(id), Test_Real(i)});
    EXPECT_EQ(b->m_vertexCount, 1);
    // The length covers the whole vertex, 33 x 4 = 132 bytes, including the last element, which
    // was not written. The last value that was written sits at 31 x 4 = 124.
    EXPECT_EQ(b->m_length, 132u);
    EXPECT_EQ(VertexTest_FloatAt(b, 124), 31.0f);
    Test_CallBuiltin("vertex_end", {Test_Real(id)});
    EXPECT_EQ(m_errors.Text(), "");
}

TEST_F(VertexBufferBuiltins, CapacityGrowsByHalfPlusOneVertex)
{
    const int32_t f = VertexTest_Format({{kVFTypeFloat3, kVFUsagePosition}});
    // Only 10 bytes are asked for, but the buffer starts at 256, as the sizes below show.
    const int id = int(Test_CallBuiltin("vertex_create_buffer_ext", {Test_Real(10)}).Get()->m_real);
    Test_CallBuiltin("vertex_begin", {Test_Real(id), Test_Real(f)});
    // 21 vertices of 12 bytes fit in 256; the 22nd grows it to 256 + 128 + 12.
    for (int i = 0; i < 22; ++i)
        Test_CallBuiltin("vertex_position_3d", {Test_Real(id), Test_Real(i), Test_Real(0), Test_Real(0)});
    Test_CallBuiltin("vertex_end", {Test_Real(id)});
    // The reported size is the capacity: the 22 vertices themselves take only 264 bytes.
    EXPECT_EQ(Test_CallBuiltin("vertex_get_buffer_size", {Test_Real(id)}).Get()->m_real, 396);
    EXPECT_EQ(VertexTest_FloatAt(Vertex_GetBuffer(id), 21 * 12), 21.0f);
    EXPECT_EQ(m_errors.Text(), "");
}

TEST_F(VertexBufferBuiltins, UncheckedWritersFollowTheBytesNotTheFormat)
{
    const int32_t cp =
        VertexTest_Format({{kVFTypeColour, kVFUsageColour}, {kVFTypeFloat2, kVFUsagePosition}});
    const int id = int(Test_CallBuiltin("vertex_create_buffer", {}).Get()->m_real);
    // Switched off before vertex_begin, so the whole buffer is written in the unchecked mode.
    Code_Function_SetArgumentChecks(false);
    Test_CallBuiltin("vertex_begin", {Test_Real(id), Test_Real(cp)});
    Test_CallBuiltin("vertex_position", {Test_Real(id), Test_Real(5), Test_Real(6)});
    const VertexBuffer* b = Vertex_GetBuffer(id);
    // The position lands where the colour belongs; one element of two makes no vertex yet.
    EXPECT_EQ(VertexTest_FloatAt(b, 0), 5.0f);
    EXPECT_EQ(b->m_length, 8u);
    EXPECT_EQ(b->m_vertexCount, 0);
    // The second element completes the vertex, whatever its type: 8 + 4 = 12 bytes, which happens
    // to be the size the format gives.
    Test_CallBuiltin("vertex_argb", {Test_Real(id), Test_Real(1)});
    EXPECT_EQ(b->m_vertexCount, 1);
    // An unfinished vertex passes vertex_end: its bytes count in the length only.
    Test_CallBuiltin("vertex_argb", {Test_Real(id), Test_Real(1)});
    Test_CallBuiltin("vertex_end", {Test_Real(id)});
    // 8 + 4 + 4 bytes. The third element starts a second vertex that stays uncounted.
    EXPECT_EQ(b->m_length, 16u);
    EXPECT_EQ(b->m_vertexCount, 1);
    EXPECT_EQ(m_errors.Text(), "");
}

TEST_F(VertexBufferBuiltins, UncheckedElementsLargerThanTheVertexNeverWritePastTheData)
{
    const int32_t one = VertexTest_Format({{kVFTypeFloat1, kVFUsagePosition}});
    const int id = int(Test_CallBuiltin("vertex_create_buffer_ext", {Test_Real(0)}).Get()->m_real);
    Code_Function_SetArgumentChecks(false);
    Test_CallBuiltin("vertex_begin", {Test_Real(id), Test_Real(one)});
    const VertexBuffer* b = Vertex_GetBuffer(id);
    // The format makes a vertex of 4 bytes, while each write puts down 16, so room for one more
    // vertex is not room for one more write. The length is compared after every write, because an
    // overrun in the middle could be hidden by later growth.
    for (int i = 0; i < 200; ++i) {
        Test_CallBuiltin("vertex_float4",
                         {Test_Real(id), Test_Real(i), Test_Real(1), Test_Real(2), Test_Real(3)});
        ASSERT_LE(b->m_length, b->m_capacity) << "after float4 " << i;
    }
    EXPECT_EQ(b->m_length, 3200u);
    // One element makes a vertex in this format, so each float4 counts as one, although its 16
    // bytes would hold four such vertices.
    EXPECT_EQ(b->m_vertexCount, 200);
    EXPECT_EQ(VertexTest_FloatAt(b, 199 * 16), 199.0f);
    // Ids that name no buffer are ignored, deleted ones included.
    Test_CallBuiltin("vertex_delete_buffer", {Test_Real(id)});
    Test_CallBuiltin("vertex_float4",
                     {Test_Real(id), Test_Real(0), Test_Real(0), Test_Real(0), Test_Real(0)});
    Test_CallBuiltin("vertex_ubyte4",
                     {Test_Real(-5), Test_Real(0), Test_Real(0), Test_Real(0), Test_Real(0)});
    // Submitting a deleted id and freezing one that was never made must both pass without an
    // error, like the writes above.
    Test_CallBuiltin("vertex_submit", {Test_Real(id), Test_Real(4), Test_Real(-1)});
    Test_CallBuiltin("vertex_freeze", {Test_Real(9999)});
    EXPECT_EQ(m_errors.Text(), "");
}

TEST_F(VertexBufferBuiltins, CopiesIntoEngineBuffersTakeOnlyTheVerticesHeld)
{
    // Unchecked float1 writes into a float4 format count vertices of 16 bytes that were
    // never written: the copy stops at the data's end.
    const int32_t four = VertexTest_Format({{kVFTypeFloat4, kVFUsagePosition}});
    const int id = int(Test_CallBuiltin("vertex_create_buffer_ext", {Test_Real(0)}).Get()->m_real);
    Code_Function_SetArgumentChecks(false);
    Test_CallBuiltin("vertex_begin", {Test_Real(id), Test_Real(four)});
    // Each write adds 4 bytes but counts as a full vertex of 16, so the count of 100 stands for
    // 1600 bytes while only 400 were written.
    for (int i = 0; i < 100; ++i) Test_CallBuiltin("vertex_float1", {Test_Real(id), Test_Real(i)});
    Test_CallBuiltin("vertex_end", {Test_Real(id)});
    const VertexBuffer* b = Vertex_GetBuffer(id);
    ASSERT_EQ(b->m_vertexCount, 100);
    const int copy =
        int(Test_CallBuiltin("buffer_create_from_vertex_buffer", {Test_Real(id), Test_Real(1), Test_Real(1)})
                .Get()
                ->m_real);
    ASSERT_GE(copy, 0) << m_errors.Text();
    const double bytes = Test_CallBuiltin("buffer_get_size", {Test_Real(copy)}).Get()->m_real;
    // The size is the capacity rounded down to whole 16-byte vertices. It is not taken from the
    // vertex count, which would read beyond the data.
    EXPECT_EQ(bytes, double(b->m_capacity / 16 * 16));
    EXPECT_LE(bytes, double(b->m_capacity));
    // The teardown frees vertex buffers and formats, not engine buffers, so this one is deleted by
    // hand.
    Test_CallBuiltin("buffer_delete", {Test_Real(copy)});
}

namespace {
// The expected want is a number of vertices in one request, with 0 for primitives that are not
// split.
struct ChunkCase
{
    const char* name;
    int primitive, vertexSize, want;
};
// Two limits meet here. Small vertices stop at 16384, rounded down to whole primitives: 16384 = 3
// x 5461 + 1, so triangles get 16383. Large ones stop at a byte size: 9216 x 64 = 589824, and 5898
// x 100 = 589800, where one vertex more would pass 589824.
constexpr ChunkCase kChunkCases[] = {
    {"triangle list of 24-byte vertices", kPrimTriangleList, 24, 16383},
    {"point list of 24-byte vertices", kPrimPointList, 24, 16384},
    {"line list of 24-byte vertices", kPrimLineList, 24, 16384},
    {"byte limit first: 64-byte triangles", kPrimTriangleList, 64, 9216},
    {"byte limit first: 100-byte lines", kPrimLineList, 100, 5898},
    {"strips are never split", kPrimTriangleStrip, 24, 0},
    {"fans are never split", kPrimTriangleFan, 24, 0},
};

class VertexBufferDraws : public GpuNullEngineTest
{
protected:
    static void SetUpTestSuite() { Harness_Start(); }
    // A finished buffer of n vertices: 3D position, colour, texcoord (24 bytes).
    int Filled(int n)
    {
        const int32_t f = VertexTest_Format({{kVFTypeFloat3, kVFUsagePosition},
                                             {kVFTypeColour, kVFUsageColour},
                                             {kVFTypeFloat2, kVFUsageTexcoord}});
        const int id = VertexBuffer_Create(256);
        VertexBuffer_Begin(id, f);
        for (int i = 0; i < n; ++i) {
            VertexBuffer_WriteFloat3(id, float(i), float(i % 7), 0);
            // The colour carries the index of the vertex in its low 24 bits, so a single vertex
            // can be recognised in the recorded draw data.
            VertexBuffer_WriteArgb(id, 0xFF000000u | uint32_t(i));
            VertexBuffer_WriteFloat2(id, 0.5f, 0.5f);
        }
        VertexBuffer_End(id);
        return id;
    }
    // Sums over all recorded draws, so the result does not depend on how the vertices were divided
    // among them.
    int DrawnVertices() const
    {
        int n = 0;
        for (const TNullGpuDraw& d : m_gpu->m_draws) n += d.draw.vertexCount;
        return n;
    }
};
}  // namespace

TEST(VertexBufferChunks, BatchRequestSizes)
{
    for (const ChunkCase& c : kChunkCases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(VertexBuffer_ChunkVertices(c.primitive, c.vertexSize), c.want);
    }
}

TEST_F(VertexBufferDraws, LargeListsGoInBatchSizedRequestsAndLargeStripsDrawNothing)
{
    // The field requests is the number of batch allocations expected, and 0 means that nothing may
    // be drawn.
    struct Case
    {
        const char* name;
        int primitive, vertices, requests;
    };
    const Case cases[] = {
        {"20000 triangle-list vertices: 16383 and 3617", kPrimTriangleList, 20000, 2},
        {"1000 triangle-list vertices: one request", kPrimTriangleList, 1000, 1},
        {"20000 triangle-strip vertices", kPrimTriangleStrip, 20000, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const int id = Filled(c.vertices);
        // The record and the counters are cleared after the buffer is filled, so that only the
        // submit is measured.
        ClearRecord();
        GR_D3D_ResetBatchCounters();
        VertexBuffer_Submit(id, c.primitive, -1);
        EXPECT_EQ(GR_D3D_GetBatchCounters().allocs, c.requests);
        // Batched vertices reach the recorder only with the flush, so the draws are counted after
        // it and the allocations before.
        GR_D3D_FlushBatch();
        EXPECT_EQ(DrawnVertices(), c.requests ? c.vertices : 0);
        if (c.requests) {
            // Every vertex arrives as written, the last of the second request included.
            const std::vector<uint8_t>& last = m_gpu->m_draws.back().vertices;
            ASSERT_GE(last.size(), 24u);
            uint32_t colour;
            // Steps back one 24-byte vertex from the end, then 12 bytes over its position to the
            // colour. For 20000 vertices the low bits must read 19999.
            std::memcpy(&colour, last.data() + last.size() - 24 + 12, 4);
            EXPECT_EQ(colour, 0xFF000000u | uint32_t(c.vertices - 1));
        }
        // Each case makes its own buffer, so it is deleted before the next.
        VertexBuffer_Delete(id);
    }
    EXPECT_EQ(m_console.m_text, "");
}

TEST_F(VertexBufferDraws, FrozenBuffersDrawWholeFromTheirGpuBuffer)
{
    const int id = Filled(30);
    // The bytes are copied out first, because freezing gives up the data in main memory and leaves
    // m_data null.
    const std::vector<uint8_t> written(Vertex_GetBuffer(id)->m_data, Vertex_GetBuffer(id)->m_data + 30 * 24);
    const uint32_t px = 0xFFFFFFFFu;
    const int texture = GR_Texture_CreateFromPixels(1, 1, reinterpret_cast<const uint8_t*>(&px), 4);
    // A page entry for a single texel, whose last field names the texture that the page draws
    // with.
    TPageEntry entry = {0, 0, 1, 1, 0, 0, 1, 1, 1, 1, int16_t(texture)};
    // The entry is passed to the submit below as an address, so it is registered as live first and
    // removed again before it goes out of scope.
    GR_TPage_AddLiveEntry(&entry);
    VertexBuffer_Freeze(id);
    const VertexBuffer* b = Vertex_GetBuffer(id);
    ASSERT_TRUE(b->m_frozen);
    EXPECT_EQ(b->m_data, nullptr);
    ClearRecord();
    VertexBuffer_Submit(id, kPrimTriangleList, reinterpret_cast<intptr_t>(&entry));
    VertexBuffer_Submit(id, kPrimTriangleFan, texture);  // a fan of a frozen buffer draws nothing
    VertexBuffer_Submit(id, kPrimLineList, texture);
    // Three submits leave two draws, as the fan adds none. No flush is needed before looking:
    // frozen buffers are not drawn through the batch.
    ASSERT_EQ(m_gpu->m_draws.size(), 2u);
    EXPECT_EQ(m_gpu->m_draws[0].draw.vertexCount, 30);
    // The GPU copy must hold the bytes as they were before freezing, all 30 x 24 = 720 of them.
    EXPECT_EQ(m_gpu->m_draws[0].vertices, written);
    EXPECT_EQ(m_gpu->m_draws[0].draw.topology, EGpuTopology::Triangles);
    EXPECT_EQ(m_gpu->m_draws[1].draw.topology, EGpuTopology::Lines);
    // The page entry draws with its page's texture, as the texture id does.
    EXPECT_NE(m_gpu->m_draws[0].texture0, 0u);
    EXPECT_EQ(m_gpu->m_draws[0].texture0, m_gpu->m_draws[1].texture0);
    // Without a game shader the built-in programs read the script format.
    EXPECT_NE(m_gpu->m_draws[0].draw.layout, 0u);
    // The stride of the layout must equal the vertex size of the script format, or each vertex
    // after the first would be read from the wrong place.
    EXPECT_EQ(m_gpu->m_layoutStrides[m_gpu->m_draws[0].draw.layout], 24);
    GR_TPage_RemoveLiveEntry(&entry);
    EXPECT_EQ(m_console.m_text, "");
}

namespace {
// The fixture shader: it swaps the texture's red and blue, so its draws tell themselves apart
// from the built-in programs'.
std::vector<TShaderDesc> VertexTest_Shaders()
{
    TShaderBlobDesc vs;
    // Five 4 x 4 float matrices of 64 bytes make the 320 of the block. The vertex source uses the
    // last of them.
    vs.buffers = {{"VSConstants", 0, 320}};
    vs.uniforms = {{"qb_Matrices", 0, 0, 320, 3, 4, 4, 5}};
    // The inputs stand in the order of the locations 0, 1 and 2 in the source, and the attribute
    // names set further down follow the same order.
    vs.inputs = {{"POSITION", 0}, {"COLOR", 0}, {"TEXCOORD", 0}};
    vs.source =
        "#version 330 core\n"
        "layout(std140) uniform VSConstants { mat4 qb_Matrices[5]; };\n"
        "layout(location = 0) in vec3 in_Position;\n"
        "layout(location = 1) in vec4 in_Colour;\n"
        "layout(location = 2) in vec2 in_TextureCoord;\n"
        "out vec4 v_colour; out vec2 v_uv;\n"
        "void main() { gl_Position = qb_Matrices[4] * vec4(in_Position, 1.0);\n"
        "  v_colour = in_Colour; v_uv = in_TextureCoord; }\n";
    TShaderBlobDesc ps;
    ps.samplers = {{"qb_BaseTexture", 0}};
    // The .bgra swizzle is what exchanges red and blue, while the multiplication by the vertex
    // colour stays the same as for an ordinary textured draw.
    ps.source =
        "#version 330 core\n"
        "uniform sampler2D qb_BaseTexture;\n"
        "in vec4 v_colour; in vec2 v_uv; out vec4 o;\n"
        "void main() { o = texture(qb_BaseTexture, v_uv).bgra * v_colour; }\n";
    TShaderDesc s;
    s.name = "sh_swap";
    s.vertex = DataFile_MakeShaderBlob(vs);
    s.pixel = DataFile_MakeShaderBlob(ps);
    s.attributes = {"in_Position", "in_Colour", "in_TextureCoord"};
    return {s};
}

class VertexBufferGl : public GpuGlEngineTest
{
protected:
    static void SetUpTestSuite() { Harness_Start(); }
    // Builds a data file in memory that holds just the shader chunk, then loads that chunk from
    // it. On failure it returns false, with the reason in why.
    bool LoadShader(std::string& why)
    {
        CDataFileWriter w;
        DataFile_WriteSHDR(w, VertexTest_Shaders());
        if (!w.Build(m_image, why)) return false;
        const uint32_t at = w.PayloadOffset(DataFile_Tag("SHDR"));
        uint32_t length = 0;
        // The length of a chunk is stored in the 4 bytes right before its payload.
        std::memcpy(&length, m_image.data() + at - 4, 4);
        return Shader_LoadChunk(m_image.data() + at, length, m_image.data(), m_image.size(), why);
    }
    // A 28 x 28 quad at (x, y) of two triangles, the colours running from white to half grey
    // down the quad, written through the checked built-ins in the given format.
    int Quad(int32_t format, float x, float y, bool freeze)
    {
        const int id = int(Test_CallBuiltin("vertex_create_buffer", {}).Get()->m_real);
        Test_CallBuiltin("vertex_begin", {Test_Real(id), Test_Real(format)});
        // Corners in units of the quad size. They serve as texture coordinates too, so the texture
        // covers the quad exactly once.
        const float corners[6][2] = {{0, 0}, {1, 0}, {0, 1}, {1, 0}, {1, 1}, {0, 1}};
        for (const auto& c : corners) {
            Test_CallBuiltin("vertex_position",
                             {Test_Real(id), Test_Real(x + 28 * c[0]), Test_Real(y + 28 * c[1])});
            // The two lower corners get 0x808080 and the upper ones white, which shades the quad
            // from top to bottom.
            Test_CallBuiltin("vertex_colour",
                             {Test_Real(id), Test_Real(c[1] ? 0x808080 : 0xFFFFFF), Test_Real(1)});
            Test_CallBuiltin("vertex_texcoord", {Test_Real(id), Test_Real(c[0]), Test_Real(c[1])});
        }
        Test_CallBuiltin("vertex_end", {Test_Real(id)});
        if (freeze) Test_CallBuiltin("vertex_freeze", {Test_Real(id)});
        return id;
    }
    // The file image is a member, because the shader loader is given pointers into it and the
    // bytes should outlast LoadShader.
    std::vector<uint8_t> m_image;
};
}  // namespace

TEST_F(VertexBufferGl, ScriptFormatDrawsTheSameFrozenAndUnfrozen)
{
    // Passes without drawing when no GL engine is ready.
    if (!m_ready) return;
    std::string why;
    ASSERT_TRUE(LoadShader(why)) << why;
    ASSERT_EQ(Shader_Get(0)->m_error, "");
    // Red, green / blue, white: the swapping shader shows blue, green / red, white.
    const uint32_t checker[4] = {0xFF0000FFu, 0xFF00FF00u, 0xFFFF0000u, 0xFFFFFFFFu};
    const int texture =
        GR_Texture_CreateFromPixels(2, 2, reinterpret_cast<const uint8_t*>(checker), sizeof checker);
    // With interpolation off, each of the four texels fills a flat 14 x 14 block of its quad, so
    // single pixels can be tested for pure colours.
    GR_D3D_SetInterpolation(false);
    const int32_t f = VertexTest_Format({{kVFTypeFloat2, kVFUsagePosition},
                                         {kVFTypeColour, kVFUsageColour},
                                         {kVFTypeFloat2, kVFUsageTexcoord}});
    CErrorRecorder errors;
    // The quads sit at offset 2 in the four 32 x 32 cells of a 64 x 64 screen. Built from the same
    // format, the two in a row differ only in place and in being frozen.
    const int shaded = Quad(f, 2, 2, false), shadedFrozen = Quad(f, 34, 2, true);
    const int plain = Quad(f, 2, 34, false), plainFrozen = Quad(f, 34, 34, true);
    ASSERT_TRUE(Vertex_GetBuffer(shadedFrozen)->m_frozen);
    ASSERT_TRUE(GR_D3D_StartFrame());
    GR_D3D_Clear(0xFF000000u, 1.0f, 0, 3);
    // The loaded chunk holds one shader, so its id is 0. It applies to the two submits of the top
    // row and is reset before the bottom row is drawn.
    Test_CallBuiltin("shader_set", {Test_Real(0)});
    for (int id : {shaded, shadedFrozen})
        Test_CallBuiltin("vertex_submit", {Test_Real(id), Test_Real(4), Test_Real(texture)});
    Test_CallBuiltin("shader_reset", {});
    for (int id : {plain, plainFrozen})
        Test_CallBuiltin("vertex_submit", {Test_Real(id), Test_Real(4), Test_Real(texture)});
    std::vector<uint32_t> px(64 * 64, 0);
    // The pixels are read while the frame is still open, before GR_D3D_EndFrame.
    ASSERT_TRUE(GR_D3D_ReadTexturePixels(GR_D3D_GetScreenTexture(), 0, 0, 64, 64, px.data()));
    GR_D3D_EndFrame(false);
    EXPECT_EQ(errors.Text(), "");
    // Top row drawn by the shader (red and blue swapped), bottom row by the built-in program;
    // each pair frozen on the right, and the two halves of a pair alike.
    const auto red = [&](int x, int y) { return px[size_t(y * 64 + x)] & 0xFFu; };
    const auto blue = [&](int x, int y) { return px[size_t(y * 64 + x)] >> 16 & 0xFFu; };
    // Pixel (5, 5) lies in the top left texel, which is red in the texture. It is about an eighth
    // of the way down the quad, where the shading still leaves some 239 of 255, so 200 is a
    // comfortable bound.
    EXPECT_TRUE(blue(5, 5) > 200 && red(5, 5) == 0) << std::hex << px[5 * 64 + 5];
    EXPECT_TRUE(red(5, 37) > 200 && blue(5, 37) == 0) << std::hex << px[37 * 64 + 5];
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x) {
            // The right cell must equal the left one pixel for pixel, with no tolerance, including
            // the empty margin around the quads.
            ASSERT_EQ(px[size_t(y * 64 + x)], px[size_t(y * 64 + x + 32)]) << x << "," << y;
            ASSERT_EQ(px[size_t((y + 32) * 64 + x)], px[size_t((y + 32) * 64 + x + 32)])
                << x << "," << y + 32;
        }
    std::string message;
    // The pair checks would miss a fault that both halves share, so the whole picture is compared
    // with a stored one as well.
    EXPECT_TRUE(GpuGolden_Compare(ZV_SOURCE_DIR, ZV_BINARY_DIR, "graphics", "vertex_buffer_user_format", px,
                                  64, 64, 2, message))
        << message;
}
