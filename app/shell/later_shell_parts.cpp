/*
 * Reports that no survey launch was served and shows nothing.
 */
#include "app/shell/later_shell_parts.h"

bool RunScheduledSurvey() {
  return false;
}

void RunLikeSurvey() {}
