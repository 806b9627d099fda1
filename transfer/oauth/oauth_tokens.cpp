/*
 * Picks the token cache and the provider's flow by the name of the mail relay. A send first makes
 * sure of a token, which checks the cached one and refreshes it if the check fails, and then reads
 * it from the cache.
 */
#include "transfer/oauth/oauth_tokens.h"

#include <cstring>

#include "platform/result/operation_result.h"
#include "transfer/oauth/google_oauth.h"
#include "transfer/oauth/microsoft_oauth.h"
#include "transfer/oauth/oauth_settings.h"
#include "transfer/oauth/token_cache.h"

OAuthFamily OAuthFamilyOfRelay(const char* relayHost) {
  if (!relayHost)
    return OAuthFamily::kNone;
  // Case counts here: "SMTP.office365.com" belongs to no family.
  if (strcmp(relayHost, kOutlookRelayHost) == 0 || strcmp(relayHost, kOffice365RelayHost) == 0)
    return OAuthFamily::kMicrosoft;
  if (strcmp(relayHost, kGmailRelayHost) == 0)
    return OAuthFamily::kGmail;
  return OAuthFamily::kNone;
}

int EnsureOAuthToken(LWaitInterface* wait, const char* relayHost) {
  switch (OAuthFamilyOfRelay(relayHost)) {
    case OAuthFamily::kMicrosoft: {
      const int check = CheckMicrosoftToken(wait);
      // Only a failed check leads to a refresh. Done means the cached token will do, and a cancel
      // must end the send rather than start another request.
      if (check != kResultFailed)
        return check;
      return RefreshMicrosoftToken(wait, kMicrosoftSmtpScope, check);
    }
    case OAuthFamily::kGmail: {
      const int check = CheckGoogleToken(wait, kGmailAuthCacheKey);
      if (check != kResultFailed)
        return check;
      return RefreshGoogleToken(wait, kGmailAuthCacheKey, kGmailSendScope);
    }
    case OAuthFamily::kNone:
      break;
  }
  return kResultFailed;
}

// Reads the cache without looking at the expiry time, so EnsureOAuthToken has to succeed first.
void GetOAuthAccessToken(const char* relayHost, LLongString* token) {
  token->Empty();
  switch (OAuthFamilyOfRelay(relayHost)) {
    case OAuthFamily::kMicrosoft:
      ReadAccessToken(kMicrosoftAuthKey, token);
      break;
    case OAuthFamily::kGmail:
      ReadAccessToken(kGmailAuthCacheKey, token);
      break;
    case OAuthFamily::kNone:
      break;
  }
}
