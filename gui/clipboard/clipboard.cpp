/*
 * Converts between the program's UTF-8 text and the bytes of three pasteboard flavours. PutText
 * writes them all from one string; GetText takes the first one present and converts only the
 * UTF-16 one. A text ends at its first NUL in both directions, so what follows is neither written
 * nor returned.
 */
#include "gui/clipboard/clipboard.h"

#include <cstring>
#include <optional>
#include <vector>

#include "core/text/utf.h"
#include "platform/appkit/pasteboard.h"

namespace {

// The UTF-16 units the text needs: one per character, two for a character of four bytes (it
// becomes a surrogate pair).
size_t Utf16UnitCount(const char* text) {
  size_t units = 0;
  for (const char* p = text; *p;) {
    const int length = Utf8LeadLength(static_cast<unsigned char>(*p));
    // A character cut off at the end of the text stops the count; stepping over its missing bytes
    // would run past the NUL.
    if (static_cast<size_t>(length) > std::strlen(p))
      break;
    units += length == 4 ? 2 : 1;
    p += length;
  }
  return units;
}

std::string Utf16Bytes(const char* text) {
  std::vector<uint16_t> wide(Utf16UnitCount(text) + 1, 0);
  Utf8ToUtf16(wide.data(), text, wide.size());
  const size_t units = std::char_traits<char16_t>::length(reinterpret_cast<char16_t*>(wide.data()));
  // The closing NUL unit is included: "ab" has 2 units and gives 2 + 2 * 2 = 6 bytes.
  return std::string(reinterpret_cast<const char*>(wide.data()), 2 + 2 * units);
}

std::string Utf8FromUtf16Bytes(const std::string& bytes) {
  // The extra zero unit ends a text that arrives without a NUL, and the copy drops an odd last
  // byte: 5 bytes fill 2 of 3 units.
  std::vector<uint16_t> wide(bytes.size() / 2 + 1, 0);
  std::memcpy(wide.data(), bytes.data(), bytes.size() / 2 * 2);
  std::vector<char> narrow(6 * wide.size() + 1, '\0');
  Utf16ToUtf8(narrow.data(), wide.data(), narrow.size());
  return narrow.data();
}

}  // namespace

bool LClipboard::HasText() {
  const appkit::Pasteboard& board = appkit::Pasteboard::General();
  for (const char* type : {appkit::kPasteboardTypeTraditionalMacPlainText,
                           appkit::kPasteboardTypeString, appkit::kPasteboardTypeUtf16PlainText})
    if (board.DataForType(type))
      return true;
  return false;
}

void LClipboard::GetText(std::string& out) {
  out.clear();
  const appkit::Pasteboard& board = appkit::Pasteboard::General();
  // Presence decides, not content: an empty UTF-8 flavour still wins over the other two.
  if (std::optional<std::string> utf8 = board.DataForType(appkit::kPasteboardTypeString))
    out = utf8->c_str();  // up to the first NUL
  else if (std::optional<std::string> plain =
               board.DataForType(appkit::kPasteboardTypeTraditionalMacPlainText))
    out = plain->c_str();
  else if (std::optional<std::string> wide =
               board.DataForType(appkit::kPasteboardTypeUtf16PlainText))
    out = Utf8FromUtf16Bytes(*wide);
}

void LClipboard::PutText(const std::string& text) {
  appkit::Pasteboard& board = appkit::Pasteboard::General();
  (void)board.ClearContents();
  const std::string withNul(text.c_str(), std::strlen(text.c_str()) + 1);
  board.SetData(appkit::kPasteboardTypeString, withNul);
  board.SetData(appkit::kPasteboardTypeUtf16PlainText, Utf16Bytes(text.c_str()));
  board.SetData(appkit::kPasteboardTypeTraditionalMacPlainText, withNul);
}
