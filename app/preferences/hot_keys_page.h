#pragma once

#include <cstdint>

#include "gui/hotkeypage/hot_key_list_page.h"

// The "Hot-Keys" page: system-wide hot keys on and off and the list of assigned keys with Add,
// Change, Delete and "Set defaults...". The list and the entry dialogs belong to the hot-key
// subsystem (LHotKeyPageServices); the page writes the default set itself. Main thread only.
class HotKeysPage : public HotKeyListPage {
 public:
  static void CreateControls(LWindow* window, intptr_t x, intptr_t y, intptr_t unused);

  void OnInit() override;
  void OnDestroy() override;
  void UpdateUI() override;
  void OnCommand(uint32_t command, uint64_t extraDetail) override;
  // Writes "Hotkey" "Enabled"; the page never refuses.
  bool CanOK() override;
  // Opens the online help article on hot keys.
  void OnHelp(uint32_t command) override;

 protected:
  void FillList() override;

 private:
  // The entry of the selected row; -1 without a selection.
  int SelectedEntry();
  void SetDefaults();
};
