/*
 * Implements the script date functions on dates held as a double number of days, with the time of
 * day in the fraction. Functions that read a field or make text turn the date into seconds, break
 * it down into a std::tm in the current zone and take what they need, with a fixed answer if that
 * fails. The date_inc_ functions change one field and rebuild the date in UTC, while spans and
 * comparisons work directly on the numbers. The zone is shared state: date_set_timezone changes
 * how later calls create and read dates.
 */
#include "Files/Function/Function_Misc.h"

#include "Files/Code/Code_Args.h"
#include "Files/Code/Code_Error.h"
#include "Files/Code/Code_Function.h"
#include "Files/Code/Code_Value.h"
#include "Files/Support/Support_Date.h"

#include <climits>
#include <cmath>
#include <string>

namespace {
// The failed date: the one made from -1 seconds.
const double kMiscDate_Invalid = Date_FromSeconds(-1);

void MiscDate_Real(RValue& r, double d)
{
    RValue_SetReal(&r, d);
}

// Makes the date of the fields in the current zone, or reports and gives the failed date.
double MiscDate_Create(int32_t year, int32_t month, int32_t day, int32_t hour, int32_t minute, int32_t second)
{
    std::tm fields{};
    // tm_year counts from 1900, so 2024 is stored as 124; a year before 1900 is raised to 1900 and
    // stored as 0.
    fields.tm_year = (year < 1900 ? 1900 : year) - 1900;
    // Scripts count months from 1, std::tm from 0.
    fields.tm_mon = month - 1;
    fields.tm_mday = day;
    fields.tm_hour = hour;
    fields.tm_min = minute;
    fields.tm_sec = second;
    int64_t seconds = 0;
    // The seconds are used only on success; the zone is the one date_set_timezone chose.
    if (Date_MakeTime(fields, Date_IsUTC(), &seconds)) return Date_FromSeconds(seconds);
    // Mended: the report does not end the game; an old date is a script's data, not a fault.
    Error_ReportFatal("invalid date conversion - dates earlier than 1 Jan 1970 will be incorrect", false);
    return kMiscDate_Invalid;
}

// The date argument broken down in the current zone.
bool MiscDate_Fields(RValue* args, std::tm* fields)
{
    return Date_BreakDown(Date_ToSeconds(Arg_GetReal(args, 0)), Date_IsUTC(), fields);
}

int32_t MiscDate_OfYear(const std::tm& f, int32_t extraDay)
{
    // Undoes the std::tm offsets, years from 1900 and months from 0. extraDay goes onto the day of
    // the month before the count: day of year passes 1, the other callers 0.
    return Date_SecondsOfYear(f.tm_year + 1900, f.tm_mon + 1, f.tm_mday + extraDay, f.tm_hour, f.tm_min,
                              f.tm_sec);
}

// One calendar field of the date, or the failure value.
template <typename Get>
void MiscDate_Field(RValue& r, RValue* args, double failure, Get get)
{
    std::tm f{};
    // get runs only on fields that were filled. Each caller picks its own failure answer: -1 for
    // the plain fields, 365 for days in a year and 0 for the rest.
    MiscDate_Real(r, MiscDate_Fields(args, &f) ? static_cast<double>(get(f)) : failure);
}

void MiscDate_String(RValue& r, RValue* args, const char* format)
{
    std::tm f{};
    std::string text;
    // The second test is skipped when the first fails, so unfilled fields are never formatted.
    // Either failure gives the same text.
    if (!MiscDate_Fields(args, &f) || !Date_Format(f, format, text)) text = "invalid time";
    RValue_AssignString(&r, text.c_str());
}

// Steps one field in UTC whatever the setting; the UTC make-time normalises overflow.
void MiscDate_Step(RValue& r, RValue* args, int std::tm::*field, int64_t scale)
{
    const int64_t seconds = Date_ToSeconds(Arg_GetReal(args, 0));
    // Widened before the multiplication, so a large number of weeks times 7 cannot overflow 32
    // bits.
    const int64_t amount = static_cast<int64_t>(Arg_GetInt32(args, 1)) * scale;
    std::tm f{};
    if (!Date_BreakDown(seconds, true, &f)) {
        // A date that cannot be broken down answers a plain -1, while a step that fails further on
        // answers the date made from -1 seconds.
        MiscDate_Real(r, -1.0);
        return;
    }
    // field is a pointer to a std::tm member, so this one function serves every unit; the sum is
    // 64-bit to survive a large amount.
    const int64_t stepped = static_cast<int64_t>(f.*field) + amount;
    int64_t out = -1;
    if (stepped >= INT_MIN && stepped <= INT_MAX) {
        // The other fields stay as they are: 31 January 2023 plus one month becomes 31 February,
        // which normalises to 3 March.
        f.*field = static_cast<int>(stepped);
        // Set back to -1 so that nothing a failed call may have stored is taken for a result.
        if (!Date_MakeTime(f, true, &out)) out = -1;
    }
    MiscDate_Real(r, Date_FromSeconds(out));
}

void MiscDate_Span(RValue& r, RValue* args, double scale)
{
    const double d1 = Arg_GetReal(args, 0);
    // The absolute difference makes the order of the dates irrelevant. scale is the number of
    // units in a day: 1.5 days times 24 gives 36 hours.
    MiscDate_Real(r, std::fabs(d1 - Arg_GetReal(args, 1)) * scale);
}

double MiscDate_Order(double a, double b)
{
    // Gives 1 when a is later, -1 when it is earlier and 0 only on exact equality; NaN on either
    // side fails both tests and gives -1.
    return a == b ? 0.0 : (a > b ? 1.0 : -1.0);
}

bool MiscDate_TimeValid(int32_t h, int32_t m, int32_t s)
{
    // Both ends are included, so 23:59:59 passes, while hour 24 and second 60 do not.
    return h >= 0 && h <= 23 && m >= 0 && m <= 59 && s >= 0 && s <= 59;
}
}  // namespace

