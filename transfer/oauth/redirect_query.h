#pragma once

#include "core/text/long_string.h"

// The parameters a provider's redirect carries back in its query: "code", "state", "error" and
// "error_description", percent-decoded ("+" a blank). The query runs from the first "?" to the
// first "#"; a name that comes twice keeps its first value. Plain data; any thread.
struct OAuthRedirect {
  LLongString code;
  LLongString state;
  LLongString error;
  LLongString errorDescription;
  bool hasError = false;  // an "error" parameter came, even an empty one

  void Parse(const char* url);
};

enum class OAuthRedirectOutcome {
  kCode,     // a code with the expected state
  kError,    // the provider said "error" (a code beside it does not count)
  kRefused,  // no code, an empty one, or another state
};

[[nodiscard]] OAuthRedirectOutcome CheckOAuthRedirect(const OAuthRedirect& redirect,
                                                      const char* expectedState);
