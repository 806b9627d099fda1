/*
 * Pins down the position texts in both directions. One table runs milliseconds through the five
 * formatters, a second feeds typed texts to the parser, and a last test sends positions through
 * FormatTimeMs and back. The rows gather around the edges where a field carries, a fraction is cut
 * or rounded, or the 64-bit range ends.
 */
#include "core/time/time_text.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace {

using Formatter = void (*)(int64_t, LShortString&);

// The formatter is a plain function pointer, so all five functions share one loop; `name` only
// labels a failure.
struct FormatCase {
  const char* name;
  Formatter format;
  int64_t ms;
  const char* expected;
};

TEST(TimeText, FormatsPositions) {
  // The Cs and Tenths rows sit on both sides of a rounding step: 59994 + 5 = 59999 still shows
  // 59.99, while 59995 + 5 = 60000 carries into the minute. Negative positions round by absolute
  // value, so -950 gives -0:00:01.0.
  const FormatCase cases[] = {
      {"Seconds", FormatTimeSeconds, 0, "0:00:00"},
      {"Seconds", FormatTimeSeconds, 1999, "0:00:01"},
      {"Seconds", FormatTimeSeconds, -999, "-0:00:00"},
      {"Seconds", FormatTimeSeconds, 35999999, "9:59:59"},
      {"Seconds", FormatTimeSeconds, 36000000, "10:00:00"},
      {"Seconds", FormatTimeSeconds, 360000000, "100:00:00"},
      {"Ms", FormatTimeMs, 0, "0:00:00.000"},
      {"Ms", FormatTimeMs, 7, "0:00:00.007"},
      {"Ms", FormatTimeMs, -1500, "-0:00:01.500"},
      {"Ms", FormatTimeMs, 3723456, "1:02:03.456"},
      {"Ms", FormatTimeMs, 3600000000LL + 59999, "1000:00:59.999"},
      {"Ms", FormatTimeMs, INT64_MAX, "2562047788015:12:55.807"},
      {"Ms", FormatTimeMs, INT64_MIN, "-2562047788015:12:55.808"},
      {"Cs", FormatTimeCs, 59994, "0:00:59.99"},
      {"Cs", FormatTimeCs, 59995, "0:01:00.00"},
      {"Cs", FormatTimeCs, 59996, "0:01:00.00"},
      {"Cs", FormatTimeCs, 3599995, "1:00:00.00"},
      {"Cs", FormatTimeCs, 1234, "0:00:01.23"},
      {"Cs", FormatTimeCs, 1235, "0:00:01.24"},
      {"Cs", FormatTimeCs, -59996, "-0:01:00.00"},
      {"Tenths", FormatTimeTenths, 949, "0:00:00.9"},
      {"Tenths", FormatTimeTenths, 950, "0:00:01.0"},
      {"Tenths", FormatTimeTenths, 3599950, "1:00:00.0"},
      {"Tenths", FormatTimeTenths, 35999950, "10:00:00.0"},
      {"Tenths", FormatTimeTenths, -950, "-0:00:01.0"},
      {"Tenths", FormatTimeTenths, -949, "-0:00:00.9"},
      {"MsTenths", FormatTimeMsTenths, 0, "0:00:00.0"},
      {"MsTenths", FormatTimeMsTenths, 59999, "0:00:59.9"},
      {"MsTenths", FormatTimeMsTenths, 3723456, "1:02:03.4"},
      {"MsTenths", FormatTimeMsTenths, -1500, "-0:00:01.5"},
      {"MsTenths", FormatTimeMsTenths, -1599, "-0:00:01.5"},
      {"MsTenths", FormatTimeMsTenths, 3599999, "0:59:59.9"},
      {"MsTenths", FormatTimeMsTenths, 99, "0:00:00.0"},
      {"MsTenths", FormatTimeMsTenths, 360000000, "100:00:00.0"},
      {"MsTenths", FormatTimeMsTenths, INT64_MIN, "-2562047788015:12:55.8"},
  };
  for (const FormatCase& c : cases) {
    // Old content in the buffer makes a formatter that writes nothing fail the comparison.
    LShortString out("stale");
    c.format(c.ms, out);
    EXPECT_STREQ(out.text, c.expected) << c.name << " of " << c.ms;
  }
}

struct ParseCase {
  const char* text;
  int64_t expected;
};

TEST(TimeText, ParsesTypedTimes) {
  // In "1.5:30" the total is 1500 when the ':' multiplies it by 60 to 90000; the 3 then has weight
  // 10 and adds 30. Saturated negative input gives -INT64_MAX, not INT64_MIN.
  const ParseCase cases[] = {
      {"", 0},
      {"1:02:03.456", 3723456},
      {"90", 90000},
      {"1:30", 90000},
      {"-0:05", -5000},
      {"5-", -5000},
      {"0:00:01:50", 1500},  // a third ':' begins the fraction
      {"1:2:3:4:5", 3723450},
      {"1.2.3", 1230},  // later points are ignored, their digits continue the fraction
      {"0.05", 50},
      {"0:00:00.12345", 123},  // digits past the millisecond add nothing
      {"abc5", 5000},
      {" 1 : 02 ", 62000},
      {"100:00:00", 360000000},
      {"1.5:30", 90030},  // a later ':' shifts the total; its digits stay in the fraction
      {"99999999999999999999", INT64_MAX},
      {"-99999999999999999999", -INT64_MAX},
      {"9999999999999:00:00", INT64_MAX},
  };
  for (const ParseCase& c : cases) {
    EXPECT_EQ(ParseTimeText(c.text), c.expected) << '"' << c.text << '"';
  }
  EXPECT_EQ(ParseTimeText(nullptr), 0);
}

TEST(TimeText, MillisecondTextReadsBackToThePosition) {
  // Only the millisecond text keeps the whole position, so only it can be read back exactly. For
  // -1 the sign stands before a zero hour, as "-0:00:00.001".
  const int64_t positions[] = {0, 1, -1, 999, 59999, 3723456, -3723456, 360000000, 3600000000001LL};
  for (int64_t ms : positions) {
    LShortString text;
    FormatTimeMs(ms, text);
    EXPECT_EQ(ParseTimeText(text.text), ms) << text.text;
  }
}

}  // namespace
