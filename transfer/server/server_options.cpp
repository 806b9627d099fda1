/*
 * Moves one receive source's server settings between three forms: named values in a section of the
 * user's settings, a ServerSourceSettings record, and a ServerConnection for requests. Load and
 * Save mirror each other, with the password going through the secure calls in both directions.
 * FillConnection then turns a loaded record into a connection that has no session.
 */
#include "transfer/server/server_options.h"

#include <cstdio>
#include <cstring>

void ServerOptions::Load(ServerSourceSettings* settings, const char* section) {
  *settings = ServerSourceSettings();
  (void)SettingsRegistry::GetUserString(section, kAddressName, "", settings->address);
  settings->port = SettingsRegistry::GetUserInt(section, kPortName, ServerConnection::kDefaultPort);
  char flag[SettingsRegistry::kValueSize];
  (void)SettingsRegistry::GetUserString(section, kTlsName, "", flag);
  // Only the exact text "1" turns TLS on; "true" or "01" reads as off.
  settings->tls = strcmp(flag, "1") == 0;
  (void)SettingsRegistry::GetUserString(section, kEmailName, "", settings->email);
  SettingsRegistry::GetSecureString(section, kPasswordName, settings->password);
}

void ServerOptions::Save(const ServerSourceSettings& settings, const char* section) {
  SettingsRegistry::SetUserString(section, kAddressName, settings.address);
  SettingsRegistry::SetUserInt(section, kPortName, settings.port);
  SettingsRegistry::SetUserString(section, kTlsName, settings.tls ? "1" : "0");
  SettingsRegistry::SetUserString(section, kEmailName, settings.email);
  SettingsRegistry::SetSecureString(section, kPasswordName, settings.password);
}

void ServerOptions::Delete(const char* section) {
  SettingsRegistry::DeleteValue(kSettingsCurrentUser, section, kAddressName);
  SettingsRegistry::DeleteValue(kSettingsCurrentUser, section, kPortName);
  SettingsRegistry::DeleteValue(kSettingsCurrentUser, section, kTlsName);
  SettingsRegistry::DeleteValue(kSettingsCurrentUser, section, kEmailName);
  // The password needs its own call because Save stored it through the secure store, not as a
  // plain value.
  SettingsRegistry::DeleteUserValueAndSecure(section, kPasswordName);
}

void ServerOptions::GetAddress(const char* section, char* out) {
  (void)SettingsRegistry::GetUserString(section, kAddressName, "", out);
}

void ServerOptions::FillConnection(const ServerSourceSettings& settings,
                                   ServerConnection* connection) {
  // The "%s" format keeps any percent sign in the address literal, and the size bound cuts a
  // longer address to 259 characters plus the terminator.
  snprintf(connection->host, sizeof connection->host, "%s", settings.address);
  connection->port = uint16_t(settings.port);
  connection->tls = settings.tls;
  // A session left from an earlier log-on must not be used with the newly filled address.
  connection->session.Release();
}
