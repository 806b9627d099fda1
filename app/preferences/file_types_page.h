#pragma once

#include <cstdint>

#include "app/preferences/preferences_page.h"

// The "File Types" page: the buttons that open the dialogs for the stored default formats of raw
// and VOX files. It keeps no settings of its own. Main thread only.
class FileTypesPage : public PreferencesPage {
 public:
  FileTypesPage() : PreferencesPage("optionsfiletypes") {}

  static void CreateControls(LWindow* window, intptr_t x, intptr_t y, intptr_t unused);

  void OnCommand(uint32_t command, uint64_t extraDetail) override;
};
