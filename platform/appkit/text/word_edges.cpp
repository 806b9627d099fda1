/*
 * Finds character and word boundaries in UTF-8 text, with all offsets counted in bytes. The
 * character functions step over continuation bytes, and the word functions move by those steps
 * while they test the code point at each stop.
 */
#include "platform/appkit/text/word_edges.h"

#include <cctype>
#include <string_view>

#include "platform/appkit/utf8.h"

namespace appkit {
namespace {

bool IsWordAt(const std::string& text, size_t offset) {
  return IsWordCharacter(FirstCodePoint(std::string_view(text).substr(offset)));
}

}  // namespace

// Bytes after the first in a UTF-8 sequence have the form 10xxxxxx, which the mask isolates.
bool IsContinuationByte(char c) {
  return (static_cast<unsigned char>(c) & 0xC0) == 0x80;
}

size_t NextCharacterEdge(const std::string& text, size_t offset) {
  if (offset >= text.size())
    return text.size();
  ++offset;
  while (offset < text.size() && IsContinuationByte(text[offset]))
    ++offset;
  return offset;
}

// The offset must not exceed the text's size. For "é", two bytes long, 2 steps back past the
// continuation byte to 0.
size_t PreviousCharacterEdge(const std::string& text, size_t offset) {
  if (offset == 0)
    return 0;
  --offset;
  while (offset > 0 && IsContinuationByte(text[offset]))
    --offset;
  return offset;
}

bool IsWordCharacter(char32_t c) {
  if (c < 0x80)
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_';
  // Beyond ASCII everything counts as a word character except the no-break space, the 2000 to 206F
  // punctuation block and the ideographic space.
  return c != 0xA0 && !(c >= 0x2000 && c <= 0x206F) && c != 0x3000;
}

bool IsWordByte(char c) {
  const auto u = static_cast<unsigned char>(c);
  // isalnum is undefined for negative values, hence the unsigned copy.
  return u >= 0x80 || std::isalnum(u);
}

// In "one two", 7 gives 4, and 4 gives 0.
size_t PreviousWordEdge(const std::string& text, size_t offset) {
  offset = offset < text.size() ? offset : text.size();
  while (offset > 0 && !IsWordAt(text, PreviousCharacterEdge(text, offset)))
    offset = PreviousCharacterEdge(text, offset);
  while (offset > 0 && IsWordAt(text, PreviousCharacterEdge(text, offset)))
    offset = PreviousCharacterEdge(text, offset);
  return offset;
}

size_t NextWordEdge(const std::string& text, size_t offset) {
  while (offset < text.size() && !IsWordAt(text, offset))
    offset = NextCharacterEdge(text, offset);
  while (offset < text.size() && IsWordAt(text, offset))
    offset = NextCharacterEdge(text, offset);
  return offset;
}

}  // namespace appkit
