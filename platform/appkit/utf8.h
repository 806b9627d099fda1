#pragma once

#include <string>
#include <string_view>

namespace appkit {

// The first code point of UTF-8 text; 0 for empty or malformed text.
char32_t FirstCodePoint(std::string_view text);
// One code point as UTF-8; empty for 0 and for values that are not code points.
std::string EncodeUtf8(char32_t codePoint);
// Lower case for the letters of ASCII and Latin-1 (what key equivalents use); others unchanged.
char32_t ToLowerKey(char32_t c);
char32_t ToUpperKey(char32_t c);

// The text conversions of the clipboard's Latin-1 form (STRING), for other programs that offer
// or ask for no UTF-8. Latin-1 to UTF-8: each byte is the code point of its value (a NUL is left
// out). UTF-8 to Latin-1: a character outside Latin-1, or a malformed sequence, becomes '?'.
std::string Latin1ToUtf8(std::string_view latin1);
std::string Utf8ToLatin1(std::string_view utf8);

}  // namespace appkit
