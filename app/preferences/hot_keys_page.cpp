/*
 * Shows the stored hot keys in a list and turns button, double-click and selection commands into
 * calls on the installed LHotKeyPageServices. OnInit sets up the columns and the list's commands
 * before the first fill. Adding, changing, deleting and resetting change the store and then fill
 * the list again, so the rows follow the store and not the other way round. The checkbox is
 * different: it is written only when the sheet is accepted.
 */
#include "app/preferences/hot_keys_page.h"

#include "app/preferences/hot_key_commands.h"
#include "app/preferences/hot_key_page_services.h"
#include "app/preferences/preferences_page.h"
#include "core/settings/settings_key.h"
#include "core/settings/settings_registry.h"
#include "gui/byid/control_access.h"
#include "gui/byid/control_creation.h"
#include "gui/byid/list_access.h"
#include "gui/byid/list_operations.h"
#include "gui/help/maker_kb_article.h"
#include "gui/messages/message_box.h"
#include "gui/window/window_content_view.h"

namespace {

// Commands the list sends to the page, set in OnInit and handled in OnCommand next to the button
// ids, so they must differ from those.
constexpr uint32_t kDoubleClickCommand = 2003;
constexpr uint32_t kSelectionCommand = 2004;
constexpr int kHotKeysHelpArticle = 10224;
constexpr char kEnabledName[] = "Enabled";

// Not owned: whoever installs an object must keep it alive until it installs null or another one.
LHotKeyPageServices* g_services = nullptr;

}  // namespace

void LHotKeyPageServices::Install(LHotKeyPageServices* services) {
  g_services = services;
}

LHotKeyPageServices* LHotKeyPageServices::Installed() {
  return g_services;
}

void HotKeysPage::CreateControls(LWindow* window, intptr_t, intptr_t, intptr_t) {
  AddPageCheckBox(window, kHotKeysEnabledId, "Enable system-wide hot-keys", 18, 14, 400);
  CreateGroupBox(window, 17601, "Key assignment", 0, 18, 46, 648, 435);
  LListFlags sortableHeader;
  sortableHeader.flags[0] = true;  // a click on a column's header sorts by that column
  CreateListView(window, kHotKeyListId, sortableHeader, 30, 72, 624, 364);
  CreatePushButton(window, kHotKeyListControl2Id, "Add...", 30, 446, 110, 21);
  CreatePushButton(window, kHotKeySingleRowId, "Change...", 150, 446, 110, 21);
  CreatePushButton(window, kHotKeyAnyRowId, "Delete...", 270, 446, 110, 21);
  CreatePushButton(window, kHotKeyListControl3Id, "Set defaults...", 524, 446, 130, 21);
}

void HotKeysPage::OnInit() {
  // The entry with the null title and -1 ends the column table.
  static const LVColDynamicGlobal kColumns[] = {
      {"Key", 35, 0, false}, {"Command", 65, 0, true}, {nullptr, -1, 0, false}};
  CreateListWithColumns(this, kHotKeyListId, kColumns, nullptr, nullptr, nullptr);
  ListSetDoubleClickCommand(this, kHotKeyListId, kDoubleClickCommand);
  ListSetSelectionCommand(this, kHotKeyListId, kSelectionCommand);
  const SettingsKey base = HotKeySettingsKey();
  char enabled[SettingsRegistry::kValueSize];
  SettingsRegistry::GetString(base.root, base.path, kEnabledName, "", enabled);
  // Only the exact text "0" clears the box. A missing value reads as "" and so counts as enabled.
  SetButtonCheck(this, kHotKeysEnabledId, !(enabled[0] == '0' && enabled[1] == '\0'));
  FillList();
}

void HotKeysPage::OnDestroy() {
  // The list is released before the base class tears down the page.
  ReleaseList();
  HotKeyListPage::OnDestroy();
}

void HotKeysPage::UpdateUI() {
  UpdateControls();
}

void HotKeysPage::FillList() {
  if (LHotKeyPageServices* services = LHotKeyPageServices::Installed())
    services->FillList(*this, kHotKeyCommandNames, kHotKeyCommandCount);
  // Runs after the fill, since new rows can change the selection the buttons depend on.
  UpdateControls();
}

int HotKeysPage::SelectedEntry() {
  const int row = GetListFirstSelectedRow(this, kHotKeyListId);
  // The row's data is the store's entry index, which differs from the row number once the list is
  // sorted or the store has gaps.
  return row < 0 ? -1 : static_cast<int>(ListGetItemData(this, kHotKeyListId, row));
}

void HotKeysPage::OnCommand(uint32_t command, uint64_t extraDetail) {
  LHotKeyPageServices* services = LHotKeyPageServices::Installed();
  switch (command) {
    case kHotKeyListControl2Id:  // Add...
      if (services && services->RunEntryDialog(*this, -1))
        FillList();
      return;
    case kHotKeySingleRowId:  // Change...
    case kDoubleClickCommand: {
      const int entry = SelectedEntry();
      // Must return here: -1 passed on to RunEntryDialog would ask for a new entry instead of a
      // change.
      if (entry < 0)
        return;
      if (!services)
        ChangeCommand(entry);
      else if (services->RunEntryDialog(*this, entry))
        FillList();
      return;
    }
    case kHotKeyAnyRowId:  // Delete...
      if (services) {
        services->DeleteSelected(*this);
        // Refills without knowing whether the user confirmed, because DeleteSelected returns
        // nothing.
        FillList();
      }
      return;
    case kHotKeyListControl3Id:
      SetDefaults();
      return;
    case kSelectionCommand:
      UpdateControls();
      return;
    default:
      HotKeyListPage::OnCommand(command, extraDetail);
  }
}

void HotKeysPage::SetDefaults() {
  if (!LMessageBox::ShowWithButtons(GetView(), "Reset all hot-keys to the default configuration?",
                                    "Set Default Hot-Keys", "Reset", "Cancel"))
    return;
  WriteDefaultHotKeys();
  FillList();
}

bool HotKeysPage::CanOK() {
  const SettingsKey base = HotKeySettingsKey();
  // Written before Apply, which relies on the new value being in the store already.
  SettingsRegistry::SetString(base.root, base.path, kEnabledName,
                              IsButtonChecked(this, kHotKeysEnabledId) ? "1" : "0");
  if (LHotKeyPageServices* services = LHotKeyPageServices::Installed())
    services->Apply(*this);
  return true;
}

void HotKeysPage::OnHelp(uint32_t /*command*/) {
  OpenMakerKbArticle(kHotKeysHelpArticle);
}
