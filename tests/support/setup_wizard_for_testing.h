#pragma once

#include "core/settings/settings_registry.h"

namespace tarvel::test {

// Before a test starts the program on its fresh HOME: the first start then runs its set-up without
// the set-up wizard, which nobody would answer, and opens the main window at once.
inline void SkipSetupWizardForTesting() {
  SettingsRegistry::SetUserString("Settings", "ShowSetupWizard", "0");
}

}  // namespace tarvel::test
