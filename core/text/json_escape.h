#pragma once

#include "core/text/bounded_text.h"
#include "core/text/long_string.h"

// Walks NUL-terminated text and hands every output byte of its JSON-escaped form to `put`:
// '"' and '\' get a backslash in front; bytes 1 to 31 become \b \t \n \f \r or \u00XX (upper-case
// hex); every other byte, including '/', 0x7F and all bytes of 0x80 and above (UTF-8), passes
// unchanged. A null text produces nothing. Shared by the escapers below and the %J conversion.
template <typename Put>
void EscapeJsonBytes(const char* text, Put&& put) {
  static constexpr char kHexDigits[] = "0123456789ABCDEF";
  if (!text)
    return;
  for (const unsigned char* p = reinterpret_cast<const unsigned char*>(text); *p; ++p) {
    unsigned char b = *p;
    if (b > 31) {
      if (b == '"' || b == '\\')
        put('\\');
      put(static_cast<char>(b));
      continue;
    }
    put('\\');
    switch (b) {
      case 8:
        put('b');
        break;
      case 9:
        put('t');
        break;
      case 10:
        put('n');
        break;
      case 12:
        put('f');
        break;
      case 13:
        put('r');
        break;
      default:
        put('u');
        put('0');
        put('0');
        put(kHexDigits[b >> 4]);
        put(kHexDigits[b & 0xF]);
        break;
    }
  }
}

// Appends `text` JSON-escaped to `target` with PushChar (no NUL written: the caller terminates).
// A null target or text does nothing.
void AppendJsonEscaped(LLongString* target, const char* text);

// The same escaping into a bounded target; an escape sequence may be cut at the limit.
void AppendJsonEscapedBounded(BoundedText* target, const char* text);
