#pragma once

#include "core/text/long_string.h"
#include "core/threads/wait_interface.h"

// The tokens a send needs, by mail relay: the Microsoft relays use the "MicrosoftAuth" cache and
// the SMTP scope, the Gmail relay the "GmailAuthCache" cache and the Gmail scope. Sending never
// opens a sign-in window: tokens are first obtained interactively, then refreshed silently.
// Results: 0 done, 1 cancelled, 2 failed. Runs on the caller's thread.

// The relays known by host name (exact comparison).
inline constexpr char kOutlookRelayHost[] = "smtp-mail.outlook.com";
inline constexpr char kOffice365RelayHost[] = "smtp.office365.com";
inline constexpr char kGmailRelayHost[] = "smtp.gmail.com";

enum class OAuthFamily { kNone, kMicrosoft, kGmail };

OAuthFamily OAuthFamilyOfRelay(const char* relayHost);

// 0 when a usable token is cached or was refreshed (the check's cancel, 1, as it stands); 2 for a
// relay of no family.
[[nodiscard]] int EnsureOAuthToken(LWaitInterface* wait, const char* relayHost);
// The cached access token of the relay's family; empty when none.
void GetOAuthAccessToken(const char* relayHost, LLongString* token);
