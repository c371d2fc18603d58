/*
 * Points the game's save area and program folder at a temporary folder, and shuts the other places
 * a game may write to. Both classes work by changing the loader's and runner's globals and putting
 * the old values back in their destructors, so objects that overlap must end in the reverse order
 * of their making. Tests reach the files themselves through Slurp and Put.
 */
#include "support/Test_SaveArea.h"

#include "Main/Quillborn_Settings.h"
#include "Files/Variable/Variable_Global.h"
#include "Main/QuillbornM.h"
#include "os/Folders.h"
#include "os/Process.h"
#include "support/Test_Env.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <functional>
#include <fstream>
#include <iterator>

CTestSaveArea::CTestSaveArea(const char* gameName)
{
    // One folder per test and per build: ctest runs the tests of one suite side by side in
    // separate processes, and two checkouts may run their suites at once.
    std::string owner = "none";
    if (const auto* info = ::testing::UnitTest::GetInstance()->current_test_info())
        owner = std::string(info->test_suite_name()) + "." + info->name();
    // A parameterised test has slashes in its names, which would make nested folders:
    // "Sizes/Save.Loads/0" becomes "Sizes_Save.Loads_0".
    for (char& c : owner)
        if (c == '/') c = '_';
    // A 64-bit hash prints as at most 16 hex digits, so 24 bytes hold it with its terminator.
    char build[24];
    std::snprintf(build, sizeof build, "%zx", std::hash<std::string>{}(Process_ExecutablePath()));
    m_base = Folders_Temp() + "zv-savearea-" + gameName + "-" + owner + "-" + build + "/";
    // A run that was cut short leaves its folder behind under the same name.
    std::filesystem::remove_all(m_base);
    m_xdg = std::make_unique<CTestEnv>("XDG_DATA_HOME", (m_base + "xdg").c_str());
    m_oldGameName = g_loader.header.gameName;
    // Only the pointer is stored, so the caller's text must outlive this object.
    g_loader.header.gameName = gameName;
    Runner_SetSavePrePend("");
    // Read once the environment and the game name are both in place, since the area depends on
    // them.
    m_area = Runner_GetSavePrePend();
    m_program = m_base + "prog/";
    std::filesystem::create_directories(m_area);
    std::filesystem::create_directories(m_program);
    m_oldGameFile = g_runnerSettings.gameFileName;
    m_oldWorking = g_variableGlobals.workingDirectory;
    g_runnerSettings.gameFileName = m_program + "game.win";
    g_variableGlobals.workingDirectory = m_program;
}

CTestSaveArea::~CTestSaveArea()
{
    g_runnerSettings.gameFileName = m_oldGameFile;
    g_variableGlobals.workingDirectory = m_oldWorking;
    g_loader.header.gameName = m_oldGameName;
    // The environment goes back before the prefix is set again, so that call no longer sees the
    // temporary folder.
    m_xdg.reset();
    Runner_SetSavePrePend("");
    std::filesystem::remove_all(m_base);
}

std::string CTestSaveArea::Slurp(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    // A file that opens but is empty gives "" instead, so the two cases can be told apart.
    if (!in) return "<none>";
    return std::string(std::istreambuf_iterator<char>(in), {});
}

void CTestSaveArea::Put(const std::string& path, const std::string& bytes)
{
    // The unnamed stream closes at the end of the statement, so the bytes can be read back as soon
    // as Put returns.
    std::ofstream(path, std::ios::binary) << bytes;
}

CTestClosedSandbox::CTestClosedSandbox()
    : m_outside(g_options.fileAccessOutsideSandbox),
      m_writes(LoadSave_WriteWhitelist),
      m_parent(LoadSave_GetParentSaveArea())
{
    g_options.fileAccessOutsideSandbox = false;
    LoadSave_WriteWhitelist.clear();
    LoadSave_SetParentSaveArea("");
}

CTestClosedSandbox::~CTestClosedSandbox()
{
    g_options.fileAccessOutsideSandbox = m_outside;
    LoadSave_WriteWhitelist = m_writes;
    LoadSave_SetParentSaveArea(m_parent);
}
