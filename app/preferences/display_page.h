#pragma once

#include <cstdint>

#include "app/preferences/preferences_page.h"

// The "Display" page: the time mode, the position and duration formats with the position's
// prefix and suffix, and the two extra list columns filled from dictation XML tags. Main thread
// only.
class DisplayPage : public PreferencesPage {
 public:
  DisplayPage() : PreferencesPage("optionsdisplay") {}

  static void CreateControls(LWindow* window, intptr_t x, intptr_t y, intptr_t unused);

  void OnInit() override;
  bool CanOK() override;
};
