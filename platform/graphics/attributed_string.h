#pragma once

#include <algorithm>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/graphics/color.h"
#include "platform/graphics/font.h"
#include "platform/graphics/text_layout.h"

namespace gfx {

// How the lines of a paragraph are set: alignment, the extra space between lines, a ceiling on
// the line height (0: none) and how text meets the layout width.
struct ParagraphStyle {
  TextAlignment alignment = TextAlignment::kNatural;
  double lineSpacing = 0;
  double maximumLineHeight = 0;
  LineBreakMode lineBreakMode = LineBreakMode::kWordWrap;
  // Indent of a paragraph's first line, space above it and space below it, in points.
  double firstLineHeadIndent = 0;
  double paragraphSpacingBefore = 0;
  double paragraphSpacing = 0;
  bool operator==(const ParagraphStyle&) const = default;
};

// The attributes of one run of text; what is not set is left to whoever lays the text out (the
// control's font, the drawing colour, the layout's own settings).
struct TextAttributes {
  std::optional<Font> font;
  std::optional<Color> foreground;
  std::optional<Color> background;
  bool underline = false;
  bool strikethrough = false;
  std::optional<ParagraphStyle> paragraph;
  // The underline's colour (the foreground's when unset) and the address a run links to.
  std::optional<Color> underlineColor;
  std::string link;
  bool operator==(const TextAttributes& other) const;
};

// A byte range [location, location + length) of UTF-8 text.
struct TextRange {
  size_t location = 0;
  size_t length = 0;
  size_t End() const { return location + length; }
  bool operator==(const TextRange&) const = default;
};

// UTF-8 text with runs of attributes: the value that controls show as attributed titles and
// strings and that text storage builds on. Indices are byte offsets. Adjacent runs with equal
// attributes are kept as one, so the effective range of an index is the longest stretch around
// it with the same attributes. TextLayout lays it out and a Canvas draws it. Value type, any
// thread.
class AttributedString {
 public:
  AttributedString() = default;
  explicit AttributedString(std::string text, const TextAttributes& attributes = {});

  const std::string& Text() const { return text_; }
  size_t Length() const { return text_.size(); }
  // The same text with the same runs of attributes.
  bool operator==(const AttributedString& other) const {
    return text_ == other.text_ && runs_ == other.runs_;
  }
  bool Empty() const { return text_.empty(); }

  // Appends text that carries the attributes.
  void Append(std::string_view text, const TextAttributes& attributes);
  // Gives the range (clipped to the text) exactly these attributes.
  void SetAttributes(const TextAttributes& attributes, TextRange range);
  // Changes the attributes of every run in the range with `change` (a function of
  // TextAttributes&), keeping what it does not touch.
  template <typename Change>
  void ModifyAttributes(TextRange range, Change change);

  // The attributes at a byte index and, when `effectiveRange` is given, the range they cover. An
  // index at or past the end answers empty attributes and an empty range at the end.
  const TextAttributes& AttributesAt(size_t index, TextRange* effectiveRange = nullptr) const;

  struct Run {
    TextRange range;
    TextAttributes attributes;
    bool operator==(const Run& other) const;
  };
  const std::vector<Run>& Runs() const { return runs_; }

 private:
  // Splits runs so that one starts at `index`; returns the index of that run.
  size_t SplitAt(size_t index);
  void Coalesce();

  std::string text_;
  std::vector<Run> runs_;
};

template <typename Change>
void AttributedString::ModifyAttributes(TextRange range, Change change) {
  const size_t end = std::min(range.End(), text_.size());
  if (range.location >= end)
    return;
  size_t i = SplitAt(range.location);
  SplitAt(end);
  for (; i < runs_.size() && runs_[i].range.location < end; ++i)
    change(runs_[i].attributes);
  Coalesce();
}

}  // namespace gfx
