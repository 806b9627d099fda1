/*
 * Runs the dialogs of the hot-key settings page and keeps its controls in step with the switch and
 * the selection. A capture goes from OnCommand through CaptureKey to the modal key dialog, and a
 * nonzero key ends up in capturedKey_ and the name label. A command change goes through
 * ChangeHotKeyCommandDialog, which reads the entry in OnInit and writes it in CanOK, after which
 * the page refills its list.
 */
#include "gui/hotkeypage/hot_key_list_page.h"

#include <cstdlib>
#include <string>

#include "core/settings/hot_key_store.h"
#include "core/settings/settings_key.h"
#include "core/settings/settings_registry.h"
#include "core/text/short_string.h"
#include "gui/byid/control_access.h"
#include "gui/byid/control_creation.h"
#include "gui/byid/control_records.h"
#include "gui/byid/list_access.h"
#include "gui/byid/text_operations.h"
#include "gui/keycapture/key_capture.h"
#include "gui/window/dialog_gen_data.h"
#include "gui/window/window_content_view.h"
#include "platform/appkit/main_thread.h"

namespace {

constexpr int kCommandFieldId = 101;

}  // namespace

LKey ReadHotKey(int entry) {
  LKey key;
  key.Set(HotKeyStore::ReadKey(entry), false);
  return key;
}

bool RunPressKeyDialog(appkit::View* parentView, LKey& key) {
  APPKIT_CHECK_MAIN_THREAD();
  // The dialog's own set-up (OnInit) lays out the capture controls and takes the keys.
  KeyedDialogWindow dialog(&key, /*withHelp=*/false);
  LDialogGenData data;
  data.Set("Press Key", 480, 93, nullptr, 0);
  (void)dialog.DoModalFromTemplate(parentView, data);
  // The dialog's own result is dropped and the key is the answer, so a caller that passes in a
  // nonzero key gets true even if nothing was pressed.
  return key.code != 0;
}

void ChangeHotKeyCommandDialog::OnInit() {
  CreateStaticText(this, 100, "Command:", LStaticTextFormat{}, 20, 22, 100, 21);
  CreateTextInput(this, kCommandFieldId, LEditFlags::TextInput(false, true, false), 130, 20, 120);
  LShortString entry;
  entry.Format("%s/%d", HotKeySettingsKey().path.c_str(), entry_);
  char command[SettingsRegistry::kValueSize];
  // When the entry has no command to read, the field is left as created.
  if (SettingsRegistry::GetString(kSettingsCurrentUser, entry, "Command", "", command))
    SetControlText(this, kCommandFieldId, command);
  CreateOkButtonDefault(this, 400, 150, 100);
  CreateCancelButton(this, 290, 150, 100);
}

bool ChangeHotKeyCommandDialog::CanOK() {
  char text[260];
  GetControlText260(this, kCommandFieldId, text);
  char* end = nullptr;
  const long command = std::strtol(text, &end, 10);
  // The empty text needs its own test, because strtol returns 0 for it and stops at the
  // terminator, just as for a valid "0". "12a" stops at the 'a' and "-1" is negative, so both are
  // refused and nothing is stored.
  if (!text[0] || *end != '\0' || command < 0)
    return false;
  LShortString entry;
  entry.Format("%s/%d", HotKeySettingsKey().path.c_str(), entry_);
  // The parsed number is stored, not the typed text, so "007" becomes "7".
  SettingsRegistry::SetString(kSettingsCurrentUser, entry, "Command",
                              std::to_string(command).c_str());
  return true;
}

void HotKeyListPage::OnCommand(uint32_t command, uint64_t extra) {
  if (command == kCaptureKeyCommand) {
    CaptureKey();
    return;
  }
  // Other commands must reach the base page, which would otherwise never see them.
  LPropertyPage::OnCommand(command, extra);
}

void HotKeyListPage::CaptureKey() {
  // Starts from an empty key instead of capturedKey_: an earlier capture would make a closed
  // dialog look like a new key. On closing, the old key and its label stay as they were.
  LKey key;
  if (!RunPressKeyDialog(GetView(), key))
    return;
  capturedKey_ = key;
  std::string name;
  LKey::GetDisplayName(capturedKey_, &name);
  SetStaticText(this, kHotKeyNameId, name.c_str());
}

void HotKeyListPage::ChangeCommand(int entry) {
  ChangeHotKeyCommandDialog dialog(ReadHotKey(entry), entry);
  LDialogGenData data;
  data.Set("Change Hot-Key Command", 520, 193, nullptr, 0);
  // CanOK has already written the command when the modal run returns, so the refill can show the
  // new value.
  if (dialog.DoModalFromTemplate(GetView(), data))
    FillList();
}

void HotKeyListPage::UpdateControls() {
  const bool enabled = IsButtonChecked(this, kHotKeysEnabledId);
  for (int id : {kHotKeyListId, kHotKeyListControl2Id, kHotKeyListControl3Id})
    EnableControl(this, id, enabled);
  // The selection is counted even while the switch is off, and `enabled` then overrules it. With
  // the switch on, two selected rows turn the single-row control off and leave the any-row control
  // on.
  const int selected = GetListSelectedCount(this, kHotKeyListId);
  EnableControl(this, kHotKeySingleRowId, enabled && selected == 1);
  EnableControl(this, kHotKeyAnyRowId, enabled && selected >= 1);
}

void HotKeyListPage::ReleaseList() {
  ListReleaseManager(this, kHotKeyListId);
}
