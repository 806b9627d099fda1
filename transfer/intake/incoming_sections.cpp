/*
 * Builds a source's section name from its index and reads that section's values from the user's
 * settings, keeping nothing between calls.
 */
#include "transfer/intake/incoming_sections.h"

#include <cstdio>

#include "core/settings/settings_registry.h"

std::string IncomingSectionName(int index) {
  // "Incoming" and the longest int, "-2147483648", take 19 characters and the end mark, so 32
  // suffice.
  char name[32];
  std::snprintf(name, sizeof name, "Incoming%d", index);
  return name;
}

int IncomingSourceCount() {
  const int count =
      SettingsRegistry::GetUserInt(kIncomingSourcesSection, kIncomingSourceCountName, 0);
  return count > 0 ? count : 0;
}

int IncomingSourceType(const char* section) {
  // -1 equals none of the kIncomingType values; a default of 0 would make a source without a type
  // a folder.
  return SettingsRegistry::GetUserInt(section, kIncomingSourceTypeName, -1);
}

FtpSettings ReadIncomingFtpSettings(const char* section) {
  FtpSettings settings;
  // One buffer serves every key, so each value is copied into the settings before the next read.
  char value[SettingsRegistry::kValueSize];
  SettingsRegistry::GetUserString(section, kIncomingFtpServerName, "", value);
  settings.server.Copy(value);
  SettingsRegistry::GetUserString(section, kIncomingUserName, "", value);
  settings.user.Copy(value);
  SettingsRegistry::GetSecureString(section, kIncomingPasswordName, value);
  if (!value[0])
    SettingsRegistry::GetUserString(section, kIncomingPasswordName, "", value);
  settings.password.Copy(value);
  SettingsRegistry::GetUserString(section, kIncomingDirName, "", value);
  settings.folder.Copy(value);
  SettingsRegistry::GetUserString(section, kIncomingFtpSecureName, "", value);
  // Just an empty value or exactly "0" is off; "00" or "no" turns it on.
  settings.secure = value[0] && !(value[0] == '0' && value[1] == '\0');
  return settings;
}

std::string ReadIncomingFolder(const char* section) {
  char value[SettingsRegistry::kValueSize];
  SettingsRegistry::GetUserString(section, kIncomingFolderName, "", value);
  return value;
}
