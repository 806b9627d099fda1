/*
 * Reads and writes one sign-in's tokens under its cache key, decides whether the cached access
 * token can still be used, and compares scope lists. The time test also cleans up: a token that
 * fails it is removed with its expiry, while the refresh token stays.
 */
#include "transfer/oauth/token_cache.h"

#include <cstring>

#include "core/settings/settings_registry.h"
#include "transfer/oauth/oauth_clock.h"

void ReadAccessToken(const char* cacheKey, LLongString* token) {
  SettingsRegistry::GetSecureStringLong(cacheKey, kAccessTokenName, *token);
}

void ReadRefreshToken(const char* cacheKey, LLongString* token) {
  SettingsRegistry::GetSecureStringLong(cacheKey, kRefreshTokenName, *token);
}

int64_t ReadAccessTokenExpiry(const char* cacheKey) {
  return SettingsRegistry::GetUserInt64(cacheKey, kAccessTokenExpiresName, 0);
}

void StoreAccessToken(const char* cacheKey, const char* token, int64_t expiresAt) {
  SettingsRegistry::SetSecureString(cacheKey, kAccessTokenName, token);
  LLongString expiry;
  // The cast fits "%lld" on platforms where int64_t is a plain long.
  expiry.Format("%lld", (long long)expiresAt);
  SettingsRegistry::SetUserString(cacheKey, kAccessTokenExpiresName, expiry.c_str());
}

void StoreRefreshToken(const char* cacheKey, const char* token) {
  SettingsRegistry::SetSecureString(cacheKey, kRefreshTokenName, token);
}

void ForgetAccessToken(const char* cacheKey) {
  SettingsRegistry::DeleteUserValueAndSecure(cacheKey, kAccessTokenName);
  SettingsRegistry::DeleteUserValueAndSecure(cacheKey, kAccessTokenExpiresName);
}

void ForgetTokens(const char* cacheKey) {
  ForgetAccessToken(cacheKey);
  SettingsRegistry::DeleteUserValueAndSecure(cacheKey, kRefreshTokenName);
}

bool CachedTokenPassesTimeTest(const char* cacheKey) {
  LLongString token;
  ReadAccessToken(cacheKey, &token);
  // 1200 seconds left pass, 1199 do not. A missing expiry reads as 0, far in the past, and fails
  // too.
  if (!token.IsEmpty() &&
      ReadAccessTokenExpiry(cacheKey) - OAuthNowSeconds() > kTokenMinimumSecondsLeft)
    return true;
  ForgetAccessToken(cacheKey);
  return false;
}

namespace {

bool ListHasItem(const char* list, const char* item, size_t length) {
  for (const char* p = list; *p;) {
    const size_t itemLength = strcspn(p, " +");
    // Equal length and equal bytes make a whole-item match: "mail" is not found in "mail.read".
    if (itemLength == length && strncmp(p, item, length) == 0)
      return true;
    p += itemLength;
    if (*p)
      ++p;
  }
  return false;
}

}  // namespace

bool ScopesInclude(const char* granted, const char* scope) {
  // A scope of nothing but separators is refused here; the loop below would find no item missing
  // and return true.
  if (!granted || !scope || strspn(scope, " +") == strlen(scope))
    return false;
  for (const char* p = scope; *p;) {
    const size_t length = strcspn(p, " +");
    if (length > 0 && !ListHasItem(granted, p, length))
      return false;
    p += length;
    if (*p)
      ++p;
  }
  return true;
}
