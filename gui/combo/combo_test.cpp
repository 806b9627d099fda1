/*
 * Checks the number formatter directly, without a combo box or window: which partial texts it lets
 * stand, and how values turn into text and back.
 */
#include <gtest/gtest.h>

#include <string>

#include "gui/combo/combo_box_number_formatter.h"

namespace {

TEST(ComboBoxNumberFormatterTest, OnlyEmptyTextOrAWholeUnsignedNumberMayStand) {
  struct Case {
    const char* typed;
    bool valid;
  };
  // 18446744073709551616 is 2^64, one above the largest uint64_t, and is still expected to stand;
  // signs, spaces and a decimal point are refused.
  const Case cases[] = {
      {"", true},     {"123", true},  {"0", true},    {"18446744073709551616", true},
      {"12a", false}, {"a", false},   {"-1", false},  {"+1", false},
      {" 12", false}, {"12 ", false}, {"1.5", false},
  };
  LCocoaComboBoxNumberFormatter formatter;
  for (const Case& c : cases) {
    std::string error;
    EXPECT_EQ(formatter.IsPartialStringValid(c.typed, &error), c.valid) << c.typed;
    EXPECT_EQ(error, c.valid ? "" : "You can only type a number here.") << c.typed;
  }
}

TEST(ComboBoxNumberFormatterTest, TheTextIsTheValue) {
  LCocoaComboBoxNumberFormatter formatter;
  EXPECT_EQ(formatter.StringForObjectValue(std::string("42")), "42");
  EXPECT_EQ(formatter.StringForObjectValue(2.5), "2.5");
  EXPECT_EQ(formatter.StringForObjectValue(appkit::ObjectValue()), "");
  appkit::ObjectValue value;
  std::string error;
  // Digits are not checked here, so "7x" becomes the value.
  EXPECT_TRUE(formatter.GetObjectValue("7x", &value, &error));
  EXPECT_EQ(std::get<std::string>(value), "7x");
}

}  // namespace
