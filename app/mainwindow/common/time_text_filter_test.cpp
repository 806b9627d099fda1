/*
 * Runs both time-text checks over one table, so that the cases where they differ stand side by
 * side.
 */
#include "app/mainwindow/common/time_text_filter.h"

#include <gtest/gtest.h>

namespace {

TEST(TimeTextChecks, TheFilterTakesOnlyTimeCharactersAndTheCheckRefusesDoubledSeparators) {
  // The checks part on empty text and on doubled separators: "0::45" may be typed but is not a
  // time. A sign, a space or a non-ASCII byte fails both.
  struct Case {
    const char* text;
    bool typable;  // TimeTextFilter
    bool time;     // IsTimeText
  };
  const Case cases[] = {
      {"", true, false},       {"0:45", true, true},     {"1:02:03.5", true, true},
      {"45", true, true},      {"::", true, false},      {"0::45", true, false},
      {"..", true, false},     {"0:45..5", true, false}, {"0:4a", false, false},
      {"-0:45", false, false}, {" 0:45", false, false},  {"0:45\xC2\xB7", false, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(TimeTextFilter(nullptr, c.text), c.typable) << c.text;
    EXPECT_EQ(IsTimeText(c.text), c.time) << c.text;
  }
  // Null splits them in the same way as empty text does.
  EXPECT_TRUE(TimeTextFilter(nullptr, nullptr));
  EXPECT_FALSE(IsTimeText(nullptr));
}

}  // namespace
