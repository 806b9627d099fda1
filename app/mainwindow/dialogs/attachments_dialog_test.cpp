/*
 * Drives the attachments dialog through its own commands on a dictation stored in a temporary
 * folder, with alerts and file panels answered from queues. The fixture creates the record and
 * diverts URL opening into a list. Answers must be queued, and the scripted action armed, before
 * the dialog starts, because the modal call returns only once that action has closed it. Rows and
 * buttons are checked while the window is open; files on disk, recorded alerts and the record's
 * modified flag are checked mostly after it has closed.
 */
#include "app/mainwindow/dialogs/attachments_dialog.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/settings/ini_file.h"
#include "core/settings/settings_registry.h"
#include "dictation/record/dictation.h"
#include "gui/byid/control_access.h"
#include "gui/byid/list_access.h"
#include "gui/byid/list_operations.h"
#include "gui/commands/command_delivery.h"
#include "gui/commands/command_ids.h"
#include "gui/window/window_content_view.h"
#include "platform/appkit/scripted_answers.h"
#include "platform/appkit/view.h"
#include "platform/system/workspace.h"
#include "platform/testing/scoped_restore.h"
#include "tests/support/dictation_store_for_testing.h"
#include "tests/support/file_contents.h"
#include "tests/support/modal_dialog_for_testing.h"
#include "tests/support/temp_home.h"

namespace {

using namespace tarvel::test;

// A control that is not found reads as disabled, so the null case needs no check in the tests.
bool AttachmentControlEnabled(LMacWindow& window, int id) {
  appkit::View* view = GetControlView(&window, id);
  return view && view->IsEnabled();
}

std::string AttachmentCell(LMacWindow& window, int row, int column) {
  std::string text;
  ListGetItemTextAt(&window, AttachmentsDlg::kListId, row, column, &text);
  return text;
}

// The next alert is answered with the button at `index` (0 the first).
void AnswerAttachmentAlert(int index) {
  // Answers wait in a queue, so a test that expects two alerts calls this twice, in the order the
  // alerts will appear.
  appkit::AlertAnswer answer;
  answer.buttonIndex = index;
  appkit::ScriptedAnswers::Get().QueueAlertAnswer(answer);
}

class AttachmentsDialogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The scripted answers are one shared instance, so anything an earlier test left behind is
    // dropped first.
    appkit::ScriptedAnswers::Get().Clear();
    const std::string dat = std::string(StoreSettings::Instance().currentFolder) + "/00000001.dat";
    // The name goes into the file before the record is built on it; the first test expects to find
    // it in the window title.
    IniFile::WriteString(dat.c_str(), "file", "name", "Letter");
    record = std::make_unique<Dictation>(dat.c_str());
    // Nothing is launched: the path is recorded and true reports the opening as done. The result
    // is kept in `opener` for as long as the fixture lives.
    opener = sys::SetUrlOpenerForTesting([this](const char* url) {
      opened.push_back(url);
      return true;
    });
  }
  void TearDown() override { appkit::ScriptedAnswers::Get().Clear(); }

  // The content is a run of 'a', so a saved three-byte attachment reads back as "aaa". A failed
  // ASSERT in here leaves only this helper, not the test that called it.
  void Attach(const char* name, size_t bytes) {
    const std::vector<uint8_t> data(bytes, 'a');
    ASSERT_TRUE(record->attachments.AddFromMemory(name, data.data(), data.size()));
  }
  // Runs the dialog with `action` on it, then closes it.
  void RunDialog(std::function<void(LMacWindow&)> action) {
    // This is set up before the dialog is shown, since the show call blocks. Cancel is sent after
    // the action so that the modal run ends even when the action only looks at the window.
    DuringNextModal([action](LMacWindow& window) {
      action(window);
      SendCommandToWindow(&window, kCommandCancel);
    });
    (void)ShowAttachmentsDialog(nullptr, record.get());
  }
  static std::string MakeFolder(const char* name) {
    const std::string folder = TempPath(name);
    mkdir(folder.c_str(), 0700);
    return folder;
  }

  // Declared before the record, so the folders are set up when SetUp reads `currentFolder` and
  // outlive the record that uses them.
  StoreFoldersForTesting folders;
  std::unique_ptr<Dictation> record;
  std::vector<std::string> opened;
  // Declared last and so destroyed first: the opener it belongs to writes to `opened` through
  // `this`.
  ScopedRestore opener;
};

