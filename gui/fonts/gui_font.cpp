/*
 * Builds font values from a family name, from a control, or from a control with overrides. The
 * control-based builders settle family, styles and size and then hand them to CreateFont, which
 * picks the font and records in the output's flag whether it is the system's. Underline and
 * strikethrough travel beside the font as flags, read from the control's attributed text. Sizes
 * given in line or pixel units are divided by the font scale factor to get points.
 */
#include "gui/fonts/gui_font.h"

#include <cmath>
#include <cstdlib>

#include "gui/fonts/character_unit.h"
#include "platform/appkit/control.h"

namespace {

// The name the system font goes by where fonts are named by the platform.
constexpr char kPlatformSystemFamily[] = ".AppleSystemUIFont";

// The family to build a copy of `font` from: the platform's name for the system font, so that a
// copy of the system font is the system font again.
std::string FamilyOf(const gfx::Font& font) {
  // Under its ordinary family name, the system font would take the family branch of CreateFont and
  // come back with isSystem 0.
  return font.IsSystemFont() ? kPlatformSystemFamily : font.Family();
}

// Whether the attribute that `has` reads is set at index 0 and covers the whole text.
template <typename Has>
bool CoversWholeText(const appkit::Control& control, Has has) {
  // The value stands in only when there is no title at all; a title that exists but is empty gives
  // false.
  const gfx::AttributedString* text = control.AttributedTitle();
  if (!text)
    text = &control.AttributedStringValue();
  // An empty text has no index 0 to read attributes from.
  if (text->Empty())
    return false;
  gfx::TextRange range;
  const gfx::TextAttributes& attributes = text->AttributesAt(0, &range);
  // The range is that of the run at index 0. For "Link", a run of 4 passes, while a run of 2 fails
  // because plain text follows.
  return has(attributes) && range.location == 0 && range.length == text->Length();
}

bool UnderlinedWhole(const appkit::Control& control) {
  return CoversWholeText(control, [](const gfx::TextAttributes& a) { return a.underline; });
}

bool StruckWhole(const appkit::Control& control) {
  return CoversWholeText(control, [](const gfx::TextAttributes& a) { return a.strikethrough; });
}

bool ModeOn(int mode, bool fromControl) {
  return mode == 0 ? fromControl : mode == 2;
}

}  // namespace

void LGuiFont::FromControl(const appkit::Control* control, LGuiFont* out) {
  if (!control)
    return;
  const gfx::Font font =
      control->GetFont() ? *control->GetFont() : gfx::Font::LabelFont(gfx::kSystemFontSize);
  const bool bold = (font.Traits() & gfx::kBoldFontTrait) != 0;
  const bool italic = (font.Traits() & gfx::kItalicFontTrait) != 0;
  const float fontScale = GetFontScaleFactor();
  // Scales the point size to a line height and rounds it half up to whole points; the cast below
  // then drops any fraction of a pixel. With a scale of 17 / 13 on a scale-2 screen, 12 points
  // give 15.69, then 16, then 32 pixels, and the font is made at 32 / 1.3077 = 24.47 points.
  const double points = std::floor(fontScale * font.PointSize() + 0.5);
  const int pixels = static_cast<int>(points * control->BackingScaleFactor());
  // Built aside and assigned at the end, so that the font and all three flags of the output are
  // replaced together.
  LGuiFont made;
  made.font = CreateFont(&made, FamilyOf(font), bold, italic, 0, pixels / fontScale);
  made.underline = UnderlinedWhole(*control) ? 1 : 0;
  made.strikeout = StruckWhole(*control) ? 1 : 0;
  *out = made;
}

void LGuiFont::FromControlSized(LGuiFont* out,
                                const appkit::Control* control,
                                int sizeDelta,
                                bool bold,
                                bool underline) {
  // The conditional makes a temporary optional, and binding it to a const reference keeps it alive
  // to the end of the function.
  const std::optional<gfx::Font>& font = control ? control->GetFont() : std::nullopt;
  const std::string family = font ? FamilyOf(*font) : kPlatformSystemFamily;
  const double size =
      (font ? font->PointSize() : gfx::kSystemFontSize) + sizeDelta / GetFontScaleFactor();
  // CreateFont writes the output's isSystem flag; strikeout is not touched and keeps its earlier
  // value.
  out->font = CreateFont(out, family, bold, false, 0, static_cast<float>(size));
  out->underline = underline ? 1 : 0;
}

void LGuiFont::FromControlFont(LGuiFont* out,
                               const appkit::Control* control,
                               const std::string& family,
                               int boldMode,
                               int italicMode,
                               int underlineMode,
                               int strikeoutMode,
                               float sizeFactor) {
  const std::optional<gfx::Font> font = control ? control->GetFont() : std::nullopt;
  const uint32_t traits = font ? font->Traits() : 0;
  const bool bold = ModeOn(boldMode, (traits & gfx::kBoldFontTrait) != 0);
  const bool italic = ModeOn(italicMode, (traits & gfx::kItalicFontTrait) != 0);
  // A font implies a control, so the test on it guards the dereference. Without a font, mode 0
  // means off.
  out->underline = ModeOn(underlineMode, font && UnderlinedWhole(*control)) ? 1 : 0;
  out->strikeout = ModeOn(strikeoutMode, font && StruckWhole(*control)) ? 1 : 0;
  const double size = (font ? font->PointSize() : gfx::kSystemFontSize) * sizeFactor;
  out->font = CreateFont(out, family, bold, italic, 0, static_cast<float>(size));
}

LGuiFont::LGuiFont(const LGuiFont& other) {
  // The members already hold their defaults here, so a source without a font loses its flags.
  // Moves end up here too, since the declared copy constructor suppresses an implicit move
  // constructor.
  if (other.font)
    *this = other;
}

LGuiFont& LGuiFont::operator=(const LGuiFont& other) {
  font = other.font;
  isSystem = other.isSystem;
  underline = other.underline;
  strikeout = other.strikeout;
  return *this;
}

void LGuiFont::SetPixelSize(int size) {
  if (font)
    font = font->WithSize(std::abs(size) / GetFontScaleFactor());
}

std::optional<float> FontWeightTrait(int weight) {
  if (weight == 0)
    return std::nullopt;
  // For 700, w is 0.75 and the result 0.5. Nothing is clamped: 1000 would give 1.25.
  const float w = static_cast<float>(weight - 100) / 800.0f;
  return 2 * w - 1;
}

gfx::Font CreateFont(LGuiFont* out,
                     const std::string& family,
                     bool bold,
                     bool italic,
                     int weight,
                     float size) {
  const uint32_t traits = (italic ? gfx::kItalicFontTrait : 0) | (bold ? gfx::kBoldFontTrait : 0);
  if (!family.empty() && family != kPlatformSystemFamily) {
    // Set before the lookups and overwritten below when both of them fail.
    out->isSystem = 0;
    gfx::Font found;
    if (gfx::Font::FromFamily(family, size, traits, weight, &found))
      return found;
    // A face name such as "DejaVuSerif-Bold" already fixes the style, so the traits and the weight
    // are not passed on.
    if (gfx::Font::FromName(family, size, &found))
      return found;
  }
  out->isSystem = 1;
  gfx::Font system = bold ? gfx::Font::BoldSystemFont(size) : gfx::Font::LabelFont(size);
  // The italic bit is added to the traits the font already has, which keeps a bold system font
  // bold.
  return italic ? system.WithTraits(system.Traits() | gfx::kItalicFontTrait) : system;
}
