/*
 * Runs the main window's dictation commands on real record files and checks what is left
 * afterwards: files, rows, recorded alerts and registered hot keys. A command asks its questions
 * and finishes within one call, so a test queues the answers to alerts, panels and menus before it
 * calls. The slow or outward steps (the DCT writer, the forward dialog, the progress host) go
 * through installed hooks that note what they were given. Those hooks and the queued answers are
 * shared state, so the fixture clears them around each test.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/mainwindow/dialog/dictation_list_view.h"
#include "app/mainwindow/dialog/main_dialog.h"
#include "app/mainwindow/seams/transfer_interfaces.h"
#include "app/preferences/preferences_sheet_for_testing.h"
#include "core/settings/settings_registry.h"
#include "core/threads/progress_task.h"
#include "dictation/queue/load_messages.h"
#include "dictation/record/dictation.h"
#include "gui/byid/control_access.h"
#include "gui/byid/list_access.h"
#include "gui/byid/text_operations.h"
#include "gui/commands/command_delivery.h"
#include "gui/commands/command_ids.h"
#include "gui/edit/edit_view.h"
#include "gui/listview/list_view.h"
#include "gui/outline/outline_view_text_field.h"
#include "platform/appkit/application.h"
#include "platform/appkit/menu.h"
#include "platform/appkit/menu_item.h"
#include "platform/appkit/scripted_answers.h"
#include "platform/appkit/window.h"
#include "platform/result/operation_result.h"
#include "platform/runloop/run_loop.h"
#include "platform/testing/scoped_restore.h"
#include "tests/support/audio_fixtures.h"
#include "tests/support/caller_progress_host_for_testing.h"
#include "tests/support/child_lock_holder_for_testing.h"
#include "tests/support/dictation_list_window_for_testing.h"
#include "tests/support/file_contents.h"
#include "tests/support/folder_entries.h"
#include "tests/support/modal_dialog_for_testing.h"
#include "tests/support/recording_hot_keys_for_testing.h"
#include "tests/support/recording_wait_for_testing.h"

namespace {

using namespace tarvel::test;

// The index counts the alert's buttons from 0, in the order the alert records them: with
// {"Cancel", "Delete"}, 0 cancels and 1 deletes. Queue it before the command that asks.
void AnswerCommandAlert(int index) {
  appkit::AlertAnswer answer;
  answer.buttonIndex = index;
  appkit::ScriptedAnswers::Get().QueueAlertAnswer(answer);
}

// Answers the next file panel as accepted with one path. A test that wants the panel cancelled
// queues nothing.
void AnswerCommandPanel(const std::string& path) {
  appkit::FilePanelAnswer answer;
  answer.ok = true;
  answer.paths = {path};
  appkit::ScriptedAnswers::Get().QueueFilePanelAnswer(answer);
}

// Swaps the last four characters for the suffix, so "/s/a.dat" with ".wav" gives "/s/a.wav". The
// path must end in a dot and three letters; no check is made for it.
std::string SiblingOf(const std::string& dat, const char* suffix) {
  return dat.substr(0, dat.size() - 4) + suffix;
}

// A progress host that runs each task on the caller, cancelled for the run numbered `cancelRun`
// (from 1), and notes whether the window was busy during each run.
class CancellingProgressHost : public LProgressTaskHost {
 public:
  int RunModal(LProgressTask* task, LWindow*) override {
    ++runs;
    // The session lives on this stack frame, so it has to be detached again before the return, or
    // the task would keep a dangling pointer.
    RecordingWaitForTesting session;
    // Runs are counted from 1, so the default cancelRun of 0 cancels none. The flag is set before
    // the operation starts: a cancelled run sees it from its first look at the session.
    session.cancelled = runs == cancelRun;
    task->AttachSession(&session);
    // Read before the operation, so it shows that the command had marked the window busy by the
    // time it handed over the task. Without a window it notes false.
    busyDuringRuns.push_back(window && window->busy);
    const int result = task->Operation();
    task->AttachSession(nullptr);
    return result;
  }
  bool ShowWindow(LProgressTask*, LWindow*) override { return true; }
  void DetachWindow(LProgressTask*) override {}
  void Cancel(LProgressTask*) override {}

  // Borrowed from the fixture, which destroys the window after the test body has ended.
  MainDialog* window = nullptr;
  int runs = 0;
  int cancelRun = 0;
  std::vector<bool> busyDuringRuns;
};

class DictationCommandsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    appkit::ScriptedAnswers::Get().Clear();
    // The hot key is stored before the window is made; the tests then expect the window to have id
    // 0 registered from the start.
    StoreOneHotKeyForTesting();
    w = std::make_unique<DictationListWindow>();
  }
  // The window goes first, while the hooks are still in place. The hooks are then removed because
  // they refer to locals of the finished test body, such as a vector captured by reference or a
  // host on its stack, and the next test must not reach them.
  void TearDown() override {
    w.reset();
    DictationSend::InstallDctWriter(nullptr);
    ForwardDialog::Install(nullptr);
    LProgressTask::SetHost(nullptr);
    appkit::ScriptedAnswers::Get().Clear();
  }

  // Records "r1" .. "r3", loaded from "/in/r<n>.wav", with a notes file and a sound each; their
  // key files' paths.
  std::vector<std::string> AddThree() {
    // Index 0 holds the path of r1, so record n is at n - 1.
    std::vector<std::string> dats;
    for (int i = 1; i <= 3; ++i) {
      const std::string notes = "notes " + std::to_string(i);
      const std::string name = "r" + std::to_string(i);
      dats.push_back(
          w->AddRecord(i, {{"name", name}, {"loadfile", "/in/" + name + ".wav"}}, &notes));
      // An empty file is enough for the tests that check whether the sound exists; the audio test
      // writes real sound over it.
      WriteText(SiblingOf(dats.back(), ".wav"), "");
    }
    w->dialog->RefreshDictationList(-1);
    return dats;
  }
  // A request of another start of the program; its reply.
  std::string Request(std::vector<const char*> arguments) {
    // Zeroed first, so a request that writes no reply reads as an empty string and matches neither
    // "SUCCESS" nor "FAILURE".
    char reply[260] = {};
    (void)w->dialog->OnApiCommand(static_cast<int>(arguments.size()), arguments.data(), reply,
                                  sizeof reply);
    return reply;
  }
  // Expects the record of `dat` gone with its files when `gone`, else listed with them.
  void ExpectKeptUnless(const std::string& dat, bool gone) {
    // All three files must share one fate: a deletion that left the notes or the sound behind
    // fails here, with the path in the message.
    for (const char* suffix : {".dat", ".txt", ".wav"})
      EXPECT_EQ(Exists(SiblingOf(dat, suffix)), !gone) << SiblingOf(dat, suffix);
    // The name comes from the key file itself, so it can be used for a kept record only; once the
    // file is gone there is nothing to read.
    const std::string name = IniValue(dat, "file", "name");
    if (!gone) {
      EXPECT_GE(w->RowNamed(name), 0) << name << " is listed";
    }
  }
  // {0} means the one stored hot key is registered, an empty list that the keys are paused or
  // turned off. Tests compare it during and after a command to see that the pause was ended.
  std::vector<uint32_t> HotKeys() { return RegisteredHotKeyIds(w->dialog.get()); }
  const std::vector<appkit::AlertRecord>& Alerts() {
    return appkit::ScriptedAnswers::Get().Alerts();
  }

  // As a member it exists before SetUp makes the window and is still there when TearDown destroys
  // it, so the window has its folders for its whole life.
  StoreFoldersForTesting folders;
  std::unique_ptr<DictationListWindow> w;
};

TEST_F(DictationCommandsTest, DeleteAsksExactlyAndCancelKeepsEveryFileWithTheHotKeysBack) {
  const std::vector<std::string> dats = AddThree();
  ASSERT_EQ(HotKeys(), std::vector<uint32_t>{0});
  // r3 stays unselected, so the second half can tell deleting the selection from deleting the
  // whole list.
  w->SelectRows({w->RowNamed("r1"), w->RowNamed("r2")});
  AnswerCommandAlert(0);  // "Cancel", the default
  w->dialog->DeleteSelected(true);
  ASSERT_EQ(Alerts().size(), 1u);
  EXPECT_EQ(Alerts()[0].messageText, "Confirm Delete");
  EXPECT_EQ(Alerts()[0].informativeText,
            "Are you sure you want to delete the selected file(s)?\n\nOnce you have deleted a "
            "file it cannot be recovered. Use the Done button if you want to be able to recover "
            "the file.");
  EXPECT_EQ(Alerts()[0].buttons, (std::vector<std::string>{"Cancel", "Delete"}));
  for (const std::string& dat : dats) {
    EXPECT_TRUE(Exists(dat)) << dat;
    EXPECT_TRUE(Exists(SiblingOf(dat, ".txt"))) << dat;
  }
  EXPECT_EQ(w->RowCount(), 3);
  EXPECT_EQ(HotKeys(), std::vector<uint32_t>{0});

  // Answered "Delete": the two records' files are gone, none of them kept as old dictations.
  AnswerCommandAlert(1);
  w->dialog->DeleteSelected(true);
  for (int i : {0, 1}) {
    EXPECT_FALSE(Exists(dats[i])) << dats[i];
    EXPECT_FALSE(Exists(SiblingOf(dats[i], ".txt"))) << dats[i];
    EXPECT_FALSE(Exists(SiblingOf(dats[i], ".wav"))) << dats[i];
  }
  EXPECT_TRUE(Exists(dats[2]));
  EXPECT_EQ(w->RowCount(), 1);
  // With r1 and r2 gone, r3 moves up from row 2 to row 0. It must also be selected and shown, or
  // the notes pane would still hold the text of a deleted record.
  EXPECT_EQ(GetListFirstSelectedRow(w->dialog.get(), kDictationListId), 0);
  EXPECT_EQ(w->NotesPane(), "notes 3");
  EXPECT_EQ(HotKeys(), std::vector<uint32_t>{0});
}

TEST_F(DictationCommandsTest, DeleteWithoutConfirmationAsksNothingAndKeepsNothingOld) {
  const std::vector<std::string> dats = AddThree();
  w->SelectRows({w->RowNamed("r1"), w->RowNamed("r2"), w->RowNamed("r3")});
  w->dialog->DeleteSelected(false);
  EXPECT_TRUE(Alerts().empty());
  EXPECT_EQ(w->RowCount(), 0);
  for (const std::string& dat : dats)
    EXPECT_FALSE(Exists(dat)) << dat;
  // Shows that the records were really deleted and not moved aside to the folder of old
  // dictations.
  EXPECT_EQ(FolderEntries(StoreSettings::Instance().oldFolder), std::vector<std::string>{});
  EXPECT_EQ(w->NotesPane(), "");
  EXPECT_EQ(HotKeys(), std::vector<uint32_t>{0});
}

// A request that names a file deletes that dictation and no other, whichever rows were selected
// before it (by an earlier request or by a click) and wherever they stand in the list.
TEST_F(DictationCommandsTest, AFileRequestDeletesOnlyTheDictationOfItsFile) {
  // `deleted` counts from 1 to match the record names and 0 means none, hence the i + 1 ==
  // c.deleted below. For the second case i = 1 is the one expected gone.
  struct Case {
    const char* selectedBefore;  // selected by a click
    std::vector<std::vector<const char*>> requests;
    int deleted;  // of r1 .. r3
  };
  // In each case the row selected beforehand differs from the file named: r3 against r1, r3
  // against r2, r1 against a file no record was loaded from. A deletion that went by the selection
  // would remove the wrong record in all three.
  const Case cases[] = {
      {nullptr, {{"-selectfile", "/in/r3.wav"}, {"-deletefile", "/in/r1.wav"}}, 1},
      {"r3", {{"-deletefile", "/in/r2.wav"}}, 2},
      {"r1", {{"-deletefile", "/in/none.wav"}}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.requests.back()[1]);
    // Adds the same three numbers again, which brings back the record the case before deleted. The
    // row count below relies on starting from three.
    const std::vector<std::string> dats = AddThree();
    if (c.selectedBefore)
      w->SelectRows({w->RowNamed(c.selectedBefore)});
    std::string reply;
    // Earlier requests just set the scene; the reply of the last one is what gets checked.
    for (const std::vector<const char*>& request : c.requests)
      reply = Request(request);
    EXPECT_EQ(reply, c.deleted ? "SUCCESS" : "FAILURE");
    EXPECT_TRUE(Alerts().empty()) << "asked nothing";
    for (int i = 0; i < 3; ++i)
      ExpectKeptUnless(dats[i], i + 1 == c.deleted);
    EXPECT_EQ(w->RowCount(), c.deleted ? 2 : 3);
  }
}

// A row's context menu, or the application's pop-up menu, opened on r1 while another dictation
// comes to be selected (a load ends, another start asks for a file): its Delete deletes r1.
TEST_F(DictationCommandsTest, AMenuDeletesTheRowItWasOpenedOnWhateverArrivesWhileItIsOpen) {
  w->dialog->window->MakeKeyAndOrderFront();
  appkit::Application::Shared().Activate();
  // Plays the end of a load: the record and its sound are on disk before the message is sent. The
  // length passed with the path includes its terminating zero, hence the + 1.
  const auto loadEnds = [this] {
    const std::string dat = w->AddRecord(4, {{"name", "r4"}});
    WriteText(SiblingOf(dat, ".wav"), "");
    w->dialog->OnThreadMessage(kLoadMsgLoadCompleted, dat.c_str(), dat.size() + 1);
    return std::string("r4");
  };
  const auto requestSelects = [this] {
    (void)Request({"-selectfile", "/in/r2.wav"});
    return std::string("r2");
  };
  // The arrival returns the name of its row, so the menu callback can first make sure that the
  // selection really moved. Without that check a case could pass with r1 still selected.
  struct Case {
    const char* what;
    void (MainDialog::*menu)();
    std::function<std::string()> arrive;  // the name of the row it selects
  };
  const Case cases[] = {
      {"row menu, a load ends", &MainDialog::ShowDictationContextMenu, loadEnds},
      {"row menu, a request selects", &MainDialog::ShowDictationContextMenu, requestSelects},
      {"application menu, a load ends", &MainDialog::ShowApplicationMenu, loadEnds},
  };
  // Arrivals take the selection only in a window where nobody works: each case's menu opens
  // after the typist's last command (the case before) is 10 s old.
  ScopedRestore clock = runloop::Main().UseVirtualClockForTesting();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    runloop::Main().AdvanceClockForTesting(10000);
    const std::vector<std::string> dats = AddThree();
    w->SelectRows({w->RowNamed("r1")});
    std::string selectedWhileOpen;
    // The callback runs while the menu is open, inside the call of c.menu below, so the locals it
    // captures by reference are still alive. The arrival comes before the item is chosen, which
    // means the command starts with the selection already on another row.
    appkit::ScriptedAnswers::Get().QueueMenuAnswer(
        appkit::MenuAnswer{[&](appkit::Menu& menu) -> appkit::MenuItem* {
          const std::string arrived = c.arrive();
          selectedWhileOpen =
              w->Cell(GetListFirstSelectedRow(w->dialog.get(), kDictationListId), kNameColumn);
          EXPECT_EQ(selectedWhileOpen, arrived) << "the arrival selected its row";
          return appkit::MenuAnswer::Tag(1031).choose(menu);
        }});
    AnswerCommandAlert(1);  // "Delete"
    (w->dialog.get()->*c.menu)();
    ASSERT_EQ(Alerts().size(), 1u) << "the deletion was asked about";
    // In the case where a request selects r2, a Delete that followed the current selection would
    // remove dats[1] and keep dats[0]. The r4 of the first case may still be listed in later ones,
    // so records are checked one by one and no row count is taken.
    ExpectKeptUnless(dats[0], true);
    ExpectKeptUnless(dats[1], false);
    ExpectKeptUnless(dats[2], false);
    EXPECT_GE(w->RowNamed(selectedWhileOpen), 0) << "the arrived row is still listed";
    // Drops the recorded alert, so that the next case again counts exactly one.
    appkit::ScriptedAnswers::Get().Clear();
  }
}

TEST_F(DictationCommandsTest, SaveAsDctProposesTheSafeNameAndWritesTheChosenDctPath) {
  // The name holds leading dots, a slash and a colon, none of which may reach the proposed file
  // name: "..a/b:c" must be proposed as "abc.dct".
  w->AddRecord(1, {{"name", "..a/b:c"}});
  w->dialog->RefreshDictationList(0);
  ASSERT_NE(w->dialog->selectedDictation, nullptr);
  const std::string folder = TempPath("dct");
  mkdir(folder.c_str(), 0700);
  SettingsRegistry::SetUserString("Settings", "filesavedir", folder.c_str());
  std::vector<std::string> written;
  std::vector<size_t> hotKeysWhileWriting;
  int writerResult = kResultDone;
  DictationSend::InstallDctWriter([&](LWaitInterface*, Dictation*, const char* path) {
    written.push_back(path);
    hotKeysWhileWriting.push_back(HotKeys().size());
    WriteFileText(path, "DCT");
    return writerResult;
  });

  // The chosen name keeps a ".dct" of any case and gets one appended otherwise ("Use .txt" taken
  // at the panel's own question about the extension).
  const struct {
    const char* chosen;
    const char* writes;
  } cases[] = {{"x.txt", "x.txt.dct"}, {"y.DCT", "y.DCT"}, {"z", "z.dct"}};
  for (const auto& c : cases) {
    // Also throws away the alert answer of the case before if the panel asked nothing, so it
    // cannot answer a later question.
    appkit::ScriptedAnswers::Get().Clear();
    written.clear();
    AnswerCommandPanel(folder + "/" + c.chosen);
    AnswerCommandAlert(2);  // the panel's question, when it asks: keep the chosen name
    w->dialog->SaveAsDct();
    ASSERT_EQ(appkit::ScriptedAnswers::Get().FilePanels().size(), 1u) << c.chosen;
    const appkit::FilePanelRecord& panel = appkit::ScriptedAnswers::Get().FilePanels()[0];
    EXPECT_EQ(panel.title, "Save as DCT");
    EXPECT_EQ(panel.nameFieldValue, "abc.dct") << c.chosen;
    EXPECT_EQ(panel.directory, folder);
    EXPECT_EQ(written, std::vector<std::string>{folder + "/" + c.writes}) << c.chosen;
  }
  // This list is not cleared between the cases, so it holds one entry for each of the three
  // writes, and each found no hot key registered.
  EXPECT_EQ(hotKeysWhileWriting, (std::vector<size_t>{0, 0, 0}));
  EXPECT_EQ(HotKeys(), std::vector<uint32_t>{0});
}

TEST_F(DictationCommandsTest, SaveAsDctAsksBeforeOverwritingAndACancelKeepsTheOldFile) {
  w->AddRecord(1, {{"name", "letter"}});
  w->dialog->RefreshDictationList(0);
  const std::string target = TempPath("letter.dct");
  WriteFileText(target, "old");
  int writerResult = kResultDone;
  // Tells a writer that was never called from one that was called and left the file alone; the
  // file's contents are "old" in both cases.
  int writes = 0;
  // As the DCT writer does, the file is replaced only by a finished copy.
  DictationSend::InstallDctWriter([&](LWaitInterface*, Dictation*, const char* path) {
    ++writes;
    if (writerResult != kResultCancelled)
      WriteFileText(path, "partial");
    return writerResult;
  });

  AnswerCommandPanel(target);
  AnswerCommandAlert(0);  // "Cancel", the default
  w->dialog->SaveAsDct();
  ASSERT_EQ(Alerts().size(), 1u);
  EXPECT_EQ(Alerts()[0].messageText, "Overwrite File");
  EXPECT_EQ(Alerts()[0].informativeText,
            "A file with the name 'letter.dct' already exists.\n\nOverwrite existing file?");
  EXPECT_EQ(Alerts()[0].buttons, (std::vector<std::string>{"Cancel", "Overwrite"}));
  EXPECT_EQ(writes, 0);
  EXPECT_EQ(ReadFileText(target), "old");

  // Overwrite confirmed, then the copy cancelled: the old file stays as it was.
  writerResult = kResultCancelled;
  AnswerCommandPanel(target);
  AnswerCommandAlert(1);
  w->dialog->SaveAsDct();
  EXPECT_EQ(writes, 1);
  EXPECT_EQ(ReadFileText(target), "old");

  // A failed writer keeps what it wrote; without an installed writer nothing is written.
  writerResult = kResultFailed;
  AnswerCommandPanel(target);
  AnswerCommandAlert(1);
  w->dialog->SaveAsDct();
  EXPECT_EQ(ReadFileText(target), "partial");
  DictationSend::InstallDctWriter(nullptr);
  // With the target gone there is no question about overwriting, so no alert answer is queued, and
  // a file found afterwards could only come from this last save.
  unlink(target.c_str());
  AnswerCommandPanel(target);
  w->dialog->SaveAsDct();
  EXPECT_FALSE(Exists(target));
  EXPECT_EQ(HotKeys(), std::vector<uint32_t>{0});
}

TEST_F(DictationCommandsTest, ExportNotesWritesThePaneAndReportsALockedOrUnwritableFile) {
  const std::string notes = "first line\nsecond";
  w->AddRecord(1, {{"name", "r1"}}, &notes);
  w->dialog->RefreshDictationList(0);
  ASSERT_EQ(w->NotesPane(), notes);
  const std::string target = TempPath("exported.txt");

  // With 077 masked out, a file created with mode 0666 ends up as 0600, so the check below shows
  // that the export goes by the user's mask. The old mask is put back at once, as it holds for the
  // whole process.
  const mode_t mask = umask(077);
  AnswerCommandPanel(target);
  w->dialog->ExportNotes();
  umask(mask);
  EXPECT_EQ(ReadFileText(target), notes);
  struct stat info {};
  ASSERT_EQ(stat(target.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0600u);
  EXPECT_EQ(appkit::ScriptedAnswers::Get().FilePanels()[0].title, "Export Notes");
  EXPECT_EQ(appkit::ScriptedAnswers::Get().FilePanels()[0].nameFieldValue, "notes.txt");
  char folder[SettingsRegistry::kValueSize];
  // The export stores the folder of the chosen file in the settings.
  SettingsRegistry::GetUserString("Settings", "ExportNotesFolder", "", folder);
  EXPECT_EQ(std::string(folder), TempHome());

  // An empty pane over the existing file, confirmed: an empty file.
  appkit::ScriptedAnswers::Get().Clear();
  SetInputText(w->dialog.get(), kNotesPaneId, "");
  AnswerCommandPanel(target);
  AnswerCommandAlert(1);  // "Overwrite"
  w->dialog->ExportNotes();
  ASSERT_EQ(Alerts().size(), 1u);
  EXPECT_EQ(Alerts()[0].messageText, "Export Notes");
  EXPECT_EQ(Alerts()[0].informativeText, "Overwrite file?");
  EXPECT_TRUE(Exists(target));
  // Empty notes must still replace the old text; skipping the write would leave "first line" in
  // the file.
  EXPECT_EQ(ReadFileText(target), "");

  // Held locked by another process: reported, and the file keeps its contents.
  WriteFileText(target, "kept");
  ChildLockHolderForTesting holder(target, LOCK_EX);
  // Without the lock the export would simply succeed and the case would prove nothing.
  ASSERT_TRUE(holder.holding());
  SetInputText(w->dialog.get(), kNotesPaneId, "new");
  const struct {
    std::string path;
    bool exists;
  } failures[] = {{target, true}, {TempPath("missing/notes.txt"), false}};
  for (const auto& f : failures) {
    appkit::ScriptedAnswers::Get().Clear();
    AnswerCommandPanel(f.path);
    if (f.exists)
      AnswerCommandAlert(1);
    w->dialog->ExportNotes();
    ASSERT_FALSE(Alerts().empty()) << f.path;
    // The last alert is the one to look at, since for the locked file the overwrite question is
    // recorded before the error.
    EXPECT_EQ(Alerts().back().messageText, "Error") << f.path;
    EXPECT_EQ(Alerts().back().informativeText, "Error exporting notes.") << f.path;
  }
  holder.Release();
  // An export that emptied the file before it held the lock would leave "" here.
  EXPECT_EQ(ReadFileText(target), "kept");
  EXPECT_EQ(HotKeys(), std::vector<uint32_t>{0});
}

TEST_F(DictationCommandsTest, AnAudioProcessCancelledOnTheSecondRowLeavesTheThirdUntouched) {
  const std::vector<std::string> dats = AddThree();
  std::vector<std::vector<uint8_t>> sounds;
  for (const std::string& dat : dats) {
    const std::string wav = SiblingOf(dat, ".wav");
    // Half a second of a 300 Hz tone at 8000 samples a second, 4000 samples in all. At a tenth of
    // full volume there is room to make it louder, so a boost has to change the bytes.
    ASSERT_TRUE(
        RunSox({"-n", "-r", "8000", "-b", "16", wav, "synth", "0.5", "sine", "300", "vol", "0.1"}));
    sounds.push_back(ReadFileBytes(wav));
  }
  CancellingProgressHost host;
  host.window = w->dialog.get();
  // One run is made per row, so run 2 is r2.
  host.cancelRun = 2;
  LProgressTask::SetHost(&host);
  w->SelectRows({w->RowNamed("r1"), w->RowNamed("r2"), w->RowNamed("r3")});
  w->dialog->ApplyAudioProcess(1);  // volume boost
  // The cancel ends the whole command: r3 would have been a third run.
  EXPECT_EQ(host.runs, 2);
  EXPECT_EQ(host.busyDuringRuns, (std::vector<bool>{true, true}));
  EXPECT_FALSE(w->dialog->busy);
  EXPECT_NE(ReadFileBytes(SiblingOf(dats[0], ".wav")), sounds[0]);
  EXPECT_EQ(ReadFileBytes(SiblingOf(dats[1], ".wav")), sounds[1]);
  EXPECT_EQ(ReadFileBytes(SiblingOf(dats[2], ".wav")), sounds[2]);
  // The sound before processing is kept as ".orig" for Undo. None for r3 shows that its processing
  // did not even begin.
  EXPECT_FALSE(Exists(SiblingOf(dats[2], ".orig")));

  // Undo gives the first its sound back.
  w->SelectRows({w->RowNamed("r1")});
  w->dialog->UndoAudioProcess();
  EXPECT_EQ(ReadFileBytes(SiblingOf(dats[0], ".wav")), sounds[0]);
  EXPECT_FALSE(Exists(SiblingOf(dats[0], ".orig")));
}

TEST_F(DictationCommandsTest, ForwardRunsForTheSelectionInListOrderUnlessOneCameFromTheServer) {
  const std::vector<std::string> dats = AddThree();
  std::vector<std::string> forwarded;
  std::vector<size_t> hotKeysWhileShown;
  ForwardDialog::Install([&](LWindow*, const std::vector<Dictation*>& records) {
    for (Dictation* record : records) {
      char name[kPathSize];
      record->GetString(Dictation::kFileSection, "name", "", name);
      forwarded.push_back(name);
    }
    hotKeysWhileShown.push_back(HotKeys().size());
    return true;
  });
  // Selected in the order r3, r1, but expected as r1, r3: the order comes from the list.
  w->SelectRows({w->RowNamed("r3"), w->RowNamed("r1")});
  w->dialog->ForwardSelected();
  EXPECT_EQ(forwarded, (std::vector<std::string>{"r1", "r3"}));
  EXPECT_EQ(hotKeysWhileShown, std::vector<size_t>{0});
  EXPECT_EQ(HotKeys(), std::vector<uint32_t>{0});

  forwarded.clear();
  // Written straight into the key file of r2. One such record stops the command for the whole
  // selection, so r1 is not forwarded alone either.
  IniFile::WriteString(dats[1].c_str(), "Velmora", "RecordingID", "0123456789abcdef");
  w->SelectRows({w->RowNamed("r1"), w->RowNamed("r2")});
  w->dialog->ForwardSelected();
  EXPECT_EQ(forwarded, std::vector<std::string>{});
}

TEST_F(DictationCommandsTest, AttachingFilesSavesTheListAndACancelChangesNothing) {
  const std::string dat = w->AddRecord(1, {{"name", "r1"}});
  w->dialog->RefreshDictationList(0);
  const std::string source = TempPath("letter.doc");
  WriteFileText(source, "words");

  // No panel answer is queued here, which counts as a cancel.
  w->dialog->EditAttachments();  // the panel cancelled
  EXPECT_EQ(w->dialog->selectedDictation->attachments.head(), nullptr);

  AnswerCommandPanel(source);
  w->dialog->EditAttachments();
  ASSERT_EQ(appkit::ScriptedAnswers::Get().FilePanels().back().title, "Attach Files");
  // Reads the record afresh from its key file, which shows that the list was saved and not just
  // changed in memory.
  Dictation reread(dat.c_str());
  ASSERT_NE(reread.attachments.head(), nullptr);
  EXPECT_STREQ(reread.attachments.head()->name, "letter.doc");
  EXPECT_EQ(HotKeys(), std::vector<uint32_t>{0});
}

TEST_F(DictationCommandsTest, SelectAllTakesTheNotesWhileTheyHaveTheFocusElseTheRows) {
  AddThree();
  w->SelectRows({w->RowNamed("r2")});
  w->dialog->SelectAll();
  EXPECT_EQ(GetListSelectedCount(w->dialog.get(), kDictationListId), 3);

  w->SelectRows({w->RowNamed("r2")});
  ASSERT_TRUE(
      w->dialog->window->MakeFirstResponder(GetEditViewOfControl(w->dialog.get(), kNotesPaneId)));
  w->dialog->SelectAll();
  // The one selected row stays as it was, so the command went to the notes and not to both.
  EXPECT_EQ(GetListSelectedCount(w->dialog.get(), kDictationListId), 1);
  // Starting from -1 makes sure that the 0 checked below was really written by the call.
  int start = -1, end = -1;
  GetSelectedRange(w->dialog.get(), kNotesPaneId, &start, &end);
  EXPECT_EQ(start, 0);
  EXPECT_EQ(end, 7);  // "notes 2"
}

TEST_F(DictationCommandsTest, RenameEditsTheNameOfTheOneSelectedRowOnly) {
  AddThree();
  LCocoaListViewImpl* list = GetListViewOfControl(w->dialog.get(), kDictationListId);
  ASSERT_NE(list, nullptr);
  w->SelectRows({w->RowNamed("r1"), w->RowNamed("r2")});
  w->dialog->RenameSelected();
  // No cell is edited: the keyboard stays with the list itself.
  appkit::View* focused = FirstResponderViewIn(list);
  EXPECT_TRUE(focused == nullptr || focused == list);

  const int row = w->RowNamed("r2");
  w->SelectRows({row});
  w->dialog->RenameSelected();
  appkit::View* edited = FirstResponderViewIn(list);
  ASSERT_NE(edited, nullptr);
  // A focused view alone is not enough: it has to sit in the name cell of r2, as another row or
  // column could be edited instead.
  EXPECT_EQ(list->RowForView(edited), row);
  EXPECT_EQ(list->ColumnForView(edited), kNameColumn);
}

TEST_F(DictationCommandsTest, ASecondPreferencesRunWhileTheyAreOpenReturnsAtOnce) {
  // The pages' own progress tasks (the speech engines' listing) run on the caller, so the first
  // modal window is the sheet.
  CallerProgressHost pagesHost;
  pagesHost.Install();
  int nested = -1;
  std::vector<size_t> hotKeysWhileOpen;
  // Registers what to do once the sheet is up. It must come before OpenPreferences, which does not
  // return until the sheet is closed from within this callback.
  DuringNextModal([&](LMacWindow& sheet) {
    hotKeysWhileOpen.push_back(HotKeys().size());
    EXPECT_TRUE(w->dialog->preferencesOpen);
    nested = w->dialog->OpenPreferences(kDisplayPreferences, 0);
    SendCommandToWindow(&sheet, kCommandOk);
  });
  EXPECT_EQ(w->dialog->OpenPreferences(kPlaybackPreferences, 0), 1);
  // The result is 1 after OK and 0 after Cancel or, as here, when the preferences are already
  // open. The nested call shows no second sheet and leaves the first one working.
  EXPECT_EQ(nested, 0);
  EXPECT_EQ(hotKeysWhileOpen, std::vector<size_t>{0});
  EXPECT_FALSE(w->dialog->preferencesOpen);
  EXPECT_EQ(HotKeys(), std::vector<uint32_t>{0});

  // Turned off in the preferences, the hot keys stay off afterwards.
  SettingsRegistry::SetUserString("Hotkey", "Enabled", "0");
  DuringNextModal([](LMacWindow& sheet) { SendCommandToWindow(&sheet, kCommandCancel); });
  EXPECT_EQ(w->dialog->OpenPreferences(kPlaybackPreferences, 0), 0);
  EXPECT_EQ(HotKeys(), std::vector<uint32_t>{});
}

}  // namespace
