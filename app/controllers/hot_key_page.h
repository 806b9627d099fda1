#pragma once

#include <cstdint>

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

 private:
  const char* const* names_;
  int count_;
};
