/*
 * Exercises the table of named constants through its entry count, its access by index and its
 * lookup by name. The fixture rebuilds the table before each test and frees it afterwards, so
 * constants added by one test are gone for the next. Values are mostly read through a helper that
 * turns a missing name into a failed expectation. Entries arrive by three routes: the built-ins
 * from Init, single additions through AddString, and a list handed to SetOptionConstants that
 * Prepare then enters.
 */
#include "Files/Code/Code_Constant.h"

#include "Files/Code/Code_Value.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace {
class Constants : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Has to be read before the table is freed and rebuilt, because it decides whether
        // TearDown builds the table again.
        m_hadConstants = g_constantCount > 0;
        Code_Constant_Free();
        Code_Constant_Init();
    }
    void TearDown() override
    {
        // The Prepare test hands over arrays local to its own body, so the list is withdrawn
        // before a later Prepare could work with it.
        Code_Constant_SetOptionConstants(nullptr, 0);
        Code_Constant_Free();
        // A runtime started before the test (the harness's, say) gets its own constants back:
        // a later test names keys and colours by them.
        if (m_hadConstants) Code_Constant_Init();
    }
    bool m_hadConstants = false;
    static double Real(const char* name)
    {
        const RValue* v = Code_Constant_Find(name);
        EXPECT_NE(v, nullptr) << name;
        // EXPECT_NE lets the test go on after a failure, so a null result must not be dereferenced
        // here.
        return v ? v->m_real : -12345;
    }
};
}  // namespace

TEST_F(Constants, BuiltInDefinitions)
{
    // 531 of the runtime's own (the twelve network_* names and the joints' codes 0 to 24 among
    // them), then 87 of the platform's (os_psp comes with the header).
    EXPECT_EQ(g_constantCount, 618);
    // 618 entries with 586 distinct names leave 32 second definitions. Twenty are the os_* names,
    // so twelve fall to the audio family.
    std::set<std::string> names;
    for (int32_t i = 0; i < g_constantCount; ++i) {
        names.insert(Code_Constant_Name(i));
        EXPECT_EQ(Code_Constant_Value(i)->m_kind, VALUE_REAL) << Code_Constant_Name(i);
    }
    // The audio family and the platform's first twenty os_* names are defined twice; every
    // other name once.
    EXPECT_EQ(names.size(), 586u);
    struct Case
    {
        const char* name;
        double want;
    };
    const Case cases[] = {
        {"pi", 3.1415927410125732},
        {"local", -7},
        {"c_orange", 4235519},
        {"bm_inv_dest_colour", 10},
        {"vk_f12", 123},
        {"vk_numpad9", 105},
        {"gp_axisrv", 32788},
        {"ev_joystick2_button8", 43},
        {"ev_user15", 25},
        {"ev_global_gesture_rotate_end", 76},
        {"cr_size_all", -22},
        {"pt_shape_snow", 13},
        {"os_linux", 6},
        {"network_socket_ws", 6},
        {"network_config_disable_reliable_udp", 3},
        {"os_tvos", 20},
        {"phy_joint_angle", 8},
        {"phy_joint_upper_angle_limit", 20},
        {"phy_joint_max_force", 24},
        {"ugc_match_ControllerBindings", 11},
        {"buffer_text", 13},
        {"buffer_surface_copy", 0},
    };
    for (const Case& c : cases) EXPECT_EQ(Real(c.name), c.want) << c.name;
    EXPECT_EQ(Code_Constant_Find("bm_inv_dest_color"), nullptr);
    // The table holds pi in single precision, widened to double, so it departs from the double
    // value at the seventh decimal place.
    EXPECT_NE(Real("pi"), 3.141592653589793);
}

TEST_F(Constants, LookupIgnoresCaseAndTheLastDefinitionWins)
{
    EXPECT_EQ(Real("VK_ESCAPE"), 27);
    EXPECT_EQ(Real("Vk_Escape"), 27);
    // One extra letter is enough to miss: the whole name is compared, not a prefix.
    EXPECT_EQ(Code_Constant_Find("vk_escapee"), nullptr);
    ASSERT_TRUE(Code_Constant_AddString("c_red", "7"));  // a data-file constant hides the built-in
    EXPECT_EQ(Real("C_RED"), 7);
}

TEST_F(Constants, DataFileConstants)
{
    const int32_t before = g_constantCount;
    EXPECT_TRUE(Code_Constant_AddString("  \tlevel_max \r\n", " 12.5 "));
    EXPECT_EQ(Real("level_max"), 12.5);
    EXPECT_TRUE(Code_Constant_AddString("greeting", "hello there"));
    const RValue* greeting = Code_Constant_Find("greeting");
    ASSERT_NE(greeting, nullptr);
    EXPECT_STREQ(RValue_GetStringPtr(greeting), "hello there");
    EXPECT_TRUE(Code_Constant_AddString("empty_value", ""));
    EXPECT_EQ(Real("empty_value"), 0);
    // A refused name is reported on standard output. GetCapturedStdout returns that text and also
    // ends the capture.
    testing::internal::CaptureStdout();
    EXPECT_FALSE(Code_Constant_AddString(" 1st ", "1"));
    EXPECT_NE(testing::internal::GetCapturedStdout().find("Constant name 1st  is not valid."),
              std::string::npos);
    for (const char* bad : {"has-hyphen", "", "   ", "caf\xC3\xA9"}) {
        SCOPED_TRACE(bad);
        EXPECT_FALSE(Code_Constant_AddString(bad, "1"));
    }
    // The three accepted names are level_max, greeting and empty_value; the five refused ones left
    // no entry behind.
    EXPECT_EQ(g_constantCount, before + 3);
    EXPECT_TRUE(Code_Constant_IsValidName("_a9"));
    EXPECT_FALSE(Code_Constant_IsValidName("9a"));
}

TEST_F(Constants, PrepareStopsAtTheFirstInvalidName)
{
    const TOptionConstant good[] = {{"opt_one", "1"}, {"opt_two", "2"}};
    Code_Constant_SetOptionConstants(good, 2);
    EXPECT_TRUE(Code_Constant_Prepare());
    EXPECT_EQ(Real("opt_two"), 2);

    const TOptionConstant bad[] = {{"opt_three", "3"}, {"3rd", "0"}, {"opt_four", "4"}};
    Code_Constant_SetOptionConstants(bad, 3);
    // Entries made before the failure are kept: opt_three stays in the table, while opt_four,
    // behind the invalid 3rd, is not entered.
    EXPECT_FALSE(Code_Constant_Prepare());
    EXPECT_EQ(Real("opt_three"), 3);
    EXPECT_EQ(Code_Constant_Find("opt_four"), nullptr);
}
