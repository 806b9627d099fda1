/*
 * Shows one record's bookmarks in a sortable list where they can be described, removed or chosen
 * as the place to go to. OnInit builds the columns, fills the rows and applies the stored sort
 * order. Each row carries the pointer of its bookmark node as item data, and editing, removing and
 * "Go To" use it to get from a row back to the record. A removed node therefore has to be followed
 * by a refill, or rows would keep dead pointers. Edits and removals change the record at once, so
 * closing the dialog does not undo them.
 */
#include "app/mainwindow/dialogs/bookmarks_dialog.h"

#include <cstdio>
#include <cstring>
#include <vector>

#include "app/mainwindow/common/time_formats.h"
#include "app/mainwindow/seams/default_key_table.h"
#include "core/settings/settings_registry.h"
#include "core/text/short_string.h"
#include "core/time/date_text.h"
#include "core/time/time_text.h"
#include "dictation/record/dictation.h"
#include "gui/byid/choice_operations.h"
#include "gui/byid/control_access.h"
#include "gui/byid/control_creation.h"
#include "gui/byid/list_access.h"
#include "gui/byid/list_operations.h"
#include "gui/commands/command_ids.h"
#include "gui/controls/button_impl.h"
#include "gui/keys/key_handler.h"
#include "gui/keys/key_to_command_map.h"
#include "gui/listview/list_view_callbacks.h"
#include "gui/listview/list_view_manager.h"
#include "gui/messages/message_box.h"
#include "gui/window/dialog_gen_data.h"
#include "gui/window/window_content_view.h"
#include "platform/appkit/control_state.h"

namespace {

constexpr char kTitle[] = "Bookmarks";
constexpr uint32_t kWidth = 800;
constexpr uint32_t kHeight = 382;
constexpr int kGroupId = 101;
constexpr char kPromptSection[] = "Bookmark";
constexpr char kPromptName[] = "PromptDescription";
constexpr char kSortSection[] = "LVSorterBookmarks";
constexpr char kSortColumnName[] = "SortColumn";
constexpr char kSortAscendingName[] = "SortAscending";
constexpr char kHelpTopic[] = "bookmark";

// The heading follows the stored time mode, with 0 and unknown values giving elapsed time. It is
// read once, when the columns are built.
const char* TimeColumnTitle() {
  switch (SettingsRegistry::GetUserInt(Dictation::kSettingsSection, Dictation::kTimeModeName, 0)) {
    case 1:
      return "Recording Time";
    case 2:
      return "Time (Remaining)";
    default:
      return "Time (Elapsed)";
  }
}

}  // namespace

// Hears the end of an in-place edit of a description.
class BookmarksDlg::EditHandler : public LListViewLabelEditHandler {
 public:
  explicit EditHandler(BookmarksDlg* dialog) : dialog_(dialog) {}
  // The callback does not say which row was edited, so the row comes from `editedRow_`, which the
  // edit command stores before editing starts.
  void OnEndEdit(int /*controlId*/, const char* text) override {
    dialog_->OnDescriptionEdited(dialog_->editedRow_, text);
  }

 private:
  BookmarksDlg* dialog_;
};

bool BookmarksDlg::PromptsForDescription() {
  char value[SettingsRegistry::kValueSize];
  SettingsRegistry::GetUserString(kPromptSection, kPromptName, "", value);
  // Only the first character counts: "1" and "yes" turn prompting on, "0" and "01" turn it off. An
  // unset value reads as empty, which is also off.
  return value[0] && value[0] != '0';
}

void BookmarksDlg::CreateControls(LWindow* window, intptr_t x, intptr_t y, intptr_t withHelp) {
  // The given origin is added to the position of each control, so the layout moves as one block.
  const int left = static_cast<int>(x), top = static_cast<int>(y);
  CreateGroupBox(window, kGroupId, "Bookmarks List", 0, left + 18, top + 14, 764, 321);
  CreateListView(window, kListId, LListFlags{}, left + 30, top + 40, 738, 255);
  CreateButton(window, kPromptCheckId, "Prompt for description when setting bookmark",
               LButtonStyle{}, left + 30, top + 305, 738, 21);
  // The control is created as a plain button and becomes a check box only here.
  if (LCocoaButtonImpl* box = AsButtonImpl(::GetControlView(window, kPromptCheckId)))
    box->setTypeCheckBox();
  CreatePushButton(window, kRemoveId, "Remove", left + 356, top + 345, 200, 21);
  if (withHelp)
    CreateHelpButton(window, left + 18, top + 345);
  CreateCancelButton(window, left + 570, top + 345, 100);
  // Only the text changes. The button still sends the cancel command, which suits a dialog whose
  // edits have already been applied.
  SetButtonText(window, static_cast<int>(kCommandCancel), "Close");
  CreateOkButton(window, left + 684, top + 345, 100, "Go To");
}

