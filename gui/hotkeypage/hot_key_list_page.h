#pragma once

#include <cstdint>

#include "gui/keys/key.h"
#include "gui/sheets/property_page.h"
#include "gui/window/window.h"

namespace appkit {
class View;
}

// Controls of the hot-key settings page.
constexpr int kHotKeysEnabledId = 17600;
constexpr int kHotKeyListId = 17602;
constexpr int kHotKeyListControl2Id = 17604;
constexpr int kHotKeySingleRowId = 17605;
constexpr int kHotKeyAnyRowId = 17606;
constexpr int kHotKeyListControl3Id = 17607;
constexpr int kHotKeyNameId = 103;
constexpr uint32_t kCaptureKeyCommand = 104;

// The key stored in hot-key entry `entry` (its "Key"; 0 when empty).
LKey ReadHotKey(int entry);

// Runs the "Press Key" dialog over the window of `parentView`; the key the user presses is written
// to `key`. True when `key` is not 0 afterwards.
bool RunPressKeyDialog(appkit::View* parentView, LKey& key);

// The "Change Hot-Key Command" dialog's least form: a field with the entry's command number; OK
// stores the number as the entry's "Command" before ending with 'ok  '.
class ChangeHotKeyCommandDialog : public LWindow {
 public:
  ChangeHotKeyCommandDialog(const LKey& key, int entry) : key_(key), entry_(entry) {}
  void OnInit() override;
  bool CanOK() override;
  // The entry's key, for the dialog's text.
  const LKey& key() const { return key_; }

 private:
  LKey key_;
  int entry_;
};

// The hot-key settings page (a page of the preferences sheet): the dialogs it runs and its
// enabling rule. Filling the list is the job of a derived page (FillList). Main thread only.
class HotKeyListPage : public LPropertyPage {
 public:
  void OnCommand(uint32_t command, uint64_t extra) override;
  // Lets the user press a key; a captured key is kept and its name shown in control 103.
  void CaptureKey();
  // Changes the command of hot-key entry `entry`; OK fills the list again.
  void ChangeCommand(int entry);
  void UpdateControls();
  void ReleaseList();
  const LKey& capturedKey() const { return capturedKey_; }

 protected:
  virtual void FillList() {}

 private:
  LKey capturedKey_;
};
