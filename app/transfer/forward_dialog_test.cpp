/*
 * Drives the forward dialog through modal runs, with a local FTP peer, a local SMTP peer or a
 * temporary folder as the destination. Each test queues a script with DuringNextModal before it
 * calls Run, because Run blocks until the dialog ends; the script fills controls by id and sends
 * the OK or Cancel command. The tests then compare what was left behind: the stored send settings,
 * the progress titles the host recorded and the files or messages that arrived.
 */
#include "app/transfer/forward_dialog.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <memory>
#include <string>
#include <vector>

#include "core/settings/settings_registry.h"
#include "dictation/record/dictation.h"
#include "gui/byid/control_access.h"
#include "gui/commands/command_delivery.h"
#include "gui/commands/command_ids.h"
#include "platform/appkit/scripted_answers.h"
#include "tests/support/caller_progress_host_for_testing.h"
#include "tests/support/dictation_store_for_testing.h"
#include "tests/support/folder_entries.h"
#include "tests/support/forward_record_for_testing.h"
#include "tests/support/ftp_peers_for_testing.h"
#include "tests/support/modal_dialog_for_testing.h"
#include "tests/support/shown_bubble_tip_for_testing.h"
#include "tests/support/smtp_peer_for_testing.h"
#include "transfer/forward/dictation_forward.h"

namespace {

using namespace tarvel::test;

std::string StoredSendValue(const char* name) {
  char value[SettingsRegistry::kValueSize] = {};
  SettingsRegistry::GetUserString(kSendSection, name, "<none>", value);
  return value;
}

class ForwardDialogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    SetUpStoreFoldersForTesting();
    // Dictations 1 .. 3; re-encryption finds a key for senders 7 and 9, none for 8 (dictation 2).
    for (int n = 1; n <= 3; ++n) {
      records_.push_back(std::make_unique<Dictation>());
      MakeForwardRecordForTesting(*records_.back(), n);
      pointers_.push_back(records_.back().get());
    }
    records_[1]->WriteString(Dictation::kFileSection, "senderid", "8");
    records_[1]->Save();
    SettingsRegistry::SetSecureString("encrypt", "key7", "seven");
    host_.Install();
    // The scripted answers are shared by the process, so leftovers of an earlier test must not
    // reach this one.
    appkit::ScriptedAnswers::Get().Clear();
  }

  ScopedBubbleTipsForTesting bubbleTips_;
  CallerProgressHost host_;
  // records_ owns the dictations and pointers_ lists the same ones in the same order. The dialog
  // keeps a reference to the vector given to Run, so that vector has to outlive the call.
  std::vector<std::unique_ptr<Dictation>> records_;
  std::vector<Dictation*> pointers_;
};

// Presses OK twice in one modal run. The first template is only spaces and leaves the dialog open
// with a bubble tip; the second is usable and closes it. Tip and directory are read between the
// two presses, so they show the state after the refusal.
TEST_F(ForwardDialogTest, ABlankTemplateIsRefusedAfterTheFtpSettingsAreStored) {
  const std::string root = TempPath("ftproot");
  mkdir(root.c_str(), 0700);
  PyFtpPeerForTesting peer(TempPath("ftp"), root);
  ASSERT_NE(peer.Port(), 0);
  const std::vector<Dictation*> one = {pointers_[0]};
  std::string tip, directory;
  DuringNextModal([&](LMacWindow& dialog) {
    SetButtonCheck(&dialog, ForwardDictationsDialog::kFtpId, true);
    SetControlText(&dialog, ForwardDictationsDialog::kServerId, peer.HostPort().c_str());
    SetControlText(&dialog, ForwardDictationsDialog::kUserId, "user");
    SetControlText(&dialog, ForwardDictationsDialog::kPasswordId, "secret");
    SetControlText(&dialog, ForwardDictationsDialog::kDirectoryId, "");
    SetControlText(&dialog, ForwardDictationsDialog::kTemplateId, "   ");
    SendCommandToWindow(&dialog, kCommandOk);
    tip = ShownBubbleTipText(dialog);
    directory = StoredSendValue("FtpDirectory");
    // The outer spaces are expected to be gone from the stored value, and dictation 1 then arrives
    // as "fwd-1.dct".
    SetControlText(&dialog, ForwardDictationsDialog::kTemplateId, " fwd-%dict-num% ");
    SendCommandToWindow(&dialog, kCommandOk);
  });
  EXPECT_TRUE(ForwardDictationsDialog::Run(nullptr, one));
  EXPECT_EQ(tip, "Invalid file name format");
  EXPECT_EQ(directory, "/");
  EXPECT_EQ(StoredSendValue("SendMethod"), "3");
  EXPECT_EQ(StoredSendValue("FileNameFormat"), "fwd-%dict-num%");
  // A single title for two presses of OK shows that the refused press started no forward.
  EXPECT_EQ(host_.titles, std::vector<std::string>{"Sending Dictation"});
  EXPECT_EQ(FolderEntries(root), std::vector<std::string>{"fwd-1.dct"});
}

