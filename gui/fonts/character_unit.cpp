/*
 * Derives the dialog unit and the font scale from one layout of the letters and digits in the
 * system font, so both rest on the same line height.
 */
#include "gui/fonts/character_unit.h"

#include <algorithm>
#include <cmath>

#include "platform/appkit/view.h"
#include "platform/graphics/font.h"
#include "platform/graphics/text_layout.h"

namespace {

constexpr char kAlphanumerics[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
constexpr double kAlphanumericCount = 62;
constexpr float kFallbackFontScale = 1.3076923f;
constexpr float kNearZero = 1.1920929e-7f;

// Zero stands for "not measured yet"; a ratio close to zero is never stored, so the two cannot be
// confused.
float cachedFontScale = 0;

}  // namespace

void MeasureSystemCharacter(double* width, double* height) {
  const gfx::TextLayout layout(kAlphanumerics, gfx::Font::SystemFont(gfx::kSystemFontSize));
  const gfx::Size size = layout.Measure();
  *width = size.width / kAlphanumericCount;
  *height = size.height;
}

float GetFontScaleFactor() {
  if (cachedFontScale != 0)
    return cachedFontScale;
  double width = 0, height = 0;
  MeasureSystemCharacter(&width, &height);
  const float size = static_cast<float>(gfx::kSystemFontSize);
  // The size test avoids a division by zero. A line of 17 at size 13 gives 1.3077.
  const float ratio = size != 0 ? static_cast<float>(height) / size : 0;
  if (std::fabs(size) <= kNearZero || std::fabs(ratio) <= kNearZero)
    return kFallbackFontScale;
  cachedFontScale = ratio;
  return ratio;
}

double GetBackingScaleFactor(const appkit::View& view) {
  return std::max(1.0, view.BackingScaleFactor());
}
