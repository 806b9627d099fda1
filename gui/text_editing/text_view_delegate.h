#pragma once

#include <string>
#include <string_view>

#include "platform/appkit/text_field.h"

// What a text input lets through while it is edited: with allowsPositiveIntegersOnly, only
// replacements made of the digits 0-9 (or empty ones, deletions); otherwise every change. Set
// as a text field's delegate; not owned by the field. Main thread only.
class LCocoaTextViewDelegate : public appkit::TextFieldDelegate {
 public:
  bool allowsPositiveIntegersOnly() const { return allowsPositiveIntegersOnly_; }
  void setAllowsPositiveIntegersOnly(bool on) { allowsPositiveIntegersOnly_ = on; }

  // Whether `replacement` (UTF-8) may replace text.
  bool ShouldChangeText(std::string_view replacement) const;
  bool ControlTextShouldChange(appkit::TextField& field,
                               const gfx::TextRange& range,
                               const std::string& replacement) override;

 private:
  bool allowsPositiveIntegersOnly_ = false;
};
