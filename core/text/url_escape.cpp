/*
 * Percent-encodes bytes for URLs and forms, and decodes such text into a bounded buffer.
 * UrlEncodeChar makes the one or three bytes for a character; the append functions push them to
 * the target, and the two that take a whole text also terminate it. Decoding works separately,
 * through HexValue.
 */
#include "core/text/url_escape.h"

namespace {

constexpr char kUpperHexDigits[] = "0123456789ABCDEF";

bool IsUnreserved(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '!' ||
         c == '-' || c == '.' || c == '_' || c == '~';
}

// The value of a hexadecimal digit; any other character counts as 0.
uint8_t HexValue(char c) {
  if (c >= '0' && c <= '9')
    return static_cast<uint8_t>(c - '0');
  if (c >= 'A' && c <= 'F')
    return static_cast<uint8_t>(c - 'A' + 10);
  if (c >= 'a' && c <= 'f')
    return static_cast<uint8_t>(c - 'a' + 10);
  return 0;
}

}  // namespace

void AppendUrlEncodedUpTo(LLongString* target, const char* text, uint64_t limit) {
  for (; text && *text; ++text) {
    char encoded[3];
    const size_t length = UrlEncodeChar(*text, encoded);
    // Tested before the pushes, so an escape goes in whole or not at all: at length 2 with a limit
    // of 4, "%20" would reach 5 and the loop ends.
    if (target->Length() + length > limit)
      break;
    for (size_t i = 0; i < length; ++i)
      target->PushChar(encoded[i]);
  }
  target->Terminate();
}

size_t UrlEncodeChar(char c, char (&out)[3]) {
  if (IsUnreserved(c)) {
    out[0] = c;
    return 1;
  }
  // Unsigned, so that the shift gives an index from 0 to 15: 0xE9 becomes "%E9".
  const uint8_t byte = static_cast<uint8_t>(c);
  out[0] = '%';
  out[1] = kUpperHexDigits[byte >> 4];
  out[2] = kUpperHexDigits[byte & 0x0F];
  return 3;
}

void AppendUrlEncodedChar(LLongString* target, char c) {
  char encoded[3];
  const size_t length = UrlEncodeChar(c, encoded);
  for (size_t i = 0; i < length; ++i)
    target->PushChar(encoded[i]);
}

void AppendFormEncoded(LLongString* target, const char* text) {
  for (const char* p = text ? text : ""; *p; ++p)
    AppendUrlEncodedChar(target, *p);
  target->Terminate();
}

uint64_t UrlDecodeBounded(BoundedText* out, const char* text) {
  if (!text)
    return 0;
  uint64_t read = 0;
  while (text[read]) {
    const char c = text[read];
    if (c == '+') {
      out->PushChar(' ');
      ++read;
    } else if (c == '%') {
      // The first test keeps the second from reading past the NUL.
      if (!text[read + 1] || !text[read + 2]) {
        // A cut escape ends the text; what is left of it is read but gives nothing.
        read += text[read + 1] ? 2 : 1;
        break;
      }
      // "%4g" gives 4 << 4 | 0 = 0x40, which is '@'.
      const uint8_t byte =
          static_cast<uint8_t>(HexValue(text[read + 1]) << 4 | HexValue(text[read + 2]));
      if (byte)
        out->PushChar(static_cast<char>(byte));
      read += 3;
    } else {
      out->PushChar(c);
      ++read;
    }
  }
  return read;
}
