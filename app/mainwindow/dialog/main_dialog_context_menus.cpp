// The pop-up menus of the main window: the column menu of the dictation list's header, the
// context menu of its rows and the application's pop-up menu; and the click on a system
// notification. Each menu is built from the current state when it is asked for, shown at the
// mouse (the rows' menu, opened from the keyboard, at the selected row) and released when it
// closes; its items send the window's command ids, and act on the rows the menu was opened for.

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "app/mainwindow/dialog/dictation_list_view.h"
#include "app/mainwindow/dialog/main_dialog.h"
#include "core/settings/settings_registry.h"
#include "core/settings/split_test_flags.h"
#include "dictation/record/dictation.h"
#include "gui/byid/control_access.h"
#include "gui/byid/list_operations.h"
#include "gui/byid/text_operations.h"
#include "gui/listview/list_view.h"
#include "gui/menus/menu_holder.h"
#include "gui/menus/popup_menu.h"
#include "platform/appkit/menu.h"
#include "platform/appkit/window.h"

namespace {

constexpr char kListColumnsSection[] = "MainDialogLV100";
constexpr int kDefaultHiddenListColumns = 384;  // the two extra data columns

// The level of the notice that a new controller was found.
constexpr int kNewControllerNotice = 3;
constexpr int kControlPreferencesPage = 1;
constexpr int kWithControllerSetUp = 1;

struct ColumnMenuItem {
  int command;
  int column;
  const char* title;  // null: the extra data column's title
};

constexpr ColumnMenuItem kColumnMenuItems[] = {
    {1124, kSenderColumn, "Sender"},     {1125, kLoadDateColumn, "Date"},
    {1126, kLoadTimeColumn, "Time"},     {1127, kDurationColumn, "Duration"},
    {1128, kPriorityColumn, "Priority"}, {1129, kDeadlineColumn, "Deadline"},
    {1130, kFirstTagColumn, nullptr},    {1131, kFirstTagColumn + 1, nullptr},
    {1132, kNotesColumn, "Notes"},
};

// A pop-up menu of the window, with the window's keys as the items' shortcuts.
void CreateWindowPopup(MainDialog& window, LPopupMenu& menu) {
  menu.keys = window.KeyMap(&menu.keyCount);
  menu.Create(&window, "");
}

// Holds a pop-up menu's commands to the rows it was opened for. While the menu is open a
// dictation may arrive (a load that ends, another start's request) and select its own row; a
// command that acts on the selection would then fall on that row. So when the menu closes, before
// its chosen command runs, the rows it was opened on are the selection again (those still listed,
// found by their key files). A menu opened on no row has no item that acts on rows: it leaves the
// selection as the arrivals made it. Lives on the stack while its menu shows; main thread.
class MenuRowsKeeper : public appkit::MenuDelegate {
 public:
  explicit MenuRowsKeeper(MainDialog& window)
      : window_(window), keyFiles_(SelectedKeyFiles(&window)) {}

  void MenuDidClose(appkit::Menu&) override {
    if (!keyFiles_.empty())
      SelectRowsOfKeyFiles(&window_, keyFiles_);
  }

 private:
  MainDialog& window_;
  std::vector<std::string> keyFiles_;
};

// Shows the menu with its top-left corner at a screen point, or at the mouse when null.
void ShowAndRelease(MainDialog& window, LPopupMenu& menu, const gfx::Point* screen = nullptr) {
  if (!menu.menu)
    return;
  MenuRowsKeeper keeper(window);
  menu.menu->SetDelegate(&keeper);
  if (screen)
    ShowPopupMenuAtMouse(&menu, menu.window, nullptr, true, screen->x, screen->y);
  else
    PopupMenuAtMouse(&menu, false);
  menu.menu->SetDelegate(nullptr);
  menu.Release();
}

void AddLoadItems(LPopupMenu& menu) {
  menu.AddItem(1021, "S&ync");
  menu.AddItem(1019, "Load Dictation &File(s)...");
  menu.AddItem(1020, "&Load and Delete Dictation File(s)...");
  menu.AddItem(1022, "Load Audio &CD Track(s)...");
}

// Delete, Dispatch, Done and Forward: what can become of the selected dictations.
void AddFinishingItems(LPopupMenu& menu) {
  menu.AddItem(1031, "&Delete");
  menu.AddSeparator();
  menu.AddItem(1023, "Dispatch (Reply with Typing)...");
  menu.AddItem(1024, "Done (No reply)");
  menu.AddSeparator();
  menu.AddItem(1037, "Forward Dictation...");
}

// The items of the selected dictations: one row selected gets the single-dictation items too.
void AddSelectionItems(MainDialog& window, LPopupMenu& menu, bool single, bool serverSelected) {
  menu.AddItem(1034, "Dictation information...");
  menu.AddSeparator();
  if (single) {
    menu.AddItem(1028, "Save as DCT...");
    menu.AddItem(1029, "Export Notes...");
    menu.AddItem(1030, "Rename");
  }
  AddFinishingItems(menu);
  menu.AddItem(1038, "Recover &Old Dictation(s)...");
  if (single) {
    menu.AddSeparator();
    menu.AddItem(1035, "Attach File(s)...");
    menu.AddItem(1036, "Open Attachment List");
  }
  menu.AddSeparator();
  LPopupMenu processes;
  CreateWindowPopup(window, processes);
  processes.AddItem(1043, "Background Noise Reduction");
  processes.AddItem(1044, SplitTest::IsOnThunk("Bf6k") ? "Normalize" : "Extra Volume Boost");
  processes.AddItem(1045, "High Pass Filter");
  processes.AddSeparator();
  processes.AddItem(1046, "Undo (Restore Original Audio)");
  menu.AddSubmenu(processes, "Special Audio Processes");
  if (serverSelected) {
    // The server decides what happens to its dictations.
    menu.EnableItem(1024, false);
    menu.EnableItem(1037, false);
  }
}

}  // namespace

