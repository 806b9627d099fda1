/*
 * Lists the records of the old-dictations folder and plays, finds, deletes or recovers the
 * selected ones. OnInit builds the status strip, toolbar and list, then Fill loads `records_` and
 * adds a row for each record. A row carries a pointer into `records_`, so the rows and that list
 * have to be renewed together, and commands get from a row to its record through RecordOfRow. Keys
 * and the other commands meet in OnCommand, which checks the selection before it acts. `changed`
 * gathers whether anything was moved or deleted and becomes the result of RunRecoverWindow.
 */
#include "app/recover/recover_window.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <string>
#include <utility>
#include <vector>

#include "app/mainwindow/dialogs/find_dialog.h"
#include "app/mainwindow/seams/default_key_table.h"
#include "app/playerwindow/dictation_play_window.h"
#include "core/text/long_string.h"
#include "core/text/short_string.h"
#include "core/text/text_routines.h"
#include "core/threads/queued_notify_data_handler.h"
#include "core/time/date_text.h"
#include "dictation/queue/load_messages.h"
#include "dictation/record/dictation.h"
#include "dictation/record/play_dictation_in_window.h"
#include "gui/byid/control_access.h"
#include "gui/byid/control_creation.h"
#include "gui/byid/control_records.h"
#include "gui/byid/list_access.h"
#include "gui/byid/list_operations.h"
#include "gui/byid/natural_compare.h"
#include "gui/byid/window_services.h"
#include "gui/commands/command_ids.h"
#include "gui/help/help_topics.h"
#include "gui/keys/key_to_command_map.h"
#include "gui/listview/list_view.h"
#include "gui/listview/list_view_columns.h"
#include "gui/listview/list_view_manager.h"
#include "gui/messages/message_box.h"
#include "gui/placement/client_area.h"
#include "gui/placement/window_placement.h"
#include "gui/toolbar/cocoa_toolbar_impl.h"
#include "gui/window/window_content_view.h"
#include "platform/appkit/window.h"

namespace {

constexpr char kTitle[] = "Recover Old Dictation(s)";
constexpr char kToolbarName[] = "RecoverDialogToolBar";
constexpr char kStatusText[] = "Tarvel Transcription " TARVEL_VERSION_TEXT;
// Sizes in dialog units: the height grows by the toolbar and status strips' allowance.
constexpr int kWidthUnits = 113;
constexpr int kHeightUnits = 20;
constexpr int kMinimumHeightUnits = 10;
// The old-dictations folder.
constexpr int kOldDictationsFolder = 1;
constexpr int kCurrentFolder = 0;
// The notes column takes what the others leave, at least this many pixels.
constexpr int kNotesMinimumWidth = 70;
constexpr int kColumnCount = 4;
// The key that closes the window besides Escape: Command-W.
constexpr uint32_t kCommandWKey = 0x10057;

// The position in this table is the column number used by Fill and Find, so a new order here needs
// the same change there. The entry with the null title ends the table and is not counted in
// kColumnCount.
const LVColDynamicGlobal kColumns[] = {{"Dictation Name", 25, 0, false},
                                       {"Date", 10, 0, false},
                                       {"Sender", 15, 0, false},
                                       {"Notes", 100, 0, true},
                                       {nullptr, -1, 0, false}};

// Picture ids of the toolbar's items.
constexpr int kPlayPicture = 450;
constexpr int kRecoverPicture = 451;
constexpr int kDeletePicture = 452;
constexpr int kFindPicture = 453;

// The command of an item is also the id by which UpdateUI enables it and IsCommandEnabled asks for
// it.
const LToolBar::ToolBarItem kToolbar[] = {
    {0, RecoverWindow::kPlayCommand, kPlayPicture, "Play", "Play", "Play selected dictation"},
    {0, RecoverWindow::kRecoverCommand, kRecoverPicture, "Recover", "Recover",
     "Recover selected dictation(s)"},
    {6, 0, 0, nullptr, nullptr, nullptr},
    {0, RecoverWindow::kDeleteCommand, kDeletePicture, "Delete", "Delete",
     "Delete selected dictation(s)"},
    {6, 0, 0, nullptr, nullptr, nullptr},
    {0, RecoverWindow::kFindCommand, kFindPicture, "Find", "Find", "Find a dictation"},
};

// The maker's pages of the help menu.
bool IsMakerPage(uint32_t command) {
  // Ids 9010 to 9013 are not among them, so OnCommand passes those to the base class.
  return (command >= 9005 && command <= 9009) || command == 9014;
}

// The notes as the list shows them: at most 128 bytes (never ending inside a character), control
// bytes as blanks.
std::string NotesColumnText(const LLongString& notes) {
  size_t length = std::min<size_t>(notes.length, RecoverWindow::kNotesColumnBytes);
  if (length < notes.length) {
    // Looks at the first byte left out and steps back while it is a UTF-8 continuation byte. With
    // a three-byte character at bytes 127 to 129, byte 128 is a continuation, so the length drops
    // to 127 and the whole character is left out.
    while (length > 0 && (static_cast<unsigned char>(notes.c_str()[length]) & 0xC0) == 0x80)
      --length;
  }
  std::string text(notes.c_str(), length);
  for (char& c : text) {
    // The cast matters where char is signed: bytes from 128 up would be negative there, and every
    // non-ASCII character would turn into blanks.
    if (static_cast<unsigned char>(c) < 32)
      c = ' ';
  }
  return text;
}

}  // namespace

