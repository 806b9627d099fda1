/*
 * Turns a map of entries into escaped text lines and back. Encoding escapes key and value
 * separately and adds the bare "=" and LF itself, so these stand unescaped only as separators.
 * Decoding relies on that: it splits the raw text first and unescapes each part afterwards.
 */
#include "platform/prefs/prefs_codec.h"

namespace prefs {
namespace {

constexpr char kHexDigits[] = "0123456789ABCDEF";
constexpr unsigned char kFirstPrintable = 32;
constexpr unsigned char kDelete = 127;

void AppendEscaped(std::string& out, const std::string& text) {
  for (char c : text) {
    // Where char is signed, bytes from 128 up would be negative, pass the below-32 test and index
    // kHexDigits out of range.
    unsigned char byte = static_cast<unsigned char>(c);
    if (byte < kFirstPrintable || byte == kDelete || c == '%' || c == '=') {
      out.push_back('%');
      out.push_back(kHexDigits[byte >> 4]);
      out.push_back(kHexDigits[byte & 0x0F]);
    } else {
      out.push_back(c);
    }
  }
}

int HexValue(char c) {
  if (c >= '0' && c <= '9')
    return c - '0';
  if (c >= 'A' && c <= 'F')
    return c - 'A' + 10;
  if (c >= 'a' && c <= 'f')
    return c - 'a' + 10;
  return -1;
}

std::string Unescape(const char* begin, const char* end) {
  std::string out;
  out.reserve(static_cast<size_t>(end - begin));
  for (const char* p = begin; p < end; ++p) {
    // Three characters must remain, or p[1] and p[2] would leave the range; a trailing "%4" is
    // copied as it is.
    if (*p == '%' && end - p >= 3) {
      int high = HexValue(p[1]);
      int low = HexValue(p[2]);
      if (high >= 0 && low >= 0) {
        out.push_back(static_cast<char>(high << 4 | low));
        p += 2;
        continue;
      }
    }
    out.push_back(*p);
  }
  return out;
}

}  // namespace

std::string EncodeEntries(const Entries& entries) {
  std::string text;
  for (const auto& [key, value] : entries) {
    AppendEscaped(text, key);
    text.push_back('=');
    AppendEscaped(text, value);
    text.push_back('\n');
  }
  return text;
}

Entries DecodeEntries(const std::string& text) {
  Entries entries;
  const char* cursor = text.data();
  const char* const end = cursor + text.size();
  while (cursor < end) {
    const char* lineEnd = cursor;
    while (lineEnd < end && *lineEnd != '\n')
      ++lineEnd;
    const char* equals = cursor;
    while (equals < lineEnd && *equals != '=')
      ++equals;
    if (equals < lineEnd && equals > cursor)
      entries[Unescape(cursor, equals)] = Unescape(equals + 1, lineEnd);
    // Without a final LF this lands one past end, which still ends the loop after the last line.
    cursor = lineEnd + 1;
  }
  return entries;
}

}  // namespace prefs
