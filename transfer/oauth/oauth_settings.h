#pragma once

#include "core/text/long_string.h"

// Where the sign-in flows go and who they say they are: the providers' hosts and the program's
// client registrations, read from the section "OAuth" of the settings store, with the published
// hosts and the program's own registrations as defaults. A host value is "name[:port]"; tests
// point them at a local peer. The client secrets are kept scrambled. Any thread.

inline constexpr char kOAuthSettingsKey[] = "OAuth";

enum class OAuthSetting {
  kMicrosoftClientId,
  kMicrosoftClientSecret,
  kGoogleClientId,
  kGoogleClientSecret,
  kMicrosoftLoginHost,  // the Microsoft identity platform
  kMicrosoftGraphHost,  // Microsoft Graph, for the token's live check
  kGoogleAuthHost,      // Google's authorization page
  kGoogleTokenHost,     // Google's token endpoint
  kGmailHost,           // the Gmail interface
};

// The value in effect (the stored one, else the default).
void GetOAuthSetting(OAuthSetting which, LLongString* out);
// Stores `value` (scrambled for the secrets).
void SetOAuthSetting(OAuthSetting which, const char* value);
// The settings value name of `which`.
const char* OAuthSettingName(OAuthSetting which);

// The scopes the senders ask for.
inline constexpr char kMicrosoftSmtpScope[] = "https://outlook.office.com/SMTP.Send offline_access";
inline constexpr char kGmailSendScope[] = "https://www.googleapis.com/auth/gmail.send";

// The loopback address the providers send the browser back to; the listener's port is added when
// a sign-in starts, so the registrations must allow loopback redirects on any port.
inline constexpr char kLoopbackRedirectAddress[] = "http://127.0.0.1";

// "https://" + the host of `host` + `path`.
void OAuthEndpoint(OAuthSetting host, const char* path, LLongString* url);
