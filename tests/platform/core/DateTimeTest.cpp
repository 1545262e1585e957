/*
 * Checks calendar arithmetic by three routes: text to fields and back, fields to epoch seconds and
 * back, and a start time moved on by elapsed seconds. The expected dates are written out by hand
 * or built from a second function, so a mistake shared by a parser and its formatter still shows.
 * The calendar tests go through both sources of time, a fixed start and the machine's clock. The
 * last test changes the process-wide TZ variable and restores it before it checks the reading.
 */
#include "platform/core/DateTime.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>

using vt::LocalDateTime;

TEST(DateTimeTest, IsoParseFormatRoundTrip) {
    // The years 1 and 9999 are the outer ends that must parse, and both February 29ths fall in
    // leap years.
    for (const char* text : {"2026-12-23T10:05:07", "2024-02-29T00:00:00", "0001-01-01T00:00:00",
                             "9999-12-31T23:59:59", "2000-02-29T12:30:59"}) {
        auto t = vt::ParseIso(text);
        // Must stop the test here, because the next line dereferences the result.
        ASSERT_TRUE(t) << text;
        EXPECT_EQ(vt::FormatIso(*t), text);
    }
    // A round trip alone would pass if parser and formatter swapped the same two fields; this pins
    // each field to its place.
    EXPECT_EQ(vt::ParseIso("2026-12-23T10:05:07"), (LocalDateTime{2026, 12, 23, 10, 5, 7}));
}

TEST(DateTimeTest, GeneralFormIsMonthDayYear24Hour) {
    EXPECT_EQ(vt::FormatGeneral({2026, 12, 23, 10, 5, 7}), "12/23/2026 10:05:07");
    EXPECT_EQ(vt::FormatGeneral({2026, 1, 5, 0, 0, 9}), "01/05/2026 00:00:09");
    EXPECT_EQ(vt::FormatGeneral({2026, 7, 4, 23, 59, 59}), "07/04/2026 23:59:59");

    for (LocalDateTime t : {LocalDateTime{2026, 12, 23, 10, 5, 7}, LocalDateTime{2024, 2, 29, 0, 0, 0},
                            LocalDateTime{1999, 12, 31, 23, 59, 59}}) {
        EXPECT_EQ(vt::ParseGeneral(vt::FormatGeneral(t)), t);
    }
    // Short forms the same culture writes and reads.
    EXPECT_EQ(vt::ParseGeneral("1/5/2026 9:05:07"), (LocalDateTime{2026, 1, 5, 9, 5, 7}));
}

TEST(DateTimeTest, ParsersRejectBadShapesAndImpossibleDates) {
    // Nearly every entry departs from the accepted form in one way, so a single missing check
    // shows up: 1900 is a century without a leap day, hour 24 and second 60 are out of range, and
    // a trailing "Z" or space counts as unread text.
    const char* badIso[] = {
        "",  "2026-02-30T00:00:00", "2025-02-29T00:00:00", "1900-02-29T00:00:00",
        "2026-04-31T00:00:00", "2026-13-01T00:00:00", "2026-00-10T00:00:00", "2026-01-00T00:00:00",
        "2026-01-01T24:00:00", "2026-01-01T00:60:00", "2026-01-01T00:00:60", "0000-01-01T00:00:00",
        "2026-1-01T00:00:00", "2026-01-01 00:00:00", "2026-01-01T00:00", "2026-01-01T00:00:00Z",
        "2026-01-01T00:00:00 ", " 2026-01-01T00:00:00", "+2026-01-01T00:00:00", "20260101T000000",
        "2026-01-01T00:00:0x", "12/23/2026 10:05:07",
    };
    for (const char* text : badIso) EXPECT_FALSE(vt::ParseIso(text)) << '"' << text << '"';

    // Month, day and hour may have one digit, but "10:5:07" shows that minutes need two and
    // "12/23/26" that the year needs four.
    const char* badGeneral[] = {
        "", "02/30/2026 00:00:00", "02/29/2025 10:00:00", "13/01/2026 00:00:00",
        "00/01/2026 00:00:00", "12/23/2026 24:00:00", "12/23/2026 10:5:07", "12/23/26 10:05:07",
        "12/23/2026 10:05", "12/23/2026 10:05:07 PM", "12/23/2026T10:05:07", "123/23/2026 10:05:07",
        "12-23-2026 10:05:07", "2026-12-23T10:05:07", "12/23/2026  10:05:07",
    };
    for (const char* text : badGeneral) EXPECT_FALSE(vt::ParseGeneral(text)) << '"' << text << '"';
}

