/*
 * Reads the view settings from the registry and settles what a missing or unexpected value means
 * for each.
 */
#include "app/mainwindow/common/view_settings.h"

#include "core/settings/settings_registry.h"

namespace {

constexpr char kViewSettingsSection[] = "Settings";

}  // namespace

bool ViewSettingFlag(const char* name) {
  char value[SettingsRegistry::kValueSize] = {};
  SettingsRegistry::GetUserString(kViewSettingsSection, name, "", value);
  return value[0] != '\0' && value[0] != '0';
}

bool NotesPaneSetting() {
  char value[SettingsRegistry::kValueSize] = {};
  SettingsRegistry::GetUserString(kViewSettingsSection, "showtypepad", "", value);
  // An empty value counts as on here, unlike in ViewSettingFlag; a value such as "01" is off in
  // both.
  return value[0] != '0';
}

int ShowVideoSetting() {
  const int value = SettingsRegistry::GetUserInt(kViewSettingsSection, "showvideo", 2);
  return value == 0 || value == 1 ? value : 2;
}
