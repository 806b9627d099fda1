/*
 * Runs the e-mail and server dispatch dialogs modally against local peers, an SMTP relay and a
 * fake dictation server. Each test hands DuringNextModal a lambda that works the dialog's controls
 * and then calls Run, so the lambda's steps happen inside Run and the values it captures are
 * checked afterwards. The outcome is read from several sides: Run's result, what the peer
 * received, the scripted alerts and the progress host's log. Settings and record have to be
 * written before Run, because the dialogs are given nothing but a null owner and the record.
 */
#include "app/transfer/dispatch_dialogs.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <string>

#include "core/settings/settings_registry.h"
#include "dictation/record/dictation.h"
#include "gui/byid/control_access.h"
#include "gui/byid/list_access.h"
#include "gui/byid/text_operations.h"
#include "gui/commands/command_delivery.h"
#include "gui/commands/command_ids.h"
#include "platform/appkit/scripted_answers.h"
#include "platform/appkit/view.h"
#include "tests/support/caller_progress_host_for_testing.h"
#include "tests/support/daily_log_for_testing.h"
#include "tests/support/dictation_store_for_testing.h"
#include "tests/support/fake_dictation_server_for_testing.h"
#include "tests/support/forward_record_for_testing.h"
#include "tests/support/modal_dialog_for_testing.h"
#include "tests/support/shown_bubble_tip_for_testing.h"
#include "tests/support/smtp_peer_for_testing.h"
#include "transfer/server/server_options.h"

namespace {

using namespace tarvel::test;

constexpr int kAddressId = 105;
// Equals kAddressId without a clash, because the two are looked up in different dialogs: the
// address in the e-mail dialog, the notes button in the server dialog.
constexpr int kNotesId = 105;
constexpr int kAttachmentId = 106;
constexpr int kListId = 107;

bool ControlEnabled(LMacWindow& dialog, int id) {
  return GetControlView(&dialog, id)->IsEnabled();
}

// Gives each e-mail test a saved record with two attachments and a relay of its own. The members
// are built before SetUp runs, so relay_ already has its port when SetUp stores its address.
class EmailDispatchDialogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    SetUpStoreFoldersForTesting();
    MakeForwardRecordForTesting(record_, 12);
    // The length is passed because the data starts with a zero byte; measured as a C string it
    // would be empty.
    ASSERT_TRUE(record_.attachments.AddFromMemory(
        "scan.bin", reinterpret_cast<const uint8_t*>("\x00\x01\xff"), 3));
    ASSERT_TRUE(
        record_.attachments.AddFromMemory("memo.txt", reinterpret_cast<const uint8_t*>("memo"), 4));
    record_.Save();
    UseSmtpRelayForTesting(relay_.HostPort());
    // The scripted answers are one shared object, so alerts from an earlier test would otherwise
    // be counted in this one.
    appkit::ScriptedAnswers::Get().Clear();
  }

  tarvel::test::ScopedBubbleTipsForTesting bubbleTips_;
  SmtpPeerForTesting relay_{"smtp", {}};
  Dictation record_;
};

// One run covers refusal and success: the first OK must leave the dialog open with a tip, the
// second must send and close it.
TEST_F(EmailDispatchDialogTest, AnInvalidAddressStaysAndAValidOneDeliversNotesAndAttachments) {
  ASSERT_NE(relay_.Port(), 0);
  // With no sender address in the record the dialog falls back to LastEmail, which the opened text
  // is compared with.
  record_.WriteString(Dictation::kFileSection, "senderemail", "");
  SettingsRegistry::SetUserString("Settings", "LastEmail", "last@example.org");
  std::string opened, tip;
  DuringNextModal([&](LMacWindow& dialog) {
    GetTextInputText(&dialog, kAddressId, &opened);
    SetControlText(&dialog, kAddressId, "not an address");
    SendCommandToWindow(&dialog, kCommandOk);
    // The tip is read before the address is corrected, while the refusal is still on show.
    tip = ShownBubbleTipText(dialog);
    SetControlText(&dialog, kAddressId, "doctor@example.org");
    SendCommandToWindow(&dialog, kCommandOk);
  });
  EXPECT_EQ(EmailDispatchDialog::Run(nullptr, &record_), DispatchDialogs::Outcome::kSent);
  EXPECT_EQ(opened, "last@example.org");
  EXPECT_EQ(tip, "Invalid email address");
  char last[260] = {};
  SettingsRegistry::GetUserString("Settings", "LastEmail", "", last);
  EXPECT_STREQ(last, "doctor@example.org");
  ASSERT_TRUE(relay_.HasMessage(1));
  EXPECT_EQ(relay_.Received(1, "to"), "doctor@example.org");
  EXPECT_EQ(relay_.Received(1, "subject"), "Dictation (Letter to Smith)");
  EXPECT_EQ(relay_.Received(1, "text"), "Please type this first.\r\nSecond line.");
  // Built with its length of 3 so that the leading zero byte takes part in the comparison.
  EXPECT_EQ(relay_.Received(1, "att0"), std::string("\x00\x01\xff", 3));
  EXPECT_EQ(relay_.Received(1, "att1"), "memo");
  const auto& alerts = appkit::ScriptedAnswers::Get().Alerts();
  // back() on an empty list is undefined, so an empty one has to end the test first.
  ASSERT_FALSE(alerts.empty());
  EXPECT_EQ(alerts.back().messageText, "Email Send Success");
}