// Dictation 1 is forwarded, dictation 2 has the sender without a key and fails, and dictation 3 is
// not tried: hence two progress titles but one file. The settings are stored although the dialog
// ends with Cancel.
TEST_F(ForwardDialogTest, FolderForwardsStopAtTheFirstFailureWithTheDialogOpen) {
  const std::string folder = TempPath("send");
  mkdir(folder.c_str(), 0700);
  DuringNextModal([&](LMacWindow& dialog) {
    SetButtonCheck(&dialog, ForwardDictationsDialog::kFolderMethodId, true);
    SetControlText(&dialog, ForwardDictationsDialog::kFolderId, folder.c_str());
    SetButtonCheck(&dialog, ForwardDictationsDialog::kReencryptId, true);
    SetControlText(&dialog, ForwardDictationsDialog::kTemplateId, "fwd-%dict-num%");
    SendCommandToWindow(&dialog, kCommandOk);
    // Still open: a Cancel ends it.
    SendCommandToWindow(&dialog, kCommandCancel);
  });
  EXPECT_FALSE(ForwardDictationsDialog::Run(nullptr, pointers_));
  EXPECT_EQ(host_.titles.size(), 2u);
  EXPECT_EQ(FolderEntries(folder), std::vector<std::string>{"fwd-1.dct"});
  EXPECT_EQ(StoredSendValue("SendMethod"), "2");
  EXPECT_EQ(StoredSendValue("Folder"), folder);
}

// Here the failure comes first, since dictation 1 gets sender 8 and dictation 2 gets sender 7.
// Three titles and two messages show that the loop goes on after it, while Run still returns
// false.
TEST_F(ForwardDialogTest, EmailForwardsTryEveryDictationAfterAFailure) {
  SmtpPeerForTesting relay("smtp", {});
  ASSERT_NE(relay.Port(), 0);
  UseSmtpRelayForTesting(relay.HostPort());
  // The first dictation now has the sender without a key.
  records_[0]->WriteString(Dictation::kFileSection, "senderid", "8");
  records_[1]->WriteString(Dictation::kFileSection, "senderid", "7");
  DuringNextModal([&](LMacWindow& dialog) {
    SetButtonCheck(&dialog, ForwardDictationsDialog::kEmailId, true);
    SetControlText(&dialog, ForwardDictationsDialog::kEmailToId, "boss@example.org");
    SetButtonCheck(&dialog, ForwardDictationsDialog::kReencryptId, true);
    SendCommandToWindow(&dialog, kCommandOk);
  });
  EXPECT_FALSE(ForwardDictationsDialog::Run(nullptr, pointers_));
  EXPECT_EQ(host_.titles.size(), 3u);
  EXPECT_NE(host_.session.log.find("message:Encryption key not set for this Dictation;"),
            std::string::npos);
  ASSERT_TRUE(relay.HasMessage(2));
  EXPECT_FALSE(relay.HasMessage(3));
  // Message numbers follow arrival, so message 1 carries dictation 2 and message 2 carries
  // dictation 3. The expected text is exactly 21 characters long, and whatever follows it in the
  // name is ignored.
  EXPECT_EQ(relay.Received(1, "att0.name").substr(0, 21), "dctfwd7-2-Letter to S");
  EXPECT_EQ(relay.Received(2, "att0.name").substr(0, 21), "dctfwd7-3-Letter to S");
  EXPECT_EQ(StoredSendValue("EmailTo"), "boss@example.org");
  EXPECT_EQ(StoredSendValue("SendMethod"), "1");
}

}  // namespace
