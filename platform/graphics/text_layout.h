#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/graphics/font.h"
#include "platform/graphics/geometry.h"

typedef struct _PangoLayout PangoLayout;
typedef struct _PangoAttrList PangoAttrList;

namespace gfx {

class AttributedString;

enum class TextAlignment { kLeft, kCenter, kRight, kNatural };

// How text meets the layout width.
enum class LineBreakMode {
  kWordWrap,      // wrap at word boundaries; a word longer than the width breaks between characters
  kCharWrap,      // wrap between any two characters
  kClip,          // one line per paragraph; what passes the width is cut off when drawn
  kTruncateHead,  // one line per paragraph, "..." replaces the start when it does not fit
  kTruncateTail,  // ... the end
  kTruncateMiddle,  // ... the middle
};

// One laid-out piece of UTF-8 text in one font: measures it (single line or wrapped at a width),
// counts its lines, gives each character's box, and is drawn by a Canvas. It lives on the thread
// that made it and uses that thread's text context, so any thread may lay out and draw text into
// its own images. Sizes are in points.
class TextLayout {
 public:
  TextLayout(std::string_view utf8, const Font& font);
  // Attributed text: runs without a font of their own use `baseFont`; the first run's paragraph
  // style sets the alignment, line spacing, line-height ceiling and line-break mode. Runs with a
  // foreground colour keep it when drawn; the others take the colour the canvas draws with.
  TextLayout(const AttributedString& text, const Font& baseFont);
  ~TextLayout();
  TextLayout(const TextLayout&) = delete;
  TextLayout& operator=(const TextLayout&) = delete;

  // The width at which lines wrap or truncate; 0 or less for no limit.
  void SetWidth(double widthPt);
  void SetLineBreakMode(LineBreakMode mode);
  void SetAlignment(TextAlignment alignment);
  void SetUnderline(bool underline);
  void SetStrikethrough(bool strikethrough);
  // Indent of the first line, in points.
  void SetIndent(double points);

  // The size the laid-out text takes (its logical extents).
  Size Measure() const;
  // Number of line fragments.
  int LineCount() const;
  // Whether truncation replaced part of the text.
  bool IsTruncated() const;
  // Distance from the top of the layout to the first baseline.
  double Baseline() const;

  struct CharacterBox {
    size_t byteIndex;  // where the character starts in the UTF-8 text
    Rect rect;         // its logical box, relative to the layout's top-left corner
  };
  // Every character's box in text order (a truncated layout lists the characters it shows).
  std::vector<CharacterBox> CharacterBoxes() const;

  struct Line {
    size_t byteStart;   // where the line starts in the UTF-8 text
    size_t byteLength;  // its bytes, with what it wraps after
    Rect rect;          // its logical box, relative to the layout's top-left corner
  };
  // The line fragments in order; an empty text has one empty line of the font's height.
  std::vector<Line> Lines() const;
  // The character boundary nearest to a point relative to the layout's top-left corner (a byte
  // index; a point past a line's end gives the line's end).
  size_t IndexAtPoint(Point point) const;
  // The caret before the byte index: its x, the line's top and height, zero width.
  Rect CaretRect(size_t byteIndex) const;

  const std::string& Text() const { return text_; }
  PangoLayout* pangoLayout() const { return layout_; }

  // How many layouts the calling thread has made so far.
  static uint64_t MadeOnThisThreadForTesting();

 private:
  void ApplyAttributes();

  std::string text_;
  PangoLayout* layout_ = nullptr;
  PangoAttrList* runAttributes_ = nullptr;  // from an attributed text; null for plain text
  LineBreakMode mode_ = LineBreakMode::kWordWrap;
  double widthPt_ = 0;
  bool underline_ = false;
  bool strikethrough_ = false;
};

}  // namespace gfx
