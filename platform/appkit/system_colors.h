#pragma once

#include <string_view>

#include "platform/graphics/color.h"

namespace appkit {

// The named colours of the system's light appearance that controls and windows draw with, kept
// in one table (system_colors.cpp).
enum class SystemColor {
  kWindowBackground,
  kControlText,
  kText,
  kTextBackground,
  kSelectedTextBackground,
  kKeyboardFocusIndicator,
  kControlShadow,
  kControlHighlight,
  kLightGray,
  kToolTipBackground,
  kToolTipText,
  kDisabledControlText,
  kControlBackground,
  kControlAccent,
  kPlaceholderText,
  kSeparator,
  kWindowFrame,
  kWindowFrameText,
  kSelectedText,
};

gfx::Color GetSystemColor(SystemColor color);
// The colour by its platform name ("windowBackgroundColor", "textColor" ...); false for a name
// the table does not hold.
[[nodiscard]] bool SystemColorNamed(std::string_view name, gfx::Color* out);

}  // namespace appkit
