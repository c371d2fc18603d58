// The vector writer's mesh helpers and mask runs: a concave outline is cut into triangles
// that cover it exactly once, with an outward edge step at every point; long runs split at
// 128 pixels.
#include "datafile/DataFile_Vector.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {
float VectorWriter_Area(const std::vector<float>& p, uint32_t a, uint32_t b, uint32_t c)
{
    return 0.5f * ((p[b * 2] - p[a * 2]) * (p[c * 2 + 1] - p[a * 2 + 1]) -
                   (p[b * 2 + 1] - p[a * 2 + 1]) * (p[c * 2] - p[a * 2]));
}
}  // namespace

TEST(DataFileVector, ConcaveOutlinesOfEitherWindingAreCutIntoCoveringTriangles)
{
    // An L of area 300 (a 20 x 20 square less a 10 x 10 corner), and the same reversed.
    const std::vector<float> l = {0, 0, 20, 0, 20, 10, 10, 10, 10, 20, 0, 20};
    std::vector<float> reversed;
    for (size_t i = l.size(); i >= 2; i -= 2) reversed.insert(reversed.end(), {l[i - 2], l[i - 1]});
    const std::vector<float>* outlines[] = {&l, &reversed};
    for (const std::vector<float>* outline : outlines) {
        TVectorMeshDesc m;
        ASSERT_TRUE(DataFile_VectorPolygon(*outline, 0, m));
        ASSERT_EQ(m.triangles.size(), 3u * 4);
        float area = 0;
        float sign = 0;
        for (size_t t = 0; t < m.triangles.size(); t += 3) {
            const float a =
                VectorWriter_Area(m.points, m.triangles[t], m.triangles[t + 1], m.triangles[t + 2]);
            if (sign == 0) sign = a > 0 ? 1.0f : -1.0f;
            EXPECT_GT(a * sign, 0) << "triangle " << t / 3 << " is flipped or flat";
            area += std::fabs(a);
        }
        EXPECT_FLOAT_EQ(area, 300);
        // Every point has an edge step of half a unit pointing out of the shape: the corner at
        // (10, 10) is the inner one, pushed into the cut-away square.
        ASSERT_EQ(m.fillEdges.size(), 12u);
        ASSERT_EQ(m.fillOffsets.size(), m.points.size());
        for (size_t i = 0; i < m.points.size(); i += 2) {
            const float ox = m.fillOffsets[i], oy = m.fillOffsets[i + 1];
            EXPECT_GT(std::hypot(ox, oy), 0.49f);
            if (m.points[i] == 10 && m.points[i + 1] == 10) EXPECT_TRUE(ox > 0 && oy > 0) << ox << "," << oy;
            if (m.points[i] == 0 && m.points[i + 1] == 0) EXPECT_TRUE(ox < 0 && oy < 0) << ox << "," << oy;
        }
    }
    TVectorMeshDesc none;
    EXPECT_FALSE(DataFile_VectorPolygon({0, 0, 1, 1}, 0, none));
}

TEST(DataFileVector, MaskRunsSplitAt128Pixels)
{
    std::vector<uint8_t> mask(300, 1);
    mask.insert(mask.end(), 5, 0);
    EXPECT_EQ(DataFile_VectorMaskRuns(mask), (std::vector<uint8_t>{0xFF, 0xFF, 0x80 | 43, 4}));
    EXPECT_TRUE(DataFile_VectorMaskRuns({}).empty());
}
