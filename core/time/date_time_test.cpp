/*
 * Checks the calendar functions mostly through tables of inputs and expected local texts. The
 * fixture sets Central European time before each of its tests, and some tests switch to UTC
 * midway. Results are turned into text by Local, which uses only the C library. The failure tests
 * rely on UTC, where the last second before 1970 is exactly -1, the value mktime also returns for
 * an error.
 */
#include "core/time/date_time.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <string>

namespace {

// Central European time with its daylight-saving rule, written out so that no zone files are
// needed.
constexpr const char* kCentralEurope = "CET-1CEST,M3.5.0,M10.5.0/3";
constexpr const char* kUtc = "UTC0";

class DateTimeTest : public ::testing::Test {
 protected:
  // Runs before every test of the fixture, so a switch to UTC in one test does not reach the next.
  void SetUp() override { UseZone(kCentralEurope); }
  static void UseZone(const char* zone) {
    setenv("TZ", zone, 1);
    // Needed after changing TZ, since localtime_r need not read the variable again.
    tzset();
  }
};

// Local time as text, by strftime, so that the checks do not rest on the code under test.
std::string Local(time_t value) {
  struct tm fields;
  if (!localtime_r(&value, &fields))
    return "invalid";
  char text[64];
  strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &fields);
  return text;
}

TEST_F(DateTimeTest, MakeTimeReadsYearsAndNormalisesFields) {
  // The first rows walk the edges of the year reading (0, 69, 70, 99, 126, 1900). The later ones
  // overflow a field: month 0 falls into the previous December, 30 February 2026 is two days past
  // the 28th, and 25:61 is one day, 2 hours and 1 minute.
  struct Case {
    int year, month, day, hour, minute, second;
    const char* expected;
  } const cases[] = {
      {2026, 3, 7, 14, 5, 9, "2026-03-07 14:05:09"},
      {26, 3, 7, 0, 0, 0, "2026-03-07 00:00:00"},
      {0, 1, 1, 0, 0, 0, "2000-01-01 00:00:00"},
      {69, 1, 1, 0, 0, 0, "2069-01-01 00:00:00"},
      {70, 1, 1, 12, 0, 0, "1970-01-01 12:00:00"},
      {99, 12, 31, 0, 0, 0, "1999-12-31 00:00:00"},
      {126, 6, 15, 0, 0, 0, "2026-06-15 00:00:00"},
      {1900, 3, 1, 0, 0, 0, "1900-03-01 00:00:00"},
      {2026, 0, 1, 0, 0, 0, "2025-12-01 00:00:00"},
      {2026, 2, 30, 0, 0, 0, "2026-03-02 00:00:00"},
      {2026, 1, 1, 25, 61, 0, "2026-01-02 02:01:00"},
      {2026, 7, 1, 12, 0, 0, "2026-07-01 12:00:00"},  // daylight saving chosen by the system
  };
  for (const auto& c : cases) {
    // Starts at a value that matches no row, so the comparison with `result` shows that it was
    // stored.
    time_t value = 0;
    time_t result = MakeTime(value, c.year, c.month, c.day, c.hour, c.minute, c.second);
    EXPECT_EQ(result, value) << c.expected;
    EXPECT_EQ(Local(value), c.expected);
  }
}

TEST_F(DateTimeTest, MakeTimeKeepsTheOldValueWhenMktimeFails) {
  UseZone(kUtc);
  time_t value = 42;
  // In UTC this moment is -1 itself, so MakeTime treats it as a failure and 42 must survive.
  EXPECT_EQ(MakeTime(value, 1969, 12, 31, 23, 59, 59), -1);
  EXPECT_EQ(value, 42);
  // Two seconds later the result is 1, an ordinary value that is stored.
  EXPECT_EQ(MakeTime(value, 1970, 1, 1, 0, 0, 1), 1);
  EXPECT_EQ(value, 1);
}

