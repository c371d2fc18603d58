// The model recorder's conversion of submitted lists into triangle, line and point arrays, and
// its recolouring.
#include "Files/Graphics_API/GraphicsRecorder.h"

#include "Files/Graphics_API/VertexBuilderM.h"

#include <gtest/gtest.h>

#include <vector>

namespace {
// Each vertex carries its own index in x, so a converted list shows which source vertices it took
// and in what order. The default colour has bit 0 clear, marking it as the draw colour.
std::vector<VertexPosNormColourTex> RecorderTest_List(int n, uint32_t colour = 0xFFFFFFFEu)
{
    // One element is kept even for an empty list, so that data() points at a real vertex.
    std::vector<VertexPosNormColourTex> v(size_t(n > 0 ? n : 1));
    for (int i = 0; i < n; ++i) {
        v[size_t(i)] = {};
        v[size_t(i)].x = float(i);
        v[size_t(i)].colour = colour;
    }
    return v;
}

// Reduces a recorded group to its x values, which are source indexes here. A group with nothing
// recorded gives an empty vector, matching the empty expectations.
std::vector<float> RecorderTest_Xs(const GraphicsRecorder& r, int group)
{
    std::vector<float> xs;
    for (int i = 0; i < r.Count(group); ++i) xs.push_back(r.Vertices(group)[i].x);
    return xs;
}

TEST(GraphicsRecorder, StripsAndFansBecomeListsKeepingTheirFacing)
{
    struct Case
    {
        const char* name;
        int kind, count, group;
        std::vector<float> want;
    };
    // A strip or fan of n vertices gives n - 2 triangles and a line strip n - 1 lines, so 4, 4 and
    // 3 vertices become 6, 6 and 4. Every second strip triangle is turned round to keep its
    // facing.
    const Case cases[] = {
        {"strip of 4: (0 1 2) and (3 2 1)",
         kPrimTriangleStrip,
         4,
         GraphicsRecorder::kTriangles,
         {0, 1, 2, 3, 2, 1}},
        {"strip of 2 records nothing", kPrimTriangleStrip, 2, GraphicsRecorder::kTriangles, {}},
        {"fan of 4", kPrimTriangleFan, 4, GraphicsRecorder::kTriangles, {0, 1, 2, 0, 2, 3}},
        {"line strip of 3", kPrimLineStrip, 3, GraphicsRecorder::kLines, {0, 1, 1, 2}},
        {"line strip of 1 records nothing", kPrimLineStrip, 1, GraphicsRecorder::kLines, {}},
        {"line list drops its odd vertex", kPrimLineList, 3, GraphicsRecorder::kLines, {0, 1}},
        {"triangle list drops its stray vertex",
         kPrimTriangleList,
         4,
         GraphicsRecorder::kTriangles,
         {0, 1, 2}},
        {"points as they are", kPrimPointList, 2, GraphicsRecorder::kPoints, {0, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GraphicsRecorder r;
        const auto list = RecorderTest_List(c.count);
        r.Append(c.kind, c.count, list.data());
        EXPECT_EQ(RecorderTest_Xs(r, c.group), c.want);
    }
}

// Lists add up in one array across appends, which grows as it needs to.
TEST(GraphicsRecorder, AppendsAccumulate)
{
    GraphicsRecorder r;
    for (int i = 0; i < 40; ++i) {
        // 999 is a multiple of 3, so no append loses a stray vertex and the total is exactly 40 *
        // 999 = 39,960.
        const auto list = RecorderTest_List(999);
        r.Append(kPrimTriangleList, 999, list.data());
    }
    EXPECT_EQ(r.Count(GraphicsRecorder::kTriangles), 40 * 999);
    // The sixth vertex of the last append: its x is 5 only if that list was placed whole after the
    // 39 before it.
    EXPECT_EQ(r.Vertices(GraphicsRecorder::kTriangles)[999 * 39 + 5].x, 5.0f);
    r.Append(9, 3, RecorderTest_List(3).data());  // not a primitive kind
    EXPECT_EQ(r.Count(GraphicsRecorder::kTriangles), 40 * 999);
}

// Only the vertices in the recorded draw colour change; explicitly coloured ones (bit 0 set)
// and recordings that used no draw colour never do.
TEST(GraphicsRecorder, RecolourRewritesDrawColourVerticesOnly)
{
    GraphicsRecorder r;
    // The recorded draw colour must match the list's default colour for the vertices to count as
    // drawn in it.
    r.m_colour = 0xFFFFFFFEu;
    auto list = RecorderTest_List(3);
    list[1].colour = 0xFFFFFFFFu;
    r.Append(kPrimTriangleList, 3, list.data());
    // The new colour is stored with bit 0 cleared, 0xFF0000FF becoming 0xFF0000FE, so the vertices
    // still count as draw-coloured and could be recoloured again.
    r.Recolour(0xFF0000FFu);
    const VertexPosNormColourTex* v = r.Vertices(GraphicsRecorder::kTriangles);
    EXPECT_EQ(v[0].colour, 0xFF0000FEu);
    EXPECT_EQ(v[1].colour, 0xFFFFFFFFu);
    EXPECT_EQ(r.m_colour, 0xFF0000FEu);

    // The vertices have the same colour as those rewritten above, so only the kNoDrawColour mark
    // keeps them from changing.
    GraphicsRecorder plain;
    plain.m_colour = GraphicsRecorder::kNoDrawColour;
    plain.Append(kPrimTriangleList, 3, RecorderTest_List(3, 0xFFFFFFFEu).data());
    plain.Recolour(0xFF0000FFu);
    EXPECT_EQ(plain.Vertices(GraphicsRecorder::kTriangles)[0].colour, 0xFFFFFFFEu);
    EXPECT_EQ(plain.m_colour, GraphicsRecorder::kNoDrawColour);
}
}  // namespace
