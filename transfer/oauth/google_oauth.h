#pragma once

#include "core/text/long_string.h"
#include "core/threads/wait_interface.h"

// Google's flows for a token cache that the caller names ("GmailAuthCache" for sending): the
// check of a cached token's time, the silent refresh and the exchange of a sign-in's code. A
// failed refresh keeps the access token that was cached. Results: 0 done, 1 cancelled, 2 failed.
// Runs on the caller's thread.

inline constexpr char kGoogleAuthorizePath[] = "/o/oauth2/v2/auth";
inline constexpr char kGoogleTokenPath[] = "/token";
inline constexpr char kUnableToPostAuthorization[] = "Unable to post authorization request.";
inline constexpr char kTokensNotValid[] = "Tokens were not valid";
// The life of a token whose reply gives "expires_in" 0: a year.
inline constexpr int64_t kGoogleTokenWithoutExpirySeconds = 31557600;

// 0 when the cached token has time left; 2 (the token removed) otherwise; 1 when `wait` asks to
// stop.
[[nodiscard]] int CheckGoogleToken(LWaitInterface* wait, const char* cacheKey);
// Refreshes the access token; 2 without a request when the cache's "Scopes" lack `scope` or
// there is no refresh token.
[[nodiscard]] int RefreshGoogleToken(LWaitInterface* wait, const char* cacheKey, const char* scope);
void BuildGoogleAuthorizeUrl(const char* scope,
                             const char* redirect,
                             const char* state,
                             const char* challenge,
                             LLongString* url);
// Exchanges a sign-in's code for tokens and stores them with the granted `scope` under "Scopes";
// on failure `*failureText` names what failed.
[[nodiscard]] int ExchangeGoogleCode(LWaitInterface* wait,
                                     const char* cacheKey,
                                     const char* scope,
                                     const char* code,
                                     const char* redirect,
                                     const char* verifier,
                                     const char** failureText);
