/*
 * Moves one receive source between the settings registry and an IncomingSource record, and keeps
 * the hook through which the transfer subsystem adds its part. Load and Save use the same value
 * names in one section; the server fields pass through the installed ReceiveMethodOptions and are
 * left alone when there is none. That pointer is the state shared here, so Install has to run
 * before anything that should reach the subsystem. File types and loading mode are not in the
 * record, which is why clearing a section and saving its types are functions of their own.
 */
#include "app/preferences/incoming_source.h"

#include <strings.h>

#include <cstdio>
#include <cstdlib>

#include "core/settings/settings_key.h"
#include "core/settings/settings_registry.h"
#include "dictation/record/store_settings.h"
#include "gui/byid/control_access.h"
#include "gui/byid/control_creation.h"
#include "gui/messages/bubble_tips.h"
#include "gui/window/window.h"

namespace {

constexpr char kFtpPasswordName[] = "Password";
constexpr char kOldFileTypesName[] = "FileTypes";
constexpr char kFileTypeEnabledName[] = "Enabled";

ReceiveMethodOptions* g_receiveMethodOptions = nullptr;

// Flags of a source section: on when set and neither empty nor "0".
bool ReadSourceFlag(const char* section, const char* name) {
  char value[SettingsRegistry::kValueSize];
  SettingsRegistry::GetUserString(section, name, "", value);
  // The whole text is compared, so "00" and "no" count as on.
  return value[0] && !(value[0] == '0' && value[1] == '\0');
}

void ReadSourceText(const char* section,
                    const char* name,
                    char (&out)[SettingsRegistry::kValueSize]) {
  // Read into a local buffer first, so that `out` keeps its default, such as "/" for the
  // directory, when GetUserString returns false.
  char value[SettingsRegistry::kValueSize];
  if (SettingsRegistry::GetUserString(section, name, "", value))
    std::snprintf(out, sizeof out, "%s", value);
}

std::string FileTypeListKey(const char* section) {
  return std::string(section) + "\\FileTypeList";
}

// The option pages when no transfer subsystem is installed: a note in their area, and a refusal.
class MissingReceiveMethodPages : public ReceiveMethodPages {
 public:
  void Create(LWindow* parent, int x, int y, int width, int /*height*/) override {
    // Kept for Validate, which needs a window to show its bubble on.
    parent_ = parent;
    CreateStaticText(parent, kNoteId, kMissingText, LStaticTextFormat{}, x, y, width, 21);
  }
  bool Validate() override {
    if (parent_)
      ::ShowBubbleTip(parent_, &parent_->bubbleTip, kNoteId, kMissingText);
    return false;
  }
  void Destroy() override {}

 private:
  static constexpr int kNoteId = 27601;
  static constexpr char kMissingText[] = "The receive methods are not installed.";
  LWindow* parent_ = nullptr;
};

}  // namespace

void IncomingSource::Load(const char* section) {
  // A missing value gives -1 and opens as the folder method, as do 0 and unknown numbers such as
  // 7.
  switch (SettingsRegistry::GetUserInt(section, kIncomingSourceTypeName, -1)) {
    case 1:
      method = kReceiveFromFtp;
      break;
    case 2:
      method = kReceiveFromServer;
      break;
    default:
      method = kReceiveFromFolder;
      break;
  }
  if (ReceiveMethodOptions* options = ReceiveMethodOptions::Installed())
    options->LoadServer(section, &server);
  ReadSourceText(section, "FTPServer", ftpServer);
  ftpSecure = ReadSourceFlag(section, "FTPSecure");
  // Stored the other way round: a missing, empty or "0" "FTPAnonymous" means that a login is used.
  ftpLogin = !ReadSourceFlag(section, "FTPAnonymous");
  ReadSourceText(section, "UserName", userName);
  SettingsRegistry::GetSecureString(section, kFtpPasswordName, password);
  if (!password[0])  // an older version kept it in plain text; Save moves it to the twin
    ReadSourceText(section, kFtpPasswordName, password);
  ReadSourceText(section, "Dir", directory);
  ReadSourceText(section, "Folder", folder);
}

