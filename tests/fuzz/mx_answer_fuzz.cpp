// The walk over a DNS reply for its first MX record, over arbitrary answers: it must stay inside
// the reply and give a host name within its buffer.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "transfer/mail/mail_exchanger.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 512)
    return 0;
  // A copy of exactly the reply's size, so that any read past it is caught.
  std::vector<uint8_t> answer(data, data + size);
  char host[260];
  const bool found = FindMailExchangerInAnswer(answer.data(), int(answer.size()), host);
  if (strlen(host) >= sizeof host || (found && host[0] == 0))
    abort();
  return 0;
}
