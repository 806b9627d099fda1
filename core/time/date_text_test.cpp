/*
 * Runs the formatters on one value at a time and compares their texts. The zone is set through TZ
 * before each test, so the expected texts do not depend on the machine's own zone.
 */
#include "core/time/date_text.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "core/time/date_time.h"

namespace {

class DateTextTest : public ::testing::Test {
 protected:
  void SetUp() override { UseZone("CET-1CEST,M3.5.0,M10.5.0/3"); }
  static void UseZone(const char* zone) {
    setenv("TZ", zone, 1);
    // Makes the new TZ take effect; localtime_r is not required to look at the variable again by
    // itself.
    tzset();
  }
};

struct Texts {
  LShortString date, time, dateOnly, dateHm, timeHm, minutes, dashed;
};

Texts FormatAll(time_t value) {
  Texts t;
  for (LShortString* s :
       {&t.date, &t.time, &t.dateOnly, &t.dateHm, &t.timeHm, &t.minutes, &t.dashed}) {
    // Filled beforehand so that a formatter that leaves its output untouched shows up as "stale".
    s->Copy("stale");
  }
  FormatDateTime(value, t.date, t.time);
  FormatDate(value, t.dateOnly);
  FormatDateAndTimeHm(value, t.dateHm, t.timeHm);
  FormatDateTimeMinutes(value, t.minutes);
  FormatTimeOfDayDashed(value, t.dashed);
  return t;
}

TEST_F(DateTextTest, WritesLocalFieldsWithFixedWidths) {
  time_t value = 0;
  // Single-digit fields, so that a lost leading zero would be noticed.
  MakeTime(value, 2026, 3, 7, 8, 5, 9);
  Texts t = FormatAll(value);
  EXPECT_STREQ(t.date.text, "2026-03-07");
  EXPECT_STREQ(t.time.text, "08:05:09");
  EXPECT_STREQ(t.dateOnly.text, "2026-03-07");
  EXPECT_STREQ(t.dateHm.text, "2026-03-07");
  EXPECT_STREQ(t.timeHm.text, "08:05");
  EXPECT_STREQ(t.minutes.text, "2026-03-07 08:05");
  EXPECT_STREQ(t.dashed.text, "08-05-09");
}

TEST_F(DateTextTest, FollowsTheLocalZone) {
  time_t value = 0;
  MakeTime(value, 2026, 1, 1, 0, 30, 0);  // half past midnight in Central Europe
  // Only the zone changes, not the value: 00:30 at UTC+1 is 23:30 UTC, which also moves the day,
  // month and year back.
  UseZone("UTC0");
  Texts t = FormatAll(value);
  EXPECT_STREQ(t.minutes.text, "2025-12-31 23:30");
  EXPECT_STREQ(t.dashed.text, "23-30-00");
}

TEST_F(DateTextTest, NoDateGivesEmptyTexts) {
  // 0 means "no date"; a value local time cannot hold is written the same way.
  for (time_t value : {static_cast<time_t>(0), static_cast<time_t>(INT64_MAX)}) {
    Texts t = FormatAll(value);
    EXPECT_STREQ(t.date.text, "");
    EXPECT_STREQ(t.time.text, "");
    EXPECT_STREQ(t.dateOnly.text, "");
    EXPECT_STREQ(t.dateHm.text, "");
    EXPECT_STREQ(t.timeHm.text, "");
    EXPECT_STREQ(t.minutes.text, " ");
    EXPECT_STREQ(t.dashed.text, "");
  }
}

}  // namespace
