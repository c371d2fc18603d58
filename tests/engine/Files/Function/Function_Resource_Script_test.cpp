// script_execute of an interpreted script: its value comes back, and a script that stops on
// an error has the error reported, naming the script, while the caller goes on.
#include "Files/Function/Function_Resource.h"

#include "Files/Code/Code_Error.h"
#include "Files/Code/Code_Load.h"
#include "Files/Code/Code_Value.h"
#include "Files/Runner/Runner_Form.h"
#include "Files/Script/Script_Main.h"
#include "harness/Harness_Call.h"
#include "support/Support_Runner.h"
#include "support/Test_LoadedFile.h"
#include "support/Test_Values.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

void F_script_execute(RValue& r, CInstance* self, CInstance* other, int argc, RValue* a);

namespace {
// Straight into the built-in: loading a data file here replaces the table names resolve in.
CValueHolder ResourceScriptTest_Execute(std::initializer_list<CValueHolder> args)
{
    std::vector<RValue> values;
    for (const CValueHolder& v : args) values.push_back(*v.Get());
    CValueHolder result;
    F_script_execute(*result.Get(), nullptr, nullptr, int(values.size()), values.data());
    return result;
}
}  // namespace

TEST(ResourceScriptExecute, AnErrorLeftByTheScriptIsReported)
{
    Harness_Start();
    const std::string dir = Test_TempDir("resource_script_execute");
    ASSERT_TRUE(Test_WriteText(dir + "/s.asm",
                               ".code broken\n    push.v self.nosuch\n    popz.v\n"
                               ".code same\n    push.v arg.#0\n    ret.v\n"));
    std::vector<uint8_t> bytes = Test_DataFile(
        "gen8 bv=15 major=1 name=T display=T width=64 height=64 flags=0 rooms=0\n"
        "bytecode " +
        dir + "/s.asm\nscript broken broken\nscript same same\n");
    std::string why;
    ASSERT_TRUE(Loader_PreScan(bytes.data(), bytes.size(), why)) << why;
    ASSERT_TRUE(Loader_ProcessChunks(bytes.data(), bytes.size()));
    ASSERT_TRUE(Script_Prepare());
    {
        CErrorRecorder errors;
        CValueHolder fine = ResourceScriptTest_Execute({Test_Real(Script_Find("same")), Test_Str("back")});
        EXPECT_EQ(Test_Print(fine.Get()), "back");
        EXPECT_EQ(errors.Texts(), std::vector<std::string>{});
        ResourceScriptTest_Execute({Test_Real(Script_Find("broken"))});
        ASSERT_FALSE(errors.Texts().empty());
        EXPECT_EQ(errors.Texts().back().rfind("In script broken:\n", 0), 0u) << errors.Text();
    }
    Script_Free();
    g_codeIsCompiled = true;
    Test_ResetLoader();
}
