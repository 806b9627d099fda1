/*
 * Runs the recover window modally over test folders and works it from inside its own run. A test
 * writes old records as files, then passes Run an action that sends commands, reads the list and
 * ends the window. Run lets the run loop go idle before it returns, so that posted messages have
 * reached the recording owner by the time they are checked. Questions the window asks are answered
 * from a script that is cleared before each test.
 */
#include "app/recover/recover_window.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/settings/settings_registry.h"
#include "core/threads/queued_notify_data_handler.h"
#include "gui/binding/view_binding.h"
#include "gui/byid/list_access.h"
#include "gui/byid/list_operations.h"
#include "gui/commands/command_delivery.h"
#include "gui/commands/command_ids.h"
#include "gui/window/window_content_view.h"
#include "platform/appkit/scripted_answers.h"
#include "platform/appkit/view.h"
#include "platform/runloop/run_loop.h"
#include "tests/support/dictation_store_for_testing.h"
#include "tests/support/modal_dialog_for_testing.h"

namespace {

using tarvel::test::DuringNextModal;

// The main window's side, recorded: pages, about boxes and the messages posted to its port.
class RecordingRecoverOwner : public RecoverWindowOwner, public LQueuedNotifyDataHandler {
 public:
  void OpenMakerPage(uint32_t command) override { pages.push_back(command); }
  void ShowAboutBox() override { ++aboutBoxes; }
  LQueuedNotifyDataHandler* const* DictationMessagePort() override { return &port_; }
  void OnNotifyData(int code, const void* bytes, uint64_t length) override {
    // The posted length counts the terminating zero, so one is taken off: a path of 10 characters
    // arrives with length 11. Null bytes give an empty string.
    messages.emplace_back(
        code, bytes ? std::string(static_cast<const char*>(bytes), length - 1) : std::string());
  }

  std::vector<uint32_t> pages;
  int aboutBoxes = 0;
  std::vector<std::pair<int, std::string>> messages;

 private:
  // The port handed out is the address of this pointer, so it has to be a member that lives as
  // long as the owner, not a temporary.
  LQueuedNotifyDataHandler* port_ = this;
};

class RecoverWindowTest : public ::testing::Test {
 protected:
  void SetUp() override { appkit::ScriptedAnswers::Get().Clear(); }  // an earlier test's alerts
  // Called while `owner_` is still whole; the fixture's members are destroyed only after TearDown.
  void TearDown() override { owner_.DestroyNotify(); }
  // An old dictation "<old>/<8 digits>.dat" with its sound and, when given, its notes.
  std::string AddOldRecord(int number, const char* name, const std::string& notes = "") {
    char file[16];
    // Pads with zeros to eight digits, so 7 becomes "00000007".
    std::snprintf(file, sizeof file, "%.8d", number);
    const std::string base = std::string(StoreSettings::Instance().oldFolder) + "/" + file;
    // No sender is written, which is why the sender column is expected to show "Unknown".
    tarvel::test::WriteText(base + ".dat", std::string("[file]\r\nname=") + name +
                                               "\r\ndate=1700000000\r\nloadcomplete=true\r\n");
    tarvel::test::WriteText(base + ".wav", "RIFF");
    if (!notes.empty())
      tarvel::test::WriteText(base + ".txt", notes);
    // The path comes back without an extension, so that a test can add ".dat", ".txt" or ".wav" to
    // check each file.
    return base;
  }
  // Runs the window with `action` inside its modal run; its result.
  bool Run(std::function<void(RecoverWindow&)> action) {
    // Has to be set up before RunRecoverWindow, which doesn't return until the window is closed.
    // The cast relies on the recover window being the next modal one.
    DuringNextModal([action = std::move(action)](LMacWindow& window) {
      action(static_cast<RecoverWindow&>(window));
    });
    const bool changed = RunRecoverWindow(nullptr, &owner_);
    runloop::Main().RunUntilIdle();
    return changed;
  }
  static int Rows(RecoverWindow& window) {
    return ListGetRowCount(&window, RecoverWindow::kListId);
  }
  static std::string Cell(RecoverWindow& window, int row, int column) {
    std::string text;
    ListGetItemTextAt(&window, RecoverWindow::kListId, row, column, &text);
    return text;
  }