void F_date_create_datetime(RValue& r, CInstance*, CInstance*, int, RValue* a)
{
    // Separate declarations fix the order in which the arguments are converted.
    const int32_t y = Arg_GetInt32(a, 0), mo = Arg_GetInt32(a, 1), d = Arg_GetInt32(a, 2);
    const int32_t h = Arg_GetInt32(a, 3), mi = Arg_GetInt32(a, 4), s = Arg_GetInt32(a, 5);
    MiscDate_Real(r, MiscDate_Create(y, mo, d, h, mi, s));
}

void F_date_create_date(RValue& r, CInstance*, CInstance*, int, RValue* a)
{
    const int32_t y = Arg_GetInt32(a, 0), mo = Arg_GetInt32(a, 1), d = Arg_GetInt32(a, 2);
    // A date without a time is made for midnight in the current zone.
    MiscDate_Real(r, MiscDate_Create(y, mo, d, 0, 0, 0));
}

void F_date_create_time(RValue& r, CInstance*, CInstance*, int, RValue* a)
{
    // A time without a date lies on day 0, made like every date (half a second added).
    const int64_t h = Arg_GetInt32(a, 0), mi = Arg_GetInt32(a, 1), s = Arg_GetInt32(a, 2);
    // 12:30:00 gives 45000.5 / 86400, about 0.52084. The parts are int64, so h * 3600 cannot
    // overflow. They are not range-checked: 25 hours gives about 1.04.
    MiscDate_Real(r, (static_cast<double>(h * 3600 + mi * 60 + s) + 0.5) / 86400.0);
}

// Also registered as date_current_date and date_current_time, so those two names return the full
// date and time as well.
void F_date_current_datetime(RValue& r, CInstance*, CInstance*, int, RValue*)
{
    MiscDate_Real(r, Date_FromSeconds(Date_NowSeconds()));
}

void F_date_date_of(RValue& r, CInstance*, CInstance*, int, RValue* a)
{
    // The whole day comes from the int32 conversion of the argument, not from modf as in
    // date_time_of.
    MiscDate_Real(r, Arg_GetInt32(a, 0));
}

void F_date_time_of(RValue& r, CInstance*, CInstance*, int, RValue* a)
{
    double whole = 0;
    // modf returns the fraction with the sign of its argument: 45000.75 gives 0.75 and -1.25 gives
    // -0.25. The whole part is dropped.
    MiscDate_Real(r, std::modf(Arg_GetReal(a, 0), &whole));
}

