/*
 * Supplies the base formatter's defaults, under which a text is its own value, and the shortest
 * text for a number.
 */
#include "platform/appkit/formatter.h"

#include <charconv>

namespace appkit {

std::string NumberStringValue(double number) {
  char text[32];
  const std::to_chars_result end = std::to_chars(text, text + sizeof(text), number);
  // to_chars writes no terminating NUL, so the length comes from its end pointer.
  return std::string(text, end.ptr);
}

std::optional<std::string> Formatter::StringForObjectValue(const ObjectValue& value) const {
  if (const std::string* text = std::get_if<std::string>(&value))
    return *text;
  return std::nullopt;
}

bool Formatter::GetObjectValue(const std::string& text,
                               ObjectValue* value,
                               std::string* /*error*/) const {
  // A null value asks only whether the text can be read.
  if (value)
    *value = text;
  return true;
}

bool Formatter::IsPartialStringValid(const std::string& /*partial*/, std::string* /*error*/) {
  return true;
}

}  // namespace appkit
