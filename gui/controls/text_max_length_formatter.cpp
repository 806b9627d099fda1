/*
 * Checks a partial text's length in UTF-16 units against the limit and turns a value into the text
 * shown.
 */
#include "gui/controls/text_max_length_formatter.h"

#include "platform/appkit/text/text_storage.h"

bool LTextMaxLengthFormatter::IsPartialStringValid(const std::string& partial,
                                                   std::string* /*error*/) {
  // With a limit of 3, "abc" passes and "abcd" does not; a character outside the BMP counts as two
  // units.
  return uMaximumTextLength == 0 || appkit::Utf16Length(partial) <= uMaximumTextLength;
}

std::optional<std::string> LTextMaxLengthFormatter::StringForObjectValue(
    const appkit::ObjectValue& value) const {
  if (const std::string* text = std::get_if<std::string>(&value))
    return *text;
  if (const gfx::AttributedString* attributed = std::get_if<gfx::AttributedString>(&value))
    return attributed->Text();
  if (const double* number = std::get_if<double>(&value))
    return appkit::NumberStringValue(*number);
  return std::string();
}