TEST_F(AttachmentsDialogTest, ListsSizesInWholeKilobytesAndEnablesByTheSelection) {
  Attach("one.txt", 1);
  Attach("empty.txt", 0);
  Attach("big.bin", 1025);
  Attach("gone.doc", 10);
  // Removes the fourth file from disk while its entry stays in the record, to show that the list
  // copes with a missing file.
  unlink(record->attachments.head()->next->next->next->path);
  std::string title;
  RunDialog([&](LMacWindow& window) {
    char buffer[300];
    LMacWindow::GetViewWindowTitle(window.GetView(), buffer, sizeof buffer);
    title = buffer;
    // Sizes round up to whole kilobytes: 1 byte gives 1 KB, 0 bytes gives 0 KB and 1025 bytes
    // gives 2 KB. The ten-byte file was deleted above, so it shows 0 KB and not 1 KB.
    const char* sizes[] = {"1 KB", "0 KB", "2 KB", "0 KB"};
    for (int row = 0; row < 4; ++row)
      EXPECT_EQ(AttachmentCell(window, row, 1), sizes[row]) << row;
    EXPECT_EQ(AttachmentCell(window, 2, 0), "big.bin");
    // No row is selected yet, so all three buttons start disabled.
    for (int id : {AttachmentsDlg::kRemoveId, AttachmentsDlg::kSaveAsId, AttachmentsDlg::kOpenId})
      EXPECT_FALSE(AttachmentControlEnabled(window, id)) << id;

    // Two rows: remove and save, but neither Open nor a double click opens anything.
    ListSelectRow(&window, AttachmentsDlg::kListId, 0, true);
    ListSelectRow(&window, AttachmentsDlg::kListId, 2, true);
    // The rows were selected from code, so the selection command is sent by hand to make the
    // dialog look at its buttons again.
    window.OnCommand(AttachmentsDlg::kSelectionCommand, 0);
    EXPECT_TRUE(AttachmentControlEnabled(window, AttachmentsDlg::kRemoveId));
    EXPECT_TRUE(AttachmentControlEnabled(window, AttachmentsDlg::kSaveAsId));
    EXPECT_FALSE(AttachmentControlEnabled(window, AttachmentsDlg::kOpenId));
    window.OnCommand(AttachmentsDlg::kDoubleClickCommand, 0);
    EXPECT_EQ(opened, std::vector<std::string>{});

    // With one row left selected, the same double-click command that did nothing above now opens
    // the file.
    ListSelectOnly(&window, AttachmentsDlg::kListId, 2);
    window.OnCommand(AttachmentsDlg::kDoubleClickCommand, 0);
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_NE(opened[0].find("big.bin"), std::string::npos);
  });
  // The title was copied out during the run, because the window is gone by now.
  EXPECT_EQ(title, "Attachments of \"Letter\"");
}

TEST_F(AttachmentsDialogTest, SavingSeveralStopsAtACancelledReplaceAndKeepsNamesInTheFolder) {
  Attach("first.txt", 3);
  Attach("second.txt", 3);
  Attach("third.txt", 3);
  // The name is changed in the third node itself. Joined to the target folder as it stands, it
  // would lead to the folder above, which the last check of this test looks at.
  std::strcpy(record->attachments.head()->next->next->name, "../third.txt");
  const std::string target = MakeFolder("target");
  // An existing file of the same name makes the second save ask before replacing.
  WriteText(target + "/second.txt", "old");

  // One panel answer is enough for three attachments, since the folder is chosen once for the
  // whole selection.
  appkit::FilePanelAnswer folder;
  folder.ok = true;
  folder.paths = {target};
  appkit::ScriptedAnswers::Get().QueueFilePanelAnswer(folder);
  AnswerAttachmentAlert(0);  // "Cancel", the default
  RunDialog([](LMacWindow& window) {
    ListSelectAll(&window, AttachmentsDlg::kListId);
    window.OnCommand(AttachmentsDlg::kSaveAsId, 0);
  });
  // The files are saved in list order: the first was written before the question, the second kept
  // its old text after the cancel, and the third was never tried.
  EXPECT_TRUE(Exists(target + "/first.txt"));
  EXPECT_EQ(ReadFileText(target + "/second.txt"), "old");
  EXPECT_FALSE(Exists(target + "/third.txt"));
  const auto& alerts = appkit::ScriptedAnswers::Get().Alerts();
  ASSERT_EQ(alerts.size(), 1u);
  EXPECT_EQ(alerts[0].informativeText,
            "second.txt file already exists. Do you want to replace it?");
  ASSERT_EQ(appkit::ScriptedAnswers::Get().FilePanels().size(), 1u);
  EXPECT_EQ(appkit::ScriptedAnswers::Get().FilePanels()[0].title, "Save Dictation Attachments to");

  // Answered "Overwrite" the rest is saved, the sender's "../" name inside the chosen folder.
  appkit::ScriptedAnswers::Get().Clear();
  appkit::ScriptedAnswers::Get().QueueFilePanelAnswer(folder);
  // Two answers are needed now: first.txt is there from the first run and second.txt from the
  // setup. The third name is still free and asks nothing.
  AnswerAttachmentAlert(1);
  AnswerAttachmentAlert(1);
  RunDialog([](LMacWindow& window) {
    ListSelectAll(&window, AttachmentsDlg::kListId);
    window.OnCommand(AttachmentsDlg::kSaveAsId, 0);
  });
  EXPECT_EQ(ReadFileText(target + "/second.txt"), "aaa");
  EXPECT_TRUE(Exists(target + "/third.txt"));
  EXPECT_FALSE(Exists(TempPath("third.txt")));
}

