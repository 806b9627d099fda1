#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "platform/graphics/attributed_string.h"

namespace appkit {

// A range of text in UTF-16 units (the unit text views count in).
struct TextRange16 {
  size_t location = 0;
  size_t length = 0;
  size_t End() const { return location + length; }
  bool operator==(const TextRange16&) const = default;
};

// The mutable attributed text behind a text view. It keeps a gfx::AttributedString (UTF-8, the
// form that TextLayout lays out and a Canvas draws) and counts positions in UTF-16 units at its
// interface; a position inside a surrogate pair stands for the pair's start. Ranges are clipped
// to the text. Changes between BeginEditing and EndEditing (they may nest) are reported once, at
// the outermost EndEditing; outside them each change is reported at once. Main thread.
class TextStorage {
 public:
  using EditedHandler = std::function<void()>;
  // Told of each change of the characters as it is made: the range replaced (in the text before
  // the change) and the length of its replacement, in UTF-16 units.
  using CharactersChangedHandler = std::function<void(TextRange16 replaced, size_t newLength)>;

  TextStorage() = default;
  explicit TextStorage(gfx::AttributedString text);

  const gfx::AttributedString& AttributedString() const { return text_; }
  const std::string& Text() const { return text_.Text(); }
  // Length in UTF-16 units.
  size_t Length() const { return length16_; }

  // Replaces the range with text that takes the attributes of the character before the range
  // (of the range's first character at the start; none in an empty storage).
  void ReplaceCharacters(TextRange16 range, std::string_view utf8);
  // Replaces the range with text carrying exactly these attributes.
  void ReplaceCharacters(TextRange16 range,
                         std::string_view utf8,
                         const gfx::TextAttributes& attributes);
  // Replaces everything, text and attributes.
  void SetAttributedString(gfx::AttributedString text);

  // Gives the range exactly these attributes.
  void SetAttributes(const gfx::TextAttributes& attributes, TextRange16 range);
  // Changes the attributes of every run in the range with `change` (a function of
  // gfx::TextAttributes&): adding or removing one attribute keeps the others.
  void ModifyAttributes(TextRange16 range, const std::function<void(gfx::TextAttributes&)>& change);

  // The attributes at an index and, when asked, the range they cover; an index at or past the
  // end answers empty attributes and an empty range at the end.
  const gfx::TextAttributes& AttributesAt(size_t index,
                                          TextRange16* effectiveRange = nullptr) const;
  // The longest range within `within`, around `index`, whose characters all count as `same` as
  // the one at `index` (e.g. the same font): the run of one attribute, not of all of them.
  using SameAttribute = std::function<bool(const gfx::TextAttributes&, const gfx::TextAttributes&)>;
  TextRange16 LongestEffectiveRange(size_t index,
                                    TextRange16 within,
                                    const SameAttribute& same) const;

  void BeginEditing();
  void EndEditing();
  bool IsEditing() const { return editing_ > 0; }
  void SetEditedHandler(EditedHandler handler) { edited_ = std::move(handler); }
  // One handler; null removes it.
  void SetCharactersChangedHandler(CharactersChangedHandler handler) {
    charactersChanged_ = std::move(handler);
  }

  // The range widened to whole paragraphs, each with its ending line break (LF, CR, CR LF or
  // U+2029).
  TextRange16 ParagraphRange(TextRange16 range) const;

  // UTF-16 position <-> UTF-8 byte offset of the text.
  size_t ByteOffset(size_t index16) const;
  size_t Utf16Index(size_t byteOffset) const;
  gfx::TextRange ByteRange(TextRange16 range) const;
  TextRange16 Utf16Range(gfx::TextRange range) const;
  // The UTF-8 text of a range.
  std::string Substring(TextRange16 range) const;

 private:
  void Changed();

  gfx::AttributedString text_;
  size_t length16_ = 0;
  int editing_ = 0;
  bool pendingEdit_ = false;
  EditedHandler edited_;
  CharactersChangedHandler charactersChanged_;
};

// Length of UTF-8 text in UTF-16 units (malformed bytes count one unit each).
size_t Utf16Length(std::string_view utf8);

}  // namespace appkit
