/*
 * Runs the recover window from the main window against a store holding one current and two old
 * records. The modal window is driven by a callback that must be queued before
 * RecoverOldDictations, since that call returns only after the window has closed. The first run
 * closes it at once, the second brings one record back and checks list, selection, keyboard and
 * notice.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/mainwindow/dialog/dictation_list_view.h"
#include "app/mainwindow/dialog/main_dialog.h"
#include "app/recover/recover_window.h"
#include "gui/byid/control_access.h"
#include "gui/byid/list_operations.h"
#include "gui/edit/edit_view.h"
#include "platform/appkit/window.h"
#include "platform/runloop/run_loop.h"
#include "tests/support/dictation_list_window_for_testing.h"
#include "tests/support/modal_dialog_for_testing.h"

namespace {

using tarvel::test::DictationListWindow;

// Command 1038's run of the recover window from the main window.
class MainDialogRecoverTest : public ::testing::Test {
 protected:
  void SetUp() override { tarvel::test::SetUpStoreFoldersForTesting(); }
  static void AddOldRecord(int number, const std::string& name) {
    char file[16];
    // The number is padded to eight digits, so 2 becomes 00000002.dat in the old folder.
    std::snprintf(file, sizeof file, "%.8d", number);
    tarvel::test::WriteText(std::string(StoreSettings::Instance().oldFolder) + "/" + file + ".dat",
                            "[file]\r\nname=" + name + "\r\nloadcomplete=true\r\n");
  }
};

TEST_F(MainDialogRecoverTest, ADictationBroughtBackIsListedAgain) {
  DictationListWindow w;
  w.AddRecord(1, {{"name", "Current"}});
  AddOldRecord(2, "Brought back");
  AddOldRecord(3, "Left behind");
  w.dialog->RefreshDictationList(0);
  ASSERT_EQ(w.RowCount(), 1);

  // Closing without bringing anything back leaves the list as it was.
  tarvel::test::DuringNextModal(
      [](LMacWindow& window) { window.OnCommand(RecoverWindow::kCloseCommand, 0); });
  w.dialog->RecoverOldDictations();
  EXPECT_EQ(w.RowCount(), 1);

  // The typist works on "Current": the dictation brought back arrives beside it, and the
  // selection and the keyboard stay where they were.
  w.SelectRows({0});
  // Cleared first, so that the 1 expected at the end can only come from this arrival.
  w.dialog->notificationKind = 0;
  ASSERT_TRUE(
      w.dialog->window->MakeFirstResponder(GetEditViewOfControl(w.dialog.get(), kNotesPaneId)));
  // Marks the typist as busy, the case in which an arrival must not take the selection.
  w.dialog->NoteTypistInput();
  tarvel::test::DuringNextModal([](LMacWindow& window) {
    auto& recover = static_cast<RecoverWindow&>(window);
    ASSERT_EQ(ListGetRowCount(&recover, RecoverWindow::kListId), 2);
    ListSelectOnly(&recover, RecoverWindow::kListId, 0);
    recover.OnCommand(RecoverWindow::kRecoverCommand, 0);
  });
  w.dialog->RecoverOldDictations();
  // The arrival reaches the window as a message, so the list is checked only after the run loop
  // has handled it.
  runloop::Main().RunUntilIdle();
  EXPECT_EQ(w.RowCount(), 2);
  EXPECT_GE(w.RowNamed("Brought back"), 0);
  EXPECT_EQ(w.RowNamed("Left behind"), -1);
  // The row is looked up by name because the arrival may have moved "Current" from row 0.
  EXPECT_EQ(SelectedDictationRows(w.dialog.get()), std::vector<int>{w.RowNamed("Current")});
  EXPECT_TRUE(ControlHasFocus(w.dialog.get(), kNotesPaneId)) << "the notes keep the keyboard";
  EXPECT_EQ(w.dialog->notificationKind, 1) << "the dictation brought back is told as an arrival";
}

}  // namespace
