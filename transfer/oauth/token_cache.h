#pragma once

#include <cstdint>

#include "core/text/long_string.h"

// The token caches in the settings store, one key per family ("MicrosoftAuth", or the Google
// cache the caller names): the access token and the refresh token are kept scrambled, the expiry
// (seconds since 1970, "%lld") and the granted scopes as plain text. Tokens are never logged.
// Any thread.

inline constexpr char kMicrosoftAuthKey[] = "MicrosoftAuth";
inline constexpr char kGmailAuthCacheKey[] = "GmailAuthCache";
inline constexpr char kAccessTokenName[] = "AccessToken";
inline constexpr char kAccessTokenExpiresName[] = "AccessTokenExpires";
inline constexpr char kRefreshTokenName[] = "RefreshToken";
inline constexpr char kScopesName[] = "Scopes";

// A cached token must have more than this many seconds left to be used.
inline constexpr int64_t kTokenMinimumSecondsLeft = 1199;

void ReadAccessToken(const char* cacheKey, LLongString* token);
void ReadRefreshToken(const char* cacheKey, LLongString* token);
// The expiry time; 0 when none is stored.
int64_t ReadAccessTokenExpiry(const char* cacheKey);
// Stores the access token and its expiry time.
void StoreAccessToken(const char* cacheKey, const char* token, int64_t expiresAt);
void StoreRefreshToken(const char* cacheKey, const char* token);
// Removes the access token and its expiry.
void ForgetAccessToken(const char* cacheKey);
// Removes the access token, its expiry and the refresh token.
void ForgetTokens(const char* cacheKey);

// Whether the cached access token is not empty and has more than kTokenMinimumSecondsLeft
// seconds left. One that fails is removed with its expiry.
[[nodiscard]] bool CachedTokenPassesTimeTest(const char* cacheKey);

// Whether the blank- or "+"-separated scope list `granted` holds every item of `scope`.
[[nodiscard]] bool ScopesInclude(const char* granted, const char* scope);
