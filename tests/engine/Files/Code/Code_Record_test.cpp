#include "Files/Code/Code_Record.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <vector>

namespace {
std::vector<const CCode*> CodeRecordTest_List()
{
    std::vector<const CCode*> out;
    for (const CCode* c = g_codeList; c; c = c->m_next) out.push_back(c);
    return out;
}
}  // namespace

// Records with an index join the global list at its head and leave it from wherever they are;
// those without an index never join it.
TEST(CodeRecord, RecordsLeaveTheGlobalListFromAnyPlace)
{
    const std::vector<const CCode*> before = CodeRecordTest_List();
    const int32_t count = g_codeListCount;
    std::vector<std::unique_ptr<CCode>> made;
    for (int i = 0; i < 4; ++i) made.push_back(std::make_unique<CCode>(100000 + i, 0));
    auto unlisted = std::make_unique<CCode>(-1, 0);
    EXPECT_EQ(g_codeListCount, count + 4);
    EXPECT_EQ(CodeRecordTest_List().front(), made[3].get());
    made[1].reset();  // inside
    made[3].reset();  // the head
    made[0].reset();  // the last of the four
    unlisted.reset();
    std::vector<const CCode*> want = {made[2].get()};
    want.insert(want.end(), before.begin(), before.end());
    EXPECT_EQ(CodeRecordTest_List(), want);
    EXPECT_EQ(g_codeListCount, count + 1);
    made[2].reset();
    EXPECT_EQ(CodeRecordTest_List(), before);
    EXPECT_EQ(g_codeListCount, count);
}
