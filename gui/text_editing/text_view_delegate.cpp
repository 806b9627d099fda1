/*
 * Accepts or refuses each text field edit by its replacement text alone; the field and the range
 * play no part.
 */
#include "gui/text_editing/text_view_delegate.h"

#include <algorithm>

bool LCocoaTextViewDelegate::ShouldChangeText(std::string_view replacement) const {
  if (!allowsPositiveIntegersOnly_)
    return true;
  // Bytes of a non-ASCII character fall outside this range too.
  return std::all_of(replacement.begin(), replacement.end(),
                     [](char c) { return c >= '0' && c <= '9'; });
}

bool LCocoaTextViewDelegate::ControlTextShouldChange(appkit::TextField&,
                                                     const gfx::TextRange&,
                                                     const std::string& replacement) {
  return ShouldChangeText(replacement);
}