TEST(DateTimeTest, DaysBetweenAcrossLeapDaysAndYearEnds) {
    // The expected value is b minus a in days, negative when b is earlier. 22:00 to 10:00 the next
    // day is 12 hours, hence 0.5; the widest case is the 3652059 days of years 1 to 9999, less one
    // because both ends are midnights.
    struct Case {
        LocalDateTime a, b;
        double days;
    } cases[] = {
        {{2024, 2, 28, 0, 0, 0}, {2024, 3, 1, 0, 0, 0}, 2.0},    // leap day counted
        {{2025, 2, 28, 0, 0, 0}, {2025, 3, 1, 0, 0, 0}, 1.0},
        {{2100, 2, 28, 0, 0, 0}, {2100, 3, 1, 0, 0, 0}, 1.0},    // century, not leap
        {{2000, 2, 28, 0, 0, 0}, {2000, 3, 1, 0, 0, 0}, 2.0},    // 400th year, leap
        {{2026, 12, 31, 22, 0, 0}, {2027, 1, 1, 10, 0, 0}, 0.5},
        {{2024, 1, 1, 0, 0, 0}, {2025, 1, 1, 0, 0, 0}, 366.0},
        {{2025, 1, 1, 0, 0, 0}, {2026, 1, 1, 0, 0, 0}, 365.0},
        {{2026, 3, 10, 10, 0, 0}, {2026, 3, 11, 9, 59, 59}, 1.0 - 1.0 / 86400},
        {{2026, 3, 11, 10, 0, 0}, {2026, 3, 10, 10, 0, 0}, -1.0},
        {{1969, 12, 31, 0, 0, 0}, {1970, 1, 2, 0, 0, 0}, 2.0},   // either side of the epoch
        {{1, 1, 1, 0, 0, 0}, {9999, 12, 31, 0, 0, 0}, 3652058.0},
    };
    for (const auto& c : cases)
        EXPECT_DOUBLE_EQ(vt::DaysBetween(c.a, c.b), c.days)
            << vt::FormatIso(c.a) << " -> " << vt::FormatIso(c.b);
}

TEST(DateTimeTest, EpochSecondsRoundTripEveryDayOfSeveralYears) {
    LocalDateTime prev = vt::FromEpochSeconds(vt::ToEpochSeconds({1999, 12, 31, 0, 0, 0}));
    // 10980 steps from 1999-12-31 reach January 2030, crossing eight leap days, among them that of
    // 2000.
    for (int64_t d = 1; d <= 366 * 30; ++d) {
        LocalDateTime t = vt::FromEpochSeconds(vt::ToEpochSeconds({1999, 12, 31, 13, 4, 5}) + d * 86400);
        ASSERT_TRUE(vt::IsValid(t)) << vt::FormatIso(t);
        ASSERT_EQ(vt::ParseIso(vt::FormatIso(t)), t);
        // Consecutive days: either the next day of the month, or the 1st after a month's last.
        bool nextDay = t.year == prev.year && t.month == prev.month && t.day == prev.day + 1;
        // After 2024-02-29 only 2024-03-01 passes, and after December 31 only January 1 of the
        // next year.
        bool nextMonth = t.day == 1 && prev.day == vt::DaysInMonth(prev.year, prev.month) &&
                         ((t.month == prev.month + 1 && t.year == prev.year) ||
                          (t.month == 1 && prev.month == 12 && t.year == prev.year + 1));
        ASSERT_TRUE(nextDay || nextMonth) << vt::FormatIso(prev) << " then " << vt::FormatIso(t);
        prev = t;
    }
}

