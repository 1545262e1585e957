/*
 * Converts between calendar fields, seconds since 1970 and two text forms, and runs a calendar
 * that can be pushed forward. Arithmetic goes through a day number: DaysFromCivil and
 * CivilFromDays are inverses, and the epoch functions add the time of day to them. Parsers read
 * fields left to right through one shared position and end in Checked, which tests the whole date.
 * Calendar keeps only a start and an advance, and works out each reading from them on request.
 */
#include "platform/core/DateTime.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <ctime>

namespace vt {

// ---------------------------------------------------------------------------------------
// Calendar arithmetic (days-from-civil, after Howard Hinnant's chrono algorithms)
// ---------------------------------------------------------------------------------------

namespace {

// Counts years from March, so that a leap day falls at the end of its year. For 1970-01-01, y
// becomes 1969, era 4, yoe 369, doy 306 and doe 135080; 4 * 146097 + 135080 is 719468, so the
// result is day 0.
int64_t DaysFromCivil(int64_t y, unsigned m, unsigned d) {
    y -= m <= 2;
    // Division truncates toward zero, so negative years are shifted first: y = -1 gives era -1 and
    // yoe 399, not a negative yoe.
    const int64_t era = (y >= 0 ? y : y - 399) / 400;
    const unsigned yoe = unsigned(y - era * 400);                            // [0, 399]
    // Months from March run in a pattern of 153 days per five months, which the integer division
    // reproduces without a table.
    const unsigned doy = (153 * (m > 2 ? m - 3 : m + 9) + 2) / 5 + d - 1;    // [0, 365]
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;              // [0, 146096]
    return era * 146097 + int64_t(doe) - 719468;
}

void CivilFromDays(int64_t z, int& year, int& month, int& day) {
    z += 719468;
    const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const unsigned doe = unsigned(z - era * 146097);
    // Takes out the leap days before dividing by 365. The last day of an era, 146096, becomes
    // 146096 - 100 + 4 - 1 = 145999, which gives year 399; without the last term it would give
    // 400.
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const int64_t y = int64_t(yoe) + era * 400;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    day = int(doy - (153 * mp + 2) / 5 + 1);
    month = int(mp < 10 ? mp + 3 : mp - 9);
    // January and February belong to the March-based year before, so they get one added back.
    year = int(y + (month <= 2));
}

// Rounds down where plain division rounds toward zero: FloorDiv(-1, 86400) is -1, not 0.
int64_t FloorDiv(int64_t a, int64_t b) { return a / b - ((a % b != 0) && ((a < 0) != (b < 0))); }

}  // namespace

bool IsLeapYear(int year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

int DaysInMonth(int year, int month) {
    static const int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (month < 1 || month > 12) return 0;
    return month == 2 && IsLeapYear(year) ? 29 : days[month - 1];
}

bool IsValid(const LocalDateTime& t) {
    return t.year >= 1 && t.year <= 9999 && t.month >= 1 && t.month <= 12 && t.day >= 1 &&
           t.day <= DaysInMonth(t.year, t.month) && t.hour >= 0 && t.hour <= 23 &&
           t.minute >= 0 && t.minute <= 59 && t.second >= 0 && t.second <= 59;
}

int64_t ToEpochSeconds(const LocalDateTime& t) {
    return DaysFromCivil(t.year, unsigned(t.month), unsigned(t.day)) * 86400 +
           int64_t(t.hour) * 3600 + int64_t(t.minute) * 60 + t.second;
}

LocalDateTime FromEpochSeconds(int64_t seconds) {
    const int64_t days = FloorDiv(seconds, 86400);
    // Lies in 0..86399 even before 1970, because the days were rounded down: -1 second gives day
    // -1 and rest 86399, that is 1969-12-31 23:59:59.
    const int64_t rest = seconds - days * 86400;
    LocalDateTime t;
    CivilFromDays(days, t.year, t.month, t.day);
    t.hour = int(rest / 3600);
    t.minute = int(rest / 60 % 60);
    t.second = int(rest % 60);
    return t;
}

double DaysBetween(const LocalDateTime& a, const LocalDateTime& b) {
    return double(ToEpochSeconds(b) - ToEpochSeconds(a)) / 86400.0;
}

LocalDateTime Now() {
    std::time_t now = std::time(nullptr);
    std::tm tm{};
    localtime_r(&now, &tm);
    // tm counts years from 1900 and months from 0.
    LocalDateTime t{tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday,
                    tm.tm_hour,        tm.tm_min,     tm.tm_sec};
    if (t.second > 59) t.second = 59;  // a leap second reads as the one before it
    return t;
}

// ---------------------------------------------------------------------------------------
// Text forms
// ---------------------------------------------------------------------------------------

namespace {

// Reads between minDigits and maxDigits decimal digits at pos.
bool ReadNumber(std::string_view s, std::size_t& pos, int minDigits, int maxDigits, int& out) {
    int n = 0;
    out = 0;
    // Stops at maxDigits, so a digit too many stays at pos and fails the separator or end check
    // that follows.
    while (pos < s.size() && n < maxDigits && s[pos] >= '0' && s[pos] <= '9') {
        out = out * 10 + (s[pos] - '0');
        ++pos;
        ++n;
    }
    return n >= minDigits;
}

bool ReadChar(std::string_view s, std::size_t& pos, char c) {
    if (pos < s.size() && s[pos] == c) {
        ++pos;
        return true;
    }
    return false;
}

std::optional<LocalDateTime> Checked(const LocalDateTime& t, std::string_view s, std::size_t pos) {
    // Refuses trailing text as well as well-formed but impossible dates such as February 30.
    if (pos != s.size() || !IsValid(t)) return std::nullopt;
    return t;
}

}  // namespace

std::optional<LocalDateTime> ParseIso(std::string_view s) {
    LocalDateTime t;
    std::size_t p = 0;
    // The order matters: && runs left to right and each read starts where the one before left p.
    if (ReadNumber(s, p, 4, 4, t.year) && ReadChar(s, p, '-') &&
        ReadNumber(s, p, 2, 2, t.month) && ReadChar(s, p, '-') &&
        ReadNumber(s, p, 2, 2, t.day) && ReadChar(s, p, 'T') &&
        ReadNumber(s, p, 2, 2, t.hour) && ReadChar(s, p, ':') &&
        ReadNumber(s, p, 2, 2, t.minute) && ReadChar(s, p, ':') &&
        ReadNumber(s, p, 2, 2, t.second))
        return Checked(t, s, p);
    return std::nullopt;
}

std::string FormatIso(const LocalDateTime& t) {
    char buf[40];
    std::snprintf(buf, sizeof buf, "%04d-%02d-%02dT%02d:%02d:%02d", t.year, t.month, t.day,
                  t.hour, t.minute, t.second);
    return buf;
}

GeneralText FormatGeneralText(const LocalDateTime& t) {
    GeneralText text;
    std::snprintf(text.chars, sizeof text.chars, "%02d/%02d/%04d %02d:%02d:%02d", t.month, t.day, t.year, t.hour,
                  t.minute, t.second);
    return text;
}

std::string FormatGeneral(const LocalDateTime& t) { return std::string(FormatGeneralText(t).View()); }

std::optional<LocalDateTime> ParseGeneral(std::string_view s) {
    LocalDateTime t;
    std::size_t p = 0;
    // "1/2/2026 3:04:05" reads as January 2, and FormatGeneral writes it back as "01/02/2026
    // 03:04:05".
    if (ReadNumber(s, p, 1, 2, t.month) && ReadChar(s, p, '/') &&
        ReadNumber(s, p, 1, 2, t.day) && ReadChar(s, p, '/') &&
        ReadNumber(s, p, 4, 4, t.year) && ReadChar(s, p, ' ') &&
        ReadNumber(s, p, 1, 2, t.hour) && ReadChar(s, p, ':') &&
        ReadNumber(s, p, 2, 2, t.minute) && ReadChar(s, p, ':') &&
        ReadNumber(s, p, 2, 2, t.second))
        return Checked(t, s, p);
    return std::nullopt;
}

// ---------------------------------------------------------------------------------------
// Calendar
// ---------------------------------------------------------------------------------------

void Calendar::Advance(int64_t seconds) {
    // The clamp in Current() keeps the date valid; this only keeps the sum from wrapping.
    constexpr int64_t kLimit = int64_t(10000) * 366 * 86400;
    // Both terms are at most kLimit, about 3.2e11, before they are added, so the sum stays far
    // inside int64_t. Zero and negative steps are ignored.
    if (seconds > 0) advance_ = std::min(advance_ + std::min(seconds, kLimit), kLimit);
}

int64_t Calendar::CatchUp(const LocalDateTime& machine, double elapsedRealSeconds, int64_t slack) {
    if (!start_) return 0;
    const int64_t behind = ToEpochSeconds(machine) - ToEpochSeconds(Current(elapsedRealSeconds));
    // A slack of zero or less counts as 1, so a calendar level with the machine or ahead of it
    // stays put. With a slack of 60, being 59 seconds behind changes nothing.
    if (behind < std::max<int64_t>(1, slack)) return 0;
    const int64_t before = advance_;
    Advance(behind);
    // The difference is returned rather than `behind`, since Advance may cap the step.
    return advance_ - before;
}

LocalDateTime Calendar::Current(double elapsedRealSeconds) const {
    int64_t base = 0;
    if (start_) {
        double whole = std::floor(elapsedRealSeconds);
        // Negative elapsed time counts as zero, so a fixed calendar never reads earlier than its
        // start.
        if (!(whole > 0)) whole = 0;  // also catches NaN
        base = ToEpochSeconds(*start_) + int64_t(whole);
    } else {
        if (advance_ == 0) return Now();
        base = ToEpochSeconds(Now());
    }
    static const int64_t kLast = ToEpochSeconds({9999, 12, 31, 23, 59, 59});
    // The cap applies to the reading only; advance_ keeps its full value.
    return FromEpochSeconds(std::min(base + advance_, kLast));
}

}  // namespace vt
