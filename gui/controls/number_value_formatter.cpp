/*
 * Checks number text while it is typed and holds the last accepted text for the field to show
 * again. IsPartialStringValid stores that text and EditingStringForObjectValue prefers it to the
 * formatted number, so code that sets a new number has to call clearPartialString first.
 */
#include "gui/controls/number_value_formatter.h"

#include "platform/appkit/scanner.h"
#include "platform/appkit/text/text_storage.h"

const char kOnlyNumberText[] = "You can only type a number here.";

LNumberValueFormatter::LNumberValueFormatter() {
  setMinimumValue(0);
  setDecimalFormat(false);
}

void LNumberValueFormatter::setMinimumValue(int32_t value) {
  minimumValue_ = value;
  SetMinimum(value);
}

void LNumberValueFormatter::setDecimalFormat(bool on) {
  SetNumberStyle(on ? Style::kDecimal : Style::kNone);
  SetAllowsFloats(on);
}

bool LNumberValueFormatter::IsPartialStringValid(const std::string& partial, std::string* error) {
  if (partial.empty())
    return true;
  if (maximumTextLength_ != 0 && appkit::Utf16Length(partial) > maximumTextLength_)
    return false;
  // A lone minus passes so that a negative number can be begun. For 12a, ScanInt reads the 12 and
  // stops, and the IsAtEnd test then refuses the text.
  if (NumberStyle() == Style::kNone && partial != "-") {
    appkit::Scanner scanner(partial);
    if (!scanner.ScanInt(nullptr) || !scanner.IsAtEnd()) {
      if (error)
        *error = kOnlyNumberText;
      return false;
    }
  }
  nszPartialString = partial;
  return true;
}

std::optional<std::string> LNumberValueFormatter::EditingStringForObjectValue(
    const appkit::ObjectValue& value) const {
  if (std::holds_alternative<std::monostate>(value))
    return std::nullopt;
  if (nszPartialString)
    return nszPartialString;
  return NumberFormatter::EditingStringForObjectValue(value);
}
