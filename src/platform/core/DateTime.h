// Local date and time: the machine's clock, a fixed start for reproducible runs, the
// general text form the game stores, and day arithmetic on the proleptic Gregorian
// calendar that never consults the time zone database.
#pragma once
#include <compare>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace vt {

// A wall-clock reading with no zone attached. Valid values: year 1..9999, a real day of
// the month, hour 0..23, minute and second 0..59.
struct LocalDateTime {
    int year = 1970, month = 1, day = 1;
    int hour = 0, minute = 0, second = 0;
    friend auto operator<=>(const LocalDateTime&, const LocalDateTime&) = default;
};

bool IsLeapYear(int year);
int DaysInMonth(int year, int month);  // 0 for a month outside 1..12
bool IsValid(const LocalDateTime& t);

// Whole seconds from 1970-01-01 00:00:00 on the same wall clock, and back.
int64_t ToEpochSeconds(const LocalDateTime& t);
LocalDateTime FromEpochSeconds(int64_t seconds);

// Fractional days from a to b (negative when b is earlier).
double DaysBetween(const LocalDateTime& a, const LocalDateTime& b);

// The machine's local clock, to the second.
LocalDateTime Now();

// Exactly "YYYY-MM-DDTHH:MM:SS" with a real date; anything else is rejected.
std::optional<LocalDateTime> ParseIso(std::string_view text);
std::string FormatIso(const LocalDateTime& t);

// The stored general form, the invariant culture's "MM/dd/yyyy HH:mm:ss"
// (e.g. "12/23/2026 10:05:07"). Parsing also accepts one-digit month, day and hour,
// as the same culture does, and nothing else.
std::string FormatGeneral(const LocalDateTime& t);
// The same in a buffer of its own, for a caller that keeps no string.
struct GeneralText {
    char chars[40];
    std::string_view View() const { return chars; }
};
GeneralText FormatGeneralText(const LocalDateTime& t);
std::optional<LocalDateTime> ParseGeneral(std::string_view text);

// Where "now" comes from: the machine's clock, or a fixed start that moves on with the
// run's real elapsed time so headless runs give the same dates every time. Either can be
// pushed forward (a scripted run skips days without waiting for them).
class Calendar {
public:
    void SetStart(const LocalDateTime& start) { start_ = start; }
    void UseSystemClock() { start_.reset(); }
    bool IsFixed() const { return start_.has_value(); }
    // Moves every later reading on by `seconds` (added up over calls; never backwards).
    void Advance(int64_t seconds);
    int64_t Advanced() const { return advance_; }
    // A fixed calendar that has fallen behind `machine` (the machine's clock, read by the
    // caller) by at least `slack` seconds moves on to it, in one advance, and returns the
    // seconds it moved; otherwise 0. A clock that is behind or turned back changes nothing.
    int64_t CatchUp(const LocalDateTime& machine, double elapsedRealSeconds, int64_t slack);

    // Fixed: the start plus the whole seconds elapsed. Otherwise: Now(). Both plus the
    // advance, and never past 9999-12-31 23:59:59, so the reading is always a valid date.
    LocalDateTime Current(double elapsedRealSeconds) const;

private:
    std::optional<LocalDateTime> start_;
    int64_t advance_ = 0;
};

}  // namespace vt
