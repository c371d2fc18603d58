/*
 * Checks the conversion between Unix seconds and the day-number dates that scripts use, first
 * through the C++ functions and then through the date built-ins called by name. Day 25569 is 1
 * January 1970, and a converted date carries an extra half second so that rounding cannot drop it
 * into the second before. The environment, the UTC switch and the pinned clock are process-wide
 * state, so each case that changes one of them puts it back.
 */
#include "Files/Support/Support_Date.h"

#include "Files/Code/Code_Error.h"
#include "harness/Harness_Call.h"
#include "support/Test_Values.h"

#include <gtest/gtest.h>

#include <cmath>

#include <cstdlib>
#include <ctime>
#include <string>

namespace {
// Sets one environment variable for the test's duration.
class CDateTestEnv
{
public:
    // The old value is copied before setenv, which may invalidate the pointer from getenv. Calling
    // tzset makes the C library take up a changed TZ at once.
    CDateTestEnv(const char* name, const char* value) : m_name(name)
    {
        const char* old = std::getenv(name);
        m_had = old != nullptr;
        if (old) m_old = old;
        setenv(name, value, 1);
        tzset();
    }
    ~CDateTestEnv()
    {
        // A variable that was unset is removed again, not left behind as an empty one.
        if (m_had)
            setenv(m_name, m_old.c_str(), 1);
        else
            unsetenv(m_name);
        tzset();
    }

private:
    // Only the pointer is kept, so the name must outlive the object; the callers pass literals.
    const char* m_name;
    std::string m_old;
    bool m_had = false;
};

// Takes the year and month as people write them; std::tm counts years from 1900 and months from 0.
// The daylight saving flag stays 0.
std::tm DateTest_Fields(int year, int month, int day, int hour = 0, int minute = 0, int second = 0)
{
    std::tm f{};
    f.tm_year = year - 1900;
    f.tm_mon = month - 1;
    f.tm_mday = day;
    f.tm_hour = hour;
    f.tm_min = minute;
    f.tm_sec = second;
    return f;
}

// Reads the real field without checking the kind, so it suits only built-ins that answer with a
// real.
double DateTest_Call(const char* name, std::initializer_list<CValueHolder> args)
{
    return Test_CallBuiltin(name, args).Get()->m_real;
}

class DateBuiltins : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { Harness_Start(); }
    // UTC keeps the expected values independent of the host's time zone.
    void SetUp() override { Date_SetUTC(true); }
    void TearDown() override
    {
        Date_SetUTC(false);
        Error_SetTrap(nullptr);
    }
};
}  // namespace

TEST(DateConversion, HalfSecondRoundTrip)
{
    // 946684800 seconds are 10957 whole days, and 25569 + 10957 = 36526; the half second comes on
    // top.
    EXPECT_EQ(Date_FromSeconds(946684800), 36526.0 + 0.5 / 86400.0);
    for (int64_t s : {int64_t{0}, int64_t{5}, int64_t{946684800}, int64_t{1709209815}, kDateMaxSeconds}) {
        SCOPED_TRACE(s);
        EXPECT_EQ(Date_ToSeconds(Date_FromSeconds(s)), s);
    }
    EXPECT_EQ(Date_ToSeconds(NAN), -1);
}

TEST(DateConversion, RangeIsThatOfTheCalendarOnEveryHost)
{
    int64_t s = -2;
    EXPECT_TRUE(Date_MakeTime(DateTest_Fields(1970, 1, 1), true, &s));
    EXPECT_EQ(s, 0);
    EXPECT_TRUE(Date_MakeTime(DateTest_Fields(3000, 12, 31, 23, 59, 59), true, &s));
    EXPECT_EQ(s, kDateMaxSeconds);
    // One second past the last accepted moment, as the line below is one second before the first.
    EXPECT_FALSE(Date_MakeTime(DateTest_Fields(3001, 1, 1), true, &s));
    EXPECT_FALSE(Date_MakeTime(DateTest_Fields(1969, 12, 31, 23, 59, 59), true, &s));
    std::tm f{};
    EXPECT_FALSE(Date_BreakDown(-1, true, &f));
    EXPECT_FALSE(Date_BreakDown(kDateMaxSeconds + 1, true, &f));
    EXPECT_TRUE(Date_BreakDown(kDateMaxSeconds, true, &f));
    EXPECT_EQ(f.tm_year + 1900, 3000);
}

TEST(DateConversion, LocalAndUtcFields)
{
    // POSIX zone strings count westward, so -3 means three hours ahead of UTC: local midnight on 1
    // January is 21:00 UTC on 31 December.
    CDateTestEnv zone("TZ", "XST-3");
    int64_t local = 0;
    ASSERT_TRUE(Date_MakeTime(DateTest_Fields(2000, 1, 1), false, &local));
    EXPECT_EQ(local, 946684800 - 3 * 3600);
    std::tm f{};
    ASSERT_TRUE(Date_BreakDown(local, true, &f));
    EXPECT_EQ(f.tm_hour, 21);
    EXPECT_EQ(f.tm_mday, 31);
    // Daylight saving decided by the zone's rules: a summer date in a zone with a rule.
    CDateTestEnv summer("TZ", "AAA0BBB,M3.5.0/1,M10.5.0");
    ASSERT_TRUE(Date_MakeTime(DateTest_Fields(2020, 7, 1, 12), false, &local));
    EXPECT_EQ(local, 1593604800 - 3600);
}

