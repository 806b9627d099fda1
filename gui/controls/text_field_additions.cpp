/*
 * Sets up, fills, reads and draws text fields through static functions that keep no state of their
 * own. Alignment lives both on the field and in the paragraph style of its attributed text, so the
 * functions that change text or alignment copy the attributed value, align all of it and write it
 * back. Drawing measures the text unwrapped first and then chooses between a single line and a
 * wrapped block.
 */
#include "gui/controls/text_field_additions.h"

#include <cmath>
#include <cstring>
#include <memory>

#include "core/text/utf.h"
#include "gui/controls/number_value_formatter.h"
#include "gui/controls/text_max_length_formatter.h"
#include "platform/appkit/notification_center.h"
#include "platform/appkit/text_field.h"
#include "platform/graphics/text_layout.h"

namespace {

// Above this height a static text is laid out in its rectangle instead of set on one line.
constexpr double kOneLineMaximumHeight = 24;

void AlignWhole(gfx::AttributedString* text, gfx::TextAlignment alignment) {
  text->ModifyAttributes(gfx::TextRange{0, text->Length()}, [&](gfx::TextAttributes& a) {
    // Other paragraph settings of a run are kept; a run without a paragraph style gets a default
    // one to carry the alignment.
    gfx::ParagraphStyle style = a.paragraph.value_or(gfx::ParagraphStyle{});
    style.alignment = alignment;
    a.paragraph = style;
  });
}

uint64_t LengthLimitOf(const appkit::Formatter* formatter) {
  if (!formatter)
    return 0;
  // The class name identifies the formatter and makes the static cast valid. Any other formatter
  // yields 0, which means no limit.
  if (std::strcmp(formatter->ClassName(), "LNumberValueFormatter") == 0)
    return static_cast<const LNumberValueFormatter*>(formatter)->maximumTextLength();
  if (std::strcmp(formatter->ClassName(), "LTextMaxLengthFormatter") == 0)
    return static_cast<const LTextMaxLengthFormatter*>(formatter)->maximumTextLength();
  return 0;
}

}  // namespace

const char LTextFieldAdditions::kSetTextNotification[] = "LCocoaTextInputSetText";

void LTextFieldAdditions::setStatic(appkit::TextField& field) {
  field.SetAlignment(gfx::TextAlignment::kLeft);
  field.SetBezeled(false);
  field.SetDrawsBackground(false);
  field.SetEditable(false);
  field.SetSelectable(false);
}

void LTextFieldAdditions::setInput(appkit::TextField& field) {
  field.SetAlignment(gfx::TextAlignment::kLeft);
  field.SetBezeled(false);
  field.SetDrawsBackground(true);
  field.SetEditable(true);
  field.SetSelectable(true);
  field.SetLineBreakMode(gfx::LineBreakMode::kClip);
}

void LTextFieldAdditions::setID(appkit::TextField& field, int id) {
  field.SetTag(id);
}

void LTextFieldAdditions::setStaticText(appkit::TextField& field, const char* utf8) {
  const std::string text = utf8 ? utf8 : "";
  gfx::AttributedString value;
  // This may refer to the string inside the field, so what is needed from it is copied before
  // SetAttributedStringValue replaces that string.
  const gfx::AttributedString& held = field.AttributedStringValue();
  if (!held.Empty()) {
    // Only the attributes of the first character are taken, so a text of mixed styles becomes
    // uniform.
    value = gfx::AttributedString(text, held.AttributesAt(0));
  } else {
    gfx::ParagraphStyle style;
    // A label font of 13 points gives 13 / 3 = 4.33, rounded down to 4 points.
    style.lineSpacing = std::floor(gfx::Font::LabelFont(gfx::kSystemFontSize).PointSize() / 3);
    style.maximumLineHeight = field.EffectiveFont().PointSize();
    style.lineBreakMode = field.GetLineBreakMode();
    gfx::TextAttributes attributes;
    attributes.font = field.EffectiveFont();
    attributes.paragraph = style;
    value = gfx::AttributedString(text, attributes);
  }
  AlignWhole(&value, field.Alignment());
  field.SetAttributedStringValue(std::move(value));
}

void LTextFieldAdditions::setText(appkit::TextField& field, const char* utf8) {
  field.SetStringValue(utf8 ? utf8 : "");
  // The post follows the change, so an observer that reads the field gets the new text. The class
  // name must match exactly for it to happen.
  if (std::strcmp(field.ClassName(), "LCocoaTextInputImpl") == 0)
    appkit::NotificationCenter::Default().Post(kSetTextNotification, &field);
}

std::string LTextFieldAdditions::getText(const appkit::TextField& field) {
  return field.StringValue();
}

