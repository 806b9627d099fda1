#include "app/shell/later_shell_parts.h"

bool RunFirstRunSetup() {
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