void F_date_get_year(RValue& r, CInstance*, CInstance*, int, RValue* a)
{
    MiscDate_Field(r, a, -1, [](const std::tm& f) { return f.tm_year + 1900; });
}
void F_date_get_month(RValue& r, CInstance*, CInstance*, int, RValue* a)
{
    MiscDate_Field(r, a, -1, [](const std::tm& f) { return f.tm_mon + 1; });
}
void F_date_get_day(RValue& r, CInstance*, CInstance*, int, RValue* a)
{
    MiscDate_Field(r, a, -1, [](const std::tm& f) { return f.tm_mday; });
}
void F_date_get_hour(RValue& r, CInstance*, CInstance*, int, RValue* a)
{
    MiscDate_Field(r, a, -1, [](const std::tm& f) { return f.tm_hour; });
}
void F_date_get_minute(RValue& r, CInstance*, CInstance*, int, RValue* a)
{
    MiscDate_Field(r, a, -1, [](const std::tm& f) { return f.tm_min; });
}
void F_date_get_second(RValue& r, CInstance*, CInstance*, int, RValue* a)
{
    MiscDate_Field(r, a, -1, [](const std::tm& f) { return f.tm_sec; });
}
void F_date_get_weekday(RValue& r, CInstance*, CInstance*, int, RValue* a)
{
    // tm_wday runs from 0 for Sunday to 6 for Saturday.
    MiscDate_Field(r, a, -1, [](const std::tm& f) { return f.tm_wday; });
}
void F_date_get_week(RValue& r, CInstance*, CInstance*, int, RValue* a)
{
    // tm_yday counts from 0 and the division drops the remainder, so 1 to 6 January give 0, 7
    // January gives 1 and 31 December gives 52.
    MiscDate_Field(r, a, -1, [](const std::tm& f) { return (f.tm_yday + 1) / 7; });
}
void F_date_get_day_of_year(RValue& r, CInstance*, CInstance*, int, RValue* a)
{
    MiscDate_Field(r, a, 0, [](const std::tm& f) { return MiscDate_OfYear(f, 1) / 86400; });
}
void F_date_get_hour_of_year(RValue& r, CInstance*, CInstance*, int, RValue* a)
{
    // Integer division counts completed hours only; the minute version below drops its remainder
    // in the same way.
    MiscDate_Field(r, a, 0, [](const std::tm& f) { return MiscDate_OfYear(f, 0) / 3600; });
}
void F_date_get_minute_of_year(RValue& r, CInstance*, CInstance*, int, RValue* a)
{
    MiscDate_Field(r, a, 0, [](const std::tm& f) { return MiscDate_OfYear(f, 0) / 60; });
}
void F_date_get_second_of_year(RValue& r, CInstance*, CInstance*, int, RValue* a)
{
    MiscDate_Field(r, a, 0, [](const std::tm& f) { return MiscDate_OfYear(f, 0); });
}
void F_date_days_in_month(RValue& r, CInstance*, CInstance*, int, RValue* a)
{
    MiscDate_Field(r, a, 0,
                   [](const std::tm& f) { return Date_DaysInMonth(f.tm_mon + 1, f.tm_year + 1900); });
}
void F_date_days_in_year(RValue& r, CInstance*, CInstance*, int, RValue* a)
{
    // A date that cannot be read is answered as an ordinary year of 365 days.
    MiscDate_Field(r, a, 365, [](const std::tm& f) { return Date_IsLeapYear(f.tm_year + 1900) ? 366 : 365; });
}
void F_date_leap_year(RValue& r, CInstance*, CInstance*, int, RValue* a)
{
    MiscDate_Field(r, a, 0, [](const std::tm& f) { return Date_IsLeapYear(f.tm_year + 1900) ? 1 : 0; });
}
void F_date_is_today(RValue& r, CInstance*, CInstance*, int, RValue* a)
{
    // The present time is taken once, and the lambda may hold it by reference because it runs
    // before this function returns.
    const std::tm now = Misc_CurrentTimeStruct();
    MiscDate_Field(r, a, 0, [&now](const std::tm& f) {
        return f.tm_year == now.tm_year && f.tm_mon == now.tm_mon && f.tm_yday == now.tm_yday ? 1 : 0;
    });
}

void F_date_date_string(RValue& r, CInstance*, CInstance*, int, RValue* a)
{
    // The three text functions differ only in the strftime conversion: %x is the date, %c the date
    // with the time, %X the time, in the form the locale sets.
    MiscDate_String(r, a, "%x");
}
void F_date_datetime_string(RValue& r, CInstance*, CInstance*, int, RValue* a)
{
    MiscDate_String(r, a, "%c");
}
void F_date_time_string(RValue& r, CInstance*, CInstance*, int, RValue* a)
{
    MiscDate_String(r, a, "%X");
}

