/*
 * Pins the exact text of each time format in the plain, column and decorated layouts, and the
 * fallback of the two format settings. The formatting cases call the formatter with explicit
 * formats, so only the last test depends on the stored format numbers.
 */
#include "app/mainwindow/common/time_formats.h"

#include <gtest/gtest.h>

#include <string>

#include "core/settings/settings_registry.h"

namespace {

std::string Formatted(int format, int64_t ms, int mode) {
  char out[kTimeTextSize];
  FormatTimePosition(out, format, ms, mode);
  return out;
}

TEST(TimeFormatsTest, EveryFormatPlainAndInColumns) {
  // Chosen so that minutes, seconds and tenths all differ and the hour is not zero: a mixed-up
  // field or a missing carry of 60 minutes would show.
  constexpr int64_t kTime = 3723450;  // 1 h 2 min 3.45 s
  // Formats 4 to 7 expect the same text twice because zero padding already fixes their width; 9
  // and -1 expect the text of format 3.
  const struct {
    int format;
    const char* plain;
    const char* column;
  } kCases[] = {
      {0, "62:03", " 62:03"},         {1, "62:03.4", " 62:03.4"},
      {2, "1:02:03", " 1:02:03"},     {3, "1:02:03.4", " 1:02:03.4"},
      {4, "062:03", "062:03"},        {5, "062:03.4", "062:03.4"},
      {6, "01:02:03", "01:02:03"},    {7, "01:02:03.4", "01:02:03.4"},
      {9, "1:02:03.4", " 1:02:03.4"}, {-1, "1:02:03.4", " 1:02:03.4"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.format);
    EXPECT_EQ(Formatted(c.format, kTime, kTimePlain), c.plain);
    EXPECT_EQ(Formatted(c.format, kTime, kTimeColumn), c.column);
  }
  // 59999 ms holds 599 whole tenths; rounding up would give 0:01:00.0.
  EXPECT_EQ(Formatted(3, 59999, kTimePlain), "0:00:59.9");  // truncated, not rounded
  EXPECT_EQ(Formatted(0, 0, kTimePlain), "0:00");
}

TEST(TimeFormatsTest, OnlyTheDecoratedModeAddsPrefixAndSuffix) {
  SettingsRegistry::SetUserString("Settings", "TimeFormatPositionPrefix", "[");
  SettingsRegistry::SetUserString("Settings", "TimeFormatPositionSuffix", " s]");
  EXPECT_EQ(Formatted(0, 62000, kTimeDecorated), "[1:02 s]");
  // Prefix and suffix are still stored here, so their absence is due to the mode alone. The minute
  // 1 is padded to three places.
  EXPECT_EQ(Formatted(0, 62000, kTimeColumn), "  1:02");
  EXPECT_EQ(Formatted(0, 62000, kTimePlain), "1:02");
}

TEST(TimeFormatsTest, SettingsOutOfRangeFallBackToTheDefaults) {
  // Each value goes into both settings. Their defaults differ, 3 and 0, so a refused value also
  // shows that each reader falls back to its own; 7 and 8 are the two sides of the upper limit.
  const struct {
    const char* value;
    int position;
    int duration;
  } kCases[] = {{"", 3, 0}, {"9", 3, 0}, {"8", 3, 0}, {"-2", 3, 0}, {"7", 7, 7}, {"1", 1, 1}};
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.value);
    SettingsRegistry::SetUserString("Settings", "TimeFormatPosition", c.value);
    SettingsRegistry::SetUserString("Settings", "TimeFormatDuration", c.value);
    EXPECT_EQ(PositionTimeFormat(), c.position);
    EXPECT_EQ(DurationTimeFormat(), c.duration);
  }
}

}  // namespace
