#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <vector>

#include "platform/appkit/text/text_container.h"
#include "platform/appkit/text/text_storage.h"
#include "platform/graphics/color.h"
#include "platform/graphics/font.h"
#include "platform/graphics/geometry.h"
#include "platform/graphics/text_layout.h"

namespace gfx {
class Canvas;
}

namespace appkit {

// Lays a text storage out in a text container, paragraph by paragraph (each a gfx::TextLayout at
// the container's width less the line padding, with the paragraph's alignment, first-line indent
// and spacing before and after), and answers where its characters are: the line fragments, the
// rectangles that enclose a range, the character nearest to a point, the caret. Glyphs and
// characters correspond one to one. Temporary attributes (foreground and background colours)
// change how a range is drawn without changing the storage. All positions are UTF-16 units;
// rectangles are in the container's coordinates (y downwards from its top). The layout is made
// again lazily after Invalidate. Main thread.
class LayoutManager {
 public:
  LayoutManager(const TextStorage* storage, const TextContainer* container);
  ~LayoutManager();
  LayoutManager(const LayoutManager&) = delete;
  LayoutManager& operator=(const LayoutManager&) = delete;

  // The font of runs that carry none.
  const gfx::Font& BaseFont() const { return baseFont_; }
  void SetBaseFont(const gfx::Font& font);
  // The storage or the container changed: lay out again before the next answer.
  void Invalidate() { valid_ = false; }

  struct LineFragment {
    TextRange16 characters;  // with the paragraph's terminator on its last line
    gfx::Rect rect;          // the whole line across the container
    gfx::Rect usedRect;      // the part the text takes
  };
  const std::vector<LineFragment>& LineFragments();
  size_t NumberOfLineFragments() { return LineFragments().size(); }
  // The glyphs of a range of characters: the same range, clipped to the text.
  TextRange16 GlyphRangeForCharacterRange(TextRange16 range);
  // The rectangles that enclose the range, one per line fragment it touches; none for an empty
  // range.
  std::vector<gfx::Rect> EnclosingRects(TextRange16 range);
  // The character boundary nearest to a point.
  size_t CharacterIndexAtPoint(gfx::Point point);
  // The caret before a character (after the text for the length).
  gfx::Rect CaretRect(size_t index);
  // The rectangle all lines take, from the container's top-left corner; with a final paragraph
  // terminator it holds the empty line after it.
  gfx::Rect UsedRect();

  struct TemporaryAttributes {
    std::optional<gfx::Color> foreground;
    std::optional<gfx::Color> background;
  };
  // Drawn over the storage's own colours for the range; later ones win.
  void AddTemporaryAttributes(const TemporaryAttributes& attributes, TextRange16 range);
  // Removes the temporary attributes from the range (all of them when `range` covers the text).
  void RemoveTemporaryAttributes(TextRange16 range);
  bool HasTemporaryAttributes() const { return !temporary_.empty(); }

  // Draws the text (backgrounds, then glyphs) with its top-left corner at `origin`; runs without
  // a colour of their own take `textColor`. Only paragraphs that meet `dirtyRect` are drawn.
  void Draw(gfx::Canvas& canvas,
            gfx::Point origin,
            const gfx::Rect& dirtyRect,
            const gfx::Color& textColor);

 private:
  struct Paragraph;

  void Layout();
  std::unique_ptr<gfx::TextLayout> MakeLayout(const Paragraph& paragraph, bool withTemporary) const;
  void LayOutParagraph(Paragraph& paragraph, double top) const;
  // The paragraph that holds the index (the last one for the end).
  const Paragraph& ParagraphAt(size_t index) const;
  gfx::AttributedString ParagraphText(const Paragraph& paragraph, bool withTemporary) const;

  const TextStorage* storage_;
  const TextContainer* container_;
  gfx::Font baseFont_;
  bool valid_ = false;
  std::vector<Paragraph> paragraphs_;
  std::vector<LineFragment> fragments_;
  gfx::Rect used_;
  std::vector<std::pair<TextRange16, TemporaryAttributes>> temporary_;
};

}  // namespace appkit
