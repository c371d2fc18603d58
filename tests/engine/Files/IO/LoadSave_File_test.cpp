#include "Files/IO/LoadSave.h"

#include <gtest/gtest.h>

namespace {
TEST(LoadSaveContainedName, Table)
{
    struct Case
    {
        const char* name;
        bool contained;
    };
    const Case cases[] = {{"a", true},        {"a/b/c", true},   {"a/../b", true},    {"./a", true},
                          {"a//b", true},     {"a/", true},      {"", false},         {".", false},
                          {"a/..", false},    {"..", false},     {"../a", false},     {"a/../../b", false},
                          {"/a", false},      {"\\a", false},    {"a\\..\\..\\b", false}, {"..a/b..", true}};
    for (const Case& c : cases) EXPECT_EQ(LoadSave_IsContainedName(c.name), c.contained) << c.name;
}
}  // namespace
