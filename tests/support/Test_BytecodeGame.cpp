/*
 * Runs a small bytecode game through the runner and reduces its log to the lines the game printed.
 * Test_RunBytecodeGame composes a data file in a temporary directory, runs it headless with the
 * debug output sent to a file, and hands that text to Test_PrintedLines. Test_ExpectGoldenText
 * compares a text with a stored one, or rewrites the stored one on request.
 */
#include "support/Test_BytecodeGame.h"

#include "support/Support_Runner.h"
#include "support/Test_LoadedFile.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

const char* const kTestBytecodeHeader =
    "gen8 bv=15 major=1 name=Test display=Test width=64 height=64 flags=0 rooms=0\n";

std::string Test_PrintedLines(const std::string& log)
{
    const size_t start = log.find("Run_Start\n");
    if (start == std::string::npos) return "<no Run_Start>\n" + log;
    // "Run_Start\n" is 10 characters long, so reading begins on the line after the marker.
    std::stringstream in(log.substr(start + 10));
    std::string line, out;
    // rfind at position 0 is a prefix test, while the last notice must match whole. getline drops
    // the newline, so it is put back.
    while (std::getline(in, line))
        if (line.rfind("Test stop", 0) != 0 && line.rfind("Attempting to set gamepadcount", 0) != 0 &&
            line != "Not shutting down steam as it is not initialised")
            out += line + "\n";
    return out;
}

TBytecodeGameRun Test_RunBytecodeGame(const std::string& name, const std::string& asmPath,
                                      const std::string& body, const std::string& header)
{
    const std::string dir = Test_TempDir("bytecode_" + name);
    const std::string game = dir + "/game.win", log = dir + "/out.txt";
    const std::vector<uint8_t> bytes = Test_DataFile(header + "bytecode " + asmPath + "\n" + body);
    EXPECT_FALSE(bytes.empty()) << name;
    EXPECT_TRUE(Test_WriteFile(game, bytes));
    const auto r = Test_RunRunner({"-game", game, "-headless", "-debugoutput", log}, "ZV_TEST_MAX_FRAMES=2");
    return {r.exitCode, Test_PrintedLines(Test_ReadText(log)), r.output};
}

void Test_ExpectGoldenText(const std::string& got, const std::string& relative)
{
    const std::string golden = Test_SourceDir() + "/tests/golden/" + relative;
    const char* update = std::getenv("UPDATE_GOLDEN");
    // Update mode writes the text and returns without comparing, so the test then fails only if
    // the write does.
    if (update && std::string(update) == "1") {
        std::filesystem::create_directories(std::filesystem::path(golden).parent_path());
        std::ofstream out(golden, std::ios::binary | std::ios::trunc);
        out << got;
        EXPECT_TRUE(out.good()) << "cannot write " << golden;
        return;
    }
    EXPECT_EQ(got, Test_ReadText(golden)) << "run with UPDATE_GOLDEN=1 to remake " << golden;
}
