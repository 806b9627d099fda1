/*
 * Tests the bookmarks of a record through the main dialog: jumps to a neighbour, the optional
 * description prompt, and the modal bookmarks dialog with its edits, removals and keys. The
 * fixture lists one record in a window and keeps a pointer to it. A modal call blocks its caller,
 * so a test first posts a script to the run loop and then makes the call; the script works the
 * dialog and ends with the command that closes it. Locals captured by reference carry what the
 * script saw back to the checks after the call.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "app/mainwindow/dialog/main_dialog.h"
#include "app/mainwindow/dialogs/bookmarks_dialog.h"
#include "app/mainwindow/seams/default_key_table.h"
#include "controllers/keys/default_key_tables.h"
#include "core/settings/settings_registry.h"
#include "dictation/record/dictation.h"
#include "gui/binding/view_binding.h"
#include "gui/byid/choice_operations.h"
#include "gui/byid/control_access.h"
#include "gui/byid/list_access.h"
#include "gui/byid/list_operations.h"
#include "gui/byid/text_operations.h"
#include "gui/commands/command_delivery.h"
#include "gui/commands/command_ids.h"
#include "gui/controls/button_impl.h"
#include "gui/listview/list_view.h"
#include "gui/outline/outline_view_text_field.h"
#include "gui/textinput/text_input_dialog.h"
#include "platform/appkit/application.h"
#include "platform/appkit/button.h"
#include "platform/appkit/event.h"
#include "platform/appkit/event_injection.h"
#include "platform/appkit/key_codes.h"
#include "platform/appkit/scripted_answers.h"
#include "platform/appkit/table_column.h"
#include "platform/appkit/text/field_editor.h"
#include "platform/appkit/window.h"
#include "platform/runloop/run_loop.h"
#include "tests/support/audio_fixtures.h"
#include "tests/support/dictation_list_window_for_testing.h"

namespace {

using namespace tarvel::test;

bool Enabled(LMacWindow& window, uint32_t id) {
  // A missing control also gives false, so only an expected true proves that the window has a
  // control with this id.
  appkit::View* view = GetControlView(&window, static_cast<int>(id));
  return view && view->IsEnabled();
}

// Runs `action` on the modal window once the next modal run has started.
void WhileModal(std::function<void(LMacWindow&)> action) {
  // Post before making the call that opens the modal window, because that call does not return
  // until the script has closed it. The action is moved into the task, but the test locals it
  // captures by reference live on in the blocked test.
  runloop::Main().Post([action = std::move(action)] {
    appkit::Window* modal = appkit::Application::Shared().ModalWindow();
    // A failed assertion returns from this task alone; the test goes on in its own function.
    ASSERT_NE(modal, nullptr);
    action(*WindowOfView(modal->ContentView()));
  });
}

// A listed and selected record "a" whose sound is 12 s long.
class BookmarksTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The scripted answers are shared by all tests of the process, so they are cleared before and
    // after each one. A test that counts alerts then sees its own alone.
    appkit::ScriptedAnswers::Get().Clear();
    path = w.AddRecord(1, {{"name", "a"}});
    // The last four characters of the path are cut off, so it must end in a dot and three letters;
    // the sound gets the same base name. SoX makes it from no input: 12 s of silence at 8000 Hz,
    // 96000 samples of 16 bits.
    ASSERT_TRUE(RunSox({"-r", "8000", "-c", "1", "-n", "-b", "16",
                        path.substr(0, path.size() - 4) + ".wav", "trim", "0", "12"}));
    // Listing comes after the sound is written, and the pointer is taken after listing, which
    // leaves the new record selected.
    w.dialog->RefreshDictationList(0);
    record = w.dialog->selectedDictation;
    ASSERT_NE(record, nullptr);
  }
  void TearDown() override { appkit::ScriptedAnswers::Get().Clear(); }
  // Sets a bookmark as the main dialog would at this position. With the prompt setting on,
  // SetBookmark opens a modal prompt, so a script must have been posted before.
  void AddAt(int64_t ms, const char* description = "") {
    w.dialog->position = ms;
    w.dialog->SetBookmark();
    // The text goes to the list's head, which relies on a new bookmark being put there. Without a
    // description the head is not touched; that keeps the text a prompt gave, and allows for a
    // cancelled prompt that leaves the list empty.
    if (*description)
      CopyBounded(record->bookmarks.head()->description, description, kPathSize);
  }
  std::string Status() { return w.dialog->statusBar.parts[0].text; }

  // Declared ahead of the window, so the folders are built first and destroyed last.
  StoreFoldersForTesting folders;
  DictationListWindow w;
  std::string path;
  // Borrowed from the dialog's selection; the fixture does not free it.
  Dictation* record = nullptr;
};

TEST_F(BookmarksTest, AdjacentJumpsTakeTheNearestBookmarkByPosition) {
  const std::string before = Status();
  w.dialog->JumpToAdjacentBookmark(1);  // no bookmarks: nothing happens
  EXPECT_EQ(Status(), before);
  // Added out of time order (5, 2, 9 s), so jumps that followed the order of adding would land on
  // the wrong bookmark.
  AddAt(5000, "five");
  AddAt(2000);
  AddAt(9000);
  // Three bookmarks were added and the value is still 1: it is a flag, not a count.
  EXPECT_EQ(record->modified, 1);
  const struct {
    int64_t from;
    // 1 looks for a later bookmark, 0 for an earlier one. A bookmark exactly at the start position
    // is passed over: from 5000 the next is 9000. With none left on that side, the jump goes to
    // the end of the 12 s sound or to 0.
    int direction;
    int64_t to;
    const char* status;
  } kCases[] = {
      {4000, 1, 5000, "Jumped to bookmark : five"},
      {4000, 0, 2000, "Jumped to bookmark "},
      {5000, 1, 9000, "Jumped to bookmark "},
      {9000, 0, 5000, "Jumped to bookmark : five"},
      {9500, 1, 12000, "Jumped to End"},
      {1000, 0, 0, "Jumped to Start"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(std::to_string(c.from) + (c.direction ? " next" : " previous"));
    w.dialog->position = c.from;
    w.dialog->JumpToAdjacentBookmark(c.direction);
    EXPECT_EQ(w.dialog->position, c.to);
    EXPECT_EQ(Status(), c.status);
  }
}

TEST_F(BookmarksTest, SettingOneAsksForADescriptionOnlyWhenTheSettingSaysSo) {
  // An empty setting and "0" add the bookmark without asking; "yes" asks just as "1" does. In the
  // last case the typed text is dropped because the prompt is cancelled.
  const struct {
    const char* prompt;
    bool asked;
    bool ok;
    const char* description;  // null: no bookmark added
  } kCases[] = {{"", false, true, ""},
                {"0", false, true, ""},
                {"1", true, true, "Chapter two"},
                {"yes", true, false, nullptr}};
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.prompt);
    // Empties the list, so the head seen below can come from this case alone.
    record->bookmarks.Clear();
    SettingsRegistry::SetUserString("Bookmark", "PromptDescription", c.prompt);
    std::string title;
    // A script is posted only when a prompt is expected. Otherwise it would stay queued and later
    // find no modal window.
    if (c.asked) {
      WhileModal([&](LMacWindow& prompt) {
        title = prompt.window->Title();
        SetInputText(&prompt, kTextInputFieldId, "Chapter two");
        SendCommandToWindow(&prompt, c.ok ? kCommandOk : kCommandCancel);
      });
    }
    AddAt(7000);
    // The title stays empty unless the script ran, so this also shows that no prompt came up in
    // the first two cases.
    EXPECT_EQ(title, c.asked ? "Enter Bookmark Description" : "");
    if (!c.description) {
      EXPECT_EQ(record->bookmarks.head(), nullptr);
      continue;
    }
    ASSERT_NE(record->bookmarks.head(), nullptr);
    EXPECT_EQ(record->bookmarks.head()->position, 7000);
    EXPECT_STREQ(record->bookmarks.head()->description, c.description);
  }
}

TEST_F(BookmarksTest, GoToInTheDialogWritesTheChoiceAndJumpsThere) {
  // Both bookmarks are added while the prompt setting is still off; it is turned on afterwards,
  // for the check box. 3723045 ms is 3600000 + 120000 + 3000 + 45, or 1:02:03.045.
  AddAt(1000, "first");
  AddAt(3723045, "intro");
  std::string title, timeTitle, shownTime;
  // Each flag starts as the opposite of what is expected, so a script that did not run fails the
  // checks.
  bool goToWithNone = true, removeWithNone = true, goToWithTwo = true, removeWithTwo = false;
  bool promptIsCheckBox = false, promptChecked = false;
  SettingsRegistry::SetUserString("Bookmark", "PromptDescription", "1");
  WhileModal([&](LMacWindow& dialog) {
    title = dialog.window->Title();
    // The prompt option is a check box showing the setting, not a push button.
    const LCocoaButtonImpl* prompt =
        AsButtonImpl(GetControlView(&dialog, BookmarksDlg::kPromptCheckId));
    promptIsCheckBox = prompt && prompt->GetButtonType() == appkit::ButtonType::kSwitch;
    promptChecked = IsButtonChecked(&dialog, BookmarksDlg::kPromptCheckId);
    LCocoaListViewManager* list = GetListManager(&dialog, BookmarksDlg::kListId);
    ASSERT_NE(list, nullptr);
    timeTitle = list->tableColumnOfDataColumn(0)->Title();
    // The buttons' states are read after an explicit UpdateUI, here and again once the selection
    // has changed.
    dialog.UpdateUI();
    goToWithNone = Enabled(dialog, kCommandOk);
    removeWithNone = Enabled(dialog, BookmarksDlg::kRemoveId);
    ListSelectAll(&dialog, BookmarksDlg::kListId);
    dialog.UpdateUI();
    goToWithTwo = Enabled(dialog, kCommandOk);
    removeWithTwo = Enabled(dialog, BookmarksDlg::kRemoveId);
    // The row is looked up by its text, so the test does not depend on how the list sorts the
    // bookmarks.
    const int row = list->findRowWithText("intro", BookmarksDlg::kDescriptionColumn, 0);
    ListSelectOnly(&dialog, BookmarksDlg::kListId, row);
    std::string text;
    ListGetItemTextAt(&dialog, BookmarksDlg::kListId, row, 0, &text);
    shownTime = text;
    SendCommandToWindow(&dialog, kCommandOk);
  });
  w.dialog->JumpToBookmark();
  EXPECT_EQ(title, "Bookmarks of \"a\"");
  EXPECT_TRUE(promptIsCheckBox);
  EXPECT_TRUE(promptChecked);
  EXPECT_EQ(timeTitle, "Time (Elapsed)");
  // The list shows tenths of a second, while the stored choice below keeps the milliseconds.
  EXPECT_EQ(shownTime, " 1:02:03.0");
  EXPECT_FALSE(goToWithNone);
  EXPECT_FALSE(removeWithNone);
  EXPECT_FALSE(goToWithTwo);
  EXPECT_TRUE(removeWithTwo);
  char time[SettingsRegistry::kValueSize];
  SettingsRegistry::GetUserString("bookmark", "time", "", time);
  EXPECT_STREQ(time, "1:02:03.045");
  // The position is the bookmark's own, although it lies far beyond the 12 s sound.
  EXPECT_EQ(w.dialog->position, 3723045);
  EXPECT_EQ(Status(), "Jumped to bookmark intro");
}

TEST_F(BookmarksTest, EditedAndRemovedBookmarksReachTheRecordFile) {
  AddAt(1000, "one");
  AddAt(2000, "two");
  // Saving resets the modified flag, so the 1 seen later comes from the work in the dialog.
  record->Save();
  ASSERT_EQ(record->modified, 0);
  bool prompt = true;
  int modifiedByEdit = 0;
  WhileModal([&](LMacWindow& window) {
    // The casts are unchecked; they hold because the modal window here is the bookmarks dialog.
    auto& dialog = static_cast<BookmarksDlg&>(static_cast<LWindow&>(window));
    LCocoaListViewManager* list = GetListManager(&dialog, BookmarksDlg::kListId);
    // 1600 starts editing the selected row's description in place.
    ListSelectOnly(&dialog, BookmarksDlg::kListId,
                   list->findRowWithText("one", BookmarksDlg::kDescriptionColumn, 0));
    dialog.OnCommand(BookmarksDlg::kEditDescriptionCommand, 0);
    LCocoaOutlineViewTextField* field = AsOutlineViewTextField(
        FirstResponderViewIn(GetListViewOfControl(&dialog, BookmarksDlg::kListId)));
    ASSERT_TRUE(field && field->CurrentEditor());
    field->CurrentEditor()->SelectAll();
    EXPECT_TRUE(field->CurrentEditor()->InsertText("edited"));
    // Taking the focus away ends the editing and hands the text over, so the flag must be read
    // after this step.
    ASSERT_TRUE(dialog.window->MakeFirstResponder(nullptr));
    modifiedByEdit = record->modified;
    SetCheckButtonState(&dialog, BookmarksDlg::kPromptCheckId, true);
    // The check box's command is sent by hand after its state is set; the setting is then read
    // back.
    dialog.OnCommand(BookmarksDlg::kPromptCheckId, 0);
    prompt = BookmarksDlg::PromptsForDescription();
    // "Remove" is confirmed (the alert's first button) for the row of "two".
    ListSelectOnly(&dialog, BookmarksDlg::kListId,
                   list->findRowWithText("two", BookmarksDlg::kDescriptionColumn, 0));
    dialog.OnCommand(BookmarksDlg::kRemoveId, 0);
    EXPECT_EQ(ListGetRowCount(&dialog, BookmarksDlg::kListId), 1);
    SendCommandToWindow(&dialog, kCommandCancel);
  });
  // Closing with Cancel gives false, yet the edit and the removal stay in the record.
  EXPECT_FALSE(ShowBookmarksDialog(w.dialog.get(), record));
  EXPECT_TRUE(prompt);
  EXPECT_EQ(modifiedByEdit, 1);
  ASSERT_EQ(appkit::ScriptedAnswers::Get().Alerts().size(), 1u);
  EXPECT_EQ(appkit::ScriptedAnswers::Get().Alerts()[0].informativeText,
            "Are you sure you want to remove the selected bookmark(s)?");
  EXPECT_EQ(record->modified, 1);
  // Until this save the changes are in memory only. The file then numbers its bookmarks from 1.
  w.dialog->SaveNotes();  // saves the record
  EXPECT_EQ(IniValue(path, "bookmark", "count"), "1");
  EXPECT_EQ(IniValue(path, "bookmark", "bookmark1data"), "edited");
}

TEST_F(BookmarksTest, TheProgramsKeysSelectEveryRowAndEditADescription) {
  AddAt(1000, "one");
  AddAt(2000, "two");
  size_t count = 0;
  const LKeyToCommandMap* keys = DefaultKeyTables::BookmarkList(&count);
  // Installed before the dialog opens and taken out again at the end, so that later tests do not
  // run with these keys.
  DefaultKeyTable::Install(KeyTableWindow::kBookmarkList, keys, count);
  int selectedByCtrlA = 0;
  bool editing = false;
  WhileModal([&](LMacWindow& window) {
    auto& dialog = static_cast<BookmarksDlg&>(static_cast<LWindow&>(window));
    appkit::PostKeyStroke(dialog.window.get(), appkit::kKeyA, appkit::kCommandModifier);
    // Runs the loop from inside the script, so that the posted key has been handled before its
    // effect is read.
    runloop::Main().RunUntilIdle();
    selectedByCtrlA = GetListSelectedCount(&dialog, BookmarksDlg::kListId);
    // Narrows the selection to one row again, the one whose description F2 is to edit.
    ListSelectOnly(&dialog, BookmarksDlg::kListId, 0);
    appkit::PostKeyStroke(dialog.window.get(), appkit::kKeyF2);
    runloop::Main().RunUntilIdle();
    LCocoaOutlineViewTextField* field = AsOutlineViewTextField(
        FirstResponderViewIn(GetListViewOfControl(&dialog, BookmarksDlg::kListId)));
    editing = field && field->CurrentEditor();
    SendCommandToWindow(&dialog, kCommandCancel);
  });
  EXPECT_FALSE(ShowBookmarksDialog(w.dialog.get(), record));
  DefaultKeyTable::Install(KeyTableWindow::kBookmarkList, nullptr, 0);
  EXPECT_EQ(2, selectedByCtrlA);
  EXPECT_TRUE(editing) << "F2 edits the selected row's description";
}

}  // namespace