void F_date_inc_year(RValue& r, CInstance*, CInstance*, int, RValue* a)
{
    // Each date_inc_ function names the field to step and a scale; a negative amount steps
    // backwards.
    MiscDate_Step(r, a, &std::tm::tm_year, 1);
}
void F_date_inc_month(RValue& r, CInstance*, CInstance*, int, RValue* a)
{
    MiscDate_Step(r, a, &std::tm::tm_mon, 1);
}
void F_date_inc_week(RValue& r, CInstance*, CInstance*, int, RValue* a)
{
    // std::tm has no field for weeks, so a week is stepped as seven days of the month.
    MiscDate_Step(r, a, &std::tm::tm_mday, 7);
}
void F_date_inc_day(RValue& r, CInstance*, CInstance*, int, RValue* a)
{
    MiscDate_Step(r, a, &std::tm::tm_mday, 1);
}
void F_date_inc_hour(RValue& r, CInstance*, CInstance*, int, RValue* a)
{
    MiscDate_Step(r, a, &std::tm::tm_hour, 1);
}
void F_date_inc_minute(RValue& r, CInstance*, CInstance*, int, RValue* a)
{
    MiscDate_Step(r, a, &std::tm::tm_min, 1);
}
void F_date_inc_second(RValue& r, CInstance*, CInstance*, int, RValue* a)
{
    MiscDate_Step(r, a, &std::tm::tm_sec, 1);
}

void F_date_year_span(RValue& r, CInstance*, CInstance*, int, RValue* a)
{
    // Uses one average length for all years: 365.25 days give 1, while 365 days stay just below,
    // at about 0.9993.
    MiscDate_Span(r, a, 0.0027378507871321013);
}
void F_date_month_span(RValue& r, CInstance*, CInstance*, int, RValue* a)
{
    // Months use an average length too, so the result does not depend on which months lie between
    // the dates.
    MiscDate_Span(r, a, 0.03285420944558522);
}
void F_date_week_span(RValue& r, CInstance*, CInstance*, int, RValue* a)
{
    MiscDate_Span(r, a, 0.14285714285714285);
}
void F_date_day_span(RValue& r, CInstance*, CInstance*, int, RValue* a)
{
    const double d1 = Arg_GetReal(a, 0);
    const double d2 = Arg_GetReal(a, 1);
    // The same absolute difference MiscDate_Span takes, with no scale because dates already count
    // days.
    MiscDate_Real(r, d1 > d2 ? d1 - d2 : d2 - d1);
}
void F_date_hour_span(RValue& r, CInstance*, CInstance*, int, RValue* a)
{
    MiscDate_Span(r, a, 24.0);
}
void F_date_minute_span(RValue& r, CInstance*, CInstance*, int, RValue* a)
{
    MiscDate_Span(r, a, 1440.0);
}
void F_date_second_span(RValue& r, CInstance*, CInstance*, int, RValue* a)
{
    MiscDate_Span(r, a, 86400.0);
}

void F_date_compare_datetime(RValue& r, CInstance*, CInstance*, int, RValue* a)
{
    const double d1 = Arg_GetReal(a, 0);
    // Compares the full numbers, so a difference of a fraction of a second already orders the two
    // dates.
    MiscDate_Real(r, MiscDate_Order(d1, Arg_GetReal(a, 1)));
}
void F_date_compare_date(RValue& r, CInstance*, CInstance*, int, RValue* a)
{
    // Both dates are reduced to int32 first, which takes the time of day out of the comparison.
    const int32_t d1 = Arg_GetInt32(a, 0);
    MiscDate_Real(r, MiscDate_Order(d1, Arg_GetInt32(a, 1)));
}
void F_date_compare_time(RValue& r, CInstance*, CInstance*, int, RValue* a)
{
    double whole = 0;
    // Only the fractions are compared, so the same time on different days can be equal. whole
    // merely receives the part that is not used, and the second call overwrites it.
    const double t1 = std::modf(Arg_GetReal(a, 0), &whole);
    MiscDate_Real(r, MiscDate_Order(t1, std::modf(Arg_GetReal(a, 1), &whole)));
}

