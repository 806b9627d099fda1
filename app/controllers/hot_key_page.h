#pragma once

#include <cstdint>
#include <vector>

#include "app/preferences/hot_key_page_services.h"

// The hot-key subsystem's side of the "Hot-Keys" page: its list filled from the hot-key store,
// the Change dialog (HotKeyDialog), deleting entries, and the function-key question when the page
// is accepted. Start-up installs one (LHotKeyPageServices::Install). Main thread only.
class HotKeyPage : public LHotKeyPageServices {
 public:
  // `names` are the `count` hot-key command names by index (static data).
  HotKeyPage(const char* const* names, int count) : names_(names), count_(count) {}

  void FillList(HotKeyListPage& page, const char* const* names, int count) override;
  bool RunEntryDialog(HotKeyListPage& page, int entry) override;
  void DeleteSelected(HotKeyListPage& page) override;
  // Asks whether function keys should work as standard function keys (unless the user said not
  // to ask again) and keeps the answer's check box.
  void Apply(HotKeyListPage& page) override;

  // The keys the Change dialog refuses as in use, ended by 0: every key equivalent of the main
  // menu, and the keys that open the menus (F10 and Ctrl+F2 the menu strip, Shift+F10 a context
  // menu, Alt with a title's letter that title's menu).
  static std::vector<uint32_t> ReservedKeys();

 private:
  const char* const* names_;
  int count_;
};
