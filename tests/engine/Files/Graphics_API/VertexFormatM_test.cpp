/*
 * Checks how custom vertex formats are built, looked up, deleted and used to swap byte order. A
 * format is made by a begin, one add per element and an end that yields an id; lookups by that id
 * find it until it is deleted. Formats live in a store shared by the tests, so each test deletes
 * what it made.
 */
#include "Files/Graphics_API/VertexFormatM.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {
// Runs the whole begin, add, end sequence and returns the stored format. The pointer belongs to
// the store and must not be used after VertexFormat_Delete on its id.
VertexFormat* VertexFormatTest_Make(std::initializer_list<std::pair<int, int>> elements)
{
    const char* why = nullptr;
    EXPECT_TRUE(VertexFormat_Begin(why));
    for (auto [type, usage] : elements) EXPECT_TRUE(VertexFormat_AddCustom(type, usage, why));
    int32_t id = -1;
    EXPECT_TRUE(VertexFormat_End(id, why));
    return VertexFormat_Find(id);
}
}  // namespace

TEST(VertexFormat, PositionColourTexcoordLayout)
{
    VertexFormat* f = VertexFormatTest_Make({{kVFTypeFloat2, 1}, {kVFTypeColour, 2}, {kVFTypeFloat2, 4}});
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->m_size, 20);  // 8 + 4 + 8: a texture coordinate is two floats
    // One bit for each usage number present: usages 1, 2 and 4 give 2 + 4 + 16 = 22.
    EXPECT_EQ(f->m_usageMask, 22u);
    EXPECT_EQ(f->m_elementBits, 7u);
    ASSERT_EQ(f->m_inputElements.size(), 3u);
    EXPECT_EQ(f->m_inputElements[0].offset, 0);
    EXPECT_EQ(f->m_inputElements[1].offset, 8);
    EXPECT_EQ(f->m_inputElements[2].offset, 12);
    EXPECT_EQ(f->m_inputElements[1].format, EVertexElementFormat::R8G8B8A8Unorm);
    VertexFormat_Delete(f->m_id);
}

TEST(VertexFormat, SemanticIndicesCountEarlierElementsOfTheUsage)
{
    VertexFormat* f =
        VertexFormatTest_Make({{kVFTypeFloat2, 1}, {kVFTypeFloat3, 3}, {kVFTypeFloat3, 1}, {5, 5}});
    ASSERT_NE(f, nullptr);
    // Elements 0 and 2 share usage 1 and get indices 0 and 1; the element of usage 3 between them
    // does not count.
    EXPECT_EQ(f->m_inputElements[0].semanticIndex, 0);
    EXPECT_EQ(f->m_inputElements[2].semanticIndex, 1);
    // Usages 5 and 6 are stored as texture coordinates.
    EXPECT_EQ(f->m_elements[3].type, kVFTypeColour);
    EXPECT_EQ(f->m_elements[3].usage, kVFUsageTexcoord);
    VertexFormat_Delete(f->m_id);
}

TEST(VertexFormat, DeletedIdsAreForgottenAndNeverReused)
{
    VertexFormat* a = VertexFormatTest_Make({{kVFTypeFloat1, 1}});
    // The id is copied because the format may not be read once it is deleted.
    const int32_t first = a->m_id;
    VertexFormat_Delete(first);
    EXPECT_EQ(VertexFormat_Find(first), nullptr);
    VertexFormat* b = VertexFormatTest_Make({{kVFTypeFloat1, 1}});
    EXPECT_EQ(b->m_id, first + 1);
    EXPECT_NE(b->m_id & kVertexFormatIdBit, 0);
    VertexFormat_Delete(b->m_id);
}

TEST(VertexFormat, SwapElementBytesCutsOrWraps)
{
    VertexFormat* f = VertexFormatTest_Make({{kVFTypeFloat2, 1}, {kVFTypeColour, 2}});  // 12 bytes
    std::vector<uint8_t> data(30);
    // Each byte holds its own position, so a value found after a swap tells where it came from.
    for (size_t i = 0; i < data.size(); ++i) data[i] = uint8_t(i);
    // Without wrap the count is cut to the two whole vertices from offset 6 below 30 bytes.
    std::vector<uint8_t> cut = data;
    // Five vertices of 12 bytes would need 60, but (30 - 6) / 12 leaves room for two. They start
    // at 6 and 18, and each four-byte component is reversed in place, the colour at 26 to 29
    // included.
    f->SwapElementBytes(cut.data(), 5, 6, 30, false);
    EXPECT_EQ(cut[6], 9);
    EXPECT_EQ(cut[9], 6);
    EXPECT_EQ(cut[18], 21);
    EXPECT_EQ(cut[29], 26);
    EXPECT_EQ(cut[5], 5);
    // With wrap, the second vertex's last component runs round to the start of the ring.
    std::vector<uint8_t> ring = data;
    f->SwapElementBytes(ring.data(), 2, 8, 30, true);
    EXPECT_EQ(ring[28], 1);  // bytes 28, 29, 0, 1 reversed
    EXPECT_EQ(ring[1], 28);
    std::vector<uint8_t> same = data;
    // A negative size leaves the data untouched, and the null data below must simply be tolerated.
    f->SwapElementBytes(same.data(), 2, 0, -4, true);
    EXPECT_EQ(same, data);
    f->SwapElementBytes(nullptr, 2, 0, 30, false);
    VertexFormat_Delete(f->m_id);
}
