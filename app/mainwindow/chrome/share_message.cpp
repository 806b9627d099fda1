/*
 * Encodes only the fixed message; the link follows unchanged, a null one as nothing.
 */
#include "app/mainwindow/chrome/share_message.h"

#include "app/mainwindow/chrome/percent_encoding.h"

std::string ShareMessage(const char* link) {
  char encoded[kPercentEncodedSize];
  PercentEncode(kShareMessageText, encoded);
  return std::string(encoded) + (link ? link : "");
}