// The peer drops the connection during the message data, so the address check has passed and the
// failure comes from the mail server.
TEST_F(EmailDispatchDialogTest, AFailedSendShowsTheFailureBoxAndStays) {
  const DailyLogForTesting log;
  SmtpPeerForTesting closing("smtpclose", {"--hostile", "close-in-data"});
  ASSERT_NE(closing.Port(), 0);
  // Points the mail settings at the closing peer instead of the fixture's relay.
  SettingsRegistry::SetUserString("Email", "MailSMTPHost", closing.HostPort().c_str());
  CallerProgressHost host;
  host.Install();
  // The failed send leaves the dialog to its Cancel: a closing OK would make the run true.
  DuringNextModal([&](LMacWindow& dialog) {
    SendCommandToWindow(&dialog, kCommandOk);
    SendCommandToWindow(&dialog, kCommandCancel);
  });
  EXPECT_EQ(EmailDispatchDialog::Run(nullptr, &record_), DispatchDialogs::Outcome::kNotSent);
  EXPECT_EQ(host.titles, std::vector<std::string>{"Sending Email"});
  const auto& alerts = appkit::ScriptedAnswers::Get().Alerts();
  // Exactly one box is expected, and the size is asserted before alerts[0] is read.
  ASSERT_EQ(alerts.size(), 1u);
  EXPECT_EQ(alerts[0].messageText, "Email Send Failed");
  // What happened follows the failure.
  EXPECT_EQ(alerts[0].informativeText,
            "The email could not be sent. Please click Email Settings and confirm that all "
            "settings are correct. Mail server \"" +
                closing.HostPort() + "\" closed the connection while sending the message.");
  // The log must carry the same explanation as the box, together with the dictation's name and the
  // recipient.
  EXPECT_NE(log.Text().find("Dispatching the dictation \"Letter to Smith\" to "
                            "\"ann@example.com\" failed: " +
                            alerts[0].informativeText),
            std::string::npos)
      << log.Text();
}

// A failure the send told the user of is not told a second time.
TEST_F(EmailDispatchDialogTest, AFailureTheSendReportedIsToldOnce) {
  // The dialog offers the sender's address; the relay refuses it.
  SmtpPeerForTesting rejecting("smtpreject", {"--reject", "ann@example.com"});
  ASSERT_NE(rejecting.Port(), 0);
  SettingsRegistry::SetUserString("Email", "MailSMTPHost", rejecting.HostPort().c_str());
  CallerProgressHost host;
  host.Install();
  DuringNextModal([&](LMacWindow& dialog) {
    SendCommandToWindow(&dialog, kCommandOk);
    SendCommandToWindow(&dialog, kCommandCancel);
  });
  EXPECT_EQ(EmailDispatchDialog::Run(nullptr, &record_), DispatchDialogs::Outcome::kNotSent);
  // The send reports through the progress session, so its text is looked for there while the alert
  // list has to stay empty.
  EXPECT_NE(host.session.log.find("message:Error while trying to send email."), std::string::npos)
      << host.session.log;
  EXPECT_TRUE(appkit::ScriptedAnswers::Get().Alerts().empty());
}

