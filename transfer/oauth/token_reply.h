#pragma once

#include <cstdint>

#include "core/text/long_string.h"

// The members of a token endpoint's JSON reply that the flows use. Plain data.
struct OAuthTokenReply {
  LLongString accessToken;   // "access_token"
  LLongString refreshToken;  // "refresh_token"
  LLongString scope;         // "scope"
  bool hasExpiresIn = false;
  int64_t expiresIn = 0;  // "expires_in": a number, or a text of digits
};

// Parses the JSON object `text` into `reply`; false when it is no JSON object. Members that are
// missing or of another type stay empty.
[[nodiscard]] bool ParseTokenReply(const char* text, OAuthTokenReply* reply);

// The content type of a form body.
inline constexpr char kFormContentType[] = "application/x-www-form-urlencoded";
