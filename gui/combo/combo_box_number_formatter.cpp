/*
 * Lets a combo box take only digits while the user types, yet hands the edited text through
 * unchanged as its value, so the digit check lives in the partial-text method alone.
 */
#include "gui/combo/combo_box_number_formatter.h"

#include <cstdint>
#include <variant>

#include "platform/appkit/scanner.h"

std::optional<std::string> LCocoaComboBoxNumberFormatter::StringForObjectValue(
    const appkit::ObjectValue& value) const {
  if (const auto* text = std::get_if<std::string>(&value))
    return *text;
  if (const auto* attributed = std::get_if<gfx::AttributedString>(&value))
    return attributed->Text();
  if (const auto* number = std::get_if<double>(&value))
    return appkit::NumberStringValue(*number);
  return std::string();
}

bool LCocoaComboBoxNumberFormatter::GetObjectValue(const std::string& text,
                                                   appkit::ObjectValue* value,
                                                   std::string*) const {
  if (value)
    *value = text;
  return true;
}

bool LCocoaComboBoxNumberFormatter::IsPartialStringValid(const std::string& partial,
                                                         std::string* error) {
  // Without this the last digit could not be deleted.
  if (partial.empty())
    return true;
  appkit::Scanner scanner(partial);
  uint64_t number = 0;
  // The number itself is dropped; "12a" scans as 12 but is refused, since the scanner is not at
  // the end.
  if (scanner.ScanUnsignedLongLong(&number) && scanner.IsAtEnd())
    return true;
  if (error)
    *error = kComboBoxNumbersOnlyMessage;
  return false;
}
