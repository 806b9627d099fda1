#pragma once

#include <cstddef>
#include <cstdint>

#include "core/text/long_string.h"

// The one-time values of an interactive sign-in: the proof key (a random verifier and its SHA-256
// challenge, RFC 7636's "S256") and the state that the redirect must carry back. Any thread.
struct OAuthPkce {
  LLongString verifier;   // 43 characters of base64url
  LLongString challenge;  // base64url of the verifier's SHA-256, no padding
};

// False when the system's random source fails.
[[nodiscard]] bool MakeOAuthPkce(OAuthPkce* pkce);
// A random state text of 22 base64url characters.
[[nodiscard]] bool MakeOAuthState(LLongString* state);
// The challenge of `verifier`.
void OAuthPkceChallenge(const char* verifier, LLongString* challenge);
// base64url (RFC 4648 section 5) without padding.
void Base64UrlEncode(const uint8_t* bytes, size_t length, LLongString* out);
