#pragma once

#include <cstdint>

#include "app/preferences/preferences_page.h"

// The "Disk Usage" page: the age after which finished dictations are deleted, the low-disk
// warning level and the data folder (which takes effect at the next start). Main thread only.
class DiskUsagePage : public PreferencesPage {
 public:
  DiskUsagePage() : PreferencesPage("optionsdiskusage") {}

  static void CreateControls(LWindow* window, intptr_t x, intptr_t y, intptr_t unused);

  void OnInit() override;
  void OnCommand(uint32_t command, uint64_t extraDetail) override;
  // The data folder must exist and be writable.
  bool CanOK() override;
};
