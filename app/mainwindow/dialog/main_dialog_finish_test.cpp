/*
 * Exercises how the main window finishes selected dictations, either marking them done or
 * dispatching them. Each test lists three records in throwaway folders, selects rows, calls
 * DoneSelected or DoneOrDispatch, and then checks the returned outcome, the folder and status of
 * each record's file, the remaining rows and the registered hot keys. A test double stands in for
 * the dispatch dialogs and logs each run, so order and early stops can be checked. A locked file
 * in the old folder provokes a failed move.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "app/mainwindow/dialog/dictation_list_view.h"
#include "app/mainwindow/dialog/main_dialog.h"
#include "app/mainwindow/seams/dispatch_dialogs.h"
#include "core/settings/settings_key.h"
#include "core/settings/settings_registry.h"
#include "dictation/record/dictation.h"
#include "gui/hotkeys/hot_key_registration.h"
#include "gui/keys/key.h"
#include "gui/listview/list_view_manager.h"
#include "platform/appkit/key_codes.h"
#include "platform/appkit/scripted_answers.h"
#include "tests/support/dictation_list_window_for_testing.h"
#include "tests/support/recording_hot_keys_for_testing.h"

namespace {

using namespace tarvel::test;

// The window's registered hot-key ids (registered for its hot-key handler part).
std::vector<uint32_t> FinishHotKeyIds(LWindow* window) {
  // The cast is unchecked, so the window passed in must really be a MainDialog, including the
  // owner that the finishing code hands to the dispatch dialogs.
  return RegisteredHotKeyIds(static_cast<MainDialog*>(window));
}

// Dispatch dialogs that send every record but the one named `refuse`, and note which dialog ran
// for which record, and whether the hot keys were off meanwhile.
class DispatchDialogsDouble : public DispatchDialogs {
 public:
  bool RunServerDispatch(LWindow* owner, Dictation* record) override {
    return Run("server", owner, record);
  }
  Outcome RunDispatch(LWindow* owner, Dictation* record) override {
    // A refusal wins over handToMailProgram: the refused record gives kNotSent whichever way the
    // flag is set.
    if (!Run("dispatch", owner, record))
      return Outcome::kNotSent;
    return handToMailProgram ? Outcome::kHandedToMailProgram : Outcome::kSent;
  }
  // Logs the run before deciding, so a refused record still appears in runs. With refuse set to
  // "r2", a server dispatch of r2 adds "server r2" and then returns false.
  bool Run(const std::string& kind, LWindow* owner, Dictation* record) {
    char name[kPathSize];
    record->GetString(Dictation::kFileSection, "name", "", name);
    runs.push_back(kind + " " + name);
    hotKeysWhileShown.push_back(FinishHotKeyIds(owner).size());
    return name != refuse;
  }
  std::vector<std::string> runs;
  std::vector<size_t> hotKeysWhileShown;
  std::string refuse;
  bool handToMailProgram = false;
};

class MainDialogFinishTest : public ::testing::Test {
 protected:
  void SetUp() override {
    appkit::ScriptedAnswers::Get().Clear();
    // The installed pointer refers to a fixture member, so TearDown has to uninstall it before the
    // fixture is destroyed.
    DispatchDialogs::Install(&dialogs);
    // Stored before the window is built, because the tests expect id 0 to be registered as soon as
    // the records are listed.
    StoreOneHotKeyForTesting();
    w = std::make_unique<DictationListWindow>();
  }
  void TearDown() override {
    // The window goes first, while the dialogs it may call and its folders still exist.
    w.reset();
    DispatchDialogs::Install(nullptr);
    appkit::ScriptedAnswers::Get().Clear();
  }

  // Three records "r1" .. "r3"; r2 came from the server when `serverSecond`.
  void AddThree(bool serverSecond) {
    for (int i = 1; i <= 3; ++i) {
      const std::string dat = w->AddRecord(i, {{"name", "r" + std::to_string(i)}});
      // Written before the refresh below, so the list is rebuilt with the id already in r2's file.
      if (serverSecond && i == 2)
        IniFile::WriteString(dat.c_str(), "Velmora", "RecordingID", "0123456789abcdef");
    }
    w->dialog->RefreshDictationList(-1);
  }
  // Gives the folder and status of a record's file, such as "old:Done", or "gone" when neither
  // folder has it. The current folder is searched first, so a record that stayed there is reported
  // as current even when a blocking file of the same name lies in the old folder.
  static std::string Where(int number) {
    char name[16];
    // The number is padded to eight digits: 2 gives "/00000002.dat", 13 characters plus the
    // terminator, which fits the 16-byte buffer.
    snprintf(name, sizeof name, "/%.8d.dat", number);
    for (const char* folder :
         {StoreSettings::Instance().currentFolder, StoreSettings::Instance().oldFolder}) {
      const std::string path = folder + std::string(name);
      if (Exists(path))
        return (folder == StoreSettings::Instance().oldFolder ? "old:" : "current:") +
               IniValue(path, "file", "status");
    }
    return "gone";
  }

  // Declared first, so the folders are created before the window and outlive it on destruction.
  StoreFoldersForTesting folders;
  DispatchDialogsDouble dialogs;
  std::unique_ptr<DictationListWindow> w;
};

using Finish = MainDialog::FinishOutcome;

TEST_F(MainDialogFinishTest, DoneMovesTheSelectionToTheOldFolderAndRestoresHotKeys) {
  AddThree(false);
  ASSERT_EQ(FinishHotKeyIds(w->dialog.get()), std::vector<uint32_t>{0});
  w->SelectRows({w->RowNamed("r1"), w->RowNamed("r2")});
  EXPECT_EQ(Finish::kFinished, w->dialog->DoneSelected());
  EXPECT_EQ(Where(1), "old:Done");
  EXPECT_EQ(Where(2), "old:Done");
  // rfind with position 0 tests for a prefix; the rest of the status is left open.
  EXPECT_EQ(Where(3).rfind("current:", 0), 0u);
  EXPECT_EQ(w->RowCount(), 1);
  // With r1 and r2 gone, r3 moves up to row 0 and is selected.
  EXPECT_EQ(GetListFirstSelectedRow(w->dialog.get(), kDictationListId), 0);
  EXPECT_EQ(FinishHotKeyIds(w->dialog.get()), std::vector<uint32_t>{0});
  EXPECT_EQ(dialogs.runs, std::vector<std::string>{});
}

TEST_F(MainDialogFinishTest, DoneOnADictationThatCannotMoveKeepsItsStatusAndSaysWhy) {
  AddThree(false);
  // Another process holds a file of r2's name in the old-dictations folder.
  const std::string blocker = std::string(StoreSettings::Instance().oldFolder) + "/00000002.dat";
  // An flock lock belongs to the open file description, so a separate open of this file conflicts
  // with it even within the same process.
  const int held = open(blocker.c_str(), O_CREAT | O_RDWR | O_CLOEXEC, 0600);
  ASSERT_GE(held, 0);
  ASSERT_EQ(0, flock(held, LOCK_EX));
  w->SelectRows({w->RowNamed("r1"), w->RowNamed("r2")});
  // One failure decides the outcome of the whole selection, although r1 was moved and stays
  // finished.
  EXPECT_EQ(Finish::kNotFinished, w->dialog->DoneSelected());
  close(held);
  EXPECT_EQ(Where(1), "old:Done");
  // Still listed, so its status is its list position again, not "Done".
  EXPECT_EQ(Where(2).rfind("current:List ", 0), 0u);
  const auto& alerts = appkit::ScriptedAnswers::Get().Alerts();
  ASSERT_EQ(alerts.size(), 1u);
  EXPECT_NE(alerts[0].informativeText.find("\"r2\" could not be marked as done"),
            std::string::npos);
  EXPECT_EQ(w->RowCount(), 2);
}

// A dispatch whose files cannot move is not sent: the record stays current with its own status,
// and one handed to the mail program says so rather than "Dispatched".
TEST_F(MainDialogFinishTest, ADispatchThatCannotMoveSendsNothingAndAMailProgramHandOverSaysSo) {
  AddThree(false);
  const std::string blocker = std::string(StoreSettings::Instance().oldFolder) + "/00000002.dat";
  const int held = open(blocker.c_str(), O_CREAT | O_RDWR | O_CLOEXEC, 0600);
  ASSERT_GE(held, 0);
  ASSERT_EQ(0, flock(held, LOCK_EX));
  w->SelectRows({w->RowNamed("r2")});
  EXPECT_EQ(Finish::kNotFinished, w->dialog->DoneOrDispatch(true));
  close(held);
  // No dialog ran, so the blocked move is noticed before anything could be sent.
  EXPECT_EQ(dialogs.runs, std::vector<std::string>{});
  EXPECT_EQ(Where(2).rfind("current:List ", 0), 0u);
  const auto& alerts = appkit::ScriptedAnswers::Get().Alerts();
  ASSERT_EQ(alerts.size(), 1u);
  EXPECT_NE(alerts[0].informativeText.find("\"r2\" could not be dispatched"), std::string::npos);

  dialogs.handToMailProgram = true;
  w->SelectRows({w->RowNamed("r1")});
  EXPECT_EQ(Finish::kFinished, w->dialog->DoneOrDispatch(true));
  EXPECT_EQ(Where(1), "old:Handed to the mail program");
}

TEST_F(MainDialogFinishTest, DoneDoesNothingWithAServerDictationOrWhileSpeechToTextRuns) {
  AddThree(true);
  w->SelectRows({w->RowNamed("r1"), w->RowNamed("r2")});
  // One server dictation in the selection blocks all of it: r1 stays current too, although it
  // could be marked done alone.
  EXPECT_EQ(Finish::kNotFinished, w->dialog->DoneSelected());
  EXPECT_EQ(w->RowCount(), 3);
  EXPECT_EQ(Where(1).rfind("current:", 0), 0u);

  w->SelectRows({w->RowNamed("r3")});
  // A speech value of 0 makes the record count as still being processed, which leads to the
  // message checked below.
  DictationOfRow(w->dialog.get(), w->RowNamed("r3"))->speech = 0;
  EXPECT_EQ(Finish::kNotFinished, w->dialog->DoneOrDispatch(false));
  EXPECT_STREQ(w->dialog->infoBar.message,
               "Please wait until Speech To Text has finished processing");
  EXPECT_EQ(Where(3).rfind("current:", 0), 0u);
  EXPECT_EQ(FinishHotKeyIds(w->dialog.get()), std::vector<uint32_t>{0});
}

TEST_F(MainDialogFinishTest, AFailedDispatchLeavesThatAndLaterDictationsCurrent) {
  AddThree(true);
  // The server dispatch of r2 fails: r2 and r3 stay current, r1 is finished.
  dialogs.refuse = "r2";
  const int rows[] = {w->RowNamed("r1"), w->RowNamed("r2"), w->RowNamed("r3")};
  w->SelectRows({rows[0], rows[1], rows[2]});
  EXPECT_EQ(Finish::kNotDispatched, w->dialog->DoneOrDispatch(true));
  // r2 carries a RecordingID and so goes to the server dialog, while r1 takes the ordinary one. r3
  // has no entry because the run ends at the first failure.
  EXPECT_EQ(dialogs.runs, (std::vector<std::string>{"dispatch r1", "server r2"}));
  // One count per dialog run: the single hot key is unregistered while each dialog is up and
  // registered again afterwards, even after a failure.
  EXPECT_EQ(dialogs.hotKeysWhileShown, (std::vector<size_t>{0, 0}));
  EXPECT_EQ(Where(1), "old:Dispatched");
  EXPECT_EQ(Where(2).rfind("current:", 0), 0u);
  EXPECT_EQ(Where(3).rfind("current:", 0), 0u);
  EXPECT_EQ(w->RowCount(), 2);
  EXPECT_EQ(FinishHotKeyIds(w->dialog.get()), std::vector<uint32_t>{0});

  // A server dictation that is sent keeps its status.
  dialogs.refuse.clear();
  dialogs.runs.clear();
  w->SelectRows({w->RowNamed("r2")});
  EXPECT_EQ(Finish::kFinished, w->dialog->DoneOrDispatch(true));
  EXPECT_EQ(dialogs.runs, std::vector<std::string>{"server r2"});
  EXPECT_EQ(Where(2).rfind("old:", 0), 0u);
  EXPECT_NE(Where(2), "old:Dispatched");

  // Without installed dialogs nothing is sent and the dictation stays current.
  DispatchDialogs::Install(nullptr);
  w->SelectRows({w->RowNamed("r3")});
  EXPECT_EQ(Finish::kNotDispatched, w->dialog->DoneOrDispatch(true));
  EXPECT_EQ(Where(3).rfind("current:", 0), 0u);
  EXPECT_EQ(FinishHotKeyIds(w->dialog.get()), std::vector<uint32_t>{0});
}

TEST_F(MainDialogFinishTest, ARowWithoutItsRecordEndsTheFinishingWithTheListRefreshed) {
  AddThree(false);
  w->SelectRows({w->RowNamed("r1"), w->RowNamed("r2")});
  // Clears the record stored with r2's row, leaving a listed row with nothing to finish.
  w->Manager()->setItemData(0, w->RowNamed("r2"), 0);
  EXPECT_EQ(Finish::kNotFinished, w->dialog->DoneOrDispatch(false));
  // r1 was handled before the broken row was reached, and its move is not undone.
  EXPECT_EQ(Where(1), "old:Done");
  EXPECT_EQ(Where(2).rfind("current:", 0), 0u);
  EXPECT_EQ(w->RowCount(), 2);  // refreshed: r2 has its record again
  EXPECT_NE(DictationOfRow(w->dialog.get(), w->RowNamed("r2")), nullptr);
  EXPECT_EQ(FinishHotKeyIds(w->dialog.get()), std::vector<uint32_t>{0});
}

}  // namespace
