// Objects read by the runner from an OBJT chunk our writer wrote: physics fields, a parent
// chain whose events reach a grandchild, and a with-statement over an object and its
// descendants.
#include "support/Support_Runner.h"
#include "support/Test_LoadedFile.h"

#include <gtest/gtest.h>

TEST(ObjectRunner, ObjectsFromTheChunkInheritAndWithStatementsVisitDescendants)
{
    const std::string manifest = Test_FixtureCompiledLine() +
                                 "gen8 bv=15 major=1 name=Test display=Test width=64 height=64 flags=0 rooms=0\n"
                                 "optn layout=new flags=0x10\n"
                                 "object grand\n"
                                 "event 3 0 qbs_Object_fixture_log\n"
                                 "object middle parent=0 physics=1 shape=2 points=0,0,8,0,8,8 friction=0.5\n"
                                 "object leaf parent=1\n"
                                 "object control\n"
                                 "event 0 0 qbs_Object_instances_with\n"
                                 "room only width=64 height=64\n"
                                 "instance 1 1 2 100001\n"
                                 "instance 2 2 1 100002\n"
                                 "instance 3 3 0 100003\n"
                                 "instance 4 4 3 100004\n";
    const std::string dir = Test_TempDir("objects");
    const std::string game = dir + "/game.win";
    ASSERT_TRUE(Test_WriteFile(game, Test_DataFile(manifest)));
    const auto r = Test_RunProgram("fixture_runner", {"-game", game, "-headless"}, "ZV_TEST_MAX_FRAMES=1");
    // The latest linked first; then each instance's Step is the grandparent's, object by object.
    EXPECT_NE(r.output.find("with 0: 100003 100002 100001\n"), std::string::npos) << r.output;
    EXPECT_NE(r.output.find("step 0: 3.0 grand@100003\nstep 0: 3.0 grand@100002\nstep 0: 3.0 grand@100001\n"),
              std::string::npos)
        << r.output;
    EXPECT_EQ(r.exitCode, 0) << r.output;
}
