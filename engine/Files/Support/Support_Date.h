#pragma once

#include <cstdint>
#include <ctime>
#include <string>

// Dates are reals: days since 30 December 1899, the fraction being the time of day. They
// convert to and from seconds since 1 January 1970 UTC, and to calendar fields in local
// time or in UTC by one process-wide setting. Make-time and break-down cover 1 January 1970
// 00:00:00 UTC to 31 December 3000 23:59:59 UTC and fail outside it, on every host.

constexpr int64_t kDateMaxSeconds = 32535215999LL;  // 3000-12-31 23:59:59 UTC

// (s + 0.5) / 86400 + 25569: truncating the reverse conversion gives s back.
double Date_FromSeconds(int64_t seconds);
int64_t Date_ToSeconds(double date);

// The time-zone setting: false local time (the start value), true UTC.
void Date_SetUTC(bool utc);
bool Date_IsUTC();

// Fields to seconds (tm_isdst -1 lets the local rules decide); false outside the range.
bool Date_MakeTime(std::tm fields, bool utc, int64_t* seconds);
// Seconds to fields; false outside the range.
bool Date_BreakDown(int64_t seconds, bool utc, std::tm* fields);

bool Date_IsLeapYear(int32_t year);
// Length of month 1..12 in that year (0 for another month).
int32_t Date_DaysInMonth(int32_t month, int32_t year);
// Seconds from the start of the year to that moment; 0 for a negative year.
int32_t Date_SecondsOfYear(int32_t year, int32_t month, int32_t day, int32_t hour, int32_t minute,
                           int32_t second);
// month 1..12, day 1..month length, year 1970 or later.
bool Date_IsValid(int32_t day, int32_t month, int32_t year);

// Seconds since 1970 from the system clock. A test run may pin it: the environment
// variable ZV_TEST_CLOCK (seconds), read once, or Date_PinClock.
int64_t Date_NowSeconds();
void Date_PinClock(int64_t seconds);
void Date_UnpinClock();

// The fields formatted with strftime in the user's locale (the environment's, read at
// the call, never the process locale); false when formatting fails.
bool Date_Format(const std::tm& fields, const char* format, std::string& out);

// The current time broken down in the current time zone (the current_* variables).
std::tm Misc_CurrentTimeStruct();
