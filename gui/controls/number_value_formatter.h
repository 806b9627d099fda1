#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "platform/appkit/number_formatter.h"

// The number check of single-line inputs: in integer mode (no number style) only a lone minus or
// a whole integer may be typed, refused with "You can only type a number here."; in decimal mode
// anything may be typed and the number is read when editing ends. A length limit (UTF-16 units,
// 0 = none) comes first and refuses without a description. The last accepted text is held so the
// field shows exactly what was typed while it is edited. Main thread only.
class LNumberValueFormatter : public appkit::NumberFormatter {
 public:
  LNumberValueFormatter();
  const char* ClassName() const override { return "LNumberValueFormatter"; }

  // Decimal style with fractions when on; no style, whole numbers only, when off.
  void setDecimalFormat(bool on);
  bool IsPartialStringValid(const std::string& partial, std::string* error) override;
  // None for no value; the held text while there is one; otherwise the formatter's text.
  std::optional<std::string> EditingStringForObjectValue(
      const appkit::ObjectValue& value) const override;
  void clearPartialString() { nszPartialString.reset(); }
  const std::optional<std::string>& partialString() const { return nszPartialString; }

  int32_t minimumValue() const { return minimumValue_; }
  void setMinimumValue(int32_t value);
  uint64_t maximumTextLength() const { return maximumTextLength_; }
  void setMaximumTextLength(uint64_t length) { maximumTextLength_ = length; }

 private:
  std::optional<std::string> nszPartialString;
  int32_t minimumValue_ = 0;
  uint64_t maximumTextLength_ = 0;
};

// The description of a refused number.
extern const char kOnlyNumberText[];