void F_date_valid_date(RValue& r, CInstance*, CInstance*, int, RValue* a)
{
    const int32_t y = Arg_GetInt32(a, 0), mo = Arg_GetInt32(a, 1), d = Arg_GetInt32(a, 2);
    // Date_IsValid takes day, month, year, the reverse of the script's order.
    MiscDate_Real(r, Date_IsValid(d, mo, y) ? 1 : 0);
}
void F_date_valid_datetime(RValue& r, CInstance*, CInstance*, int, RValue* a)
{
    const int32_t y = Arg_GetInt32(a, 0), mo = Arg_GetInt32(a, 1), d = Arg_GetInt32(a, 2);
    const int32_t h = Arg_GetInt32(a, 3), mi = Arg_GetInt32(a, 4), s = Arg_GetInt32(a, 5);
    // The time is checked only once the date has passed; both are needed for 1.
    MiscDate_Real(r, Date_IsValid(d, mo, y) && MiscDate_TimeValid(h, mi, s) ? 1 : 0);
}
void F_date_valid_time(RValue& r, CInstance*, CInstance*, int, RValue* a)
{
    const int32_t h = Arg_GetInt32(a, 0), mi = Arg_GetInt32(a, 1), s = Arg_GetInt32(a, 2);
    MiscDate_Real(r, MiscDate_TimeValid(h, mi, s) ? 1 : 0);
}

void F_date_set_timezone(RValue& r, CInstance*, CInstance*, int, RValue* a)
{
    // Any value but 0 selects UTC. This affects creating dates, reading fields and making text,
    // but not the date_inc_ functions, which use UTC regardless.
    Date_SetUTC(Arg_GetInt32(a, 0) != 0);
    MiscDate_Real(r, 0);
}
void F_date_get_timezone(RValue& r, CInstance*, CInstance*, int, RValue*)
{
    MiscDate_Real(r, Date_IsUTC() ? 1 : 0);
}

// Each row gives script name, function and argument count. The functions do not look at argc, so
// the count has to match the arguments they read.
const TBuiltinReg kMiscDateBuiltins[] = {
    {"date_create_datetime", F_date_create_datetime, 6},
    {"date_create_date", F_date_create_date, 3},
    {"date_create_time", F_date_create_time, 3},
    {"date_current_datetime", F_date_current_datetime, 0},
    {"date_current_date", F_date_current_datetime, 0},
    {"date_current_time", F_date_current_datetime, 0},
    {"date_date_of", F_date_date_of, 1},
    {"date_time_of", F_date_time_of, 1},
    {"date_get_year", F_date_get_year, 1},
    {"date_get_month", F_date_get_month, 1},
    {"date_get_day", F_date_get_day, 1},
    {"date_get_hour", F_date_get_hour, 1},
    {"date_get_minute", F_date_get_minute, 1},
    {"date_get_second", F_date_get_second, 1},
    {"date_get_weekday", F_date_get_weekday, 1},
    {"date_get_week", F_date_get_week, 1},
    {"date_get_day_of_year", F_date_get_day_of_year, 1},
    {"date_get_hour_of_year", F_date_get_hour_of_year, 1},
    {"date_get_minute_of_year", F_date_get_minute_of_year, 1},
    {"date_get_second_of_year", F_date_get_second_of_year, 1},
    {"date_days_in_month", F_date_days_in_month, 1},
    {"date_days_in_year", F_date_days_in_year, 1},
    {"date_leap_year", F_date_leap_year, 1},
    {"date_is_today", F_date_is_today, 1},
    {"date_date_string", F_date_date_string, 1},
    {"date_datetime_string", F_date_datetime_string, 1},
    {"date_time_string", F_date_time_string, 1},
    {"date_inc_year", F_date_inc_year, 2},
    {"date_inc_month", F_date_inc_month, 2},
    {"date_inc_week", F_date_inc_week, 2},
    {"date_inc_day", F_date_inc_day, 2},
    {"date_inc_hour", F_date_inc_hour, 2},
    {"date_inc_minute", F_date_inc_minute, 2},
    {"date_inc_second", F_date_inc_second, 2},
    {"date_year_span", F_date_year_span, 2},
    {"date_month_span", F_date_month_span, 2},
    {"date_week_span", F_date_week_span, 2},
    {"date_day_span", F_date_day_span, 2},
    {"date_hour_span", F_date_hour_span, 2},
    {"date_minute_span", F_date_minute_span, 2},
    {"date_second_span", F_date_second_span, 2},
    {"date_compare_datetime", F_date_compare_datetime, 2},
    {"date_compare_date", F_date_compare_date, 2},
    {"date_compare_time", F_date_compare_time, 2},
    {"date_valid_date", F_date_valid_date, 3},
    {"date_valid_datetime", F_date_valid_datetime, 6},
    {"date_valid_time", F_date_valid_time, 3},
    {"date_set_timezone", F_date_set_timezone, 1},
    {"date_get_timezone", F_date_get_timezone, 0},
};
const size_t kMiscDateBuiltinCount = sizeof kMiscDateBuiltins / sizeof kMiscDateBuiltins[0];