TEST(DateConversion, CalendarHelpers)
{
    EXPECT_TRUE(Date_IsLeapYear(2000));
    EXPECT_FALSE(Date_IsLeapYear(1900));
    EXPECT_TRUE(Date_IsLeapYear(2024));
    // 2100 divides by 100 but not by 400, so it is no leap year.
    EXPECT_EQ(Date_DaysInMonth(2, 2100), 28);
    EXPECT_EQ(Date_DaysInMonth(13, 2000), 0);
    EXPECT_EQ(Date_SecondsOfYear(2024, 3, 1, 0, 0, 1), (31 + 29) * 86400 + 1);
    EXPECT_EQ(Date_SecondsOfYear(-1, 3, 1, 0, 0, 1), 0);
    EXPECT_FALSE(Date_IsValid(29, 2, 2021));
    EXPECT_TRUE(Date_IsValid(31, 12, 3000));
}

TEST(DateFormat, FollowsTheUserLocaleNotTheProcessOne)
{
    const std::tm f = DateTest_Fields(2000, 1, 2, 13, 5, 9);
    std::string text;
    {
        CDateTestEnv loc("LC_ALL", "C.UTF-8");
        ASSERT_TRUE(Date_Format(f, "%x", text));
        EXPECT_EQ(text, "01/02/00");
        ASSERT_TRUE(Date_Format(f, "%X", text));
        EXPECT_EQ(text, "13:05:09");
    }
    {
        CDateTestEnv loc("LC_ALL", "de_DE.UTF-8");
        ASSERT_TRUE(Date_Format(f, "%x", text));
        EXPECT_EQ(text, "02.01.2000");
        // Number formatting elsewhere keeps the C locale's point.
        char number[32];
        // The German locale would print 0,50 here if formatting a date had switched the process
        // locale.
        std::snprintf(number, sizeof number, "%.2f", 0.5);
        EXPECT_STREQ(number, "0.50");
    }
    EXPECT_FALSE(Date_Format(f, "", text));
}

TEST(DateClock, PinnedForTests)
{
    // 29 February 2000, 00:00 UTC; the year is 2000 in every time zone.
    Date_PinClock(951782400);
    EXPECT_EQ(Date_NowSeconds(), 951782400);
    const std::tm now = Misc_CurrentTimeStruct();
    EXPECT_EQ(now.tm_year + 1900, 2000);
    Date_UnpinClock();
    EXPECT_GT(Date_NowSeconds(), 1700000000);
}

TEST_F(DateBuiltins, ExactValues)
{
    EXPECT_EQ(DateTest_Call("date_create_datetime", {Test_Real(2000), Test_Real(1), Test_Real(1),
                                                     Test_Real(0), Test_Real(0), Test_Real(0)}),
              36526.0 + 0.5 / 86400.0);
    EXPECT_EQ(DateTest_Call("date_get_second", {Test_Real(25569 + 5.5 / 86400)}), 5.0);
    const double jan31 = Date_FromSeconds(1612051200);  // 2021-01-31
    // The month field becomes 31 February, which runs over to 3 March instead of stopping at the
    // month's end.
    EXPECT_EQ(DateTest_Call("date_inc_month", {Test_Real(jan31), Test_Real(1)}),
              Date_FromSeconds(1614729600));
    // Leaving the range at the top gives the date of second -1, while the next case, which starts
    // before 1970, gives a plain -1.0.
    EXPECT_EQ(DateTest_Call("date_inc_second", {Test_Real(Date_FromSeconds(kDateMaxSeconds)), Test_Real(1)}),
              Date_FromSeconds(-1));
    EXPECT_EQ(DateTest_Call("date_inc_week", {Test_Real(25568.5), Test_Real(1)}), -1.0);
    // 13 * 3600 + 5 * 60 + 9 = 47109 seconds, as a fraction of a day with no day part.
    EXPECT_EQ(DateTest_Call("date_create_time", {Test_Real(13), Test_Real(5), Test_Real(9)}),
              (47109 + 0.5) / 86400.0);
    EXPECT_EQ(DateTest_Call("date_time_of", {Test_Real(45000.25)}), 0.25);
}

TEST_F(DateBuiltins, ConversionFailureDoesNotEndTheGame)
{
    const THarnessResult r = Harness_Call({"date_create_date", "i:1969", "i:12", "i:31"});
    ASSERT_EQ(r.errors.size(), 1u);
    EXPECT_EQ(r.errors[0], "invalid date conversion - dates earlier than 1 Jan 1970 will be incorrect");
    EXPECT_FALSE(r.fatal);
    // A time of day alone reports no error, and the one before is not carried over.
    EXPECT_TRUE(Harness_Call({"date_create_time", "i:1", "i:2", "i:3"}).errors.empty());
}
