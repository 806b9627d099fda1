/*
 * Lays out UTF-8 text with Pango and answers for its size, lines, characters and caret in points
 * and byte indices. Both constructors go through the plain one, which makes the PangoLayout from
 * the calling thread's context; the attributed one then gathers its runs in runAttributes_.
 * Underline and strikethrough are kept as flags, which ApplyAttributes merges with those runs into
 * a fresh list. Width and line-break mode depend on each other, so SetLineBreakMode settles both.
 */
#include "platform/graphics/text_layout.h"

#include "platform/graphics/attributed_string.h"
#include "platform/graphics/text_context.h"

#include <pango/pangocairo.h>

#include <algorithm>
#include <cstdint>

namespace gfx {
namespace {

// Pango counts in whole units of 1/PANGO_SCALE (1024) of a point, so 1536 becomes 1.5.
double FromPango(int v) {
  return static_cast<double>(v) / PANGO_SCALE;
}

// Clamping comes first so that an out-of-range channel cannot overflow 16 bits; adding 0.5 rounds
// to nearest. An input of 0.5 gives 32768, and 1.0 gives 65535.
guint16 Channel16(double v) {
  return static_cast<guint16>(std::clamp(v, 0.0, 1.0) * 65535.0 + 0.5);
}

// A new attribute spans the whole text, so its byte range (end exclusive) is set before it goes
// in. The list takes ownership of the attribute.
void InsertRange(PangoAttrList* list, PangoAttribute* attribute, const TextRange& range) {
  attribute->start_index = static_cast<guint>(range.location);
  attribute->end_index = static_cast<guint>(range.End());
  pango_attr_list_insert(list, attribute);
}

// Pango keeps colour and alpha as separate attributes, so each colour needs two inserts over the
// same range.
void InsertColor(PangoAttrList* list, const Color& c, bool background, const TextRange& range) {
  const guint16 r = Channel16(c.red), g = Channel16(c.green), b = Channel16(c.blue);
  InsertRange(list,
              background ? pango_attr_background_new(r, g, b) : pango_attr_foreground_new(r, g, b),
              range);
  InsertRange(list,
              background ? pango_attr_background_alpha_new(Channel16(c.alpha))
                         : pango_attr_foreground_alpha_new(Channel16(c.alpha)),
              range);
}

// Counted per thread, so no lock is needed. An attributed layout counts once, because its
// constructor delegates to the plain one.
thread_local uint64_t layoutsMade = 0;

}  // namespace

TextLayout::TextLayout(std::string_view utf8, const Font& font) : text_(utf8) {
  ++layoutsMade;
  layout_ = pango_layout_new(TextContext::ForThisThread());
  pango_layout_set_font_description(layout_, font.Description());
  // Pango ends its text at a NUL byte, and every index past one would fall outside its text: a
  // NUL is drawn as a space of one byte, so the text's byte indices stay Pango's.
  if (text_.find('\0') == std::string::npos) {
    pango_layout_set_text(layout_, text_.data(), static_cast<int>(text_.size()));
  } else {
    std::string shown = text_;
    std::replace(shown.begin(), shown.end(), '\0', ' ');
    pango_layout_set_text(layout_, shown.data(), static_cast<int>(shown.size()));
  }
  // No width is set yet (widthPt_ is 0), so the text starts out breaking only at paragraph ends.
  SetLineBreakMode(LineBreakMode::kWordWrap);
  ApplyAttributes();
}

uint64_t TextLayout::MadeOnThisThreadForTesting() {
  return layoutsMade;
}

TextLayout::TextLayout(const AttributedString& text, const Font& baseFont)
    : TextLayout(text.Text(), baseFont) {
  runAttributes_ = pango_attr_list_new();
  for (const AttributedString::Run& run : text.Runs()) {
    const TextAttributes& a = run.attributes;
    if (a.font)
      InsertRange(runAttributes_, pango_attr_font_desc_new(a.font->Description()), run.range);
    if (a.foreground)
      InsertColor(runAttributes_, *a.foreground, false, run.range);
    if (a.background)
      InsertColor(runAttributes_, *a.background, true, run.range);
    if (a.underline)
      InsertRange(runAttributes_, pango_attr_underline_new(PANGO_UNDERLINE_SINGLE), run.range);
    // The colour attribute draws no line by itself, so it is added only to runs that are
    // underlined.
    if (a.underline && a.underlineColor) {
      const Color& c = *a.underlineColor;
      InsertRange(
          runAttributes_,
          pango_attr_underline_color_new(Channel16(c.red), Channel16(c.green), Channel16(c.blue)),
          run.range);
    }
    if (a.strikethrough)
      InsertRange(runAttributes_, pango_attr_strikethrough_new(TRUE), run.range);
  }
  // These are settings of the whole layout, so the style found at byte 0 governs every paragraph.
  if (const std::optional<ParagraphStyle>& p = text.AttributesAt(0).paragraph) {
    SetAlignment(p->alignment);
    SetLineBreakMode(p->lineBreakMode);
    pango_layout_set_spacing(layout_, static_cast<int>(p->lineSpacing * PANGO_SCALE));
    const Font& font = text.AttributesAt(0).font ? *text.AttributesAt(0).font : baseFont;
    // The ceiling only lowers lines: with a font line height of 20, a maximum of 16 sets 16, while
    // 24 or 0 adds nothing.
    if (p->maximumLineHeight > 0 && p->maximumLineHeight < font.LineHeight()) {
      InsertRange(
          runAttributes_,
          pango_attr_line_height_new_absolute(static_cast<int>(p->maximumLineHeight * PANGO_SCALE)),
          TextRange{0, text.Length()});
    }
  }
  // The delegated constructor applied its list before the runs existed, so the list must be built
  // again now.
  ApplyAttributes();
}

TextLayout::~TextLayout() {
  if (runAttributes_)
    pango_attr_list_unref(runAttributes_);
  g_object_unref(layout_);
}

void TextLayout::SetWidth(double widthPt) {
  widthPt_ = widthPt;
  // Whether the width reaches Pango depends on the mode, so the stored mode is applied again.
  SetLineBreakMode(mode_);
}

// Pango takes -1 as no limit. A width of 100 points becomes 102400 units when wrapping or
// truncating, but -1 when clipping. Truncation is switched off while there is no width to truncate
// at.
void TextLayout::SetLineBreakMode(LineBreakMode mode) {
  mode_ = mode;
  const bool limited = widthPt_ > 0;
  const int width = limited ? static_cast<int>(widthPt_ * PANGO_SCALE) : -1;
  PangoEllipsizeMode ellipsize = PANGO_ELLIPSIZE_NONE;
  switch (mode) {
    case LineBreakMode::kWordWrap:
      pango_layout_set_wrap(layout_, PANGO_WRAP_WORD_CHAR);
      break;
    case LineBreakMode::kCharWrap:
      pango_layout_set_wrap(layout_, PANGO_WRAP_CHAR);
      break;
    case LineBreakMode::kClip:
      break;
    case LineBreakMode::kTruncateHead:
      ellipsize = PANGO_ELLIPSIZE_START;
      break;
    case LineBreakMode::kTruncateTail:
      ellipsize = PANGO_ELLIPSIZE_END;
      break;
    case LineBreakMode::kTruncateMiddle:
      ellipsize = PANGO_ELLIPSIZE_MIDDLE;
      break;
  }
  const bool wraps = mode == LineBreakMode::kWordWrap || mode == LineBreakMode::kCharWrap;
  pango_layout_set_ellipsize(layout_, limited ? ellipsize : PANGO_ELLIPSIZE_NONE);
  // Clipped and truncated text keeps one line per paragraph: only truncation needs the width.
  pango_layout_set_width(layout_, (wraps || ellipsize != PANGO_ELLIPSIZE_NONE) ? width : -1);
}

void TextLayout::SetAlignment(TextAlignment alignment) {
  // With automatic direction on, Pango swaps left and right for right-to-left paragraphs, so
  // kNatural follows the text's own direction. With it off, kLeft stays left whatever the script.
  pango_layout_set_auto_dir(layout_, alignment == TextAlignment::kNatural);
  switch (alignment) {
    case TextAlignment::kLeft:
    case TextAlignment::kNatural:
      pango_layout_set_alignment(layout_, PANGO_ALIGN_LEFT);
      break;
    case TextAlignment::kCenter:
      pango_layout_set_alignment(layout_, PANGO_ALIGN_CENTER);
      break;
    case TextAlignment::kRight:
      pango_layout_set_alignment(layout_, PANGO_ALIGN_RIGHT);
      break;
  }
}

void TextLayout::SetUnderline(bool underline) {
  // The flag covers the whole text on top of the runs; clearing it leaves underlines that came
  // from an attributed text.
  underline_ = underline;
  ApplyAttributes();
}

void TextLayout::SetStrikethrough(bool strikethrough) {
  strikethrough_ = strikethrough;
  ApplyAttributes();
}

void TextLayout::SetIndent(double points) {
  pango_layout_set_indent(layout_, static_cast<int>(points * PANGO_SCALE));
}

// Works on a copy of the runs, so the flags' attributes never enter runAttributes_ and disappear
// once a flag is cleared. Attributes inserted here without a range apply to the whole text.
void TextLayout::ApplyAttributes() {
  PangoAttrList* attrs =
      runAttributes_ ? pango_attr_list_copy(runAttributes_) : pango_attr_list_new();
  if (underline_)
    pango_attr_list_insert(attrs, pango_attr_underline_new(PANGO_UNDERLINE_SINGLE));
  if (strikethrough_)
    pango_attr_list_insert(attrs, pango_attr_strikethrough_new(TRUE));
  // A line broken inside a word (an address, a path) shows no hyphen that the text does not have:
  // what is read or copied off the screen is the text itself.
  pango_attr_list_insert(attrs, pango_attr_insert_hyphens_new(FALSE));
  pango_layout_set_attributes(layout_, attrs);
  // The layout holds its own reference to the list, so this drops only the local one.
  pango_attr_list_unref(attrs);
}

Size TextLayout::Measure() const {
  // Pango gives an empty layout one line of the font's height; here empty text measures zero,
  // unlike in Lines().
  if (text_.empty())
    return Size();
  PangoRectangle logical;
  pango_layout_get_extents(layout_, nullptr, &logical);
  return Size{FromPango(logical.width), FromPango(logical.height)};
}

int TextLayout::LineCount() const {
  return pango_layout_get_line_count(layout_);
}

bool TextLayout::IsTruncated() const {
  return pango_layout_is_ellipsized(layout_);
}

double TextLayout::Baseline() const {
  return FromPango(pango_layout_get_baseline(layout_));
}

std::vector<TextLayout::CharacterBox> TextLayout::CharacterBoxes() const {
  std::vector<CharacterBox> boxes;
  if (text_.empty())
    return boxes;
  PangoLayoutIter* it = pango_layout_get_iter(layout_);
  do {
    PangoRectangle r;
    pango_layout_iter_get_char_extents(it, &r);
    int index = pango_layout_iter_get_index(it);
    // The iterator can also stand at the end of the text, where no character starts; such
    // positions get no box.
    if (index >= 0 && static_cast<size_t>(index) < text_.size()) {
      boxes.push_back(CharacterBox{
          static_cast<size_t>(index),
          Rect(FromPango(r.x), FromPango(r.y), FromPango(r.width), FromPango(r.height))});
    }
  } while (pango_layout_iter_next_char(it));
  pango_layout_iter_free(it);
  return boxes;
}

std::vector<TextLayout::Line> TextLayout::Lines() const {
  std::vector<Line> lines;
  PangoLayoutIter* it = pango_layout_get_iter(layout_);
  do {
    PangoLayoutLine* line = pango_layout_iter_get_line_readonly(it);
    PangoRectangle r;
    pango_layout_iter_get_line_extents(it, nullptr, &r);
    lines.push_back(
        Line{static_cast<size_t>(line->start_index), static_cast<size_t>(line->length),
             Rect(FromPango(r.x), FromPango(r.y), FromPango(r.width), FromPango(r.height))});
  } while (pango_layout_iter_next_line(it));
  pango_layout_iter_free(it);
  return lines;
}

size_t TextLayout::IndexAtPoint(Point point) const {
  int index = 0;
  int trailing = 0;
  // The result is ignored because Pango sets the nearest index even for a point outside the text.
  pango_layout_xy_to_index(layout_, static_cast<int>(point.x * PANGO_SCALE),
                           static_cast<int>(point.y * PANGO_SCALE), &index, &trailing);
  size_t at = std::min(static_cast<size_t>(std::max(index, 0)), text_.size());
  // Pango returns the start of the cluster hit and, for its trailing half, how many characters to
  // step over. Those are characters, not bytes: index 3 on a two-byte letter with trailing 1 gives
  // 5.
  for (; trailing > 0 && at < text_.size(); --trailing)
    at = static_cast<size_t>(g_utf8_next_char(text_.data() + at) - text_.data());
  return std::min(at, text_.size());
}

Rect TextLayout::CaretRect(size_t byteIndex) const {
  PangoRectangle strong;
  // An index past the end is clamped, giving the caret after the last character. In
  // mixed-direction text the strong position is used: where text of the base direction would be
  // inserted.
  pango_layout_get_cursor_pos(layout_, static_cast<int>(std::min(byteIndex, text_.size())), &strong,
                              nullptr);
  return Rect(FromPango(strong.x), FromPango(strong.y), 0, FromPango(strong.height));
}

}  // namespace gfx
