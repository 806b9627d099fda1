#pragma once

#include <optional>
#include <string>

#include "platform/appkit/formatter.h"

// What a number-only combo box says when a typed text is refused.
constexpr char kComboBoxNumbersOnlyMessage[] = "You can only type a number here.";

// The formatter of a number-only combo box: the text is the value, and while typing only an
// empty text or a whole unsigned 64-bit number (digits only, nothing skipped) may stand. Main
// thread only.
class LCocoaComboBoxNumberFormatter : public appkit::Formatter {
 public:
  const char* ClassName() const override { return "LCocoaComboBoxNumberFormatter"; }
  // A text as it is, a number as its shortest text, nothing as an empty text.
  std::optional<std::string> StringForObjectValue(const appkit::ObjectValue& value) const override;
  // The text itself; always true.
  bool GetObjectValue(const std::string& text,
                      appkit::ObjectValue* value,
                      std::string* error) const override;
  bool IsPartialStringValid(const std::string& partial, std::string* error) override;
};
