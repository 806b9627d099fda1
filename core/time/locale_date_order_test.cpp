/*
 * Checks how the order of day, month and year is read from a date format, first with formats given
 * directly, then through the locale of the process.
 */
#include "core/time/locale_date_order.h"

#include <gtest/gtest.h>

#include <clocale>

namespace {

TEST(LocaleDateOrder, ReadsTheOrderOfADateFormat) {
  struct Case {
    const char* format;
    int order;
  } const cases[] = {
      {"%d.%m.%Y", kDateOrderDayMonthYear},
      {"%m/%d/%y", kDateOrderMonthDayYear},
      {"%Y-%m-%d", kDateOrderYearMonthDay},
      {"%D", kDateOrderMonthDayYear},
      {"%d/%m/%Y %D", kDateOrderMonthDayYear},  // %D wins
      {"%e %B %Y", kDateOrderDayMonthYear},
      {"%b %e, %Y", kDateOrderMonthDayYear},
      {"%y/%h/%d", kDateOrderYearMonthDay},
      {"%d-%h-%y", kDateOrderDayMonthYear},
      {"%Y. %m. %d.", kDateOrderYearMonthDay},
      {"%d.%m", kDateOrderYearMonthDay},  // a missing year counts as standing first
      {"", kDateOrderMonthDayYear},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(GetDateOrderOfFormat(c.format), c.order) << c.format;
  }
  // Null is read as an empty format: the three positions are all -1, no comparison holds, and
  // month-day-year remains.
  EXPECT_EQ(GetDateOrderOfFormat(nullptr), kDateOrderMonthDayYear);
}

TEST(LocaleDateOrder, CLocaleWritesMonthFirst) {
  // Set explicitly so that the result does not depend on the machine's locale.
  ASSERT_NE(setlocale(LC_TIME, "C"), nullptr);
  EXPECT_EQ(GetLocaleDateOrder(), kDateOrderMonthDayYear);
}

}  // namespace
