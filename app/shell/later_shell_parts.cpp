#include "app/shell/later_shell_parts.h"

#include "app/mainwindow/chrome/main_window.h"

bool BackgroundVersionCheck(bool /*osCheckRequired*/) {
  return true;
}

bool RunScheduledSurvey() {
  return false;
}

void RunLikeSurvey() {}
