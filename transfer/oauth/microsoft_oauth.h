#pragma once

#include "core/text/long_string.h"
#include "core/threads/wait_interface.h"

// The Microsoft identity platform's flows for the "MicrosoftAuth" cache: the check of a cached
// token (time test, then a live request to Microsoft Graph), the silent refresh and the exchange
// of a sign-in's code. The access token is dropped when it has too little time left, when the live
// check rejects it, before every refresh and at the start of every interactive sign-in. Results:
// 0 done, 1 cancelled, 2 failed. Runs on the caller's thread (a send's worker, or a progress
// window's worker for the exchange).

inline constexpr char kMicrosoftAuthorizePath[] = "/consumers/oauth2/v2.0/authorize";
inline constexpr char kMicrosoftTokenPath[] = "/consumers/oauth2/v2.0/token";
inline constexpr char kMicrosoftGraphMePath[] = "/v1.0/me";
inline constexpr char kCouldNotRequestToken[] = "Couldn't request access token.";
inline constexpr char kCouldNotParseToken[] = "Couldn't parse access token from response.";

// 0 when the cached token has time left and Graph accepts it; 2 (the token removed) otherwise.
[[nodiscard]] int CheckMicrosoftToken(LWaitInterface* wait);
// Refreshes the access token with the cached refresh token; without one, answers `checkResult`.
// Failures are reported through `wait`; a failed refresh leaves no access token.
[[nodiscard]] int RefreshMicrosoftToken(LWaitInterface* wait, const char* scope, int checkResult);
// The authorize page's address for a sign-in that is sent back to `redirect` with `state`.
void BuildMicrosoftAuthorizeUrl(const char* scope,
                                const char* redirect,
                                const char* state,
                                const char* challenge,
                                LLongString* url);
// Exchanges a sign-in's code (cut at the first "#") for tokens and stores them; on failure
// `*failureText` names what failed (nothing is reported).
[[nodiscard]] int ExchangeMicrosoftCode(LWaitInterface* wait,
                                        const char* code,
                                        const char* scope,
                                        const char* redirect,
                                        const char* verifier,
                                        const char** failureText);
