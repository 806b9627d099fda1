#pragma once

#include <optional>
#include <string>
#include <variant>

#include "platform/graphics/attributed_string.h"

namespace appkit {

// A value that a formatter turns into text and reads back from it: none, a text, an attributed
// text or a number.
using ObjectValue = std::variant<std::monostate, std::string, gfx::AttributedString, double>;

// The shortest text that reads back as the number ("3", "1.5", "-0.25").
std::string NumberStringValue(double number);

// Turns object values into the text a field shows and reads the value back from the text; while
// the field is edited it checks the text typed so far. A field holds at most one formatter.
// Main thread only.
class Formatter {
 public:
  virtual ~Formatter() = default;
  // The kind of formatter, so that a field's owner can tell what it installed.
  virtual const char* ClassName() const { return "Formatter"; }

  // The text shown for the value; none when the formatter has no text for it. By default a text
  // value is shown as it is and other values have none.
  virtual std::optional<std::string> StringForObjectValue(const ObjectValue& value) const;
  // The text put into the field editor when editing starts; the shown text by default.
  virtual std::optional<std::string> EditingStringForObjectValue(const ObjectValue& value) const {
    return StringForObjectValue(value);
  }
  // Reads the value from the text; false (with a description in `error` when there is one) when
  // the text does not hold one. By default the value is the text itself.
  virtual bool GetObjectValue(const std::string& text,
                              ObjectValue* value,
                              std::string* error) const;
  // Whether the text typed so far may stand; a refusal leaves the field as it was and may carry
  // a description in `error` (left empty for none). Everything stands by default.
  virtual bool IsPartialStringValid(const std::string& partial, std::string* error);
};

}  // namespace appkit
