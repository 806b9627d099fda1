/*
 * Converts between UTF-8, single code points and Latin-1, and maps letter case for ASCII and
 * Latin-1 by fixed offsets. The functions keep no state; bad input yields 0, an empty string or
 * '?' instead of an error.
 */
#include "platform/appkit/utf8.h"

namespace appkit {

char32_t FirstCodePoint(std::string_view text) {
  if (text.empty())
    return 0;
  const auto* s = reinterpret_cast<const unsigned char*>(text.data());
  const unsigned char lead = s[0];
  int length;
  char32_t cp;
  if (lead < 0x80)
    return lead;
  // The high bits of the lead byte give the sequence length, and the remaining bits start the code
  // point. A continuation byte in lead position falls through to 0.
  if ((lead & 0xE0) == 0xC0) {
    length = 2;
    cp = lead & 0x1F;
  } else if ((lead & 0xF0) == 0xE0) {
    length = 3;
    cp = lead & 0x0F;
  } else if ((lead & 0xF8) == 0xF0) {
    length = 4;
    cp = lead & 0x07;
  } else {
    return 0;
  }
  if (text.size() < static_cast<size_t>(length))
    return 0;
  for (int i = 1; i < length; ++i) {
    if ((s[i] & 0xC0) != 0x80)
      return 0;
    // Each continuation byte adds six bits: C3 A9 gives (0x03 << 6) | 0x29 = 0xE9.
    cp = (cp << 6) | (s[i] & 0x3F);
  }
  return cp;
}

std::string EncodeUtf8(char32_t cp) {
  std::string out;
  // 0xD800 to 0xDFFF are surrogates, which UTF-8 may not encode.
  if (cp == 0 || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
    return out;
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    // For example, 0x20AC becomes E2 82 AC.
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
  return out;
}

char32_t ToLowerKey(char32_t c) {
  if (c >= 'A' && c <= 'Z')
    return c + 32;
  // 0xD7 is the multiplication sign, not a letter. 0xDF is left out because its upper case is not
  // 32 below it.
  if (c >= 0xC0 && c <= 0xDE && c != 0xD7)
    return c + 32;
  return c;
}

char32_t ToUpperKey(char32_t c) {
  if (c >= 'a' && c <= 'z')
    return c - 32;
  // 0xF7 is the division sign; 0xFF has no upper case within Latin-1.
  if (c >= 0xE0 && c <= 0xFE && c != 0xF7)
    return c - 32;
  return c;
}

std::string Latin1ToUtf8(std::string_view latin1) {
  std::string utf8;
  // The unsigned type keeps bytes from 0x80 up from turning into huge code points through sign
  // extension.
  for (unsigned char c : latin1)
    utf8 += EncodeUtf8(c);
  return utf8;
}

std::string Utf8ToLatin1(std::string_view utf8) {
  std::string out;
  out.reserve(utf8.size());
  for (size_t i = 0; i < utf8.size();) {
    const unsigned char c = static_cast<unsigned char>(utf8[i]);
    size_t length = c < 0x80 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
    if (c < 0x80) {
      out += static_cast<char>(c);
    } else if (length == 2 && i + 1 < utf8.size() && c >= 0xC2) {
      const unsigned char next = static_cast<unsigned char>(utf8[i + 1]);
      // C3 A9 gives 0xE9, which fits; C4 80 gives 0x100, which becomes '?'.
      const unsigned code = ((c & 0x1Fu) << 6) | (next & 0x3Fu);
      out += (next & 0xC0) == 0x80 && code <= 0xFF ? static_cast<char>(code) : '?';
    } else {
      out += '?';
    }
    // Skip the continuation bytes of the character (or a stray one).
    i += 1;
    // Stops at the first byte that is not a continuation, so C3 41 gives "?A", while a whole E2 82
    // AC gives a single '?'.
    while (length > 1 && i < utf8.size() && (static_cast<unsigned char>(utf8[i]) & 0xC0) == 0x80) {
      ++i;
      --length;
    }
  }
  return out;
}

}  // namespace appkit