// The desktop mail program only takes the message: the dialog says so, and the dispatch is a
// hand-over, not a send.
TEST_F(EmailDispatchDialogTest, TheMailProgramIsHandedTheMessageAndTheDialogSaysSo) {
  // A script named xdg-email that only exits with 0 plays the desktop mail program, so no real one
  // is opened by the test.
  const std::string tools = tarvel::test::TempPath("tools");
  mkdir(tools.c_str(), 0700);
  tarvel::test::WriteFileText(tools + "/xdg-email", "#!/bin/sh\nexit 0\n");
  // Without the execute bit a PATH search would not run the script.
  chmod((tools + "/xdg-email").c_str(), 0700);
  const char* path = getenv("PATH");
  // Copied before setenv, which may make the pointer from getenv invalid.
  const std::string oldPath = path ? path : "";
  // The temporary folder comes first so that its xdg-email is found before an installed one.
  setenv("PATH", (tools + ":" + oldPath).c_str(), 1);
  SettingsRegistry::SetUserString("Email", "UseAppleMail", "1");
  SettingsRegistry::SetUserString("Settings", "LastEmail", "doctor@example.org");
  CallerProgressHost host;
  host.Install();
  DuringNextModal([&](LMacWindow& dialog) { SendCommandToWindow(&dialog, kCommandOk); });
  // Kept in a local so that PATH is put back before any check; the ASSERT_EQ below can leave the
  // test early.
  const DispatchDialogs::Outcome outcome = EmailDispatchDialog::Run(nullptr, &record_);
  setenv("PATH", oldPath.c_str(), 1);
  EXPECT_EQ(outcome, DispatchDialogs::Outcome::kHandedToMailProgram) << host.session.log;
  const auto& alerts = appkit::ScriptedAnswers::Get().Alerts();
  ASSERT_EQ(alerts.size(), 1u);
  EXPECT_EQ(alerts[0].messageText, "Email Handed Over");
  EXPECT_EQ(alerts[0].informativeText,
            "The message was handed to your mail program; send it from there.");
  // The relay is still running, so this shows that the message did not go out by SMTP as well.
  EXPECT_FALSE(relay_.HasMessage(1));
}

// The account matches the e-mail and password that SetUp saves, and the transcript id matches the
// TranscriptID written to the record, so both sides have to be changed together.
constexpr char kServerState[] = R"({"sdk": 4,
 "users": [{"email": "typist@example.com", "password": "pw", "name": "Tina",
            "authority": "None", "roles": ["typist"]}],
 "transcripts": [{"id": "TRN0000000000001", "recording": "REC0000000000001",
                  "status": "Transcribing"}]})";

// Links the record to the fake server: the server settings are saved under Incoming0, and the
// record names that section and a transcript the server knows. base_ is the record's path without
// its last four characters, to which a test adds ".txt" for the notes.
class ServerDispatchDialogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    SetUpStoreFoldersForTesting();
    ASSERT_NE(server_.Port(), 0);
    ServerSourceSettings settings;
    snprintf(settings.address, sizeof settings.address, "127.0.0.1");
    settings.port = server_.Port();
    snprintf(settings.email, sizeof settings.email, "typist@example.com");
    snprintf(settings.password, sizeof settings.password, "pw");
    ServerOptions::Save(settings, "Incoming0");
    ASSERT_TRUE(record_.Create());
    record_.WriteString(Dictation::kFileSection, "name", "Memo");
    record_.WriteString("Velmora", "IncomingSection", "Incoming0");
    record_.WriteString("Velmora", "TranscriptID", "TRN0000000000001");
    record_.Save();
    base_ = std::string(record_.path).substr(0, std::string(record_.path).size() - 4);
    host_.Install();
    appkit::ScriptedAnswers::Get().Clear();
  }

  // Takes the first "name" after "uploads" in the server's state. The search cannot start at the
  // top because the users have a "name" too. Without an uploads entry the result is empty.
  std::string UploadedName() const {
    const std::string state = server_.State();
    const size_t uploads = state.find("\"uploads\"");
    if (uploads == std::string::npos)
      return "";
    const size_t name = state.find("\"name\": \"", uploads);
    // The text searched for is 9 characters long, so name + 9 is the first character of the value;
    // the result runs up to the next quote, for example letter.doc.
    return state.substr(name + 9, state.find('"', name + 9) - name - 9);
  }

  tarvel::test::ScopedBubbleTipsForTesting bubbleTips_;
  FakeDictationServerForTesting server_{TempPath("server"), kServerState};
  CallerProgressHost host_;
  Dictation record_;
  std::string base_;
};

