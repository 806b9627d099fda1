#pragma once

#include "core/settings/settings_registry.h"

namespace tarvel::test {

// What the first start does with the welcome dictation that the program ships.
enum class FirstStartWelcome {
  kSkip,  // the first start counts as done: no welcome is copied into the list or played
  kPlay,  // as a new user meets it: the welcome is listed, selected and played
};

// Before a test starts the program on its fresh HOME: the first start then runs its set-up without
// the set-up wizard, which nobody would answer, and opens the main window at once. Unless asked
// for, the welcome dictation stays out of the way of what the test looks at: it would fill the
// list and play for half a minute.
inline void SkipSetupWizardForTesting(FirstStartWelcome welcome = FirstStartWelcome::kSkip) {
  SettingsRegistry::SetUserString("Settings", "ShowSetupWizard", "0");
  if (welcome == FirstStartWelcome::kSkip)
    SettingsRegistry::SetUserString("Settings", "FirstRun", "1");
}

}  // namespace tarvel::test
