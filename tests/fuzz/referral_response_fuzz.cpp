// The referral service's response reader over arbitrary bytes: whatever it stores fits its
// buffers and is terminated.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "core/net/referral_response.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  ReferralAnswer answer;
  const int result = ReadReferralResponse(text.c_str(), &answer);
  if (result != 0 && (answer.refData[0] || answer.country[0]))
    abort();
  if (strnlen(answer.refData, sizeof answer.refData) == sizeof answer.refData ||
      strnlen(answer.country, sizeof answer.country) == sizeof answer.country)
    abort();
  return 0;
}