void MainDialog::ShowColumnHeaderMenu() {
  const int hidden =
      SettingsRegistry::GetUserInt(kListColumnsSection, "HideCols", kDefaultHiddenListColumns);
  LPopupMenu menu;
  CreateWindowPopup(*this, menu);
  for (const ColumnMenuItem& item : kColumnMenuItems) {
    char title[kPathSize];
    if (item.title) {
      std::snprintf(title, sizeof title, "%s", item.title);
    } else {
      const int tagColumn = item.column - kFirstTagColumn;
      GetTagColumnTitle(tagColumn, title);
      if (!*title)
        std::snprintf(title, sizeof title, "XML Data %d", tagColumn + 1);
    }
    menu.AddItem(item.command, title);
    menu.CheckItemSimple(item.command, !(hidden & (1 << item.column)));
  }
  ShowAndRelease(*this, menu);
}

void MainDialog::ShowDictationContextMenu() {
  ShowDictationContextMenuAt(nullptr);
}

bool MainDialog::OnContextMenuKey() {
  const appkit::Window* native = window.get();
  if (!native || !native->IsKeyWindow())
    return false;
  const appkit::Responder* first = native->FirstResponder();
  const bool inList = first && first == GetListViewOfControl(this, kDictationListId);
  if (!inList && !ControlHasFocus(this, kNotesPaneId))
    return false;
  const std::vector<int> rows = SelectedDictationRows(this);
  gfx::Point at;
  if (!ListMenuPointOfRow(this, kDictationListId, rows.empty() ? -1 : rows.front(), &at))
    return false;
  ShowDictationContextMenuAt(&at);
  return true;
}

void MainDialog::ShowDictationContextMenuAt(const gfx::Point* screen) {
  const std::vector<int> rows = SelectedDictationRows(this);
  for (int row : rows) {
    if (!DictationOfRow(this, row))
      return;
  }
  LPopupMenu menu;
  CreateWindowPopup(*this, menu);
  if (!rows.empty()) {
    AddSelectionItems(*this, menu, rows.size() == 1, HasServerDictationSelected());
  } else {
    AddLoadItems(menu);
    LPopupMenu dock;
    CreateWindowPopup(*this, dock);
    dock.AddItem(1026, "Audio Cable Method...");
    dock.AddItem(1027, "Audio File Transfer Method...");
    menu.AddSubmenu(dock, "Transfer from Portable (Dock)");
  }
  ShowAndRelease(*this, menu, screen);
}

void MainDialog::ShowApplicationMenu() {
  char hotKeys[SettingsRegistry::kValueSize] = {};
  SettingsRegistry::GetUserString("Hotkey", "Enabled", "", hotKeys);
  LPopupMenu menu;
  CreateWindowPopup(*this, menu);
  menu.AddItem(1040, "Open Tarvel Transcription");
  menu.CheckItemOn(1040);
  AddLoadItems(menu);
  menu.AddSeparator();
  AddFinishingItems(menu);
  menu.AddSeparator();
  menu.AddItem(1065, std::strcmp(hotKeys, "0") == 0 ? "Enable system-wide hot-keys"
                                                    : "Disable system-wide hot-keys");
  menu.AddSeparator();
  const bool enabled = LWindow::IsEnabled(this);
  static constexpr int kWindowCommands[] = {1021, 1019, 1020, 1022, 1065, 0};
  static constexpr int kSelectionCommands[] = {1031, 1023, 1024, 1037, 0};
  menu.EnableCommands(kWindowCommands, enabled);
  menu.EnableCommands(kSelectionCommands, enabled && !SelectedDictationRows(this).empty());
  ShowAndRelease(*this, menu);
}

void MainDialog::OnNotificationClicked() {
  ShowAllWindows();
  if (notificationKind == kNewControllerNotice)
    OpenPreferences(kControlPreferencesPage, kWithControllerSetUp);
  notificationKind = 0;
}
