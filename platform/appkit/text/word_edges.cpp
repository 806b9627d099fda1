#include "platform/appkit/text/word_edges.h"

#include <cctype>

namespace appkit {

bool IsWordByte(char c) {
  const auto u = static_cast<unsigned char>(c);
  return u >= 0x80 || std::isalnum(u);
}

size_t PreviousWordEdge(const std::string& text, size_t offset) {
  offset = offset < text.size() ? offset : text.size();
  while (offset > 0 && !IsWordByte(text[offset - 1]))
    --offset;
  while (offset > 0 && IsWordByte(text[offset - 1]))
    --offset;
  return offset;
}

size_t NextWordEdge(const std::string& text, size_t offset) {
  while (offset < text.size() && !IsWordByte(text[offset]))
    ++offset;
  while (offset < text.size() && IsWordByte(text[offset]))
    ++offset;
  return offset;
}

}  // namespace appkit
