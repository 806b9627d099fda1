/*
 * Answers colour lookups by enum value or by platform name from one constant table, scanned from
 * the top, so both routes give the same colour.
 */
#include "platform/appkit/system_colors.h"

namespace appkit {
namespace {

struct Entry {
  SystemColor color;
  std::string_view name;
  gfx::Color value;
};

// Components are red, green, blue and alpha from 0 to 1, so 224.0 / 255 is about 0.878. Several
// entries are black with a low alpha and let the background show through. A new enum value needs a
// row here, or GetSystemColor answers with its fallback.
const Entry kColors[] = {
    {SystemColor::kWindowBackground, "windowBackgroundColor", {0.925, 0.925, 0.925, 1}},
    {SystemColor::kControlText, "controlTextColor", {0, 0, 0, 0.85}},
    {SystemColor::kText, "textColor", {0, 0, 0, 1}},
    {SystemColor::kTextBackground, "textBackgroundColor", {1, 1, 1, 1}},
    {SystemColor::kSelectedTextBackground, "selectedTextBackgroundColor", {0.7, 0.84, 1, 1}},
    {SystemColor::kKeyboardFocusIndicator, "keyboardFocusIndicatorColor", {0, 0.4, 0.88, 0.5}},
    {SystemColor::kControlShadow, "controlShadowColor", {0, 0, 0, 0.25}},
    {SystemColor::kControlHighlight, "controlHighlightColor", {1, 1, 1, 1}},
    {SystemColor::kLightGray, "lightGrayColor", {2.0 / 3, 2.0 / 3, 2.0 / 3, 1}},
    {SystemColor::kToolTipBackground, "toolTipColor", {1, 1, 224.0 / 255, 1}},
    {SystemColor::kToolTipText, "toolTipTextColor", {0, 0, 0, 1}},
    {SystemColor::kDisabledControlText, "disabledControlTextColor", {0, 0, 0, 0.25}},
    {SystemColor::kControlBackground, "controlBackgroundColor", {1, 1, 1, 1}},
    {SystemColor::kControlAccent, "controlAccentColor", {0, 0.48, 1, 1}},
    {SystemColor::kPlaceholderText, "placeholderTextColor", {0, 0, 0, 0.25}},
    {SystemColor::kSeparator, "separatorColor", {0, 0, 0, 0.1}},
    {SystemColor::kWindowFrame, "windowFrameColor", {0.55, 0.55, 0.55, 1}},
    {SystemColor::kWindowFrameText, "windowFrameTextColor", {0, 0, 0, 0.85}},
    {SystemColor::kSelectedText, "selectedTextColor", {0, 0, 0, 1}},
};

}  // namespace

gfx::Color GetSystemColor(SystemColor color) {
  for (const Entry& e : kColors)
    if (e.color == color)
      return e.value;
  // Opaque black for a value without a row; the caller gets no sign that the lookup missed.
  return gfx::Color{0, 0, 0, 1};
}

bool SystemColorNamed(std::string_view name, gfx::Color* out) {
  for (const Entry& e : kColors) {
    // The whole name must match, including case. The output is written only on a match, so after
    // false the caller's colour is unchanged.
    if (e.name == name) {
      *out = e.value;
      return true;
    }
  }
  return false;
}

}  // namespace appkit
