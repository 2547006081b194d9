// Calendar arithmetic for date values (days since 30 December 1899) and their US English text.
#include "vbscript/coerce.h"

#include "vbscript/error.h"

#include <cctype>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

namespace zindo::vbscript {

namespace {

// Days from 1 January 1970 of a proleptic Gregorian date (Howard Hinnant's algorithm).
int64_t daysFromCivil(int64_t y, int m, int d) {
    // Counting the year from March puts the leap day at its end, so January and February belong to
    // the year before. The era division rounds negative years down, so the 400-year cycle also
    // holds before year 0.
    y -= m <= 2;
    const int64_t era = (y >= 0 ? y : y - 399) / 400;
    const int64_t yoe = y - era * 400;
    const int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + doe - 719468;
}

// Inverse of daysFromCivil: splits days from 1 January 1970 into year, month 1..12 and day, moving
// the March-based year up by one for January and February.
void civilFromDays(int64_t z, int& y, int& m, int& d) {
    z += 719468;
    const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const int64_t doe = z - era * 146097;
    const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const int64_t mp = (5 * doy + 2) / 153;
    d = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
    m = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    y = static_cast<int>(yoe + era * 400 + (m <= 2));
}

// Date value zero as days from 1970; adding it turns a date value into the count civilFromDays
// takes.
const int64_t kEpochOffset = daysFromCivil(1899, 12, 30);

}  // namespace

// Years 0..29 become 2000..2029 and 30..99 become 1930..1999. Months carry into the year: month 14
// of 2026 gives February 2027, and month 0 gives December of the year before (remainder -1 becomes
// 11, year minus one). Days carry by plain addition, so day 0 is the last day of the previous
// month.
double DateFromParts(int year, int month, int day) {
    if (year >= 0 && year < 30) year += 2000;
    else if (year >= 30 && year < 100) year += 1900;
    int64_t y = year + (month - 1) / 12;
    int m = (month - 1) % 12;
    if (m < 0) { m += 12; --y; }
    const int64_t days = daysFromCivil(y, m + 1, 1) - kEpochOffset + (day - 1);
    // ParseDate catches this error and reports no date.
    if (days < -657434 || days > 2958465) throw ScriptError(kErrInvalidCall);
    return static_cast<double>(days);
}

double TimeFromParts(int hour, int minute, int second) {
    return (hour * 3600.0 + minute * 60.0 + second) / 86400.0;
}

// Worked case: -1.25 has whole -1 and fraction 0.25, giving 29 December 1899 at 6:00:00 AM. A
// fraction that rounds to a full day carries one day further from zero.
DateParts SplitDate(double date) {
    DateParts p{};
    // Negative dates count days backwards but the time forwards from midnight.
    double whole = std::trunc(date);
    double frac = std::fabs(date - whole);
    int64_t secs = std::llround(frac * 86400.0);
    if (secs >= 86400) { secs -= 86400; whole += date < 0 ? -1 : 1; }
    civilFromDays(static_cast<int64_t>(whole) + kEpochOffset, p.year, p.month, p.day);
    p.hour = static_cast<int>(secs / 3600);
    p.minute = static_cast<int>(secs / 60 % 60);
    p.second = static_cast<int>(secs % 60);
    const int64_t days = static_cast<int64_t>(whole) + kEpochOffset;  // 1970-01-01 was a Thursday
    // For days before 1970 the remainder is negative, so 7 is added before the shift of 4 that
    // puts Thursday at day 0: (0+7+4)%7+1 = 5, Thursday with Sunday as 1.
    p.weekday = static_cast<int>(((days % 7) + 7 + 4) % 7) + 1;
    return p;
}

std::string FormatShortDate(const DateParts& p) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%d/%d/%d", p.month, p.day, p.year);
    return buf;
}

std::string FormatLongTime(const DateParts& p) {
    char buf[32];
    // Hour 0 prints as 12 AM, 12 as 12 PM, 15 as 3 PM.
    std::snprintf(buf, sizeof buf, "%d:%02d:%02d %s", p.hour % 12 == 0 ? 12 : p.hour % 12, p.minute, p.second,
                  p.hour < 12 ? "AM" : "PM");
    return buf;
}

std::string FormatDate(double date) {
    const DateParts p = SplitDate(date);
    std::string out;
    // A value of exactly zero has no date part and prints 12:00:00 AM alone.
    if (std::trunc(date) != 0) out = FormatShortDate(p);
    const bool hasTime = date != std::trunc(date);
    if (hasTime || out.empty()) out += (out.empty() ? "" : " ") + FormatLongTime(p);
    return out;
}