// Needs no fixture because the day count does not involve the time zone.
TEST(DaysInMonth, FollowsTheGregorianCalendar) {
  // 1900 and 2100 divide by 100 but not by 400 and have 28 days in February; 2000 has 29. The
  // short years show that the same year reading applies as in MakeTime. Months outside 1-12 give
  // 0.
  struct Case {
    int year, month, days;
  } const cases[] = {
      {2026, 1, 31}, {2026, 3, 31},  {2026, 7, 31}, {2026, 8, 31}, {2026, 12, 31},
      {2026, 4, 30}, {2026, 11, 30}, {2026, 2, 28}, {2024, 2, 29}, {1900, 2, 28},
      {2000, 2, 29}, {2100, 2, 28},  {0, 2, 29},  // 2000
      {100, 2, 29},                               // 2000
      {99, 2, 28},                                // 1999
      {2026, 0, 0},  {2026, 13, 0},  {2026, -1, 0},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(DaysInMonth(c.year, c.month), c.days) << c.year << "-" << c.month;
  }
}

TEST_F(DateTimeTest, AddMonthsClampsTheDayAndKeepsTheTimeOfDay) {
  // The steps from January lie on both sides of the year borders: -11 and -12 stay within 2025,
  // -13 and -24 land in 2024, and -25 reaches December 2023. The month-end rows check the cut to
  // the new month's length, with 2024 as the leap year. The rows that cross a clock change must
  // still read 10:20:30.
  struct Case {
    int year, month, day;
    int months;
    const char* expected;
  } const cases[] = {
      {2026, 3, 31, -1, "2026-02-28 10:20:30"},  {2024, 3, 31, -1, "2024-02-29 10:20:30"},
      {2026, 1, 31, 1, "2026-02-28 10:20:30"},   {2026, 1, 15, 0, "2026-01-15 10:20:30"},
      {2026, 1, 15, -1, "2025-12-15 10:20:30"},  {2026, 1, 15, -11, "2025-02-15 10:20:30"},
      {2026, 1, 15, -12, "2025-01-15 10:20:30"}, {2026, 1, 15, -13, "2024-12-15 10:20:30"},
      {2026, 1, 15, -24, "2024-01-15 10:20:30"}, {2026, 1, 15, -25, "2023-12-15 10:20:30"},
      {2026, 11, 15, 2, "2027-01-15 10:20:30"},  {2026, 12, 15, 1, "2027-01-15 10:20:30"},
      {2026, 12, 15, 12, "2027-12-15 10:20:30"}, {2026, 1, 15, 25, "2028-02-15 10:20:30"},
      {2026, 1, 15, 3, "2026-04-15 10:20:30"},  // into daylight-saving time
      {2026, 7, 31, 3, "2026-10-31 10:20:30"},  // out of it
      {2026, 5, 31, 1, "2026-06-30 10:20:30"},
  };
  for (const auto& c : cases) {
    time_t start = 0;
    MakeTime(start, c.year, c.month, c.day, 10, 20, 30);
    EXPECT_EQ(Local(AddMonths(start, c.months)), c.expected)
        << Local(start) << " plus " << c.months << " months";
  }
}

TEST_F(DateTimeTest, AddMonthsGivesZeroForUnrepresentableTimes) {
  // The year of this value does not fit tm_year, so localtime_r fails before a month is moved.
  EXPECT_EQ(AddMonths(INT64_MAX, 1), 0);
}

TEST_F(DateTimeTest, SecondsSinceMidnightUsesLocalTime) {
  time_t value = 0;
  MakeTime(value, 2026, 3, 7, 14, 5, 9);
  EXPECT_EQ(SecondsSinceMidnight(value), 14 * 3600 + 5 * 60 + 9);
  UseZone(kUtc);
  // Same value, new zone: on 7 March Central Europe is one hour ahead of UTC, so 14:05:09 becomes
  // 13:05:09.
  EXPECT_EQ(SecondsSinceMidnight(value), 13 * 3600 + 5 * 60 + 9);
  EXPECT_EQ(SecondsSinceMidnight(0), 0);
}

