#include "Files/IO/LoadSave.h"

#include "Files/Variable/Variable_Global.h"
#include "Main/QuillbornM.h"
#include "support/Support_Runner.h"
#include "support/Test_SaveArea.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace {
TEST(LoadSaveContainedName, Table)
{
    struct Case
    {
        const char* name;
        bool contained;
    };
    const Case cases[] = {
        {"a", true},      {"a/b/c", true},      {"a/../b", true}, {"./a", true},   {"a//b", true},
        {"a/", true},     {"", false},          {".", false},     {"a/..", false}, {"..", false},
        {"../a", false},  {"a/../../b", false}, {"/a", false},    {"\\a", false},  {"a\\..\\..\\b", false},
        {"..a/b..", true}};
    for (const Case& c : cases) EXPECT_EQ(LoadSave_IsContainedName(c.name), c.contained) << c.name;
}

TEST(LoadSaveWriteSaveFile, NamesResolveInTheSaveAreaAndMayNotLeaveIt)
{
    const std::string root = Test_TempDir("root");
    const std::string area = root + "/area/";
    Runner_SetSavePrePend(area);
    // The save area is the only place to write: no way out an earlier test or game opened
    // (the option, a listed folder, a parent game's area) stands while this one runs.
    const CTestClosedSandbox closed;
    // The game's folder and the current folder lie beside the save area, not above it (paths
    // below either count as inside): neither a game an earlier test started nor a run from the
    // build folder may leave one that holds root.
    const std::string oldWorking = g_variableGlobals.workingDirectory;
    g_variableGlobals.workingDirectory = root + "/program/";
    const std::filesystem::path oldCurrent = std::filesystem::current_path();
    std::filesystem::create_directories(root + "/current");
    std::filesystem::current_path(root + "/current");
    struct Case
    {
        std::string name;
        bool written;
        std::string where;  // the file written, relative to root
    };
    const Case cases[] = {
        {"shot.png", true, "area/shot.png"},
        {"shots/one.png", true, "area/shots/one.png"},
        {area + "inside.png", true, "area/inside.png"},
        {area + "x/../again.png", true, "area/again.png"},
        {"../escape.png", false, "escape.png"},
        {"shots/../../escape2.png", false, "escape2.png"},
        {root + "/outside.png", false, "outside.png"},
        {area + "../outside2.png", false, "outside2.png"},
        {area, false, ""},
        {"", false, ""},
    };
    const char data[] = "png";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string why;
        EXPECT_EQ(LoadSave_WriteSaveFile(c.name.c_str(), data, 3, why), c.written) << why;
        if (!c.where.empty()) EXPECT_EQ(std::filesystem::exists(root + "/" + c.where), c.written);
        if (!c.written) EXPECT_FALSE(why.empty());
    }
    // A file that cannot be made is a failure, not a success.
    std::filesystem::create_directories(area + "taken.png");
    std::string why;
    EXPECT_FALSE(LoadSave_WriteSaveFile("taken.png", data, 3, why));
    Runner_SetSavePrePend("");
    g_variableGlobals.workingDirectory = oldWorking;
    std::filesystem::current_path(oldCurrent);
}
}  // namespace