// A record without attachments leaves only the notes to send. Their file is empty at the first OK,
// which is refused; it is filled while the dialog is open, and the second OK sends the new text.
TEST_F(ServerDispatchDialogTest, WithoutAttachmentsTheNotesGoAndEmptyNotesAreRefused) {
  WriteText(base_ + ".txt", "");
  // Each starts at the opposite of the expected value, so a lambda that never ran would fail the
  // checks.
  bool notesChosen = false, attachmentEnabled = true, listEnabled = true;
  std::string tip;
  DuringNextModal([&](LMacWindow& dialog) {
    notesChosen = IsButtonChecked(&dialog, kNotesId);
    attachmentEnabled = ControlEnabled(dialog, kAttachmentId);
    listEnabled = ControlEnabled(dialog, kListId);
    SendCommandToWindow(&dialog, kCommandOk);
    tip = ShownBubbleTipText(dialog);
    WriteText(base_ + ".txt", "The typed letter.");
    SendCommandToWindow(&dialog, kCommandOk);
  });
  EXPECT_TRUE(ServerDispatchDialog::Run(nullptr, &record_));
  EXPECT_TRUE(notesChosen);
  EXPECT_FALSE(attachmentEnabled);
  EXPECT_FALSE(listEnabled);
  EXPECT_EQ(tip, "This dictation has no notes");
  EXPECT_EQ(host_.titles, std::vector<std::string>{"Dispatch"});
  // One entry only: the refused OK must not have uploaded anything.
  EXPECT_EQ(server_.EventsOf("upload"), std::vector<std::string>{"The typed letter."});
  EXPECT_EQ(UploadedName(), "Transcript.txt");
}

// Two runs on the same record: the first has a wrong password and must upload nothing, the second
// has the right one and sends the selected attachment.
TEST_F(ServerDispatchDialogTest, TheFirstAttachmentIsChosenAndAFailedLogOnKeepsTheDialog) {
  ASSERT_TRUE(record_.attachments.AddFromMemory("letter.doc",
                                                reinterpret_cast<const uint8_t*>("doc bytes"), 9));
  ASSERT_TRUE(
      record_.attachments.AddFromMemory("other.txt", reinterpret_cast<const uint8_t*>("o"), 1));
  record_.Save();
  // Only the password is replaced; address, port and e-mail stay as SetUp saved them.
  SettingsRegistry::SetSecureString("Incoming0", ServerOptions::kPasswordName, "wrong");
  // The failed log-on leaves the dialog to its Cancel: a closing OK would make the run true.
  DuringNextModal([&](LMacWindow& dialog) {
    SendCommandToWindow(&dialog, kCommandOk);
    SendCommandToWindow(&dialog, kCommandCancel);
  });
  EXPECT_FALSE(ServerDispatchDialog::Run(nullptr, &record_));
  EXPECT_NE(host_.session.log.find("\n\nInvalid e-mail address or password;"), std::string::npos)
      << host_.session.log;
  EXPECT_TRUE(server_.EventsOf("upload").empty());

  SettingsRegistry::SetSecureString("Incoming0", ServerOptions::kPasswordName, "pw");
  bool attachmentChosen = false;
  // Starts at no row, so a 0 can only have come from the list.
  int selected = -1;
  DuringNextModal([&](LMacWindow& dialog) {
    attachmentChosen = IsButtonChecked(&dialog, kAttachmentId);
    selected = GetListFirstSelectedRow(&dialog, kListId);
    SendCommandToWindow(&dialog, kCommandOk);
  });
  EXPECT_TRUE(ServerDispatchDialog::Run(nullptr, &record_));
  EXPECT_TRUE(attachmentChosen);
  EXPECT_EQ(selected, 0);
  // Only the selected first attachment is sent; other.txt stays behind.
  EXPECT_EQ(server_.EventsOf("upload"), std::vector<std::string>{"doc bytes"});
  EXPECT_EQ(UploadedName(), "letter.doc");
}

}  // namespace
