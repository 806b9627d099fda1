/*
 * Lists the stored hot-keys, edits and deletes them, and settles the function-key question. The
 * store index travels as the item data of a row: FillList puts it there and DeleteSelected reads
 * it back, so the order of the rows does not matter. Changes go to the store, and the rows follow
 * when FillList runs again. Before an entry is edited, the keys already taken by the menus are
 * gathered anew for the dialog's checks.
 */
#include "app/controllers/hot_key_page.h"

#include <cstdlib>
#include <vector>

#include "app/controllers/hot_key_dialog.h"
#include "core/settings/hot_key_store.h"
#include "core/settings/settings_registry.h"
#include "core/system/open_url.h"
#include "gui/byid/list_access.h"
#include "gui/byid/list_operations.h"
#include "gui/hotkeypage/hot_key_list_page.h"
#include "gui/listview/list_view.h"
#include "gui/listview/list_view_manager.h"
#include "gui/menus/cocoa_menu_impl.h"
#include "gui/messages/message_box.h"
#include "gui/window/window_content_view.h"
#include "platform/appkit/application.h"
#include "platform/appkit/key_codes.h"
#include "platform/x11/x11_menu_bar.h"

namespace {

constexpr int kCommandColumn = 1;

constexpr char kFunctionKeyQuestion[] =
    "Enable function keys (F1, F2, etc.) as standard function keys?\r\nIf yes then you will need "
    "to turn on your keyboard's Fn Lock (Fn+Esc on many keyboards). Otherwise you will need to "
    "press a function key together with the Fn key, in order to use the former.";

// A missing or empty value counts as enabled; just the exact text "0" turns hot-keys off, so "00"
// would not.
bool HotKeysEnabled() {
  char value[SettingsRegistry::kValueSize] = {};
  SettingsRegistry::GetUserString("Hotkey", "Enabled", "", value);
  return value[0] != '0' || value[1] != '\0';
}

}  // namespace

void HotKeyPage::FillList(HotKeyListPage& page, const char* const* names, int count) {
  ListDeleteAllRows(&page, kHotKeyListId);
  HotKeyStore::Cursor cursor;
  while (HotKeyStore::Next(cursor)) {
    char keyText[LKey::kTextSize];
    LKey::GetText(ReadHotKey(cursor.index), keyText);
    const int row =
        ListAddRow(&page, kHotKeyListId, keyText, -1, static_cast<uint64_t>(cursor.index));
    const int command = HotKeyStore::ReadCommand(cursor.index);
    // An entry whose command is out of range or has an empty name keeps its row, without a command
    // text, and can still be selected and deleted.
    if (row >= 0 && command >= 0 && command < count && names[command] && names[command][0])
      ListSetItemText(&page, kHotKeyListId, row, kCommandColumn, names[command]);
  }
  ListResizeColumns(&page, kHotKeyListId, 0, kCommandColumn, 0);
  // By the column the user sorted by; by the command's name, ascending, until then.
  if (LCocoaListViewManager* manager = GetListManager(&page, kHotKeyListId)) {
    const bool userSorted =
        manager->listView() && !manager->listView()->GetSortDescriptors().empty();
    // The rows were added in store order, so the sort has to be done again after a fill.
    manager->sortRowsUsingColumn(userSorted ? manager->getSortColumn() : kCommandColumn,
                                 !userSorted || manager->isSortAscending());
  }
  page.UpdateControls();
}

std::vector<uint32_t> HotKeyPage::ReservedKeys() {
  std::vector<uint32_t> keys = {VirtualKeyCode(appkit::kKeyF10),
                                kKeyShiftBit | VirtualKeyCode(appkit::kKeyF10),
                                kKeyCommandBit | VirtualKeyCode(appkit::kKeyF2)};
  appkit::Application& app = appkit::Application::Shared();
  if (const appkit::Window* strip = app.MenuBarWindow()) {
    for (const char* letter = "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789"; *letter; ++letter) {
      // Alt with a letter is reserved here just when the letter opens a title: if F does,
      // kKeyOptionBit | 'F' is added.
      if (appkit::X11MenuBar::ItemOfMnemonic(*strip, static_cast<char32_t>(*letter)) >= 0)
        keys.push_back(kKeyOptionBit | static_cast<uint32_t>(*letter));
    }
  }
  LCocoaMenuImpl::collectKeyEquivalents(app.MainMenu(), &keys);
  // The dialog gets no length, so the 0 has to come after the last key.
  keys.push_back(0);
  return keys;
}

bool HotKeyPage::RunEntryDialog(HotKeyListPage& page, int entry) {
  // Must live until RunHotKeyDialog returns, since the dialog gets a bare pointer into it.
  const std::vector<uint32_t> reserved = ReservedKeys();
  return RunHotKeyDialog(page.GetView(), entry, names_, count_, reserved.data());
}

void HotKeyPage::DeleteSelected(HotKeyListPage& page) {
  if (GetListSelectedCount(&page, kHotKeyListId) == 0 ||
      !LMessageBox::ShowWithButtons(page.GetView(), "Delete the selected hot-key(s)?",
                                    "Delete Hot-Key(s)", "Delete", "Cancel"))
    return;
  // The indices are gathered before the first delete, so the list is read in one state. The rows
  // themselves are not removed here.
  std::vector<int> entries;
  const int rows = ListGetRowCount(&page, kHotKeyListId);
  for (int row = 0; row < rows; ++row) {
    if (ListIsRowSelected(&page, kHotKeyListId, row))
      entries.push_back(static_cast<int>(ListGetItemData(&page, kHotKeyListId, row)));
  }
  for (int entry : entries)
    HotKeyStore::Delete(entry);
}

void HotKeyPage::Apply(HotKeyListPage& page) {
  // Function keys reach programs on Linux without a system setting, so the question is asked only
  // when a stored "1" asks for it.
  char ask[SettingsRegistry::kValueSize] = {};
  SettingsRegistry::GetUserString("Settings", "AskFunctionKeysAsStandard", "0", ask);
  if (ask[0] == '0' && ask[1] == '\0')
    return;
  LMessageBox box(page.GetView(), kFunctionKeyQuestion, "Function keys as standard keys");
  CopyMessageBoxText(box.button1, "Enable");
  CopyMessageBoxText(box.button2, "No");
  box.showSuppression = true;
  CopyMessageBoxText(box.suppressionText, "Do not show this message again.");
  if (box.Run() == 1) {
    const int option = RunKeyboardSettingsScript("get_checkbox_status");
    bool toggle = option == 0;
    // With hot-keys off, the stored option decides instead: a stored "1" against a status of 0
    // runs the script, a stored "0" against 0 does not, and with nothing stored it runs whatever
    // the status.
    if (!HotKeysEnabled()) {
      char stored[SettingsRegistry::kValueSize] = {};
      SettingsRegistry::GetUserString("Settings", "KeyboardSettingsSystemWideHotkeysOption", "",
                                      stored);
      toggle = !stored[0] || std::atoi(stored) != option;
    }
    if (toggle)
      (void)RunKeyboardSettingsScript("set_checkbox_status");
  }
  // Saved for either button: with the box ticked, "No" also stores "0", and the next call returns
  // before asking.
  SettingsRegistry::SetUserString("Settings", "AskFunctionKeysAsStandard",
                                  box.suppressed ? "0" : "1");
}
