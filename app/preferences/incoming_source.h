#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/settings/settings_registry.h"
#include "transfer/intake/incoming_sections.h"

class LWindow;
struct StoreSettings;

// Receive methods, as the receive-method option pages number them. The settings value "Type"
// runs the other way round (0 folder, 1 FTP, 2 dictation server).
inline constexpr uint32_t kReceiveFromServer = 0;
inline constexpr uint32_t kReceiveFromFtp = 1;
inline constexpr uint32_t kReceiveFromFolder = 2;

// The dictation server's settings of a source.
struct IncomingServerSettings {
  char address[SettingsRegistry::kValueSize] = {};
  int port = 99;
  bool secure = false;
  char loginEmail[SettingsRegistry::kValueSize] = {};
  char loginPassword[SettingsRegistry::kValueSize] = {};
};

// One receive source while its dialog is open: the method and the fields of every method. The
// FTP password is kept in the settings only scrambled.
struct IncomingSource {
  uint32_t method = kReceiveFromFolder;
  IncomingServerSettings server;
  char ftpServer[SettingsRegistry::kValueSize] = {};
  bool ftpSecure = false;
  bool ftpLogin = true;  // false: anonymous
  char userName[SettingsRegistry::kValueSize] = {};
  char password[SettingsRegistry::kValueSize] = {};
  char directory[SettingsRegistry::kValueSize] = "/";
  char folder[SettingsRegistry::kValueSize] = {};

  // Reads the record from `section`; values that are missing keep their defaults.
  void Load(const char* section);
  // Writes every field to `section`.
  void Save(const char* section) const;
};

// The option pages of the receive methods (choice, server, FTP, folder) on one record, made by
// the transfer subsystem. Main thread only.
class ReceiveMethodPages {
 public:
  virtual ~ReceiveMethodPages() = default;
  // Builds the pages inside `parent` at `frame` (the parent's points) and loads their controls.
  virtual void Create(LWindow* parent, int x, int y, int width, int height) = 0;
  // Checks the chosen method's page and stores the method and its fields in the record; false
  // (with the message shown at the offending control) keeps the dialog open.
  virtual bool Validate() = 0;
  virtual void Destroy() = 0;
};

// What the incoming sources need of the transfer subsystem: the receive-method option pages and
// the dictation-server settings of a section. The subsystem installs its implementation at
// start-up; without one the option pages say that the methods are missing and refuse, and a
// section has no server settings. Main thread only.
class ReceiveMethodOptions {
 public:
  static void Install(ReceiveMethodOptions* options);
  static ReceiveMethodOptions* Installed();

  // The pages on `record`, the source of `section`, for the dialog `owner`.
  virtual std::unique_ptr<ReceiveMethodPages> MakePages(LWindow* owner,
                                                        const char* section,
                                                        IncomingSource* record) = 0;
  virtual void LoadServer(const char* section, IncomingServerSettings* server) = 0;
  virtual void SaveServer(const char* section, const IncomingServerSettings& server) = 0;
  virtual void DeleteServer(const char* section) = 0;

 protected:
  ~ReceiveMethodOptions() = default;
};

// The pages of ReceiveMethodOptions, or those that say the methods are missing.
std::unique_ptr<ReceiveMethodPages> MakeReceiveMethodPages(LWindow* owner,
                                                           const char* section,
                                                           IncomingSource* record);

// Makes `section` a free slot before a source is set up in it: "Type" -1, and the server
// settings, the method fields, the loading mode and the file types deleted.
void ClearIncomingSection(const char* section);

// Writes "Enabled" "1" or "0" for every type of the table, by whether its extension is in
// `extensions` (any case), under "<section>\FileTypeList/<name>"; deletes "FileTypes".
void SaveIncomingFileTypes(const StoreSettings& store,
                           const char* section,
                           const std::vector<std::string>& extensions);
