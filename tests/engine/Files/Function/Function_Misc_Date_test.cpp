/*
 * Checks that the date built-ins occupy consecutive places in the built-in table, with the
 * expected names and argument counts. The list gives the order, the lookup of its first name gives
 * the base position, and a loop compares each entry from there. A final lookup places the block
 * after the maths family.
 */
#include "Files/Function/Function_Misc.h"

#include "Files/Code/Code_Function.h"
#include "harness/Harness_Call.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

namespace {
// The date built-ins as the miscellaneous family registers them, in order.
const std::vector<std::pair<const char*, int>> kMiscDateList = {
    {"date_create_datetime", 6},
    {"date_create_date", 3},
    {"date_create_time", 3},
    {"date_current_datetime", 0},
    {"date_current_date", 0},
    {"date_current_time", 0},
    {"date_date_of", 1},
    {"date_time_of", 1},
    {"date_get_year", 1},
    {"date_get_month", 1},
    {"date_get_day", 1},
    {"date_get_hour", 1},
    {"date_get_minute", 1},
    {"date_get_second", 1},
    {"date_get_weekday", 1},
    {"date_get_week", 1},
    {"date_get_day_of_year", 1},
    {"date_get_hour_of_year", 1},
    {"date_get_minute_of_year", 1},
    {"date_get_second_of_year", 1},
    {"date_days_in_month", 1},
    {"date_days_in_year", 1},
    {"date_leap_year", 1},
    {"date_is_today", 1},
    {"date_date_string", 1},
    {"date_datetime_string", 1},
    {"date_time_string", 1},
    {"date_inc_year", 2},
    {"date_inc_month", 2},
    {"date_inc_week", 2},
    {"date_inc_day", 2},
    {"date_inc_hour", 2},
    {"date_inc_minute", 2},
    {"date_inc_second", 2},
    {"date_year_span", 2},
    {"date_month_span", 2},
    {"date_week_span", 2},
    {"date_day_span", 2},
    {"date_hour_span", 2},
    {"date_minute_span", 2},
    {"date_second_span", 2},
    {"date_compare_datetime", 2},
    {"date_compare_date", 2},
    {"date_compare_time", 2},
    {"date_valid_date", 3},
    {"date_valid_datetime", 6},
    {"date_valid_time", 3},
    {"date_set_timezone", 1},
    {"date_get_timezone", 0},
};
}  // namespace

TEST(MiscFamily, RegistersTheDateBuiltinsInOrder)
{
    // Fills the built-in table. There is no fixture here, so the test has to do this itself before
    // the first lookup.
    Harness_Start();
    int32_t first = -1;
    ASSERT_TRUE(Code_Function_Find("date_create_datetime", &first));
    for (size_t i = 0; i < kMiscDateList.size(); ++i) {
        SCOPED_TRACE(kMiscDateList[i].first);
        // Entry i belongs at first + i, so "date_create_date" is expected one place after
        // "date_create_datetime". EXPECT lets the loop go on and list each mismatch in one run.
        const BuiltinFunctionEntry& e = g_builtinTable[first + static_cast<int32_t>(i)];
        EXPECT_STREQ(e.m_name, kMiscDateList[i].first);
        EXPECT_EQ(e.m_argCount, kMiscDateList[i].second);
    }
    // The maths family registers before the miscellaneous one.
    int32_t abs = -1;
    // A position is enough to compare the families: if "abs" has the lower one, it was registered
    // earlier.
    ASSERT_TRUE(Code_Function_Find("abs", &abs));
    EXPECT_LT(abs, first);
}