void LTextFieldAdditions::getText(const appkit::TextField& field, char* buffer) {
  // The buffer has to hold kTextBufferSize bytes, as its real size cannot be checked here.
  getText(field, buffer, kTextBufferSize);
}

void LTextFieldAdditions::getText(const appkit::TextField& field, char* buffer, int length) {
  if (!buffer || length <= 0)
    return;
  // The length includes the terminating zero, so a buffer of 260 bytes takes at most 259 bytes of
  // text.
  CopyUtf8Truncated(buffer, field.StringValue().c_str(), static_cast<size_t>(length));
}

void LTextFieldAdditions::getTextLong(const appkit::TextField& field,
                                      LStringLongTemplate<char>* out) {
  if (out)
    out->AssignCString(field.StringValue().c_str());
}

size_t LTextFieldAdditions::getTextLength(const appkit::TextField& field) {
  // The terminating zero is not counted; a buffer for the whole text needs one byte more.
  return field.StringValue().size();
}

void LTextFieldAdditions::setTextAlignment(appkit::TextField& field, gfx::TextAlignment alignment) {
  field.SetAlignment(alignment);
  // An empty text has nothing to align. The field remembers the alignment, and setStaticText
  // applies it when text arrives.
  if (field.AttributedStringValue().Empty())
    return;
  gfx::AttributedString value = field.AttributedStringValue();
  AlignWhole(&value, alignment);
  field.SetAttributedStringValue(std::move(value));
}

void LTextFieldAdditions::setTextAlignmentLeft(appkit::TextField& field) {
  setTextAlignment(field, gfx::TextAlignment::kLeft);
}

void LTextFieldAdditions::setTextAlignmentRight(appkit::TextField& field) {
  setTextAlignment(field, gfx::TextAlignment::kRight);
}

void LTextFieldAdditions::setTextAlignmentCenter(appkit::TextField& field) {
  setTextAlignment(field, gfx::TextAlignment::kCenter);
}

void LTextFieldAdditions::setNumberOnly(appkit::TextField& field) {
  auto formatter = std::make_shared<LNumberValueFormatter>();
  // The limit has to be read while the old formatter is still installed, before SetFormatter
  // replaces it.
  formatter->setMaximumTextLength(LengthLimitOf(field.GetFormatter()));
  field.SetFormatter(std::move(formatter));
}

void LTextFieldAdditions::setReadOnly(appkit::TextField& field) {
  field.SetEditable(false);
}

int LTextFieldAdditions::getInt(const appkit::TextField& field) {
  return field.IntValue();
}

void LTextFieldAdditions::drawStatic(appkit::TextField& field, gfx::Canvas& canvas) {
  if (field.VisibleRect().IsEmpty())
    return;
  const gfx::Rect bounds = field.Bounds();
  if (field.DrawsBackground() && field.BackgroundColor().alpha > 0) {
    canvas.SetFillColor(field.BackgroundColor());
    canvas.FillRect(bounds);
  }
  const gfx::Rect title = field.TextRect();
  // A copy, so that the text colour is applied for this drawing only and the field's stored
  // attributes stay as they are.
  gfx::AttributedString text = field.AttributedStringValue();
  if (text.Empty())
    return;
  text.ModifyAttributes(gfx::TextRange{0, text.Length()},
                        [&](gfx::TextAttributes& a) { a.foreground = field.TextColor(); });
  gfx::TextLayout line(text, field.EffectiveFont());
  line.SetLineBreakMode(gfx::LineBreakMode::kClip);
  const gfx::Size size = line.Measure();
  // Both conditions count: a text 50 points wide is set on one line in a 200 by 20 title, but a
  // 200 by 60 title sends it to the wrapped layout although it would fit.
  if (size.width <= title.Width() && title.Height() <= kOneLineMaximumHeight) {
    // With a title 200 wide and a text of 50, 150 is left over: right alignment moves the text by
    // 150, centring by 75.
    const double free = title.Width() - size.width;
    double x = title.X();
    if (field.Alignment() == gfx::TextAlignment::kRight)
      x += free;
    else if (field.Alignment() == gfx::TextAlignment::kCenter)
      x += free / 2;
    canvas.DrawText(line, gfx::Point{x, (title.Height() - size.height) / 2}, field.TextColor());
    return;
  }
  gfx::TextLayout wrapped(text, field.EffectiveFont());
  wrapped.SetWidth(title.Width());
  wrapped.SetLineBreakMode(gfx::LineBreakMode::kWordWrap);
  // The layout places each wrapped line itself, so it is given the alignment instead of a shifted
  // x.
  wrapped.SetAlignment(field.Alignment());
  canvas.DrawTextInRect(wrapped, title, field.TextColor());
}
