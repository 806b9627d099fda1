#include "app/shell/later_shell_parts.h"

#include "app/mainwindow/chrome/main_window.h"
#include "app/mainwindow/dialog/main_dialog.h"
#include "core/settings/settings_registry.h"

bool RunFirstRunSetup() {
  // The main window writes "FirstRun" = "1" after its first set-up.
  char firstRun[SettingsRegistry::kValueSize] = {};
  SettingsRegistry::GetUserString(kMainSettingsKey, "FirstRun", "", firstRun);
  if (firstRun[0] == '\0' || firstRun[0] == '0')
    MainDialog::SetUpFileTypesAndDefaultHotKeys();
  return true;
}

void FixDockTile() {}

void InstallRelatedPrograms(uint32_t /*mask*/) {}

void InstallCrashExceptionPort() {}

void RunCrashHandlerProcess() {}

void AskAboutLastRunCrash(LMainWindow& /*window*/) {}

bool BackgroundVersionCheck(bool /*osCheckRequired*/) {
  return true;
}

bool RunScheduledSurvey() {
  return false;
}

void RunLikeSurvey() {}
