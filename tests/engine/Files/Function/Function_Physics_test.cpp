// The physics family's registration: its 98 names and argument counts in order, right after
// the sound family's and before the gamepad's.
#include "Files/Function/Function_Physics.h"

#include "Files/Code/Code_Function.h"
#include "harness/Harness_Call.h"
#include "support/Test_LoadedFile.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <utility>
#include <vector>

// Only the first name is looked up; the rest are read by position from there, so a name added,
// dropped or moved inside the block fails here even when it can still be found by name.
TEST(PhysicsFamily, RegistersItsNamesInOrder)
{
    Harness_Start();
    std::vector<std::pair<std::string, int>> names;
    std::ifstream in(Test_SourceDir() + "/tests/engine/Files/Function/Function_Physics.names");
    ASSERT_TRUE(in.good());
    for (std::string line; std::getline(in, line);) {
        if (line.empty() || line[0] == '#') continue;
        // The last space splits the line, so "some_name -1" gives "some_name" and -1.
        const size_t cut = line.rfind(' ');
        names.emplace_back(line.substr(0, cut), std::stoi(line.substr(cut + 1)));
    }
    ASSERT_EQ(names.size(), 98u);
    int32_t first = -1;
    ASSERT_TRUE(Code_Function_Find(names.at(0).first.c_str(), &first));
    // Checked before the loop, which indexes the table directly and must not run past its filled
    // part.
    ASSERT_LE(first + int32_t(names.size()), g_builtinCount);
    for (size_t i = 0; i < names.size(); ++i) {
        SCOPED_TRACE(names[i].first);
        const BuiltinFunctionEntry& e = g_builtinTable[first + int32_t(i)];
        EXPECT_EQ(e.m_name, names[i].first);
        EXPECT_EQ(e.m_argCount, names[i].second);
    }
    int32_t gamepad = -1;
    ASSERT_TRUE(Code_Function_Find("gamepad_is_supported", &gamepad));
    // The gamepad family has to begin at the very next index, so nothing may be registered in
    // between.
    EXPECT_EQ(gamepad, first + 98);
}
