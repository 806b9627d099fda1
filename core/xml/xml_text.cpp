/*
 * Escapes text for XML output and strips control characters from both ends of a string in place.
 */
#include "core/xml/xml_text.h"

#include <cstring>

void XmlEscapeText(LLongString* out, const char* text) {
  if (!text)
    return;
  for (; *text; ++text) {
    switch (*text) {
      case '<':
        out->AppendChars("&lt;");
        break;
      case '>':
        out->AppendChars("&gt;");
        break;
      case '"':
        out->AppendChars("&quot;");
        break;
      case '&':
        out->AppendChars("&amp;");
        break;
      default:
        out->PushChar(*text);
    }
  }
}

void XmlTrimControlChars(char* text) {
  if (!text)
    return;
  size_t start = 0;
  while (text[start] >= 1 && text[start] < ' ')
    ++start;
  size_t end = strlen(text);
  // Without the cast, a signed char would make UTF-8 bytes negative and cut them off.
  while (end > start && static_cast<unsigned char>(text[end - 1]) < ' ')
    --end;
  // Source and destination overlap, so memcpy would not do.
  memmove(text, text + start, end - start);
  text[end - start] = 0;
}
