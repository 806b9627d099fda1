#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "platform/appkit/formatter.h"

// A length limit for an input: a text longer than the limit (UTF-16 units; 0 = no limit) is
// refused without a description. Values are shown as text. Main thread only.
class LTextMaxLengthFormatter : public appkit::Formatter {
 public:
  const char* ClassName() const override { return "LTextMaxLengthFormatter"; }

  bool IsPartialStringValid(const std::string& partial, std::string* error) override;
  // "" for no value; a text as it is (an attributed one plain); a number's text.
  std::optional<std::string> StringForObjectValue(const appkit::ObjectValue& value) const override;

  uint64_t maximumTextLength() const { return uMaximumTextLength; }
  void setMaximumTextLength(uint64_t length) { uMaximumTextLength = length; }

 private:
  uint64_t uMaximumTextLength = 0;
};
