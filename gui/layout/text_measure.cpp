/*
 * Measures text in a window's device pixels and gives controls their fonts. The height functions
 * all end in one calculation, which wraps the text in points, counts its lines and applies a fixed
 * formula instead of asking the layout for a height. SetControlFont writes the same line height
 * and gap into a static text, so measuring and drawing agree only while both keep those numbers.
 * Lengths are divided by the backing scale on the way in and multiplied by it on the way out.
 */
#include "gui/layout/text_measure.h"

#include <cmath>
#include <cstring>
#include <optional>

#include "gui/fonts/character_unit.h"
#include "gui/fonts/gui_font.h"
#include "gui/hyperlink/hyper_link.h"
#include "gui/window/mac_window.h"
#include "platform/appkit/control.h"
#include "platform/appkit/main_thread.h"
#include "platform/graphics/attributed_string.h"
#include "platform/graphics/text_layout.h"

namespace {

gfx::Font LabelFont() {
  return gfx::Font::LabelFont(gfx::kSystemFontSize);
}

// The font the control draws with; none for a view that carries no font.
std::optional<gfx::Font> ControlFont(appkit::View* view) {
  const appkit::Control* control = view ? view->AsControl() : nullptr;
  if (!control)
    return std::nullopt;
  // A control without a font still gets an answer, while a view that is no control gives nullopt;
  // callers rely on the difference.
  return control->GetFont() ? *control->GetFont() : LabelFont();
}

// An exact match on the reported class name, false for a null view; a subclass that reports its
// own name does not match.
bool IsViewClass(const appkit::View* view, const char* name) {
  return view && std::strcmp(view->ClassName(), name) == 0;
}

}  // namespace

int MeasureTextWidth(LMacWindow* window, int id, const char* text) {
  APPKIT_CHECK_MAIN_THREAD();
  std::optional<gfx::Font> font =
      id > 0 ? ControlFont(window->GetControlView(id)) : std::optional<gfx::Font>(LabelFont());
  if (!font || !text)
    return 0;
  gfx::TextLayout layout(text, *font);
  // Rounding up comes after scaling: 40.3 points at scale 2 are 80.6, so 81 pixels.
  return static_cast<int>(std::ceil(window->BackingScale() * layout.Measure().width));
}

int MeasureTextHeightForWidth(LMacWindow* window,
                              const gfx::Font& font,
                              const char* text,
                              int widthPixels) {
  APPKIT_CHECK_MAIN_THREAD();
  if (!text || !*text)
    return 0;
  const double scale = window->BackingScale();
  gfx::TextLayout layout(text, font);
  // The layout works in points: 300 pixels at scale 2 wrap at 150. Width and break mode must be
  // set before the lines are counted.
  layout.SetWidth(widthPixels / scale);
  layout.SetLineBreakMode(gfx::LineBreakMode::kWordWrap);
  const int lines = layout.LineCount();
  // Without this, zero lines would still yield one gap from the formula below.
  if (lines <= 0)
    return 0;
  const double size = font.PointSize();
  // Three lines at 13 points and scale 2: 3 x 13 + 4 x 4 = 55 points, so 110 pixels.
  return static_cast<int>(std::ceil(scale * (lines * size + (lines + 1) * std::floor(size / 3))));
}

int MeasureLabelTextHeight(LMacWindow* window, const char* text, int widthPixels) {
  return MeasureTextHeightForWidth(window, LabelFont(), text, widthPixels);
}

int MeasureTextHeight(LMacWindow* window, int id, const char* text, int widthPixels) {
  std::optional<gfx::Font> font = ControlFont(window->GetControlView(id));
  // Where there is no control font the text is measured in the label font, whereas
  // MeasureTextWidth answers 0.
  return MeasureTextHeightForWidth(window, font ? *font : LabelFont(), text, widthPixels);
}

int MeasureControlTextHeight(LMacWindow* window, int id, int widthPixels) {
  appkit::View* view = window->GetControlView(id);
  const appkit::Control* control = view ? view->AsControl() : nullptr;
  if (!control)
    return 0;
  const std::string text = control->AttributedTitle() ? control->Title() : control->StringValue();
  return MeasureTextHeight(window, id, text.c_str(), widthPixels);
}

int GetControlTextHeight(LMacWindow* window, int id, int widthPixels) {
  appkit::View* view = window->GetControlView(id);
  if (IsViewClass(view, "LCocoaTextStaticImpl"))
    return MeasureControlTextHeight(window, id, widthPixels);
  // The name check is what justifies the cast. The label font is used here, not the control's own.
  if (IsViewClass(view, "LCocoaHyperLinkImpl"))
    return MeasureLabelTextHeight(
        window, static_cast<LCocoaHyperLinkImpl*>(view)->StringValue().c_str(), widthPixels);
  return 0;
}

void GetControlFontMetrics(LMacWindow* window, int id, int* ascent, int* descent) {
  *ascent = *descent = 0;
  std::optional<gfx::Font> font = ControlFont(window->GetControlView(id));
  if (!font)
    return;
  // fabs makes a descender given as a negative number a positive distance: -3.2 at scale 2 becomes
  // 7.
  const double scale = window->BackingScale();
  *ascent = static_cast<int>(std::ceil(scale * std::fabs(font->Ascender())));
  *descent = static_cast<int>(std::ceil(scale * std::fabs(font->Descender())));
}

void SetControlFont(appkit::View* view, const LGuiFont& font) {
  APPKIT_CHECK_MAIN_THREAD();
  appkit::Control* control = view ? view->AsControl() : nullptr;
  if (!font.font || !control)
    return;
  // A 26-pixel font on a view at scale 2 is set as 13 points.
  const double size = font.font->PointSize() / GetBackingScaleFactor(*view);
  const gfx::Font sized = font.font->WithSize(size);
  control->SetFont(sized);

  const bool isStatic = IsViewClass(view, "LCocoaTextStaticImpl");
  if (isStatic) {
    gfx::AttributedString text = control->AttributedStringValue();
    const gfx::LineBreakMode mode = control->GetLineBreakMode();
    text.ModifyAttributes(gfx::TextRange{0, text.Length()}, [&](gfx::TextAttributes& a) {
      a.font = sized;
      // An existing paragraph style is the starting point, so settings not assigned below, such as
      // alignment, survive.
      gfx::ParagraphStyle style = a.paragraph.value_or(gfx::ParagraphStyle{});
      // These two values mirror the formula in MeasureTextHeightForWidth; change them together.
      style.lineSpacing = std::floor(size / 3);
      style.maximumLineHeight = size;
      style.lineBreakMode = mode;
      a.paragraph = style;
    });
    control->SetAttributedStringValue(text);
  }

  const uint32_t traits = sized.Traits();
  const bool styled = (traits & (gfx::kItalicFontTrait | gfx::kBoldFontTrait)) != 0;
  if (!font.underline && !font.strikeout && !styled)
    return;
  const bool hasTitle = control->AttributedTitle() != nullptr;
  // Read afresh, because the static-text branch may just have replaced the value.
  gfx::AttributedString text =
      hasTitle ? *control->AttributedTitle() : control->AttributedStringValue();
  text.ModifyAttributes(gfx::TextRange{0, text.Length()}, [&](gfx::TextAttributes& a) {
    if (font.underline)
      a.underline = true;
    if (font.strikeout)
      a.strikethrough = true;
    // A static text already received the font over its whole length above.
    if (styled && !isStatic)
      a.font = sized;
  });
  if (hasTitle)
    control->SetAttributedTitle(text);
  else
    control->SetAttributedStringValue(text);
}