std::span<const LToolBar::ToolBarItem> RecoverWindow::ToolbarItems() {
  return kToolbar;
}

RecoverWindow::RecoverWindow(RecoverWindowOwner* owner) : owner_(owner) {
  std::snprintf(toolbar_.settingsName, sizeof toolbar_.settingsName, "%s", kToolbarName);
  std::snprintf(toolbar_.toolbarId, sizeof toolbar_.toolbarId, "%s", kToolbarName);
}

RecoverWindow::~RecoverWindow() = default;

void RecoverWindow::OnInit() {
  // The status strip and the toolbar are made before the client area is measured, because the list
  // gets the room they leave.
  statusBar_.Create(GetView());
  const int wholeWidth[] = {-1};
  statusBar_.SetParts(1, wholeWidth);
  SetStatusPartText(&statusBar_, kStatusText, 0);
  SetTitle(kTitle);
  // Making the toolbar must not move or grow the window.
  const gfx::Rect frame = window ? window->Frame() : gfx::Rect();
  size_t keyCount = 0;
  // OnKey looks keys up in this same table, so what the toolbar is given and what the keys do
  // agree.
  const LKeyToCommandMap* keys = DefaultKeyTable::Get(KeyTableWindow::kRecoverWindow, &keyCount);
  toolbar_.CreateWithHelp(this, kToolbar, static_cast<int>(std::size(kToolbar)), keys,
                          static_cast<int>(keyCount));
  if (window)
    window->SetFrame(frame);
  int x = 0, y = 0, w = 0, h = 0;
  GetClientArea(*this, &x, &y, &w, &h);
  // The height passed here still includes the toolbar strip. RelayoutControls, called below,
  // brings it down to h - y.
  CreateListView(this, kListId, LListFlags{}, x, y, w, h);
  CreateListWithColumns(this, kListId, kColumns, kListSettings, nullptr, nullptr);
  ListSetSelectionCommand(this, kListId, kSelectionCommand);
  ListSetDoubleClickCommand(this, kListId, kRecoverCommand);
  Fill(0);
  SetKeyHandler(&keyPart_, this);
  RelayoutControls();
  // Set last, so that UpdateUI does nothing until the toolbar and the filled list exist.
  ready = true;
}

void RecoverWindow::OnDestroy() {
  // Cleared before the list's manager goes, so that UpdateUI no longer asks a list that is being
  // torn down.
  ready = false;
  ListDestroyManager(this, kListId, kListSettings);
  keyPart_.Detach();
  LWindow::OnDestroy();
}

void RecoverWindow::RelayoutControls() {
  if (!GetView())
    return;
  // The area's height counts from the top of the toolbar strip.
  int x = 0, y = 0, w = 0, h = 0;
  GetClientArea(*this, &x, &y, &w, &h);
  // With y at 50 and h at 400, for example, the list gets 350 pixels of height.
  ListMoveAndReload(this, kListId, x, y, w, h - y);
  ListResizeColumns(this, kListId, kColumnCount, kNotesColumn, kNotesMinimumWidth);
}

// The pointer is the item data that Fill gave the row. Don't keep it across another Fill, which
// loads the records anew.
Dictation* RecoverWindow::RecordOfRow(int row) {
  if (row < 0 || row >= ListGetRowCount(this, kListId))
    return nullptr;
  return reinterpret_cast<Dictation*>(ListGetItemData(this, kListId, row));
}

