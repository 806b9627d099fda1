/*
 * Percent-encodes a C string byte by byte into a fixed buffer; null input gives an empty string.
 */
#include "app/mainwindow/percent_encoding.h"

namespace {

bool IsUnreserved(unsigned char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '!' ||
         c == '-' || c == '.' || c == '_' || c == '~';
}

}  // namespace

void PercentEncode(const char* text, char (&out)[kPercentEncodedSize]) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  size_t used = 0;
  for (const char* p = text; p && *p; ++p) {
    const auto c = static_cast<unsigned char>(*p);
    const size_t need = IsUnreserved(c) ? 1 : 3;
    // Room is checked for the whole unit plus the terminator, so long input is cut between units
    // and never inside an escape.
    if (used + need > kPercentEncodedSize - 1)
      break;
    if (need == 1) {
      out[used++] = static_cast<char>(c);
    } else {
      out[used++] = '%';
      // High digit first: a space, 0x20, becomes %20.
      out[used++] = kHex[c >> 4];
      out[used++] = kHex[c & 15];
    }
  }
  out[used] = '\0';
}
