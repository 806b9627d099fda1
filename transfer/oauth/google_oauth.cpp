/*
 * Gets, renews and checks Google access tokens, keeping them in a cache entry that the caller
 * names. A sign-in starts with the authorize address and ends with the exchange of its code, which
 * stores the access token, the refresh token and the scopes. Later refreshes read back that
 * refresh token and those scopes, and replace only the access token. Both token requests share one
 * form body layout and one POST helper, and nothing is stored until the reply has been checked.
 */
#include "transfer/oauth/google_oauth.h"

#include "core/settings/settings_registry.h"
#include "core/text/url_escape.h"
#include "platform/result/operation_result.h"
#include "transfer/oauth/http11_request.h"
#include "transfer/oauth/oauth_clock.h"
#include "transfer/oauth/oauth_settings.h"
#include "transfer/oauth/oauth_timeouts.h"
#include "transfer/oauth/token_cache.h"
#include "transfer/oauth/token_reply.h"

namespace {

// "&client_id=...&client_secret=..." of every token request.
void AppendClient(LLongString* body) {
  // Both fields begin with "&", so the body must already hold its first field. The values are
  // form-encoded so that a "&" or "=" in them cannot start another field.
  LLongString value;
  body->Append("&client_id=");
  GetOAuthSetting(OAuthSetting::kGoogleClientId, &value);
  AppendFormEncoded(body, value.c_str());
  body->Append("&client_secret=");
  GetOAuthSetting(OAuthSetting::kGoogleClientSecret, &value);
  AppendFormEncoded(body, value.c_str());
}

// Returns the request's own result, so cancelled and failed stay apart. A status outside 200 to
// 299 counts as failed and its text is not read, so callers learn nothing of the server's reason.
int PostToTokenEndpoint(LWaitInterface* wait, const LLongString& body, LLongString* reply) {
  LLongString url;
  OAuthEndpoint(OAuthSetting::kGoogleTokenHost, kGoogleTokenPath, &url);
  return Http11Request(wait, "POST", url.c_str(), body.c_str(), nullptr, nullptr, kFormContentType,
                       GetOAuthTimeouts().googleTokenMs, reply);
}

}  // namespace

int CheckGoogleToken(LWaitInterface* wait, const char* cacheKey) {
  if (wait) {
    wait->SetStatusText("Validating Access Token", 0);
    // Asked before the time test, because that test can remove the token and a cancelled check
    // must leave the cache alone.
    if (wait->IsCancelled())
      return kResultCancelled;
  }
  return CachedTokenPassesTimeTest(cacheKey) ? kResultDone : kResultFailed;
}

int RefreshGoogleToken(LWaitInterface* wait, const char* cacheKey, const char* scope) {
  LLongString granted, refreshToken;
  (void)SettingsRegistry::GetStringLong(kSettingsCurrentUser, cacheKey, kScopesName, "", granted);
  ReadRefreshToken(cacheKey, &refreshToken);
  // Without the wanted scope a refresh could only bring a token that lacks it, so the caller is
  // told to fail here and no request is made.
  if (!ScopesInclude(granted.c_str(), scope) || refreshToken.IsEmpty())
    return kResultFailed;
  if (wait) {
    wait->SetStatusText("Retrieving Access Token...", 0);
    wait->SetProgress(0);
  }
  LLongString body, reply;
  body.AssignCString("refresh_token=");
  AppendFormEncoded(&body, refreshToken.c_str());
  AppendClient(&body);
  body.Append("&grant_type=refresh_token");
  // Taken before the request, so time spent waiting shortens the stored life. Asked at 1000 with a
  // life of 3600, the token ends at 4600 even when the reply comes at 1010.
  const int64_t requestedAt = OAuthNowSeconds();
  const int result = PostToTokenEndpoint(wait, body, &reply);
  // Nothing has been written yet, so the earlier access token stays cached after a failure or a
  // cancel.
  if (result != kResultDone)
    return result;
  OAuthTokenReply tokens;
  if (!ParseTokenReply(reply.c_str(), &tokens) || tokens.accessToken.IsEmpty() ||
      !tokens.hasExpiresIn)
    return kResultFailed;
  // A life of 0 is read as "no expiry given" and replaced by the long one; stored as it is, the
  // token would end at the moment it was asked for.
  const int64_t life = tokens.expiresIn == 0 ? kGoogleTokenWithoutExpirySeconds : tokens.expiresIn;
  StoreAccessToken(cacheKey, tokens.accessToken.c_str(), requestedAt + life);
  return kResultDone;
}

