/*
 * Maps each sign-in setting to its name in the settings store, its default and whether it is
 * secret. Reads and writes both look up the same table row, so a value is read back from the store
 * it was written to, the secure one or the plain one. Endpoint addresses are put together from a
 * host setting at each call, so a changed host takes effect with the next request.
 */
#include "transfer/oauth/oauth_settings.h"

#include "core/settings/settings_registry.h"

namespace {

// `secret` picks the secure functions of the registry for both reading and writing; changing it
// for a row would leave values already stored where they are no longer looked for.
struct Entry {
  OAuthSetting which;
  const char* name;
  const char* defaultValue;
  bool secret;
};

// The program's client registrations with Microsoft and Google, and the providers' published hosts.
constexpr Entry kEntries[] = {
    {OAuthSetting::kMicrosoftClientId, "MicrosoftClientId", "5e0d7a0c-3f1b-4c62-9a8e-2b7d64c1f0a9",
     false},
    {OAuthSetting::kMicrosoftClientSecret, "MicrosoftClientSecret",
     "Qm8~tV2.xR7_kL4nW9pZ3hB6jD1fG5sY0cE8aU2i", true},
    {OAuthSetting::kGoogleClientId, "GoogleClientId",
     "318406275913-4k7qd2m9c1v8x5t0b3n6h7j2p9r4w1za.apps.googleusercontent.com", false},
    {OAuthSetting::kGoogleClientSecret, "GoogleClientSecret", "GOCSPX-r3Tq8vN1mZ5kW7yL0hJ", true},
    {OAuthSetting::kMicrosoftLoginHost, "MicrosoftLoginHost", "login.microsoftonline.com", false},
    {OAuthSetting::kMicrosoftGraphHost, "MicrosoftGraphHost", "graph.microsoft.com", false},
    {OAuthSetting::kGoogleAuthHost, "GoogleAuthHost", "accounts.google.com", false},
    {OAuthSetting::kGoogleTokenHost, "GoogleTokenHost", "oauth2.googleapis.com", false},
    {OAuthSetting::kGmailHost, "GmailHost", "gmail.googleapis.com", false},
};

// Every value of the enumeration has a row. A new one needs its row too, as an unlisted value
// would get the first row.
const Entry& EntryOf(OAuthSetting which) {
  for (const Entry& entry : kEntries) {
    if (entry.which == which)
      return entry;
  }
  return kEntries[0];
}

}  // namespace

const char* OAuthSettingName(OAuthSetting which) {
  return EntryOf(which).name;
}

void GetOAuthSetting(OAuthSetting which, LLongString* out) {
  const Entry& entry = EntryOf(which);
  if (entry.secret) {
    SettingsRegistry::GetSecureStringLong(kOAuthSettingsKey, entry.name, *out);
    // An empty stored text counts as none, so storing "" brings the default back.
    if (out->IsEmpty())
      out->AssignCString(entry.defaultValue);
    return;
  }
  (void)SettingsRegistry::GetStringLong(kSettingsCurrentUser, kOAuthSettingsKey, entry.name,
                                        entry.defaultValue, *out);
  if (out->IsEmpty())
    out->AssignCString(entry.defaultValue);
}

void SetOAuthSetting(OAuthSetting which, const char* value) {
  const Entry& entry = EntryOf(which);
  if (entry.secret)
    SettingsRegistry::SetSecureString(kOAuthSettingsKey, entry.name, value);
  else
    SettingsRegistry::SetUserString(kOAuthSettingsKey, entry.name, value);
}

void OAuthEndpoint(OAuthSetting host, const char* path, LLongString* url) {
  LLongString name;
  GetOAuthSetting(host, &name);
  url->AssignCString("https://");
  url->AppendString(name);
  url->Append(path);
}