void IncomingSource::Save(const char* section) const {
  // Stays "-1", the mark ClearIncomingSection gives a free slot, when the method is none of the
  // three.
  const char* type = "-1";
  switch (method) {
    case kReceiveFromServer:
      type = "2";
      break;
    case kReceiveFromFtp:
      type = "1";
      break;
    case kReceiveFromFolder:
      type = "0";
      break;
    default:
      break;
  }
  SettingsRegistry::SetUserString(section, kIncomingSourceTypeName, type);
  if (ReceiveMethodOptions* options = ReceiveMethodOptions::Installed())
    options->SaveServer(section, server);
  SettingsRegistry::SetUserString(section, "FTPServer", ftpServer);
  SettingsRegistry::SetUserString(section, "FTPSecure", ftpSecure ? "1" : "0");
  SettingsRegistry::SetUserString(section, "FTPAnonymous", ftpLogin ? "0" : "1");
  SettingsRegistry::SetUserString(section, "UserName", userName);
  // Only the scrambled twin holds the password; a plain value of an older version goes.
  SettingsRegistry::DeleteValue(kSettingsCurrentUser, section, kFtpPasswordName);
  SettingsRegistry::SetSecureString(section, kFtpPasswordName, password);
  SettingsRegistry::SetUserString(section, "Dir", directory);
  SettingsRegistry::SetUserString(section, "Folder", folder);
}

void ReceiveMethodOptions::Install(ReceiveMethodOptions* options) {
  // Only the pointer is kept, so the object must outlive its use here; null takes the subsystem
  // out again.
  g_receiveMethodOptions = options;
}

ReceiveMethodOptions* ReceiveMethodOptions::Installed() {
  return g_receiveMethodOptions;
}

std::unique_ptr<ReceiveMethodPages> MakeReceiveMethodPages(LWindow* owner,
                                                           const char* section,
                                                           IncomingSource* record) {
  if (ReceiveMethodOptions* options = ReceiveMethodOptions::Installed())
    return options->MakePages(owner, section, record);
  return std::make_unique<MissingReceiveMethodPages>();
}

void ClearIncomingSection(const char* section) {
  SettingsRegistry::SetUserString(section, kIncomingSourceTypeName, "-1");
  if (ReceiveMethodOptions* options = ReceiveMethodOptions::Installed())
    options->DeleteServer(section);
  for (const char* name : {"Folder", "FTPSecure", "FTPServer", "UserName", "Dir",
                           kIncomingLoadModeName, kIncomingCheckIntervalName, kOldFileTypesName})
    SettingsRegistry::DeleteValue(kSettingsCurrentUser, section, name);
  // The password can exist in plain and in scrambled form; this call removes both.
  SettingsRegistry::DeleteUserValueAndSecure(section, kFtpPasswordName);
  DeleteSettingsKey(FileTypeListKey(section).c_str());
}

void SaveIncomingFileTypes(const StoreSettings& store,
                           const char* section,
                           const std::vector<std::string>& extensions) {
  const std::string listKey = FileTypeListKey(section);
  for (const StoreFileType& type : store.fileTypes) {
    // Every type of the table gets a value, so an empty `extensions` writes "0" for all of them
    // instead of leaving them missing.
    bool enabled = false;
    for (const std::string& extension : extensions)
      enabled = enabled || strcasecmp(extension.c_str(), type.extension) == 0;
    // For section "Incoming0" and type "WAV" the key is "Incoming0\FileTypeList/WAV"; readers must
    // use the same mix of separators.
    const std::string key = listKey + "/" + type.name;
    SettingsRegistry::SetUserString(key.c_str(), kFileTypeEnabledName, enabled ? "1" : "0");
  }
  SettingsRegistry::DeleteValue(kSettingsCurrentUser, section, kOldFileTypesName);
}