TEST(DateTimeTest, FixedStartAdvancesWithElapsedSecondsOverMidnight) {
    vt::Calendar cal;
    cal.SetStart({2026, 12, 31, 23, 59, 58});
    EXPECT_TRUE(cal.IsFixed());
    EXPECT_EQ(cal.Current(0.0), (LocalDateTime{2026, 12, 31, 23, 59, 58}));
    // Part seconds are dropped, not rounded: 1.999 still reads as one second after the start.
    EXPECT_EQ(cal.Current(1.999), (LocalDateTime{2026, 12, 31, 23, 59, 59}));
    EXPECT_EQ(cal.Current(2.0), (LocalDateTime{2027, 1, 1, 0, 0, 0}));
    // Two seconds reach January 1, and 59 days are January's 31 plus the 28 of February 2027, so
    // the reading is March 1.
    EXPECT_EQ(cal.Current(86400.0 * 59 + 2), (LocalDateTime{2027, 3, 1, 0, 0, 0}));
    // Negative elapsed time counts as zero.
    EXPECT_EQ(cal.Current(-5.0), (LocalDateTime{2026, 12, 31, 23, 59, 58}));

    cal.SetStart({2028, 2, 28, 23, 0, 0});
    EXPECT_EQ(cal.Current(3600.0), (LocalDateTime{2028, 2, 29, 0, 0, 0}));
    EXPECT_EQ(cal.Current(3600.0 + 86400.0), (LocalDateTime{2028, 3, 1, 0, 0, 0}));
}

TEST(DateTimeTest, AdvanceMovesEveryLaterReadingOnAndStopsAtTheLastValidSecond) {
    vt::Calendar cal;
    cal.SetStart({2026, 3, 1, 10, 0, 0});
    cal.Advance(86400);
    cal.Advance(2 * 86400);
    cal.Advance(-86400);  // never backwards
    // One day plus two days, with the negative advance ignored, turns March 1 into March 4; the 5
    // elapsed seconds come on top.
    EXPECT_EQ(cal.Current(5.0), (LocalDateTime{2026, 3, 4, 10, 0, 5}));

    // The cast makes the whole product 64-bit, as about 2.8e11 seconds would overflow an int. That
    // is some 9000 years, well past the end of year 9999.
    cal.Advance(int64_t(9000) * 366 * 86400);
    EXPECT_EQ(cal.Current(0.0), (LocalDateTime{9999, 12, 31, 23, 59, 59}));
    EXPECT_TRUE(vt::IsValid(cal.Current(1e9)));

    // On the machine's clock the advance is added too.
    vt::Calendar system;
    system.Advance(10 * 86400);
    double days = vt::DaysBetween(vt::Now(), system.Current(0.0));
    // The two clock readings are taken one after the other, so they may differ slightly; 0.001 day
    // allows 86.4 seconds.
    EXPECT_NEAR(days, 10.0, 0.001);
}

TEST(DateTimeTest, SystemClockFollowsTheLocalZone) {
    // Pin the zone so the expected reading can be computed from UTC.
    const char* saved = std::getenv("TZ");
    // Copied because setenv may invalidate the pointer getenv returned.
    std::string savedTz = saved ? saved : "";
    setenv("TZ", "UTC-3", 1);  // POSIX sign: three hours east of UTC
    tzset();
    vt::Calendar cal;
    EXPECT_FALSE(cal.IsFixed());
    std::time_t before = std::time(nullptr);
    LocalDateTime now = cal.Current(12345.0);  // elapsed time plays no part here
    std::time_t after = std::time(nullptr);
    if (saved) setenv("TZ", savedTz.c_str(), 1); else unsetenv("TZ");
    tzset();

    // ToEpochSeconds takes the fields as they stand, without a zone, so a local reading three
    // hours ahead of UTC comes out 10800 seconds too large.
    int64_t reading = vt::ToEpochSeconds(now) - 3 * 3600;
    EXPECT_GE(reading, int64_t(before));
    EXPECT_LE(reading, int64_t(after));
}
