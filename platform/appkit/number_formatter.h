#pragma once

#include "platform/appkit/formatter.h"

namespace appkit {

// Numbers as plain digits, never grouped: with no style whole numbers only, with the decimal
// style at most MaximumFractionDigits digits after the point (trailing zeros dropped). The value
// read from a text is rounded the same way. Main thread only.
class NumberFormatter : public Formatter {
 public:
  enum class Style { kNone = 0, kDecimal = 1 };

  const char* ClassName() const override { return "NumberFormatter"; }

  Style NumberStyle() const { return style_; }
  // Also sets the style's fraction digits: 0 for none, 3 for decimal, and allows fractions in
  // the decimal style only.
  void SetNumberStyle(Style style);
  bool AllowsFloats() const { return allowsFloats_; }
  void SetAllowsFloats(bool allows) { allowsFloats_ = allows; }
  int MaximumFractionDigits() const { return maximumFractionDigits_; }
  void SetMaximumFractionDigits(int digits) { maximumFractionDigits_ = digits < 0 ? 0 : digits; }
  // Kept for the formatter's owner; the formatter itself applies no bound.
  double Minimum() const { return minimum_; }
  void SetMinimum(double minimum) { minimum_ = minimum; }

  // The text of a number; none for any other value.
  std::optional<std::string> StringForObjectValue(const ObjectValue& value) const override;
  // An optional minus sign, digits and, when fractions are allowed, a point and more digits; an
  // empty text is no value. The number is rounded to the fraction digits.
  bool GetObjectValue(const std::string& text,
                      ObjectValue* value,
                      std::string* error) const override;

 private:
  double Rounded(double number) const;

  Style style_ = Style::kNone;
  bool allowsFloats_ = false;
  int maximumFractionDigits_ = 0;
  double minimum_ = 0;
};

}  // namespace appkit