  tarvel::test::StoreFoldersForTesting folders_;
  RecordingRecoverOwner owner_;
};

TEST_F(RecoverWindowTest, AnEmptyFolderListsNothingWithItsCommandsDisabled) {
  EXPECT_FALSE(Run([](RecoverWindow& window) {
    // Called by hand so that the commands' states match the current rows before they are checked.
    window.UpdateUI();
    // The list fills the window from below the toolbar to the status strip.
    const gfx::Rect strip = window.GetControlView(kStatusStripControlId)->Frame();
    const gfx::Rect list = FindSubviewWithTag(window.GetView(), RecoverWindow::kListId)->Frame();
    EXPECT_EQ(list.Y(), 0);
    EXPECT_EQ(list.Y() + list.Height(), strip.Y());
    EXPECT_EQ(strip.Y() + strip.Height(), window.GetView()->Frame().Height());
    EXPECT_EQ(Rows(window), 0);
    for (uint32_t command : {RecoverWindow::kPlayCommand, RecoverWindow::kRecoverCommand,
                             RecoverWindow::kDeleteCommand, RecoverWindow::kFindCommand})
      EXPECT_FALSE(window.IsCommandEnabled(command)) << command;
    // The help menu's pages and about box go to the owner; 8001 closes.
    window.OnCommand(9005, 0);
    // 9014 stands apart from the range 9005 to 9009, so both parts of the page check are tried.
    window.OnCommand(9014, 0);
    window.OnCommand(RecoverWindow::kAboutCommand, 0);
    window.OnCommand(RecoverWindow::kCloseCommand, 0);
  }));
  EXPECT_EQ(owner_.pages, (std::vector<uint32_t>{9005, 9014}));
  EXPECT_EQ(owner_.aboutBoxes, 1);
}

TEST_F(RecoverWindowTest, RowsShowTheRecordsAndDeletingTheLastSelectsTheNewLast) {
  // The cut at 128 bytes falls within the 150 letters, so neither the tab nor "end" reaches the
  // cell.
  const std::string longNotes = std::string(150, 'n') + "\tend";
  AddOldRecord(1, "Alpha", "line one\r\nline two");
  AddOldRecord(2, "Bravo");
  const std::string charlie = AddOldRecord(3, "Charlie", longNotes);
  // Queued before the run, because the question comes up inside it, while the action is still in
  // progress.
  appkit::ScriptedAnswers::Get().QueueAlertAnswer(
      appkit::AlertAnswer{1, std::nullopt, nullptr});  // "Delete"
  EXPECT_TRUE(Run([&](RecoverWindow& window) {
    window.UpdateUI();
    ASSERT_EQ(Rows(window), 3);
    EXPECT_EQ(GetListFirstSelectedRow(&window, RecoverWindow::kListId), 0);
    EXPECT_EQ(Cell(window, 0, 0), "Alpha");
    EXPECT_EQ(Cell(window, 0, 2), "Unknown");
    // Carriage return and line feed are blanked one by one, which makes two blanks.
    EXPECT_EQ(Cell(window, 0, 3), "line one  line two");
    EXPECT_EQ(Cell(window, 2, 3), std::string(128, 'n'));
    EXPECT_TRUE(window.IsCommandEnabled(RecoverWindow::kPlayCommand));

    // Row 2 is Charlie, the last. After the deletion Fill(2) finds two rows, and min(1, 2) selects
    // row 1, Bravo.
    ListSelectOnly(&window, RecoverWindow::kListId, 2);
    window.OnCommand(RecoverWindow::kDeleteCommand, 0);
    ASSERT_EQ(Rows(window), 2);
    EXPECT_EQ(GetListFirstSelectedRow(&window, RecoverWindow::kListId), 1);
    EXPECT_EQ(Cell(window, 1, 0), "Bravo");
    window.OnCommand(RecoverWindow::kCloseCommand2, 0);
  }));
  const auto& alerts = appkit::ScriptedAnswers::Get().Alerts();
  ASSERT_EQ(alerts.size(), 1u);
  EXPECT_EQ(alerts[0].messageText, "Confirm Delete");
  EXPECT_FALSE(tarvel::test::Exists(charlie + ".dat"));
  EXPECT_FALSE(tarvel::test::Exists(charlie + ".txt"));
  EXPECT_FALSE(tarvel::test::Exists(charlie + ".wav"));
}

TEST_F(RecoverWindowTest, FindLooksInTheWholeNotes) {
  AddOldRecord(1, "Alpha", "nothing here");
  // The word starts at byte 205, far beyond what the cell shows, and is in capitals. The row is
  // found only if the full notes are searched without regard to case.
  AddOldRecord(2, "Bravo", std::string(200, 'x') + " The NEEDLE at the end");
  AddOldRecord(3, "Charlie", "a needle early");
  struct Case {
    int column;
    const char* text;
    std::vector<int> rows;
  };
  // The order counts: the last search finds nothing after one that selected row 1, so its empty
  // result also shows that the old selection was cleared.
  const Case cases[] = {{3, "needle", {1, 2}}, {0, "bra", {1}}, {3, "haystack", {}}};
  Run([&](RecoverWindow& window) {
    for (const Case& c : cases) {
      // The search is placed in the settings the dialog works with, so pressing OK is all that is
      // left to do.
      SettingsRegistry::SetUserString("Settings", "FindRecoverColumn",
                                      std::to_string(c.column).c_str());
      SettingsRegistry::SetUserString("Settings", "FindRecoverText", c.text);
      // Set up anew in each pass, since it serves only the next modal window, here the Find dialog
      // inside the recover window's run.
      DuringNextModal([](LMacWindow& find) { SendCommandToWindow(&find, kCommandOk); });
      window.OnCommand(RecoverWindow::kFindCommand, 0);
      std::vector<int> selected;
      for (int row = 0; row < Rows(window); ++row) {
        if (ListIsRowSelected(&window, RecoverWindow::kListId, row))
          selected.push_back(row);
      }
      EXPECT_EQ(selected, c.rows) << c.text;
    }
    window.OnCommand(RecoverWindow::kCloseCommand, 0);
  });
  const auto& alerts = appkit::ScriptedAnswers::Get().Alerts();
  // Three searches but one alert: only "haystack" had no match.
  ASSERT_EQ(alerts.size(), 1u);
  EXPECT_EQ(alerts[0].messageText, "Find Dictation");
  EXPECT_EQ(alerts[0].informativeText, "No match found.");
}

TEST_F(RecoverWindowTest, ADoubleClickBringsTheRowBackAnnouncesItAndCloses) {
  const std::string old = AddOldRecord(7, "Delta", "notes");
  EXPECT_TRUE(Run([](RecoverWindow& window) {
    ASSERT_EQ(Rows(window), 1);
    // The list's double click is the Recover command.
    window.OnCommand(RecoverWindow::kRecoverCommand, 0);
  }));
  // The record keeps its number when it changes folders, so only the folder part of the path
  // differs.
  const std::string current = std::string(StoreSettings::Instance().currentFolder) + "/00000007";
  EXPECT_FALSE(tarvel::test::Exists(old + ".dat"));
  EXPECT_TRUE(tarvel::test::Exists(current + ".dat"));
  EXPECT_TRUE(tarvel::test::Exists(current + ".txt"));
  ASSERT_EQ(owner_.messages.size(), 1u);
  EXPECT_EQ(owner_.messages[0].first, 19);
  // The message must carry the path in the current folder, not the one the record was loaded from.
  EXPECT_EQ(owner_.messages[0].second, current + ".dat");
}

}  // namespace
