/*
 * Keeps the Microsoft tokens in the cache usable by checking, refreshing or first obtaining them.
 * A refresh and a code exchange each start the same form body, add the fields of their grant and
 * hand it to one function that posts it, parses the JSON and stores the tokens. An interactive
 * sign-in begins with the authorize address built here and ends with the exchange. The refresh
 * reports its failure through the wait interface, while the exchange only hands the text back.
 */
#include "transfer/oauth/microsoft_oauth.h"

#include <cstring>

#include "core/text/url_escape.h"
#include "platform/result/operation_result.h"
#include "transfer/oauth/http_reply.h"
#include "transfer/oauth/http_with_headers.h"
#include "transfer/oauth/oauth_clock.h"
#include "transfer/oauth/oauth_settings.h"
#include "transfer/oauth/oauth_timeouts.h"
#include "transfer/oauth/token_cache.h"
#include "transfer/oauth/token_reply.h"

namespace {

// "client_id=...&client_secret=...&scope=..." of every token request.
void BeginTokenBody(const char* scope, LLongString* body) {
  // Each value is percent-encoded, so an "&" or "=" inside it cannot end its field. Callers append
  // the fields of their grant, each with its own leading "&".
  LLongString value;
  body->AssignCString("client_id=");
  GetOAuthSetting(OAuthSetting::kMicrosoftClientId, &value);
  AppendFormEncoded(body, value.c_str());
  body->Append("&client_secret=");
  GetOAuthSetting(OAuthSetting::kMicrosoftClientSecret, &value);
  AppendFormEncoded(body, value.c_str());
  body->Append("&scope=");
  AppendFormEncoded(body, scope);
}

// POSTs `body` to the token endpoint and stores what comes back. 2 with `*failureText` set when
// the request or its reply fails.
int RequestTokens(LWaitInterface* wait, const LLongString& body, const char** failureText) {
  LLongString url, reply;
  OAuthEndpoint(OAuthSetting::kMicrosoftLoginHost, kMicrosoftTokenPath, &url);
  // Taken before the request, so the time it needs shortens the stored life instead of lengthening
  // it: asked at 1000, answered at 1005 with 3600 seconds to live, the token is stored as expiring
  // at 4600.
  const int64_t requestedAt = OAuthNowSeconds();
  const int result =
      HttpPostWithHeaders(wait, url.c_str(), body.c_str(), nullptr,
                          GetOAuthTimeouts().microsoftTokenMs, kFormContentType, &reply);
  // A cancel leaves `*failureText` untouched, so callers that set it to null beforehand have
  // nothing to report.
  if (result == kResultCancelled)
    return result;
  if (result != kResultDone) {
    *failureText = kCouldNotRequestToken;
    return kResultFailed;
  }
  // `json` points into `reply`, which must stay unchanged until the parsing is over. The status is
  // dropped: an error reply fails below because it brings no usable token.
  const char* json = nullptr;
  (void)SplitHttpReply(reply, &json);
  OAuthTokenReply tokens;
  if (!ParseTokenReply(json, &tokens) || tokens.accessToken.IsEmpty() || !tokens.hasExpiresIn) {
    *failureText = kCouldNotParseToken;
    return kResultFailed;
  }
  StoreAccessToken(kMicrosoftAuthKey, tokens.accessToken.c_str(), requestedAt + tokens.expiresIn);
  // A reply may come without a refresh token; the cached one then stays for the next refresh.
  if (!tokens.refreshToken.IsEmpty())
    StoreRefreshToken(kMicrosoftAuthKey, tokens.refreshToken.c_str());
  return kResultDone;
}

}  // namespace

int CheckMicrosoftToken(LWaitInterface* wait) {
  // The time test comes first and spares a request for a token that is about to expire.
  if (!CachedTokenPassesTimeTest(kMicrosoftAuthKey))
    return kResultFailed;
  LLongString token, url, header, body;
  ReadAccessToken(kMicrosoftAuthKey, &token);
  OAuthEndpoint(OAuthSetting::kMicrosoftGraphHost, kMicrosoftGraphMePath, &url);
  header.AssignCString("Authorization: Bearer ");
  header.AppendString(token);
  const int result = HttpGetWithHeaders(wait, url.c_str(), header.c_str(), &body, nullptr);
  // Any failure of the request counts as a rejection, an unreachable host included. A cancel says
  // nothing about the token, so it stays cached.
  if (result == kResultFailed)
    ForgetAccessToken(kMicrosoftAuthKey);
  return result;
}

int RefreshMicrosoftToken(LWaitInterface* wait, const char* scope, int checkResult) {
  if (wait)
    wait->SetStatusText("Refreshing access token", 0);
  LLongString refreshToken;
  ReadRefreshToken(kMicrosoftAuthKey, &refreshToken);
  // Returns before the access token is dropped: with nothing to refresh from, the caller gets the
  // verdict of its own check back.
  if (refreshToken.IsEmpty())
    return checkResult;
  // Dropped before the request, so a refresh that fails or is cancelled cannot leave the old token
  // to be used by a send.
  ForgetAccessToken(kMicrosoftAuthKey);
  LLongString body;
  BeginTokenBody(scope, &body);
  body.Append("&refresh_token=");
  AppendFormEncoded(&body, refreshToken.c_str());
  body.Append("&grant_type=refresh_token");
  const char* failureText = nullptr;
  const int result = RequestTokens(wait, body, &failureText);
  if (failureText && wait)
    wait->ReportMessage(failureText);
  return result;
}

void BuildMicrosoftAuthorizeUrl(const char* scope,
                                const char* redirect,
                                const char* state,
                                const char* challenge,
                                LLongString* url) {
  // The later exchange must repeat `redirect` exactly, and must send the verifier whose SHA-256
  // digest, in base64url form, is `challenge`; the provider compares both before it gives out
  // tokens.
  LLongString clientId;
  GetOAuthSetting(OAuthSetting::kMicrosoftClientId, &clientId);
  OAuthEndpoint(OAuthSetting::kMicrosoftLoginHost, kMicrosoftAuthorizePath, url);
  url->Append("?client_id=");
  AppendFormEncoded(url, clientId.c_str());
  url->Append("&response_type=code&scope=");
  AppendFormEncoded(url, scope);
  url->Append("&response_mode=query&redirect_uri=");
  AppendFormEncoded(url, redirect);
  url->Append("&state=");
  AppendFormEncoded(url, state);
  url->Append("&code_challenge=");
  AppendFormEncoded(url, challenge);
  url->Append("&code_challenge_method=S256");
}

int ExchangeMicrosoftCode(LWaitInterface* wait,
                          const char* code,
                          const char* scope,
                          const char* redirect,
                          const char* verifier,
                          const char** failureText) {
  *failureText = nullptr;
  // strcspn gives the length before the first "#", or the whole length when there is none: "abc#x"
  // is cut to "abc".
  LLongString cut;
  cut.AppendBytes(code, strcspn(code, "#"));
  LLongString body;
  BeginTokenBody(scope, &body);
  body.Append("&code=");
  AppendFormEncoded(&body, cut.c_str());
  body.Append("&grant_type=authorization_code&redirect_uri=");
  AppendFormEncoded(&body, redirect);
  body.Append("&code_verifier=");
  AppendFormEncoded(&body, verifier);
  return RequestTokens(wait, body, failureText);
}
