#pragma once

#include "core/settings/settings_registry.h"
#include "transfer/server/server_connection.h"

// The dictation-server settings of one receive source, as its section ("Incoming%d") of the
// current user's settings keeps them.
struct ServerSourceSettings {
  char address[SettingsRegistry::kValueSize] = {};
  int port = ServerConnection::kDefaultPort;
  bool tls = false;
  char email[SettingsRegistry::kValueSize] = {};
  char password[SettingsRegistry::kValueSize] = {};  // kept scrambled in the settings
};

// Reading and writing the five server keys of a source section, for the intake thread, the
// server options page and the log-on request. Stateless; any thread (the settings store guards
// itself).
class ServerOptions {
 public:
  static constexpr char kAddressName[] = "VelmoraServerAddress";
  static constexpr char kPortName[] = "VelmoraServerPort";
  static constexpr char kTlsName[] = "VelmoraServerSSLEnabled";
  static constexpr char kEmailName[] = "VelmoraLoginEmail";
  static constexpr char kPasswordName[] = "VelmoraLoginPassword";

  // Reads the settings of `section`; a missing value gives its default (an empty text, port 99,
  // TLS off; an empty TLS flag counts as off).
  static void Load(ServerSourceSettings* settings, const char* section);
  // Writes all five values; the password through the scrambled store.
  static void Save(const ServerSourceSettings& settings, const char* section);
  // Removes all five values.
  static void Delete(const char* section);
  // The server address of `section` into `out` (SettingsRegistry::kValueSize bytes).
  static void GetAddress(const char* section, char* out);
  // The connection of `settings`: address, port and TLS flag, no session.
  static void FillConnection(const ServerSourceSettings& settings, ServerConnection* connection);
};
