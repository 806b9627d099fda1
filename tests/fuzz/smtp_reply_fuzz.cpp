// What an SMTP server says, over arbitrary bytes: the reply parser fed in pieces of every size
// must end each reply within its line bound and keep its text within the buffer.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "transfer/mail/smtp_reply.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 65536)
    return 0;
  const char* bytes = reinterpret_cast<const char*>(data);
  // The piece size comes from the first byte, so that replies split anywhere.
  const size_t piece = size > 0 ? 1 + data[0] % 64 : 1;
  SmtpReplyParser parser;
  SmtpReply reply;
  for (size_t at = 0; at < size;) {
    const size_t n = size - at < piece ? size - at : piece;
    size_t used = 0;
    const int fed = parser.Feed(bytes + at, n, &used, &reply);
    if (used == 0 || used > n)
      abort();
    if (fed == SmtpReplyParser::kComplete && strlen(reply.text) >= sizeof reply.text)
      abort();
    at += used;
  }
  return 0;
}
