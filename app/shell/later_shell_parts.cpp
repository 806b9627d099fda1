#include "app/shell/later_shell_parts.h"

#include "app/mainwindow/chrome/main_window.h"

void InstallCrashExceptionPort() {}

void RunCrashHandlerProcess() {}

void AskAboutLastRunCrash(LMainWindow& /*window*/) {}

bool RunScheduledSurvey() {
  return false;
}

void RunLikeSurvey() {}