namespace {

const char* const kMonths[] = {"jan", "feb", "mar", "apr", "may", "jun", "jul", "aug", "sep", "oct", "nov", "dec"};

// Splits "12/13/2026 3:04 PM" into numbers, month names and AM/PM markers.
struct DateTokens {
    std::vector<int> numbers;
    std::vector<char> seps;
    int month_name = 0;
    int ampm = 0;  // 1 AM, 2 PM
};

// A number stops after six digits, and any further digits start a new one. Each number records the
// character right after it (a space at the end); ParseDate uses it to tell time from date. A word
// that is not an AM/PM marker must begin with a month's first three letters, or the text is not a
// date.
bool tokenize(std::string_view t, DateTokens& out) {
    size_t i = 0;
    while (i < t.size()) {
        const unsigned char c = t[i];
        if (std::isdigit(c)) {
            int n = 0;
            size_t digits = 0;
            while (i < t.size() && std::isdigit(static_cast<unsigned char>(t[i])) && digits < 6) {
                n = n * 10 + (t[i++] - '0');
                ++digits;
            }
            out.numbers.push_back(n);
            out.seps.push_back(i < t.size() ? t[i] : ' ');
        } else if (std::isalpha(c)) {
            std::string word;
            while (i < t.size() && std::isalpha(static_cast<unsigned char>(t[i]))) word += static_cast<char>(std::tolower(t[i++]));
            if (word == "am" || word == "a") out.ampm = 1;
            else if (word == "pm" || word == "p") out.ampm = 2;
            else {
                bool found = false;
                for (int m = 0; m < 12 && word.size() >= 3; ++m) found = found || (word.compare(0, 3, kMonths[m]) == 0 && (out.month_name = m + 1));
                if (!found) return false;
            }
        } else if (c == '/' || c == '-' || c == ':' || c == ' ' || c == ',' || c == '.') {
            ++i;
        } else {
            return false;
        }
    }
    return true;
}

}  // namespace

bool ParseDate(std::string_view text, double& out) {
    DateTokens tk;
    if (!tokenize(text, tk) || (tk.numbers.empty() && !tk.month_name)) return false;
    std::vector<int> date, time;
    for (size_t i = 0; i < tk.numbers.size(); ++i) {
        const bool isTime = tk.seps[i] == ':' || (i > 0 && tk.seps[i - 1] == ':');
        (isTime ? time : date).push_back(tk.numbers[i]);
    }
    // A lone number with AM or PM, as in "3 PM", is an hour.
    if (tk.ampm && time.empty() && date.size() == 1 && !tk.month_name) { time = date; date.clear(); }
    // Month first ("12/31/1999"); year first when the first number cannot be a day
    // ("1999-12-31"); day first when the first cannot be a month but the second can ("31/12/1999").
    if (date.size() == 3 && !tk.month_name) {
        if (date[0] > 31) date = {date[1], date[2], date[0]};
        else if (date[0] > 12 && date[1] <= 12) date = {date[1], date[0], date[2]};
    }
    double d = 0;
    try {
        // With a month name, two numbers are read as day and year. Three numbers are read as
        // month, day and year. Two numbers without a name are a month and day in 2000.
        if (tk.month_name && date.size() == 2) d = DateFromParts(date[1], tk.month_name, date[0]);
        else if (date.size() == 3) d = DateFromParts(date[2], date[0], date[1]);
        else if (date.size() == 2) d = DateFromParts(2000, date[0], date[1]);
        else if (!date.empty()) return false;
    } catch (const ScriptError&) {
        return false;
    }
    // DateFromParts lets months and days carry over, so out-of-range numbers in the text are
    // refused here instead of rolling into another date.
    if (date.size() >= 2 && (date[0] < 1 || date[0] > 12 || date[1] < 1 || date[1] > 31)) return false;
    if (!time.empty()) {
        // Missing minutes and seconds read as zero.
        time.resize(3, 0);
        int h = time[0];
        if (tk.ampm == 2 && h < 12) h += 12;
        if (tk.ampm == 1 && h == 12) h = 0;
        if (h > 23 || time[1] > 59 || time[2] > 59) return false;
        const double t = TimeFromParts(h, time[1], time[2]);
        // Negative dates keep the time as a fraction past the day counted backwards: day -1 at
        // 6:00 gives -1.25.
        d = d < 0 ? d - t : d + t;
    }
    out = d;
    return true;
}

// Strings are tried as date text first, then as numbers.
double ToDate(const Value& v) {
    if (v.type() == VType::Date) return v.doubleValue();
    if (v.isString()) {
        double d;
        if (ParseDate(v.text(), d)) return d;
        if (ParseNumber(v.text(), d)) return d;
        throw ScriptError(kErrTypeMismatch);
    }
    return ToDouble(v);
}

}  // namespace zindo::vbscript
