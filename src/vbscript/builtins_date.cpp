// Date and time functions: Now, Date, Time, Timer, DateAdd, DateDiff, DateSerial, Year ...
#include "vbscript/builtins.h"
#include "vbscript/coerce.h"
#include "vbscript/lexer.h"

#include <cmath>

namespace zindo::vbscript {

namespace {

using A = std::vector<Value>;

// Builds the current serial from the interpreter's clock: the whole-day number plus the day
// fraction of hours, minutes and seconds, so milliseconds are dropped. Now, Date and Time all
// start from this value.
double nowSerial(Interpreter& in) {
    const QDateTime now = in.clock().localNow();
    const QDate d = now.date();
    const QTime t = now.time();
    return DateFromParts(d.year(), d.month(), d.day()) + TimeFromParts(t.hour(), t.minute(), t.second());
}

// A Null date is passed back unchanged. Otherwise which indexes the parts in the order listed (0
// year through 5 second, 6 weekday).
Value part(A& a, int which) {
    if (a[0].isNull()) return a[0];
    const DateParts p = SplitDate(ToDate(a[0]));
    const int values[] = {p.year, p.month, p.day, p.hour, p.minute, p.second, p.weekday};
    return Value::integer(values[which]);
}

// The firstdayofweek argument at a[i]: 1 (Sunday) to 7 (Saturday); absent or 0 (the system's
// setting) is Sunday.
int firstDay(A& a, size_t i) {
    // A missing or Empty argument gives 1 (Sunday), before any Null or range check.
    if (a.size() <= i || a[i].isEmpty()) return 1;
    if (a[i].isNull()) throw ScriptError(kErrInvalidNull);
    const long first = ToLong(a[i]);
    // The range is checked before 0 is mapped, so 0 is accepted and 8 or -1 are error 5.
    if (first < 0 || first > 7) throw ScriptError(kErrInvalidCall);
    return first == 0 ? 1 : static_cast<int>(first);
}

Value weekday(A& a) {
    // The first day is read before the Null test, so a bad firstdayofweek is an error even when
    // the date is Null.
    const int first = firstDay(a, 1);
    if (a[0].isNull()) return a[0];
    // Shifts the weekday, where 1 is Sunday, so that first counts as 1. For a Monday (2) with
    // first 2: (2 - 2 + 7) % 7 + 1 = 1. With first 1 it is (2 - 1 + 7) % 7 + 1 = 2.
    return Value::integer((SplitDate(ToDate(a[0])).weekday - first + 7) % 7 + 1);
}

double fromParts(const DateParts& p) {
    const double d = DateFromParts(p.year, p.month, p.day);
    const double t = TimeFromParts(p.hour, p.minute, p.second);
    // For a day number below zero the time is subtracted rather than added. Day -1 at 06:00
    // becomes -1.25, not -0.75.
    return d < 0 ? d - t : d + t;
}

Value dateAdd(Interpreter&, A& a) {
    // A Null interval or count is error 94, but a Null date returns Null.
    if (a[0].isNull() || a[1].isNull()) throw ScriptError(kErrInvalidNull);
    if (a[2].isNull()) return a[2];
    const std::string unit = LowerName(ToStr(a[0]));
    // The count is truncated toward zero, so 2.9 adds 2 and -2.9 adds -2. Day, week and time units
    // add straight onto the serial, with hours, minutes and seconds as fractions of a day.
    const double n = std::trunc(ToDouble(a[1]));
    const double date = ToDate(a[2]);
    DateParts p = SplitDate(date);
    const int k = static_cast<int>(n);
    if (unit == "yyyy") p.year += k;
    else if (unit == "q") p.month += 3 * k;
    else if (unit == "m") p.month += k;
    else if (unit == "d" || unit == "y" || unit == "w") return Value::date(date + n);
    else if (unit == "ww") return Value::date(date + 7 * n);
    else if (unit == "h") return Value::date(date + n / 24);
    else if (unit == "n") return Value::date(date + n / 1440);
    else if (unit == "s") return Value::date(date + n / 86400);
    else throw ScriptError(kErrInvalidCall);
    // Month arithmetic clamps the day to the end of the target month.
    const double first = DateFromParts(p.year, p.month, 1);
    // The target month may be out of range, such as 14 or 0. Splitting the first of that month
    // gives the year and month it actually lands on.
    const DateParts firstParts = SplitDate(first);
    // The last day is the day before the first of the following month. Adding one month to January
    // 31 targets February, and the day before March 1 is its last day.
    const int lastDay = SplitDate(DateFromParts(firstParts.year, firstParts.month + 1, 1) - 1).day;
    p.year = firstParts.year;
    p.month = firstParts.month;
    p.day = std::min(p.day, lastDay);
    // Hour, minute and second come from the original date, so the time of day is kept.
    return Value::date(fromParts(p));
}

// The week of the year of date with weeks starting on `first` (1 Sunday .. 7 Saturday): week 1
// is the one holding January 1st (firstWeek 1), the first with four days (2) or the first full
// week (3); the days before week 1 belong to the last week of the year before.
int weekOfYear(double date, int first, long firstWeek) {
    const DateParts p = SplitDate(date);
    // The time is dropped with floor, so January 1 at any hour is day 1.
    const int dayOfYear = static_cast<int>(std::floor(date) - DateFromParts(p.year, 1, 1)) + 1;
    // Counts how many days of its week come before January 1. If January 1 is a Wednesday (4) and
    // weeks start on Sunday (1), the offset is 3.
    const int jan1Offset = (SplitDate(DateFromParts(p.year, 1, 1)).weekday - first + 7) % 7;
    // With an offset of 3, the week holding January 1 has 4 days of the new year.
    const int daysInFirst = 7 - jan1Offset;
    // The offset is added so that week boundaries fall on first. Day 1 with offset 3 gives (0 + 3)
    // / 7 + 1 = week 1, and day 5 gives (4 + 3) / 7 + 1 = week 2.
    int week = (dayOfYear - 1 + jan1Offset) / 7 + 1;
    // If the partial first week does not qualify under the chosen rule, every week is renumbered
    // down by one. With 4 days in it, rule 2 keeps week 1, but rule 3 turns it into week 0.
    if ((firstWeek == 2 && daysInFirst < 4) || (firstWeek == 3 && daysInFirst < 7)) --week;
    // Week 0 means the last week of the year before. Its December 31 is always past week 50, so
    // the recursion goes only one level.
    return week > 0 ? week : weekOfYear(DateFromParts(p.year - 1, 12, 31), first, firstWeek);
}

// DatePart(interval, date[, first day of week[, first week of year]]): the part of the date the
// interval names; "w" counts from the first day of the week, "ww" as weekOfYear.
Value datePart(Interpreter&, A& a) {
    // A Null interval is error 94. The firstdayofweek and firstweekofyear arguments are validated
    // next, so a bad one is an error even when the date is Null.
    if (a[0].isNull()) throw ScriptError(kErrInvalidNull);
    const int first = firstDay(a, 2);
    long firstWeek = a.size() > 3 && !a[3].isEmpty() ? ToLong(a[3]) : 1;
    if (firstWeek < 0 || firstWeek > 3) throw ScriptError(kErrInvalidCall);
    // 0 (the system setting) is treated as 1, the week holding January 1.
    if (firstWeek == 0) firstWeek = 1;
    if (a[1].isNull()) return a[1];
    const std::string unit = LowerName(ToStr(a[0]));
    const double date = ToDate(a[1]);
    const DateParts p = SplitDate(date);
    const int dayOfYear = static_cast<int>(std::floor(date) - DateFromParts(p.year, 1, 1)) + 1;
    if (unit == "yyyy") return Value::integer(p.year);
    // Quarters come from the month: August (8) gives (8 - 1) / 3 + 1 = 3.
    if (unit == "q") return Value::integer((p.month - 1) / 3 + 1);
    if (unit == "m") return Value::integer(p.month);
    if (unit == "y") return Value::integer(dayOfYear);
    if (unit == "d") return Value::integer(p.day);
    if (unit == "w") return Value::integer((p.weekday - first + 7) % 7 + 1);
    if (unit == "h") return Value::integer(p.hour);
    if (unit == "n") return Value::integer(p.minute);
    if (unit == "s") return Value::integer(p.second);
    if (unit == "ww") return Value::integer(weekOfYear(date, first, firstWeek));
    throw ScriptError(kErrInvalidCall);
}

Value dateDiff(Interpreter&, A& a) {
    // There is no Null check here, so a Null argument goes to the conversions as it is.
    const std::string unit = LowerName(ToStr(a[0]));
    const double d1 = ToDate(a[1]), d2 = ToDate(a[2]);
    const DateParts p1 = SplitDate(d1), p2 = SplitDate(d2);
    // Rounds a serial to whole seconds so that floating-point error in the day fraction does not
    // lose a second.
    auto secs = [](double d) { return std::llround(d * 86400.0); };
    long long r;
    // Calendar units count boundaries crossed, using the split parts rather than elapsed time.
    // December 31 to January 1 is 1 for yyyy, q and m alike.
    if (unit == "yyyy") r = p2.year - p1.year;
    else if (unit == "q") r = (p2.year * 4 + (p2.month - 1) / 3) - (p1.year * 4 + (p1.month - 1) / 3);
    else if (unit == "m") r = (p2.year * 12 + p2.month) - (p1.year * 12 + p1.month);
    else if (unit == "d" || unit == "y") r = static_cast<long long>(std::floor(d2) - std::floor(d1));
    else if (unit == "w" || unit == "ww") r = static_cast<long long>((std::floor(d2) - std::floor(d1)) / 7);
    else if (unit == "h") r = static_cast<long long>(std::floor(d2 * 24 + 1e-9) - std::floor(d1 * 24 + 1e-9));
    else if (unit == "n") r = secs(d2) / 60 - secs(d1) / 60;
    else if (unit == "s") r = secs(d2) - secs(d1);
    else throw ScriptError(kErrInvalidCall);
    return Value::number(r);
}

// Each part is converted to Long and passed to DateFromParts, which decides how out-of-range
// months and days are resolved.
Value dateSerial(Interpreter&, A& a) { return Value::date(DateFromParts(ToLong(a[0]), ToLong(a[1]), ToLong(a[2]))); }
Value timeSerial(Interpreter&, A& a) {
    double t = TimeFromParts(ToLong(a[0]), ToLong(a[1]), ToLong(a[2]));
    return Value::date(t);
}
// Seconds since local midnight, with the milliseconds kept as a fraction, returned as a Single.
Value timer(Interpreter& in, A&) {
    const QTime t = in.clock().localNow().time();
    return Value::sng(static_cast<float>(t.msecsSinceStartOfDay() / 1000.0));
}

// Indexed by month - 1.
const char* const kMonthNames[] = {"January", "February", "March", "April", "May", "June", "July",
                                   "August", "September", "October", "November", "December"};
// Indexed by weekday - 1, with Sunday first to match weekday 1.
const char* const kDayNames[] = {"Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday"};

// FormatDateTime(date, format): 0 general, 1 long date, 2 short date, 3 long time, 4 short time
// (24-hour), in the United States' forms the rest of the engine prints.
Value formatDateTime(Interpreter& in, A& a) {
    // A Null date is a type mismatch (13), while a Null format is error 94.
    if (a[0].isNull()) throw ScriptError(kErrTypeMismatch);
    if (a.size() > 1 && a[1].isNull()) throw ScriptError(kErrInvalidNull);
    const double date = ToDate(a[0]);
    const long format = a.size() > 1 ? ToLong(a[1]) : 0;
    const DateParts p = SplitDate(date);
    // Large enough for the longest long date: the longest day and month names plus the day and
    // year digits.
    char buf[96];
    switch (format) {
    case 0: return in.str(FormatDate(date));
    case 1:
        // The pattern is weekday, month day, year, with no zero padding on the day.
        std::snprintf(buf, sizeof buf, "%s, %s %d, %d", kDayNames[p.weekday - 1], kMonthNames[p.month - 1], p.day, p.year);
        break;
    case 2: return in.str(FormatShortDate(p));
    case 3: return in.str(FormatLongTime(p));
    // Zero-padded 24-hour hh:mm, for example 09:05.
    case 4: std::snprintf(buf, sizeof buf, "%02d:%02d", p.hour, p.minute); break;
    default: throw ScriptError(kErrInvalidCall);
    }
    return in.str(buf);
}
Value monthName(Interpreter& in, A& a) {
    // Every argument, including the abbreviate flag, is checked for Null first.
    RejectNullArgs(a);
    const long m = ToLong(a[0]);
    if (m < 1 || m > 12) throw ScriptError(kErrInvalidCall);
    std::string s = kMonthNames[m - 1];
    // Abbreviation keeps the first three letters of the name.
    if (a.size() > 1 && ToBool(a[1])) s = s.substr(0, 3);
    return in.str(s);
}
Value weekdayName(Interpreter& in, A& a) {
    RejectNullArgs(a);
    const long d = ToLong(a[0]);
    if (d < 1 || d > 7) throw ScriptError(kErrInvalidCall);
    // d is counted from the first day of the week. With d 1 and first 2 (Monday), the index is (0
    // + 1) % 7 = 1, which is Monday. firstDay reads a[2], whose Null was already rejected.
    std::string s = kDayNames[(d - 1 + firstDay(a, 2) - 1) % 7];
    if (a.size() > 1 && ToBool(a[1])) s = s.substr(0, 3);
    return in.str(s);
}

}  // namespace

// Each entry gives the name, the least and the most argument counts, and the function. Date drops
// the fraction of now and Time keeps only the fraction. DateValue truncates toward zero, and
// TimeValue takes the absolute fraction, so a negative serial still yields a positive time of day.
void AddDateBuiltins(std::vector<BuiltinDef>& out) {
    out.insert(out.end(), {
        {"now", 0, 0, [](Interpreter& in, A&) { return Value::date(nowSerial(in)); }},
        {"date", 0, 0, [](Interpreter& in, A&) { return Value::date(std::floor(nowSerial(in))); }},
        {"time", 0, 0, [](Interpreter& in, A&) { const double n = nowSerial(in); return Value::date(n - std::floor(n)); }},
        {"timer", 0, 0, timer}, {"formatdatetime", 1, 2, formatDateTime},
        {"year", 1, 1, [](Interpreter&, A& a) { return part(a, 0); }},
        {"month", 1, 1, [](Interpreter&, A& a) { return part(a, 1); }},
        {"day", 1, 1, [](Interpreter&, A& a) { return part(a, 2); }},
        {"hour", 1, 1, [](Interpreter&, A& a) { return part(a, 3); }},
        {"minute", 1, 1, [](Interpreter&, A& a) { return part(a, 4); }},
        {"second", 1, 1, [](Interpreter&, A& a) { return part(a, 5); }},
        {"weekday", 1, 2, [](Interpreter&, A& a) { return weekday(a); }},
        {"dateadd", 3, 3, dateAdd}, {"datediff", 3, 5, dateDiff}, {"datepart", 2, 4, datePart},
        {"dateserial", 3, 3, dateSerial}, {"timeserial", 3, 3, timeSerial},
        {"datevalue", 1, 1, [](Interpreter&, A& a) { return Value::date(std::trunc(ToDate(a[0]))); }},
        {"timevalue", 1, 1, [](Interpreter&, A& a) { const double d = ToDate(a[0]); return Value::date(std::fabs(d - std::trunc(d))); }},
        {"monthname", 1, 2, monthName}, {"weekdayname", 1, 3, weekdayName},
    });
}

}  // namespace zindo::vbscript