TEST_F(DateTimeTest, ParseDateReadsDateAndTimeTexts) {
  // A row shows how far the scan got: "14" sets the hour alone, "2026/03/07" the year alone, and
  // "abc" nothing. The two-digit years 26 and 99 go through MakeTime's reading and become 2026 and
  // 1999.
  struct Case {
    const char* date;
    const char* time;
    const char* expected;
  } const cases[] = {
      {"2026-03-07", "14:05:09", "2026-03-07 14:05:09"},
      {"26-2-30", "", "2026-03-02 00:00:00"},  // mktime normalises 30 February
      {"2026-03-07", nullptr, "2026-03-07 00:00:00"},
      {"2026-03-07", "14", "2026-03-07 14:00:00"},
      {"2026-03-07", "23:59:59", "2026-03-07 23:59:59"},
      {"2026/03/07", "", "2026-01-01 00:00:00"},  // fields after a foreign separator stay
      {"abc", "xyz", "2000-01-01 00:00:00"},
      {"99-12-31", "12:00:00", "1999-12-31 12:00:00"},
  };
  for (const auto& c : cases) {
    time_t value = 0;
    ParseDate(value, c.date, c.time);
    // The null time is replaced for the message, as streaming a null char pointer is undefined.
    EXPECT_EQ(Local(value), c.expected) << c.date << " " << (c.time ? c.time : "(null)");
  }
}

TEST_F(DateTimeTest, ParseDateOfAnEmptyDateStoresZero) {
  time_t value = 12345;
  // An empty date decides the result; the valid time text beside it is not used.
  ParseDate(value, "", "12:00:00");
  EXPECT_EQ(value, 0);
  value = 12345;
  ParseDate(value, nullptr, nullptr);
  EXPECT_EQ(value, 0);
}

TEST_F(DateTimeTest, ParsersKeepTheOldValueWhenMktimeFails) {
  UseZone(kUtc);
  time_t value = 777;
  // Parses without trouble, but the result is -1 in UTC and is therefore not stored.
  ParseDate(value, "1969-12-31", "23:59:59");
  EXPECT_EQ(value, 777);
  ParseDateTime(value, "1969-12-31 23:59:59");
  EXPECT_EQ(value, 777);
}

TEST_F(DateTimeTest, ParseDateTimeDefaultsToNoon) {
  // A date alone gets noon, while a time that is present replaces it; "8:5" leaves the seconds at
  // 0.
  struct Case {
    const char* text;
    const char* expected;
  } const cases[] = {
      {"1999-12-31", "1999-12-31 12:00:00"},
      {"2026-03-07 14:05:09", "2026-03-07 14:05:09"},
      {"26-3-7 8:5", "2026-03-07 08:05:00"},
      {"2026-03-07T14:05:09", "2026-03-07 12:00:00"},  // not a blank: the time is not read
      {"nonsense", "2000-01-01 12:00:00"},
  };
  for (const auto& c : cases) {
    time_t value = 0;
    ParseDateTime(value, c.text);
    EXPECT_EQ(Local(value), c.expected) << c.text;
  }
  time_t value = 5;
  ParseDateTime(value, "");
  EXPECT_EQ(value, 0);
  value = 5;
  ParseDateTime(value, nullptr);
  EXPECT_EQ(value, 0);
}

TEST_F(DateTimeTest, BuildDateIsLocalMidnightOfTheCompilerDate) {
  // One-digit days stand after two blanks, as the compiler writes them. "Foo" becomes month 0, so
  // 2026 turns into December 2025.
  struct Case {
    const char* text;
    const char* expected;
  } const cases[] = {
      {"Mar  7 2026", "2026-03-07 00:00:00"}, {"Dec 31 1999", "1999-12-31 00:00:00"},
      {"Jan 15 2030", "2030-01-15 00:00:00"}, {"Jul  1 2026", "2026-07-01 00:00:00"},
      {"Foo  1 2026", "2025-12-01 00:00:00"},  // unknown month counts as 0
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Local(GetBuildDateFromText(c.text)), c.expected) << c.text;
  }

  // The real build day is not known in advance, so only its bounds and the midnight are checked.
  time_t built = GetBuildDate();
  EXPECT_GT(built, 0);
  EXPECT_LE(built, time(nullptr));
  EXPECT_EQ(SecondsSinceMidnight(built), 0);
}

}  // namespace
