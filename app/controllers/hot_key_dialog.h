#pragma once

#include <cstdint>

#include "gui/dialogs/template_dialog_window.h"
#include "gui/keys/key.h"

// The "Change Hot-Key Command" dialog: the key of one hot-key entry (captured with "Change...")
// and its command from a pull-down of the command names. OK checks the choice and stores it in
// the hot-key store; a refused choice is shown as a bubble tip and nothing is written. Made on
// the stack by its caller; main thread only.
class HotKeyDialog : public LTemplateDialogWindow {
 public:
  static constexpr int kKeyGroupId = 101;
  static constexpr int kKeyTextId = 103;
  static constexpr int kChangeKeyId = 104;
  static constexpr int kCommandGroupId = 105;
  static constexpr int kCommandListId = 106;
  static constexpr int kWidthDlu = 520;
  static constexpr int kHeightDlu = 193;

  // The template's control factory.
  static void CreateControls(LWindow* window, intptr_t x, intptr_t y, intptr_t withHelp);

  // `entry` is the index of the edited entry, -1 for a new one; `names` the `count` command
  // names by index; `reservedKeys` the program's own keys, ended by 0 (kept by the caller).
  HotKeyDialog(int entry, const char* const* names, int count, const uint32_t* reservedKeys);

  void OnInit() override;
  // "Change..." captures a key in the "Press Key" dialog; one the key checks of Validate refuse
  // is told at once, as a bubble tip, and not taken.
  void OnCommand(uint32_t command, uint64_t extraDetail) override;
  // Validate.
  bool CanOK() override;

  // Takes `key` as the entry's key and shows its name.
  void SetKey(const LKey& key);
  // Checks the key and the chosen command in order; on the first failure shows its text as a
  // bubble tip at its control and answers false. Otherwise writes the entry's "Command" and "Key"
  // (a new entry gets HotKeyStore::NewEntryIndex) and answers true.
  bool Validate();

 private:
  // A refused choice: the control its text points at and the text; no text when accepted.
  struct Refusal {
    int control = 0;
    const char* text = nullptr;
  };
  // The checks of the key alone (all but the command's).
  Refusal CheckKey(uint32_t key) const;
  Refusal Check(uint32_t key, int command) const;

  int entry_;
  const char* const* names_;
  int count_;
  const uint32_t* reservedKeys_;
  uint32_t previousKey_ = 0;
  LKey key_;
};

// Runs the dialog for `entry` (-1: a new one) over the window of `parentView`; true when it ended
// with OK (and the entry was written).
bool RunHotKeyDialog(appkit::View* parentView,
                     int entry,
                     const char* const* names,
                     int count,
                     const uint32_t* reservedKeys);
