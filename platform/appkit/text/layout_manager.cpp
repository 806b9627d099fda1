/*
 * Splits the storage's UTF-8 text into paragraphs, lays each out as its own text layout and stacks
 * them from the top down. Layout() does this work at most once per invalidation and fills the
 * paragraphs, the line fragments and the used rectangle, which the queries and Draw then read.
 * Queries take UTF-16 positions, find the paragraph by binary search and convert to a byte offset
 * within it, because the text layouts count bytes. Temporary colours stay out of the stored
 * layouts and are mixed in only while drawing.
 */
#include "platform/appkit/text/layout_manager.h"

#include <algorithm>

#include "platform/graphics/attributed_string.h"
#include "platform/graphics/canvas.h"

namespace appkit {
namespace {

// Pango counts widths in 1/1024 points in an int: wider containers lay out without a limit.
constexpr double kWidestWrap = 1000000;

// Bytes of the paragraph terminator at `offset` (LF, CR, CR LF, U+2029); 0 when there is none.
size_t TerminatorAt(std::string_view text, size_t offset) {
  // The offset must be inside the text. Testing byte by byte is sound in UTF-8, since CR and LF
  // never occur inside a multi-byte character.
  if (text[offset] == '\n')
    return 1;
  if (text[offset] == '\r')
    return offset + 1 < text.size() && text[offset + 1] == '\n' ? 2 : 1;
  return text.substr(offset, 3) == "\xE2\x80\xA9" ? 3 : 0;
}

// The byte offset within `text` of the UTF-16 position `units` (a position inside a surrogate
// pair stands for the pair's start).
size_t ByteOfUnits(std::string_view text, size_t units) {
  // The lead byte gives the character's length, and only four-byte characters take two units. With
  // "é" (2 bytes), an emoji (4 bytes) and "x", 3 units give byte 6, while 2 units fall inside the
  // pair and give byte 2.
  size_t offset = 0;
  while (offset < text.size() && units > 0) {
    const auto lead = static_cast<unsigned char>(text[offset]);
    const size_t bytes = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
    const size_t step = bytes == 4 ? 2 : 1;
    if (step > units)
      break;
    // A character cut short at the end of the text must not carry the offset past it.
    offset = std::min(text.size(), offset + bytes);
    units -= step;
  }
  return offset;
}

// Both ranges are half-open, so ranges that only touch do not overlap: 0..3 against 3..5 is false.
bool Overlaps(TextRange16 a, size_t start, size_t end) {
  return a.location < end && a.End() > start;
}

}  // namespace

// One paragraph's place in the text, in bytes and in UTF-16 units, and its place in the container.
// The space from top to bottom includes the paragraph spacing; the rectangles in `lines` are
// relative to textTop.
struct LayoutManager::Paragraph {
  size_t byteStart = 0;
  size_t byteEnd = 0;  // where the terminator starts
  size_t start16 = 0;
  size_t end16 = 0;
  size_t next16 = 0;   // after the terminator
  bool extra = false;  // the empty line after a final terminator, or of an empty text
  double top = 0;
  double bottom = 0;
  double textTop = 0;
  std::unique_ptr<gfx::TextLayout> layout;
  std::vector<gfx::TextLayout::Line> lines;

