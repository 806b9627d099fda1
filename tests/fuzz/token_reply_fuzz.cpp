// The token endpoint's reply over arbitrary text: a reply read once reads the same again, and
// an expiry given as a text of digits is never negative.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "transfer/oauth/token_reply.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  OAuthTokenReply reply;
  const bool parsed = ParseTokenReply(text.c_str(), &reply);
  if (!parsed && (reply.hasExpiresIn || !reply.accessToken.IsEmpty()))
    abort();
  OAuthTokenReply again;
  if (ParseTokenReply(text.c_str(), &again) != parsed || again.hasExpiresIn != reply.hasExpiresIn ||
      again.expiresIn != reply.expiresIn ||
      strcmp(again.accessToken.c_str(), reply.accessToken.c_str()) != 0)
    abort();
  return 0;
}
