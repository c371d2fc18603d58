/*
 * Converts between date reals, seconds since 1970 and calendar fields, and supplies the current
 * time. The conversions take the time zone as an argument, while Misc_CurrentTimeStruct applies
 * the process-wide setting to the current seconds. Those seconds come from the system clock unless
 * the environment or a call has pinned them.
 */
#include "Files/Support/Support_Date.h"

#include "os/Clock.h"
#include "os/Process.h"

#include <clocale>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {
bool SupportDate_utc = false;
bool SupportDate_pinned = false;
int64_t SupportDate_pin = 0;

constexpr int32_t kSupportDate_Days[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};

void SupportDate_ReadPinOnce()
{
    static bool read = false;
    if (read) return;
    // Set before the lookup, so a missing or malformed variable is not looked up again.
    read = true;
    const std::string pin = Process_GetEnv("ZV_TEST_CLOCK");
    if (pin.empty()) return;
    const char* text = pin.c_str();
    char* end = nullptr;
    const long long v = std::strtoll(text, &end, 10);
    // The whole text must be a number: "1000x" stops at the x and leaves the clock unpinned.
    if (end && *end == 0) {
        SupportDate_pinned = true;
        SupportDate_pin = v;
    }
}
}  // namespace

double Date_FromSeconds(int64_t seconds)
{
    // The half second absorbs rounding, which could otherwise land just under a whole second and
    // truncate to the one before. Second 1 is stored as 1.5 and comes back as 1.
    return (static_cast<double>(seconds) + 0.5) / 86400.0 + 25569.0;
}

int64_t Date_ToSeconds(double date)
{
    // NaN fails both comparisons below, so the negated test catches it as well. The -1 returned
    // then is refused by Date_BreakDown as negative.
    const double s = std::trunc((date - 25569.0) * 86400.0);
    // Outside the 64-bit range (or NaN) the value names no representable moment.
    if (!(s > -9.2e18 && s < 9.2e18)) return -1;
    return static_cast<int64_t>(s);
}

void Date_SetUTC(bool utc)
{
    SupportDate_utc = utc;
}
bool Date_IsUTC()
{
    return SupportDate_utc;
}

bool Date_MakeTime(std::tm fields, bool utc, int64_t* seconds)
{
    fields.tm_isdst = -1;
    const std::time_t t = utc ? timegm(&fields) : std::mktime(&fields);
    // Also catches the -1 of a failed conversion; *seconds is then left untouched.
    if (t < 0 || t > kDateMaxSeconds) return false;
    *seconds = static_cast<int64_t>(t);
    return true;
}

bool Date_BreakDown(int64_t seconds, bool utc, std::tm* fields)
{
    if (seconds < 0 || seconds > kDateMaxSeconds) return false;
    const std::time_t t = static_cast<std::time_t>(seconds);
    return (utc ? gmtime_r(&t, fields) : localtime_r(&t, fields)) != nullptr;
}

bool Date_IsLeapYear(int32_t year)
{
    return year % 4 == 0 && (year % 100 != 0 || year % 400 == 0);
}

int32_t Date_DaysInMonth(int32_t month, int32_t year)
{
    if (month < 1 || month > 12) return 0;
    return (month == 2 && Date_IsLeapYear(year)) ? 29 : kSupportDate_Days[month - 1];
}

int32_t Date_SecondsOfYear(int32_t year, int32_t month, int32_t day, int32_t hour, int32_t minute,
                           int32_t second)
{
    if (year < 0) return 0;
    int64_t days = 0;
    // Adds up the full months before the given one. Midnight on 1 March 2024 gives 31 + 29 = 60
    // days, or 5184000 seconds.
    for (int32_t m = 1; m < month && m <= 12; ++m) days += Date_DaysInMonth(m, year);
    const int64_t total = (days + day - 1) * 86400 + static_cast<int64_t>(hour) * 3600 + minute * 60 + second;
    return static_cast<int32_t>(total);
}

bool Date_IsValid(int32_t day, int32_t month, int32_t year)
{
    if (year < 0) return false;
    return month >= 1 && month <= 12 && day >= 1 && day <= Date_DaysInMonth(month, year) && year >= 1970;
}

int64_t Date_NowSeconds()
{
    SupportDate_ReadPinOnce();
    if (SupportDate_pinned) return SupportDate_pin;
    return Clock_WallSeconds();
}

void Date_PinClock(int64_t seconds)
{
    // The environment is read first; otherwise the first later Date_NowSeconds would read it and
    // overwrite this pin.
    SupportDate_ReadPinOnce();
    SupportDate_pinned = true;
    SupportDate_pin = seconds;
}

void Date_UnpinClock()
{
    // Uses up the one environment read, so the variable cannot pin the clock again after this
    // call.
    SupportDate_ReadPinOnce();
    SupportDate_pinned = false;
}

bool Date_Format(const std::tm& fields, const char* format, std::string& out)
{
    // The user's locale as a locale object: the process locale (and with it number
    // formatting elsewhere) never changes, on this thread or any other.
    locale_t loc = newlocale(LC_ALL_MASK, "", static_cast<locale_t>(nullptr));
    if (!loc) loc = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
    if (!loc) return false;
    char buffer[1024];
    const size_t n = strftime_l(buffer, sizeof buffer, format, &fields, loc);
    freelocale(loc);
    // strftime_l gives 0 both when the text does not fit the buffer and when it is empty, so an
    // empty result also counts as failure.
    if (n == 0) return false;
    out.assign(buffer, n);
    return true;
}

std::tm Misc_CurrentTimeStruct()
{
    // Zeroed first, so a pinned time outside the supported range gives all-zero fields instead of
    // indeterminate ones.
    std::tm fields{};
    Date_BreakDown(Date_NowSeconds(), SupportDate_utc, &fields);
    return fields;
}
