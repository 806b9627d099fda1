// The query parsing of a sign-in's redirect over arbitrary text: code, state, error and its
// description. Decoded values never grow past the text, and a code is accepted only with the
// expected state and without an error.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "transfer/oauth/redirect_query.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 65536)
    return 0;
  const std::string text(reinterpret_cast<const char*>(data), size);
  OAuthRedirect redirect;
  redirect.Parse(text.c_str());
  const size_t length = strlen(text.c_str());
  if (redirect.code.length > length || redirect.state.length > length ||
      redirect.error.length > length || redirect.errorDescription.length > length)
    abort();
  const OAuthRedirectOutcome outcome = CheckOAuthRedirect(redirect, "expected-state");
  if (outcome == OAuthRedirectOutcome::kCode &&
      (redirect.hasError || redirect.code.IsEmpty() ||
       strcmp(redirect.state.c_str(), "expected-state") != 0))
    abort();
  return 0;
}
