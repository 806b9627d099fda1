#include "app/transfer/dispatch_dialogs.h"

#include <gtest/gtest.h>

#include <string>

#include "core/settings/settings_registry.h"
#include "dictation/record/dictation.h"
#include "gui/byid/control_access.h"
#include "gui/byid/text_operations.h"
#include "gui/commands/command_delivery.h"
#include "gui/commands/command_ids.h"
#include "platform/appkit/scripted_answers.h"
#include "tests/support/dictation_store_for_testing.h"
#include "tests/support/forward_record_for_testing.h"
#include "tests/support/modal_dialog_for_testing.h"
#include "tests/support/shown_bubble_tip_for_testing.h"
#include "tests/support/smtp_peer_for_testing.h"

namespace {

using namespace tarvel::test;

constexpr int kAddressId = 105;

class EmailDispatchDialogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    SetUpStoreFoldersForTesting();
    MakeForwardRecordForTesting(record_, 12);
    ASSERT_TRUE(record_.attachments.AddFromMemory(
        "scan.bin", reinterpret_cast<const uint8_t*>("\x00\x01\xff"), 3));
    ASSERT_TRUE(
        record_.attachments.AddFromMemory("memo.txt", reinterpret_cast<const uint8_t*>("memo"), 4));
    record_.Save();
    for (const char* name : {"UseAppleMail", "UseSendMail", "SendDirect", "UseSSL"})
      SettingsRegistry::SetUserString("Email", name, "0");
    SettingsRegistry::SetUserString("Email", "UseSMTPHost", "1");
    SettingsRegistry::SetUserString("Email", "DefaultsSet", "1");
    SettingsRegistry::SetUserString("Email", "MailSMTPHost", relay_.HostPort().c_str());
    appkit::ScriptedAnswers::Get().Clear();
  }

  tarvel::test::ScopedBubbleTipsForTesting bubbleTips_;
  SmtpPeerForTesting relay_{"smtp", {}};
  Dictation record_;
};

TEST_F(EmailDispatchDialogTest, AnInvalidAddressStaysAndAValidOneDeliversNotesAndAttachments) {
  ASSERT_NE(relay_.Port(), 0);
  record_.WriteString(Dictation::kFileSection, "senderemail", "");
  SettingsRegistry::SetUserString("Settings", "LastEmail", "last@example.org");
  std::string opened, tip;
  DuringNextModal([&](LMacWindow& dialog) {
    GetTextInputText(&dialog, kAddressId, &opened);
    SetControlText(&dialog, kAddressId, "not an address");
    SendCommandToWindow(&dialog, kCommandOk);
    tip = ShownBubbleTipText(dialog);
    SetControlText(&dialog, kAddressId, "doctor@example.org");
    SendCommandToWindow(&dialog, kCommandOk);
  });
  EXPECT_TRUE(EmailDispatchDialog::Run(nullptr, &record_));
  EXPECT_EQ(opened, "last@example.org");
  EXPECT_EQ(tip, "Invalid email address");
  char last[260] = {};
  SettingsRegistry::GetUserString("Settings", "LastEmail", "", last);
  EXPECT_STREQ(last, "doctor@example.org");
  ASSERT_TRUE(relay_.HasMessage(1));
  EXPECT_EQ(relay_.Received(1, "to"), "doctor@example.org");
  EXPECT_EQ(relay_.Received(1, "subject"), "Dictation (Letter to Smith)");
  EXPECT_EQ(relay_.Received(1, "text"), "Please type this first.\r\nSecond line.");
  EXPECT_EQ(relay_.Received(1, "att0"), std::string("\x00\x01\xff", 3));
  EXPECT_EQ(relay_.Received(1, "att1"), "memo");
  const auto& alerts = appkit::ScriptedAnswers::Get().Alerts();
  ASSERT_FALSE(alerts.empty());
  EXPECT_EQ(alerts.back().messageText, "Email Send Success");
}

}  // namespace