// Hands the dialog's keys to the Bookmarks dialog's installed key table.
class BookmarksDlg::Keys : public LKeyHandler {
 public:
  explicit Keys(BookmarksDlg* dialog) : LKeyHandler(dialog), dialog_(dialog) {}
  bool OnKeyDown(const LKey& key) override {
    size_t count = 0;
    // Looked up at each key press and not kept, so the table installed at that moment is the one
    // used. Without a table the key is reported as not handled.
    const LKeyToCommandMap* keys = DefaultKeyTable::Get(KeyTableWindow::kBookmarkList, &count);
    return keys && LKeyToCommandMap::Translate(dialog_, key, keys, count);
  }

 private:
  BookmarksDlg* dialog_;
};

BookmarksDlg::BookmarksDlg(Dictation* record)
    : record_(record),
      editHandler_(std::make_unique<EditHandler>(this)),
      keys_(std::make_unique<Keys>(this)) {
  helpTopic = kHelpTopic;
}

// Defined here because `EditHandler` and `Keys` are complete types only in this file, and the
// unique pointers need that to delete them.
BookmarksDlg::~BookmarksDlg() = default;

void BookmarksDlg::OnInit() {
  char name[SettingsRegistry::kValueSize];
  record_->GetString(Dictation::kFileSection, "name", "", name);
  // The fixed text takes 15 characters, so 32 extra bytes hold it and the terminator even around
  // the longest name.
  char title[SettingsRegistry::kValueSize + 32];
  snprintf(title, sizeof title, "Bookmarks of \"%s\"", name);
  SetTitle(title);

  // The entry with the null title ends the column list, as the -1 entry ends the list of editable
  // columns below.
  const LVColDynamicGlobal columns[] = {{TimeColumnTitle(), 16, 0, false},
                                        {"Create Date", 18, 0, false},
                                        {"Description", 66, 0, true},
                                        {nullptr, -1, 4, false}};
  const LVExtCol editable[] = {{kDescriptionColumn, kListCellEditableText}, {-1, 0}};
  CreateListWithColumns(this, kListId, columns, nullptr, nullptr, editable);
  ListSetColumnEditable(this, kListId, kDescriptionColumn, true);
  ListSetEditHandler(this, kListId, editHandler_.get());
  ListSetDoubleClickCommand(this, kListId, kCommandOk);
  // The rows go in before the stored sort order is applied to them.
  FillList();
  if (LCocoaListViewManager* manager = GetListManager(this, kListId)) {
    // With nothing stored yet, the list is sorted ascending by column 0, the time.
    manager->sortRowsUsingColumn(SettingsRegistry::GetUserInt(kSortSection, kSortColumnName, 0),
                                 SettingsRegistry::GetUserInt(kSortSection, kSortAscendingName, 1));
  }
  SetButtonState(this, kPromptCheckId,
                 PromptsForDescription() ? appkit::kOnState : appkit::kOffState);
  (void)keys_->Attach(GetView());
}

void BookmarksDlg::OnDestroy() {
  // The key handler points to this dialog, so it is taken off the view before the base class does
  // its own teardown.
  keys_->Detach();
  LTemplateDialogWindow::OnDestroy();
}

void BookmarksDlg::FillList() {
  // The list is emptied first because this also runs after a removal, when rows still carry
  // pointers to removed nodes.
  ListDeleteAllRows(this, kListId);
  // Duration and format are the same for all rows, so they are worked out once before the loop.
  const int64_t durationMs = Dictation::GetDurationMs(record_);
  const int format = PositionTimeFormat();
  for (BookmarkNode* node = record_->bookmarks.head(); node; node = node->next) {
    char shown[kTimeTextSize];
    FormatTimePosition(shown, format, Dictation::ToDisplayTime(record_, node->position, durationMs),
                       kTimeColumn);
    // The node pointer travels with the row. A row number alone would not identify the bookmark,
    // because sorting can put rows in another order than the record's.
    const int row = ListAddRow(this, kListId, shown, -1, reinterpret_cast<uint64_t>(node));
    LShortString date;
    LShortString time;
    FormatDateTime(node->created, date, time);
    char created[LShortString::kSize * 2];
    // The separating space is left out when there is no date, so the text does not begin with a
    // blank.
    snprintf(created, sizeof created, "%s%s%s", date.c_str(), date.IsEmpty() ? "" : " ",
             time.c_str());
    ListSetItemText(this, kListId, row, 1, created);
    ListSetItemText(this, kListId, row, kDescriptionColumn, node->description);
  }
}

void BookmarksDlg::UpdateUI() {
  const int selected = GetListSelectedCount(this, kListId);
  // Remove works on one or more rows, while "Go To" needs exactly one target.
  EnableControl(this, kRemoveId, selected >= 1);
  EnableControl(this, static_cast<int>(kCommandOk), selected == 1);
}