TEST_F(AttachmentsDialogTest, RemoveAskedAndConfirmedDeletesTheFiles) {
  Attach("keep.txt", 1);
  Attach("drop.txt", 1);
  // Copied now, because the node that holds the path is removed together with the attachment.
  const std::string dropped = record->attachments.head()->next->path;
  AnswerAttachmentAlert(0);  // "Cancel", the default, first
  AnswerAttachmentAlert(1);  // then "Remove"
  // Stays -1 if the action never runs, which the row check below would then catch.
  int rows = -1;
  RunDialog([&](LMacWindow& window) {
    // Row 1 is drop.txt. The cancelled first attempt leaves it selected, so the second command
    // acts on the same row.
    ListSelectOnly(&window, AttachmentsDlg::kListId, 1);
    window.OnCommand(AttachmentsDlg::kRemoveId, 0);
    EXPECT_TRUE(Exists(dropped));
    window.OnCommand(AttachmentsDlg::kRemoveId, 0);
    rows = ListGetRowCount(&window, AttachmentsDlg::kListId);
  });
  EXPECT_EQ(rows, 1);
  EXPECT_FALSE(Exists(dropped));
  EXPECT_EQ(record->modified, 1);
  EXPECT_STREQ(record->attachments.head()->name, "keep.txt");
  const auto& alerts = appkit::ScriptedAnswers::Get().Alerts();
  ASSERT_EQ(alerts.size(), 2u);
  EXPECT_EQ(alerts[0].messageText, "Remove Attachment(s)");
  EXPECT_EQ(alerts[0].buttons, (std::vector<std::string>{"Cancel", "Remove"}));
}

TEST_F(AttachmentsDialogTest, AttachFilesCopiesTheChosenFilesIntoTheRecord) {
  // No panel answer is queued, and the call reports that nothing was chosen.
  EXPECT_EQ(AttachFiles(nullptr, record.get()), kAttachNothingChosen);
  const std::string source = MakeFolder("source");
  WriteText(source + "/scan.pdf", "pdf");
  WriteText(source + "/photo.jpg", "jpg");
  appkit::FilePanelAnswer chosen;
  chosen.ok = true;
  chosen.paths = {source + "/scan.pdf", source + "/photo.jpg"};
  appkit::ScriptedAnswers::Get().QueueFilePanelAnswer(chosen);
  EXPECT_EQ(AttachFiles(nullptr, record.get()), kAttachDone);
  // The last panel is checked, so it does not matter whether the first call recorded one as well.
  EXPECT_EQ(appkit::ScriptedAnswers::Get().FilePanels().back().title, "Attach Files");
  EXPECT_TRUE(appkit::ScriptedAnswers::Get().FilePanels().back().allowsMultipleSelection);
  ASSERT_NE(record->attachments.head(), nullptr);
  // The attachments keep the order of the chosen paths: scan.pdf is the head and photo.jpg
  // follows, with its content readable at the record's own path.
  EXPECT_STREQ(record->attachments.head()->name, "scan.pdf");
  EXPECT_EQ(ReadFileText(record->attachments.head()->next->path), "jpg");
  EXPECT_EQ(record->modified, 1);
  char folder[SettingsRegistry::kValueSize];
  // The folder of the chosen files is remembered in the user settings.
  SettingsRegistry::GetUserString("Settings", "AddAttachmentDir", "", folder);
  EXPECT_EQ(std::string(folder), source);
}

}  // namespace
