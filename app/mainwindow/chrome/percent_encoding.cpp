/*
 * Escapes text byte by byte into a fixed buffer and always terminates it.
 */
#include "app/mainwindow/chrome/percent_encoding.h"

#include <cstring>

#include "core/text/url_escape.h"

void PercentEncode(const char* text, char (&out)[kPercentEncodedSize]) {
  size_t used = 0;
  // A null text gives an empty result, as an empty one does.
  for (const char* p = text; p && *p; ++p) {
    char encoded[3];
    const size_t length = UrlEncodeChar(*p, encoded);
    // Stop before an escape that would not fit whole.
    if (used + length > kPercentEncodedSize - 1)
      break;
    std::memcpy(out + used, encoded, length);
    used += length;
  }
  out[used] = '\0';
}