void BuildGoogleAuthorizeUrl(const char* scope,
                             const char* redirect,
                             const char* state,
                             const char* challenge,
                             LLongString* url) {
  LLongString clientId;
  GetOAuthSetting(OAuthSetting::kGoogleClientId, &clientId);
  // Writes the host and path into `url` first; everything after is appended to it.
  OAuthEndpoint(OAuthSetting::kGoogleAuthHost, kGoogleAuthorizePath, url);
  url->Append("?client_id=");
  AppendFormEncoded(url, clientId.c_str());
  url->Append("&redirect_uri=");
  AppendFormEncoded(url, redirect);
  url->Append("&response_type=code&include_granted_scopes=true&scope=");
  AppendFormEncoded(url, scope);
  url->Append("&state=");
  AppendFormEncoded(url, state);
  url->Append("&code_challenge=");
  AppendFormEncoded(url, challenge);
  // S256 tells the server that the challenge is the SHA-256 hash of the verifier, so the caller
  // must pass the hash here and keep the verifier itself for ExchangeGoogleCode.
  url->Append("&code_challenge_method=S256");
}

// Trades the code for tokens. `redirect` must equal the one in the authorize address, and
// `verifier` must be the text behind its challenge, or the server refuses the code.
int ExchangeGoogleCode(LWaitInterface* wait,
                       const char* cacheKey,
                       const char* scope,
                       const char* code,
                       const char* redirect,
                       const char* verifier,
                       const char** failureText) {
  *failureText = nullptr;
  LLongString body, reply;
  body.AssignCString("code=");
  AppendFormEncoded(&body, code);
  AppendClient(&body);
  body.Append("&redirect_uri=");
  AppendFormEncoded(&body, redirect);
  body.Append("&grant_type=authorization_code&code_verifier=");
  AppendFormEncoded(&body, verifier);
  const int64_t requestedAt = OAuthNowSeconds();
  const int result = PostToTokenEndpoint(wait, body, &reply);
  // A cancel leaves `*failureText` null, so there is no failure for the caller to show.
  if (result == kResultCancelled)
    return result;
  if (result != kResultDone) {
    *failureText = kUnableToPostAuthorization;
    return kResultFailed;
  }
  OAuthTokenReply tokens;
  // Stricter than a refresh: the reply must also bring a refresh token, since RefreshGoogleToken
  // cannot work without one.
  if (!ParseTokenReply(reply.c_str(), &tokens) || tokens.accessToken.IsEmpty() ||
      !tokens.hasExpiresIn || tokens.refreshToken.IsEmpty()) {
    *failureText = kTokensNotValid;
    return kResultFailed;
  }
  StoreAccessToken(cacheKey, tokens.accessToken.c_str(), requestedAt + tokens.expiresIn);
  StoreRefreshToken(cacheKey, tokens.refreshToken.c_str());
  // Scopes are stored with "+" between them, so "a b" becomes "a+b". RefreshGoogleToken reads this
  // text back to decide whether a scope was granted.
  LLongString scopes(scope);
  for (uint64_t i = 0; i < scopes.length; ++i) {
    if (scopes.data[i] == ' ')
      scopes.data[i] = '+';
  }
  SettingsRegistry::SetUserString(cacheKey, kScopesName, scopes.c_str());
  return kResultDone;
}
