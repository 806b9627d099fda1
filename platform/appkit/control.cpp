/*
 * Stores a control's text settings, value and title, and measures and draws whichever text is
 * shown. Plain, int and double values are turned into the one attributed value, and numbers are
 * read back from its text. Measuring and drawing both lay text out through MakeLayout. Drawing
 * keeps its last layout and compares everything that went into it, so setters only mark the view
 * for drawing; a new setting that affects layout must join that comparison.
 */
#include "platform/appkit/control.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>

#include "platform/appkit/application.h"
#include "platform/appkit/main_thread.h"
#include "platform/appkit/system_colors.h"
#include "platform/graphics/canvas.h"

namespace appkit {

Control::Control(const gfx::Rect& frame)
    : View(frame), textColor_(GetSystemColor(SystemColor::kControlText)) {}

void Control::SetFont(std::optional<gfx::Font> font) {
  font_ = std::move(font);
  SetNeedsDisplay(true);
}

gfx::Font Control::EffectiveFont() const {
  return font_ ? *font_ : gfx::Font::SystemFont(gfx::kSystemFontSize);
}

void Control::SetAlignment(gfx::TextAlignment alignment) {
  alignment_ = alignment;
  SetNeedsDisplay(true);
}

void Control::SetLineBreakMode(gfx::LineBreakMode mode) {
  lineBreakMode_ = mode;
  SetNeedsDisplay(true);
}

void Control::SetTextColor(const gfx::Color& color) {
  textColor_ = color;
  SetNeedsDisplay(true);
}

// Plain text replaces the old value's attributes as well. It passes through the virtual setter, so
// an override of that one sees these values too.
void Control::SetStringValue(const std::string& value) {
  SetAttributedStringValue(gfx::AttributedString(value));
}

void Control::SetAttributedStringValue(gfx::AttributedString value) {
  APPKIT_CHECK_MAIN_THREAD();
  if (value == value_)
    return;  // nothing to draw again
  value_ = std::move(value);
  SetNeedsDisplay(true);
}

// Reads decimal digits up to the first other character: "-7.5kg" gives -7 and "0x10" gives 0,
// whereas DoubleValue reads the latter as 16.
int Control::IntValue() const {
  return static_cast<int>(std::strtol(value_.Text().c_str(), nullptr, 10));
}

double Control::DoubleValue() const {
  return std::strtod(value_.Text().c_str(), nullptr);
}

void Control::SetIntValue(int value) {
  SetStringValue(std::to_string(value));
}

void Control::SetDoubleValue(double value) {
  char text[64];
  // %g keeps six significant digits: 2.25 stays "2.25", but 1234567 becomes "1.23457e+06" and
  // reads back as 1234570.
  std::snprintf(text, sizeof(text), "%g", value);
  SetStringValue(text);
}

void Control::SetTitle(const std::string& title) {
  SetAttributedTitle(gfx::AttributedString(title));
}

// Even an empty title counts as a title, so from then on the value is no longer displayed.
void Control::SetAttributedTitle(gfx::AttributedString title) {
  APPKIT_CHECK_MAIN_THREAD();
  title_ = std::move(title);
  SetNeedsDisplay(true);
}

bool Control::SendAction() {
  APPKIT_CHECK_MAIN_THREAD();
  if (action_.empty() || !IsEnabled())
    return false;
  return Application::Shared().SendAction(action_, target_, this);
}

std::unique_ptr<gfx::TextLayout> Control::MakeLayout(const gfx::AttributedString& text,
                                                     double width) const {
  auto layout = std::make_unique<gfx::TextLayout>(text, EffectiveFont());
  // A paragraph style on the first character wins over the control's alignment and line-break
  // mode. Callers return early for empty text, so index 0 exists.
  if (!text.AttributesAt(0).paragraph) {
    layout->SetAlignment(alignment_);
    layout->SetLineBreakMode(lineBreakMode_);
  }
  layout->SetWidth(width);
  return layout;
}

gfx::Size Control::IntrinsicContentSize() const {
  const gfx::AttributedString& text = DisplayedText();
  if (text.Empty())
    return gfx::Size{0, EffectiveFont().LineHeight()};
  const gfx::Size size = MakeLayout(text, 0)->Measure();
  // Rounded up so the frame is never smaller than the text: a width of 61.2 becomes 62.
  return gfx::Size{std::ceil(size.width), std::ceil(size.height)};
}

void Control::SizeToFit() {
  // The size comes from the virtual method, so a subclass's bezel is included.
  SetFrameSize(IntrinsicContentSize());
}

gfx::Color Control::EffectiveTextColor() const {
  return IsEnabled() ? textColor_ : textColor_.WithAlpha(textColor_.alpha * 0.4);
}

void Control::DrawTextInRect(gfx::Canvas& canvas,
                             const gfx::AttributedString& text,
                             const gfx::Rect& rect,
                             const gfx::Color& color) const {
  if (text.Empty() || rect.IsEmpty())
    return;
  const gfx::Font font = EffectiveFont();
  // The colour is not compared, because it is given at drawing time and leaves the layout valid. A
  // null layout means nothing has been drawn yet.
  if (!drawn_.layout || !(drawn_.text == text) || drawn_.font != font ||
      drawn_.alignment != alignment_ || drawn_.lineBreakMode != lineBreakMode_ ||
      drawn_.width != rect.Width()) {
    drawn_ = DrawnLayout{text,           font,         alignment_,
                         lineBreakMode_, rect.Width(), MakeLayout(text, rect.Width())};
  }
  const gfx::TextLayout* layout = drawn_.layout.get();
  const gfx::Size size = layout->Measure();
  // In an unflipped view the point given is the text's lower-left corner: the same offset
  // centres it either way.
  const double top = rect.Y() + (rect.Height() - size.height) / 2;
  // Clipped text is laid out without a width, so its alignment is applied here; wrapped and
  // truncated text is aligned within its width by the layout itself.
  const std::optional<gfx::ParagraphStyle>& paragraph = text.AttributesAt(0).paragraph;
  // The same choice as in MakeLayout; the two must agree, or the offset below would not fit the
  // layout.
  const gfx::LineBreakMode mode = paragraph ? paragraph->lineBreakMode : lineBreakMode_;
  const gfx::TextAlignment alignment = paragraph ? paragraph->alignment : alignment_;
  double left = rect.X();
  // Text 40 wide in a rectangle 100 wide moves 30 right when centred and 60 when right-aligned.
  // Wider text stays at the left edge and is cut by the clip.
  if (mode == gfx::LineBreakMode::kClip && size.width < rect.Width()) {
    if (alignment == gfx::TextAlignment::kCenter)
      left += (rect.Width() - size.width) / 2;
    else if (alignment == gfx::TextAlignment::kRight)
      left += rect.Width() - size.width;
  }
  // Save and Restore keep the clip from affecting whatever is drawn next.
  canvas.Save();
  canvas.ClipToRect(rect);
  canvas.DrawText(*layout, gfx::Point{std::round(left), std::round(top)}, color);
  canvas.Restore();
}

void Control::DrawRect(gfx::Canvas& canvas, const gfx::Rect& /*dirtyRect*/) {
  DrawTextInRect(canvas, DisplayedText(), Bounds(), EffectiveTextColor());
}

}  // namespace appkit