void RecoverWindow::Fill(int row) {
  // The rows go first because their item data points to records of the list that is about to be
  // reloaded.
  ListDeleteAllRows(this, kListId);
  records_.LoadFromFolder(kOldDictationsFolder);
  // Rows go in by name, so that the list is in order before its own sort is applied.
  std::vector<std::pair<std::string, Dictation*>> named;
  for (Dictation* record = records_.head; record; record = record->next) {
    char name[kPathSize];
    record->GetString(Dictation::kFileSection, "name", "", name);
    named.emplace_back(name, record);
  }
  // The sort is stable, so records with equal names stay in the order in which the folder gave
  // them.
  std::stable_sort(named.begin(), named.end(), [](const auto& a, const auto& b) {
    return NaturalCompare(a.first.c_str(), b.first.c_str()) < 0;
  });
  for (const auto& [name, record] : named) {
    const int added =
        ListAddRow(this, kListId, name.c_str(), -1, reinterpret_cast<uint64_t>(record));
    char text[kPathSize];
    record->GetString(Dictation::kFileSection, "date", "0", text);
    LShortString date;
    // The date is stored as decimal seconds. A missing entry reads as "0", and text that doesn't
    // start with a number also gives 0, so such a record shows the date of the epoch's start.
    FormatDate(static_cast<time_t>(std::strtoll(text, nullptr, 10)), date);
    ListSetItemText(this, kListId, added, 1, date.c_str());
    record->GetString(Dictation::kFileSection, "sendername", "Unknown", text);
    ListSetItemText(this, kListId, added, 2, text);
    // The result of loading is ignored on purpose: a record whose notes can't be loaded is still
    // listed.
    LLongString notes;
    (void)record->LoadNotes(notes);
    ListSetItemText(this, kListId, added, kNotesColumn, NotesColumnText(notes).c_str());
  }
  const int rows = ListGetRowCount(this, kListId);
  if (rows <= 0)
    return;
  // By the column the user sorted by; by name, ascending, until then.
  if (LCocoaListViewManager* manager = GetListManager(this, kListId)) {
    // Without sort descriptors the manager's own direction is not asked for, and ascending is
    // passed instead.
    const bool userSorted =
        manager->listView() && !manager->listView()->GetSortDescriptors().empty();
    manager->sortRowsUsingColumn(manager->getSortColumn(),
                                 userSorted ? manager->isSortAscending() : true);
  }
  // Done after sorting, since sorting changes which record stands in a row. The limits turn a row
  // past the end into the last one and -1 into row 0.
  ListSelectOnly(this, kListId, std::max(std::min(rows - 1, row), 0));
}

bool RecoverWindow::IsCommandEnabled(uint32_t command) const {
  // False as long as the toolbar has no implementation, that is, before it has been made.
  return toolbar_.impl && toolbar_.impl->isItemEnabled(static_cast<int>(command));
}

void RecoverWindow::UpdateUI() {
  if (!ready)
    return;
  const int rows = ListGetRowCount(this, kListId);
  const int selected = GetListSelectedCount(this, kListId);
  // Play takes exactly one dictation, Delete and Recover take one or more, and Find needs rows but
  // no selection. OnCommand repeats these conditions, so change both together.
  const struct {
    uint32_t command;
    bool enabled;
  } states[] = {{kFindCommand, rows > 0},
                {kPlayCommand, selected == 1},
                {kDeleteCommand, selected >= 1},
                {kRecoverCommand, selected >= 1}};
  for (const auto& state : states)
    toolbar_.EnableItem(static_cast<int>(state.command), state.enabled);
}

void RecoverWindow::OnCommand(uint32_t command, uint64_t extraDetail) {
  // Counted again here because OnKey calls this method directly, without asking whether the
  // toolbar item is enabled.
  const int selected = GetListSelectedCount(this, kListId);
  switch (command) {
    case kPlayCommand:
      if (selected == 1)
        Play();
      return;
    case kRecoverCommand:
      if (selected >= 1)
        Recover();
      return;
    case kDeleteCommand:
      if (selected >= 1)
        DeleteForGood();
      return;
    case kFindCommand:
      if (ListGetRowCount(this, kListId) > 0)
        Find();
      return;
    case kCloseCommand:
    case kCloseCommand2:
      // The window ends with the cancel code even after changes; the caller learns of them from
      // `changed`.
      EndDialog(static_cast<int>(kCommandCancel));
      return;
    // These ids come from the list itself. They end here instead of reaching the base class, and
    // UpdateUI reads the selection on its own.
    case kSelectionCommand:
    case kListId:
      return;
    case kAboutCommand:
      if (owner_)
        owner_->ShowAboutBox();
      return;
    default:
      if (IsMakerPage(command)) {
        if (owner_)
          owner_->OpenMakerPage(command);
        return;
      }
      LWindow::OnCommand(command, extraDetail);
  }
}

void RecoverWindow::OnHelp(uint32_t /*command*/) {
  OpenHelpTopic(this, kHelpTopic);
}

bool RecoverWindow::OnKey(const LKey& key) {
  size_t count = 0;
  const LKeyToCommandMap* keys = DefaultKeyTable::Get(KeyTableWindow::kRecoverWindow, &count);
  // The table is searched before the fixed closing keys, so an entry for Escape or Command-W would
  // win over them. A key found counts as handled even when OnCommand does nothing for lack of a
  // selection.
  for (size_t i = 0; keys && i < count; ++i) {
    if (keys[i].key.code == key.code) {
      OnCommand(keys[i].command, 0);
      return true;
    }
  }
  if (key.code == kKeyEscape || key.code == kCommandWKey) {
    EndDialog(static_cast<int>(kCommandCancel));
    return true;
  }
  return false;
}