  std::string_view Content(const std::string& text) const {
    return std::string_view(text).substr(byteStart, byteEnd - byteStart);
  }
};

// Storage and container are not owned and are read again at each layout, so both must outlive this
// object.
LayoutManager::LayoutManager(const TextStorage* storage, const TextContainer* container)
    : storage_(storage), container_(container), baseFont_(gfx::Font::SystemFont(13)) {}

// Defined here because destroying the paragraphs needs the complete Paragraph type, which the
// header only declares.
LayoutManager::~LayoutManager() = default;

void LayoutManager::SetBaseFont(const gfx::Font& font) {
  baseFont_ = font;
  valid_ = false;
}

gfx::AttributedString LayoutManager::ParagraphText(const Paragraph& paragraph,
                                                   bool withTemporary) const {
  gfx::AttributedString out;
  const gfx::AttributedString& all = storage_->AttributedString();
  const std::vector<gfx::AttributedString::Run>& runs = all.Runs();
  // Finds the first run that ends after the paragraph's start. With runs 0..4, 4..9 and 9..12, a
  // paragraph at 5..10 starts with the second run and takes 5..9 and 9..10 after clipping.
  auto it = std::upper_bound(
      runs.begin(), runs.end(), paragraph.byteStart,
      [](size_t at, const gfx::AttributedString::Run& run) { return at < run.range.End(); });
  for (; it != runs.end() && it->range.location < paragraph.byteEnd; ++it) {
    const size_t from = std::max(it->range.location, paragraph.byteStart);
    const size_t to = std::min(it->range.End(), paragraph.byteEnd);
    if (to > from)
      out.Append(std::string_view(all.Text()).substr(from, to - from), it->attributes);
  }
  if (!withTemporary)
    return out;
  const std::string_view content = paragraph.Content(all.Text());
  // Entries are applied in the order they were added, so a later colour replaces an earlier one; a
  // colour that an entry leaves unset keeps what was there.
  for (const auto& entry : temporary_) {
    const TextRange16& range = entry.first;
    const TemporaryAttributes& temporary = entry.second;  // a lambda below captures it
    if (!Overlaps(range, paragraph.start16, paragraph.end16))
      continue;
    // Clips the range to the paragraph without letting the unsigned subtraction wrap. For a
    // paragraph at 10..20, a range 7..14 becomes units 0 to 4, and 12..30 becomes 2 to 10.
    const size_t from =
        ByteOfUnits(content, range.location - std::min(range.location, paragraph.start16));
    const size_t to =
        ByteOfUnits(content, std::min(range.End(), paragraph.end16) - paragraph.start16);
    out.ModifyAttributes(gfx::TextRange{from, to - from}, [&](gfx::TextAttributes& a) {
      if (temporary.foreground)
        a.foreground = temporary.foreground;
      if (temporary.background)
        a.background = temporary.background;
    });
  }
  return out;
}

std::unique_ptr<gfx::TextLayout> LayoutManager::MakeLayout(const Paragraph& paragraph,
                                                           bool withTemporary) const {
  auto layout =
      std::make_unique<gfx::TextLayout>(ParagraphText(paragraph, withTemporary), baseFont_);
  // The padding is taken off both sides: a container 200 wide with padding 5 wraps at 190. A
  // container narrower than its padding still gets a width of 1.
  const double width = container_->ContainerSize().width - 2 * container_->LineFragmentPadding();
  layout->SetWidth(width < kWidestWrap ? std::max(width, 1.0) : 0);
  const std::optional<gfx::ParagraphStyle>& style =
      storage_->AttributedString().AttributesAt(paragraph.byteStart).paragraph;
  // The empty paragraph at the end of the text has no character of its own to carry a style. An
  // empty paragraph in the middle has its terminator, so it is styled.
  if (style && paragraph.start16 < paragraph.next16)
    layout->SetIndent(style->firstLineHeadIndent);
  return layout;
}

void LayoutManager::LayOutParagraph(Paragraph& paragraph, double top) const {
  paragraph.layout = MakeLayout(paragraph, /*withTemporary=*/false);
  const std::optional<gfx::ParagraphStyle>& style =
      storage_->AttributedString().AttributesAt(paragraph.byteStart).paragraph;
  const bool styled = style && paragraph.start16 < paragraph.next16;
  paragraph.lines = paragraph.layout->Lines();
  paragraph.top = top;
  paragraph.textTop = top + (styled ? style->paragraphSpacingBefore : 0);
  const double height =
      paragraph.lines.empty() ? baseFont_.LineHeight() : paragraph.lines.back().rect.MaxY();
  paragraph.bottom = paragraph.textTop + height + (styled ? style->paragraphSpacing : 0);
}

void LayoutManager::Layout() {
  if (valid_)
    return;
  valid_ = true;
  paragraphs_.clear();
  fragments_.clear();
  const std::string& text = storage_->Text();
  size_t byte = 0, units = 0;
  // Runs at least once, so there is a paragraph even for an empty text, and ParagraphAt can rely
  // on that. The text "a\n" gives two: "a" with its terminator, and the empty extra one after it.
  for (;;) {
    Paragraph p;
    p.byteStart = byte;
    p.start16 = units;
    size_t end = byte, terminator = 0;
    for (; end < text.size(); ++end)
      if ((terminator = TerminatorAt(text, end)) != 0)
        break;
    p.byteEnd = end;
    p.end16 = units + Utf16Length(std::string_view(text).substr(byte, end - byte));
    // U+2029 is three bytes but one UTF-16 unit; for LF, CR and CR LF the two counts agree.
    p.next16 = p.end16 + (terminator == 3 ? 1 : terminator);
    p.extra = byte == text.size();
    paragraphs_.push_back(std::move(p));
    if (terminator == 0)
      break;
    byte = end + terminator;
    units = paragraphs_.back().next16;
  }
  const double padding = container_->LineFragmentPadding();
  const double width = container_->ContainerSize().width;
  double top = 0;
  used_ = gfx::Rect();
  for (Paragraph& p : paragraphs_) {
    LayOutParagraph(p, top);
    top = p.bottom;
    const std::string_view content = p.Content(text);
    for (size_t i = 0; i < p.lines.size(); ++i) {
      const gfx::TextLayout::Line& line = p.lines[i];
      const gfx::Rect lineRect(0, p.textTop + line.rect.Y(), width, line.rect.Height());
      const gfx::Rect used(padding + line.rect.X(), lineRect.Y(), line.rect.Width(),
                           line.rect.Height());
      // Measured from the container's left edge with padding on both sides: text from 5 to 85 with
      // padding 5 reaches 90. The extra line is counted here, before the check below leaves it out
      // of the fragments.
      used_ = used_.Union(gfx::Rect(0, lineRect.Y(), used.MaxX() + padding, lineRect.Height()));
      if (p.extra)
        continue;
      // Line offsets are bytes within the paragraph, so they are counted into units here. The last
      // line runs to next16 to take the terminator, which keeps the fragments contiguous.
      const size_t from = p.start16 + Utf16Length(content.substr(0, line.byteStart));
      const size_t to =
          i + 1 == p.lines.size()
              ? p.next16
              : p.start16 + Utf16Length(content.substr(0, line.byteStart + line.byteLength));
      fragments_.push_back(LineFragment{TextRange16{from, to - from}, lineRect, used});
    }
  }
}

const std::vector<LayoutManager::LineFragment>& LayoutManager::LineFragments() {
  Layout();
  return fragments_;
}

const LayoutManager::Paragraph& LayoutManager::ParagraphAt(size_t index) const {
  // A terminator belongs to the paragraph it ends: in "ab\ncd" index 2 is in the first paragraph
  // and 3 in the second. Index 5, the end, matches none and falls to the last. Layout() must have
  // run.
  auto it = std::upper_bound(paragraphs_.begin(), paragraphs_.end(), index,
                             [](size_t at, const Paragraph& p) { return at < p.next16; });
  return it == paragraphs_.end() ? paragraphs_.back() : *it;
}

TextRange16 LayoutManager::GlyphRangeForCharacterRange(TextRange16 range) {
  const size_t length = storage_->Length();
  const size_t from = std::min(range.location, length);
  // Comparing with what is left after `from` avoids adding location and length, which could
  // overflow for a huge length. In a text of 10, {8, 5} becomes {8, 2}.
  return TextRange16{from, std::min(range.length, length - from)};
}

gfx::Rect LayoutManager::CaretRect(size_t index) {
  Layout();
  const Paragraph& p = ParagraphAt(std::min(index, storage_->Length()));
  const std::string_view content = p.Content(storage_->Text());
  // An index within the terminator is pulled back to end16, so between the CR and LF of "ab\r\ncd"
  // the caret stands after "b".
  const size_t local = ByteOfUnits(content, std::min(index, p.end16) - std::min(index, p.start16));
  const gfx::Rect caret = p.layout->CaretRect(local);
  return caret.Offset(container_->LineFragmentPadding(), p.textTop);
}

std::vector<gfx::Rect> LayoutManager::EnclosingRects(TextRange16 range) {
  Layout();
  std::vector<gfx::Rect> rects;
  range = GlyphRangeForCharacterRange(range);
  if (range.length == 0)
    return rects;
  const double padding = container_->LineFragmentPadding();
  const double right = container_->ContainerSize().width - padding;
  for (const LineFragment& line : fragments_) {
    if (!Overlaps(range, line.characters.location, line.characters.End()))
      continue;
    const double x0 = range.location <= line.characters.location ? line.usedRect.X()
                                                                 : CaretRect(range.location).X();
    // A range that runs on past the line (or takes its break) takes the rest of the line.
    const bool runsOn =
        range.End() > line.characters.End() ||
        (range.End() == line.characters.End() && line.characters.End() < storage_->Length());
    // The rest of the line reaches as far as the widest line, capped at the container's inner
    // edge. This keeps the rectangle finite in practice when the container is very wide.
    const double x1 = runsOn ? std::min(right, std::max(line.usedRect.MaxX(), UsedRect().MaxX()))
                             : CaretRect(range.End()).X();
    // In right-to-left text the end can lie left of the start, so the smaller x and the absolute
    // width are used.
    rects.push_back(
        gfx::Rect(std::min(x0, x1), line.rect.Y(), std::abs(x1 - x0), line.rect.Height()));
  }
  return rects;
}

size_t LayoutManager::CharacterIndexAtPoint(gfx::Point point) {
  Layout();
  if (point.y < 0)
    return 0;
  // A point exactly on a paragraph's bottom belongs to the next one. A point in the spacing before
  // a paragraph reaches its layout with a negative y.
  auto it = std::upper_bound(paragraphs_.begin(), paragraphs_.end(), point.y,
                             [](double y, const Paragraph& p) { return y < p.bottom; });
  if (it == paragraphs_.end())
    return storage_->Length();
  const size_t local = it->layout->IndexAtPoint(
      gfx::Point{point.x - container_->LineFragmentPadding(), point.y - it->textTop});
  const std::string_view content = it->Content(storage_->Text());
  return it->start16 + Utf16Length(content.substr(0, local));
}

gfx::Rect LayoutManager::UsedRect() {
  Layout();
  return used_;
}

// Colours move no text, so the layout stays valid. The range is stored as given and is not shifted
// when the storage changes.
void LayoutManager::AddTemporaryAttributes(const TemporaryAttributes& attributes,
                                           TextRange16 range) {
  if (range.length > 0)
    temporary_.emplace_back(range, attributes);
}

void LayoutManager::RemoveTemporaryAttributes(TextRange16 range) {
  std::vector<std::pair<TextRange16, TemporaryAttributes>> kept;
  for (const auto& [r, a] : temporary_) {
    // An entry that is partly covered keeps its outer pieces: removing 4..6 from 2..10 leaves 2..4
    // and 6..10. The order of entries is kept, since it decides which colour wins.
    if (!Overlaps(r, range.location, range.End())) {
      kept.emplace_back(r, a);
      continue;
    }
    if (r.location < range.location)
      kept.emplace_back(TextRange16{r.location, range.location - r.location}, a);
    if (r.End() > range.End())
      kept.emplace_back(TextRange16{range.End(), r.End() - range.End()}, a);
  }
  temporary_ = std::move(kept);
}

void LayoutManager::Draw(gfx::Canvas& canvas,
                         gfx::Point origin,
                         const gfx::Rect& dirtyRect,
                         const gfx::Color& textColor) {
  Layout();
  // Moves the dirty rectangle into container coordinates, in which the paragraphs' tops and
  // bottoms are kept.
  const gfx::Rect dirty = dirtyRect.Offset(-origin.x, -origin.y);
  const double padding = container_->LineFragmentPadding();
  for (const Paragraph& p : paragraphs_) {
    if (p.bottom < dirty.MinY() || p.top > dirty.MaxY() || p.byteStart == p.byteEnd)
      continue;
    const gfx::Point at{origin.x + padding, origin.y + p.textTop};
    const bool marked = std::any_of(temporary_.begin(), temporary_.end(), [&](const auto& t) {
      return Overlaps(t.first, p.start16, p.end16);
    });
    if (!marked) {
      canvas.DrawText(*p.layout, at, textColor);
      continue;
    }
    // Built for this drawing only, so the stored layout never holds temporary colours and needs no
    // rebuilding when they are removed.
    canvas.DrawText(*MakeLayout(p, /*withTemporary=*/true), at, textColor);
  }
}

}  // namespace appkit