void BookmarksDlg::OnCommand(uint32_t command, uint64_t extraDetail) {
  switch (command) {
    case kPromptCheckId:
      // Stored as soon as the box is clicked, so the choice stays even if the dialog is then
      // closed with "Close".
      SettingsRegistry::SetUserString(kPromptSection, kPromptName,
                                      IsButtonChecked(this, kPromptCheckId) ? "1" : "0");
      break;
    case kRemoveId:
      RemoveSelected();
      break;
    case kEditDescriptionCommand:
      // Kept before editing starts, since the end-of-edit callback reads it. With no selected row
      // a negative value is harmless: BookmarkOfRow turns it into null and the edit is dropped.
      editedRow_ = GetListFirstSelectedRow(this, kListId);
      ListEditSelectedRow(this, kListId, kDescriptionColumn);
      break;
    case kSelectAllCommand:
      ListSelectAll(this, kListId);
      break;
    case kCommandOk:
    case kCommandCancel:
      // The sort order is saved for "Go To" and "Close" alike, and before the base class gets the
      // command that can end the dialog.
      if (LCocoaListViewManager* manager = GetListManager(this, kListId)) {
        SettingsRegistry::SetUserInt(kSortSection, kSortColumnName, manager->getSortColumn());
        SettingsRegistry::SetUserString(kSortSection, kSortAscendingName,
                                        manager->isSortAscending() ? "1" : "0");
      }
      LTemplateDialogWindow::OnCommand(command, extraDetail);
      break;
    default:
      LTemplateDialogWindow::OnCommand(command, extraDetail);
      break;
  }
}

bool BookmarksDlg::CanOK() {
  // The count is tested here as well as in UpdateUI, because a double click on the list also sends
  // the OK command.
  if (GetListSelectedCount(this, kListId) != 1)
    return false;
  const BookmarkNode* node = BookmarkOfRow(GetListFirstSelectedRow(this, kListId));
  if (!node)
    return false;
  LShortString time;
  // This formats the stored position and not the row's text, so the result does not depend on
  // whether the list shows elapsed or remaining time.
  FormatTimeMs(node->position, time);
  SettingsRegistry::SetUserString(kChoiceSection, "time", time.c_str());
  SettingsRegistry::SetUserString(kChoiceSection, "Description", node->description);
  return true;
}

void BookmarksDlg::OnDescriptionEdited(int row, const char* text) {
  BookmarkNode* node = BookmarkOfRow(row);
  // A row outside the list or a null text leaves the bookmark and the modified mark untouched.
  if (!node || !text)
    return;
  // The copy is limited to the size of the field. The row is then set from the field and not from
  // `text`, so it shows what the bookmark really holds.
  CopyBounded(node->description, text, sizeof node->description);
  ListSetItemText(this, kListId, row, kDescriptionColumn, node->description);
  record_->modified = 1;
}

BookmarkNode* BookmarksDlg::BookmarkOfRow(int row) {
  // Covers the negative row that stands for no selection, so callers need only a null check.
  if (row < 0 || row >= ListGetRowCount(this, kListId))
    return nullptr;
  return reinterpret_cast<BookmarkNode*>(ListGetItemData(this, kListId, row));
}

void BookmarksDlg::RemoveSelected() {
  if (GetListSelectedCount(this, kListId) < 1)
    return;
  // A false result means the question was not confirmed, and the record and list stay as they are.
  if (!LMessageBox::ShowWithButtons(GetView(),
                                    "Are you sure you want to remove the selected bookmark(s)?",
                                    "Tarvel Transcription", "Remove", "Cancel"))
    return;
  // The nodes are collected before the first one is removed, so the walk over the selection is
  // finished before any row's pointer goes stale.
  std::vector<BookmarkNode*> chosen;
  LOutlineIterator selected;
  // A negative row number marks the end of the selection.
  for (selected.Begin(GetListViewOfControl(this, kListId)); selected.GetRow() >= 0; selected.Next())
    chosen.push_back(BookmarkOfRow(selected.GetRow()));
  for (BookmarkNode* node : chosen) {
    if (node)
      record_->bookmarks.Remove(node);
  }
  record_->modified = 1;
  // Rebuilds the rows from what is left, which also discards the pointers of the removed nodes.
  FillList();
}

bool ShowBookmarksDialog(LWindow* owner, Dictation* record) {
  // Without a record no window appears, and the result is the same as for a closed dialog.
  if (!record)
    return false;
  BookmarksDlg dialog(record);
  LDialogGenData data;
  data.Set(kTitle, kWidth, kHeight, &BookmarksDlg::CreateControls, 0);
  return dialog.DoModalFromTemplate(owner ? owner->GetView() : nullptr, data);
}