void RecoverWindow::Play() {
  Dictation* record = RecordOfRow(GetListFirstSelectedRow(this, kListId));
  if (!record)
    return;
  DictationPlayerOpener opener(this);
  PlayDictationInWindow(*record, opener);
}

void RecoverWindow::Recover() {
  // The selected rows are turned into records before anything moves; a negative row ends the
  // iteration.
  std::vector<Dictation*> chosen;
  LOutlineIterator selected;
  for (selected.Begin(GetListViewOfControl(this, kListId)); selected.GetRow() >= 0; selected.Next())
    chosen.push_back(RecordOfRow(selected.GetRow()));
  for (Dictation* record : chosen) {
    // A record that could not move stays in the old dictations, unannounced.
    if (!record || !record->MoveToFolder(kCurrentFolder))
      continue;
    // Saved only after the move, so that the record is written in its new folder.
    record->Save();
    // The path is the one after the move, and the length includes the terminating zero, which the
    // receiver has to allow for.
    if (owner_)
      LQueuedNotifyDataHandler::PostData(owner_->DictationMessagePort(), kLoadMsgRecordChanged,
                                         record->path, std::strlen(record->path) + 1);
    changed = true;
  }
  if (changed)
    EndDialog(static_cast<int>(kCommandCancel));
}

void RecoverWindow::DeleteForGood() {
  if (!LMessageBox::ConfirmIrreversible(GetView(),
                                        "Are you sure you want to delete the selected file(s)?\n\n"
                                        "Once you have deleted a file it cannot be recovered.",
                                        "Confirm Delete", "Delete"))
    return;
  // Remembered now because Fill empties the list and with it the selection. Fill then selects the
  // row that has moved up into this place.
  const int first = GetListFirstSelectedRow(this, kListId);
  std::vector<Dictation*> chosen;
  LOutlineIterator selected;
  for (selected.Begin(GetListViewOfControl(this, kListId)); selected.GetRow() >= 0; selected.Next())
    chosen.push_back(RecordOfRow(selected.GetRow()));
  for (Dictation* record : chosen) {
    if (!record)
      continue;
    record->Save();
    record->DeleteFiles();
  }
  changed = true;
  // Reading the folder again is what takes the deleted records out of the list.
  Fill(first);
}

void RecoverWindow::Find() {
  FindColumn columns[kColumnCount];
  for (int i = 0; i < kColumnCount; ++i) {
    columns[i].column = static_cast<uint32_t>(i);
    std::snprintf(columns[i].title, sizeof columns[i].title, "%s", kColumns[i].title);
    columns[i].shown = 1;
  }
  if (!ShowFindDialog(this, kFindPrefix, columns, kColumnCount))
    return;
  // The dialog leaves its answer in the settings under the prefix, so column and text are read
  // back from there.
  const int column = ReadFindColumn(kFindPrefix);
  char wanted[260];
  ReadFindText(kFindPrefix, wanted);
  // Clears the selection, because the loop only adds rows to it; earlier selected rows would
  // otherwise pass for matches.
  ListSelectOnly(this, kListId, -1);
  const int rows = ListGetRowCount(this, kListId);
  bool found = false;
  for (int row = 0; row < rows; ++row) {
    std::string text;
    // Notes are searched in the record, not in the cell, which holds at most 128 bytes with
    // control bytes blanked. If they can't be loaded, the text stays empty.
    if (column == kNotesColumn) {
      LLongString notes;
      if (const Dictation* record = RecordOfRow(row); record && record->LoadNotes(notes))
        text.assign(notes.c_str(), notes.length);
    } else {
      ListGetItemTextAt(this, kListId, row, column, &text);
    }
    ToLowerInPlace(text.data());
    // The row's text has been lowered, so "NEEDLE" in a record is found by "needle".
    if (text.find(wanted) == std::string::npos)
      continue;
    // The loop goes on after a match, so that all matching rows end up selected.
    ListSelectRow(this, kListId, row, true);
    found = true;
  }
  if (!found)
    ShowMessage(this, "No match found.", "Find Dictation");
}

bool RunRecoverWindow(LWindow* parent, RecoverWindowOwner* owner) {
  // The window lives on the stack for the whole modal run, so `changed` can still be read once
  // CreateModal has returned.
  RecoverWindow window(owner);
  window.CreateModal(parent ? parent->GetView() : nullptr, RecoverWindow::kPlacementName,
                     kWidthUnits, kHeightUnits, kWidthUnits, kMinimumHeightUnits);
  return window.changed;
}
