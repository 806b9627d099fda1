#include "app/transfer/email_settings_dialog.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <string>

#include "core/settings/settings_registry.h"
#include "gui/byid/choice_operations.h"
#include "gui/byid/control_access.h"
#include "gui/byid/text_operations.h"
#include "gui/commands/command_delivery.h"
#include "gui/commands/command_ids.h"
#include "gui/controls/button_impl.h"
#include "gui/placement/window_placement.h"
#include "platform/appkit/application.h"
#include "platform/appkit/scripted_answers.h"
#include "platform/appkit/view.h"
#include "platform/runloop/run_loop.h"
#include "platform/system/workspace.h"
#include "tests/support/caller_progress_host_for_testing.h"
#include "tests/support/modal_dialog_for_testing.h"
#include "tests/support/oauth_provider_for_testing.h"
#include "tests/support/shown_bubble_tip_for_testing.h"
#include "tests/support/temp_home.h"
#include "transfer/oauth/google_oauth.h"
#include "transfer/oauth/token_cache.h"

namespace {

using tarvel::test::DuringNextModal;

// These ids have to equal those the dialog gives its controls, because the scripts find a control
// by nothing else.
constexpr int kMailAppId = 104;
constexpr int kSendmailId = 105;
constexpr int kDirectId = 106;
constexpr int kSmtpId = 108;
constexpr int kHostId = 110;
constexpr int kUserId = 113;
constexpr int kPasswordId = 115;
constexpr int kTlsId = 117;
constexpr int kReplyId = 123;

std::string EmailKey(const char* name) {
  char value[SettingsRegistry::kValueSize];
  SettingsRegistry::GetUserString("Email", name, "<none>", value);
  return value;
}

void ClickButton(LMacWindow& dialog, int id) {
  AsButtonImpl(GetControlView(&dialog, id))->PerformClick();
}

// The list index (separators not counted) of the preset row that begins with `name`.
int PresetIndex(const char* name) {
  int count = 0;
  const char* const* rows = EmailRelayPresets(&count);
  int index = 0;
  for (int i = 0; i < count; ++i) {
    // A separator is skipped without advancing the index: in the rows A, null, B the row B has
    // index 1, although it stands at array position 2.
    if (!rows[i])
      continue;
    // A prefix match, so callers pass the name with its " [" to keep a longer name with the same
    // beginning from matching first.
    if (strncmp(rows[i], name, strlen(name)) == 0)
      return index;
    ++index;
  }
  return -1;
}

class EmailSettingsDialogTest : public ::testing::Test {
 protected:
  tarvel::test::ScopedBubbleTipsForTesting bubbleTips_;
};

TEST_F(EmailSettingsDialogTest, TheStoredFlagsChooseTheOpeningMethod) {
  // Each row gives the stored flags and the radio button expected at opening. The second row sets
  // both flags and expects direct sending, so SendDirect wins over UseSMTPHost; the first stores
  // none and falls back to the mail program.
  const struct {
    std::map<std::string, std::string> keys;
    int chosen;
  } cases[] = {
      {{}, kMailAppId},
      {{{"SendDirect", "1"}, {"UseSMTPHost", "1"}}, kDirectId},
      {{{"SendDirect", "0"}, {"UseSMTPHost", "1"}}, kSmtpId},
      {{{"UseSMTPHost", "0"}, {"UseSendMail", "1"}}, kSendmailId},
      {{{"UseSMTPHost", "0"}, {"UseSendMail", "0"}}, kMailAppId},
  };
  for (const auto& c : cases) {
    // Rows leave out keys on purpose, so leftovers must go first. Without the deletion the fourth
    // row would run with the SendDirect that the third had stored, and no longer test an absent
    // key.
    for (const char* name : {"SendDirect", "UseSMTPHost", "UseSendMail"})
      SettingsRegistry::DeleteValue(SettingsRoot::kCurrent, "Email", name);
    for (const auto& [name, value] : c.keys)
      SettingsRegistry::SetUserString("Email", name.c_str(), value.c_str());
    // Zero is none of the four ids, so a dialog that opens with no method ticked fails the
    // comparison.
    int chosen = 0;
    DuringNextModal([&](LMacWindow& dialog) {
      for (int id : {kMailAppId, kSendmailId, kDirectId, kSmtpId}) {
        if (IsButtonChecked(&dialog, id))
          chosen = id;
      }
      // The script has to close the dialog itself, or Run would not return; cancelling also leaves
      // the flags of the row as they were.
      SendCommandToWindow(&dialog, kCommandCancel);
    });
    EXPECT_FALSE(EmailSettingsDialog::Run(nullptr));
    EXPECT_EQ(chosen, c.chosen);
  }
}

TEST_F(EmailSettingsDialogTest, APresetOnPort25ClearsTlsAndGmailTicksIt) {
  // Both start at the opposite of what is expected, so a script that did not run cannot pass.
  bool afterPort25 = true, afterGmail = false;
  std::string host;
  DuringNextModal([&](LMacWindow& dialog) {
    ClickButton(dialog, kSmtpId);
    // This row carries "smtp.orange.fr:25", and the ":25" is what clears the box.
    ComboSelectItem(&dialog, kHostId, PresetIndex("Orange ["));
    afterPort25 = IsButtonChecked(&dialog, kTlsId);
    ComboSelectItem(&dialog, kHostId, PresetIndex("Gmail ["));
    afterGmail = IsButtonChecked(&dialog, kTlsId);
    // Orange is chosen again after Gmail had ticked the box, so the "0" expected in UseSSL shows
    // that the last choice is the one stored.
    ComboSelectItem(&dialog, kHostId, PresetIndex("Orange ["));
    SetControlText(&dialog, kUserId, "typist");
    SetControlText(&dialog, kPasswordId, "secret");
    // The blanks around the address are deliberate: the stored value is expected without them.
    SetControlText(&dialog, kReplyId, " typist@example.com ");
    SendCommandToWindow(&dialog, kCommandOk);
  });
  EXPECT_TRUE(EmailSettingsDialog::Run(nullptr));
  EXPECT_FALSE(afterPort25);
  EXPECT_TRUE(afterGmail);
  // Just the part in brackets is stored, not the whole row "Orange [smtp.orange.fr:25]".
  EXPECT_EQ(EmailKey("MailSMTPHost"), "smtp.orange.fr:25");
  EXPECT_EQ(EmailKey("UseSSL"), "0");
  EXPECT_EQ(EmailKey("UseSMTPHost"), "1");
  EXPECT_EQ(EmailKey("SendDirect"), "0");
  EXPECT_EQ(EmailKey("ReplyToEmail"), "typist@example.com");
  EXPECT_EQ(EmailKey("SetViewed"), "1");
  EXPECT_NE(EmailKey("SMTPPassword"), "secret") << "kept scrambled";
  char password[260] = {};
  // The plain read above must differ from the typed password, and this secure read must give it
  // back; together they show that it is scrambled but recoverable.
  SettingsRegistry::GetSecureString("Email", "SMTPPassword", password);
  EXPECT_STREQ(password, "secret");

  // Opened again, the stored host selects its preset row.
  std::string shown;
  DuringNextModal([&](LMacWindow& dialog) {
    char text[260] = {};
    ComboGetText(&dialog, kHostId, text);
    shown = text;
    SendCommandToWindow(&dialog, kCommandCancel);
  });
  EXPECT_FALSE(EmailSettingsDialog::Run(nullptr));
  EXPECT_EQ(shown, "Orange [smtp.orange.fr:25]");
}

TEST_F(EmailSettingsDialogTest, SendingDirectlyNeedsAValidReplyAddressAndStoresItsFlags) {
  std::string emptyTip, badTip;
  DuringNextModal([&](LMacWindow& dialog) {
    ClickButton(dialog, kDirectId);
    // A refused OK leaves the dialog open, which lets one script read the tip, correct the field
    // and press OK again.
    SendCommandToWindow(&dialog, kCommandOk);
    emptyTip = tarvel::test::ShownBubbleTipText(dialog);
    // Not empty, but with no dot in the domain, so it draws the second text and not the one for a
    // missing address.
    SetControlText(&dialog, kReplyId, "typist@localhost");
    SendCommandToWindow(&dialog, kCommandOk);
    badTip = tarvel::test::ShownBubbleTipText(dialog);
    SetControlText(&dialog, kReplyId, "typist@example.com");
    SendCommandToWindow(&dialog, kCommandOk);
  });
  EXPECT_TRUE(EmailSettingsDialog::Run(nullptr));
  EXPECT_EQ(
      emptyTip,
      "If you choose SMTP you must enter a valid reply-to address. Enter your email address.");
  EXPECT_EQ(badTip, "Please enter a valid reply-to email address.");
  EXPECT_EQ(EmailKey("UseSMTPHost"), "0");
  EXPECT_EQ(EmailKey("SendDirect"), "1");
  EXPECT_EQ(EmailKey("UseAppleMail"), "0");
  EXPECT_EQ(EmailKey("SMTPDownSend"), "<none>") << "written only with SMTP";
}

// A relay needs a host; credentials go in pairs (a password without its user name or the other
// way round is refused), and none at all is a relay that needs no authentication.
TEST_F(EmailSettingsDialogTest, SmtpChecksTheHostAndTakesCredentialsInPairsOrNotAtAll) {
  // The three tips are joined with "|", so a single comparison checks their texts and their order.
  std::string tips;
  DuringNextModal([&](LMacWindow& dialog) {
    ClickButton(dialog, kSmtpId);
    SetControlText(&dialog, kReplyId, "typist@example.com");
    SendCommandToWindow(&dialog, kCommandOk);
    tips += tarvel::test::ShownBubbleTipText(dialog) + "|";
    ComboSetText(&dialog, kHostId, "mail.example.com");
    SetControlText(&dialog, kPasswordId, "secret");
    SendCommandToWindow(&dialog, kCommandOk);
    tips += tarvel::test::ShownBubbleTipText(dialog) + "|";
    // Emptied before the user name is set, so that the other half of the pair is the one missing.
    SetControlText(&dialog, kPasswordId, "");
    SetControlText(&dialog, kUserId, "typist");
    SendCommandToWindow(&dialog, kCommandOk);
    tips += tarvel::test::ShownBubbleTipText(dialog);
    SetControlText(&dialog, kUserId, "");
    SendCommandToWindow(&dialog, kCommandOk);
  });
  EXPECT_TRUE(EmailSettingsDialog::Run(nullptr));
  EXPECT_EQ(tips,
            "If you choose SMTP you must enter an SMTP mail host. Call your ISP if you don't know "
            "what your SMTP mail host is.|If your SMTP server requires authentication, you must "
            "enter a SMTP username to connect to your server.|If your SMTP server requires "
            "authentication, you must enter a valid SMTP password to connect to your server.");
  EXPECT_EQ(EmailKey("UseSMTPHost"), "1");
  EXPECT_EQ(EmailKey("MailSMTPHost"), "mail.example.com");
  EXPECT_EQ(EmailKey("SMTPUserName"), "");
}

TEST_F(EmailSettingsDialogTest, TheMailApplicationNeedsNoReplyAddress) {
  // Starting from a stored SMTP setup makes the "0" expected at the end a real change.
  SettingsRegistry::SetUserString("Email", "UseSMTPHost", "1");
  SettingsRegistry::SetUserString("Email", "SendDirect", "0");
  DuringNextModal([&](LMacWindow& dialog) {
    ClickButton(dialog, kMailAppId);
    SendCommandToWindow(&dialog, kCommandOk);
  });
  EXPECT_TRUE(EmailSettingsDialog::Run(nullptr));
  EXPECT_EQ(EmailKey("UseAppleMail"), "1");
  EXPECT_EQ(EmailKey("UseSMTPHost"), "0");
}

}  // namespace

namespace {

// OK with the Gmail relay and no token signs in through the provider stand-in (the browser
// follows the sign-in address), and only then checks the user name.
class EmailSettingsSignInTest : public EmailSettingsDialogTest {
 protected:
  void SetUp() override {
    // A fatal failure here makes the framework skip the test body, so no script waits on a
    // provider that did not start.
    ASSERT_NE(provider_.Port(), 0);
    InstallPlacementStore();
    host_.Install();
  }
  // TearDown runs before the fixture's members are destroyed, so work still queued on the main
  // loop finds them alive.
  void TearDown() override { runloop::Main().RunUntilIdle(); }

  tarvel::test::OAuthProviderForTesting provider_;
  tarvel::test::CallerProgressHost host_;
  tarvel::test::PeerProcessForTesting browser_;
  // Declared last and therefore destroyed first: the lambda uses browser_ and provider_ through
  // `this`, and both must outlive it.
  ScopedRestore opener_ = sys::SetUrlOpenerForTesting([this](const char* url) {
    browser_.Start({"/usr/bin/python3", tarvel::test::SourcePath("tests/peers/oauth_browser.py"),
                    url, provider_.CaFile()});
    return true;
  });
};

TEST_F(EmailSettingsSignInTest, AnOAuthRelaySignsInAfterTheReplyCheckAndBeforeTheUserName) {
  provider_.SetState(R"({"access_token": "g-access", "refresh_token": "g-refresh"})");
  std::string tip;
  DuringNextModal([&](LMacWindow& dialog) {
    ClickButton(dialog, kSmtpId);
    ComboSelectItem(&dialog, kHostId, PresetIndex("Gmail ["));
    SetControlText(&dialog, kReplyId, "typist@example.com");
    SendCommandToWindow(&dialog, kCommandOk);
    // The user name was left empty, so this tip can appear only after the sign-in has passed; the
    // order in the test's name rests on it.
    tip = tarvel::test::ShownBubbleTipText(dialog);
    SendCommandToWindow(&dialog, kCommandCancel);
  });
  EXPECT_FALSE(EmailSettingsDialog::Run(nullptr));
  EXPECT_EQ(tip,
            "If your SMTP server requires authentication, you must enter a SMTP username to "
            "connect to your server.");
  EXPECT_EQ(provider_.RequestsTo(kGoogleTokenPath).size(), 1u);
  LLongString token;
  ReadAccessToken(kGmailAuthCacheKey, &token);
  EXPECT_STREQ(token.c_str(), "g-access") << "a sign-in keeps its tokens";
  ASSERT_FALSE(host_.titles.empty());
  EXPECT_EQ(host_.titles[0], "Authenticating User");
  // The token is kept although the dialog was cancelled, but the relay is not stored.
  EXPECT_EQ(EmailKey("MailSMTPHost"), "<none>");
}

TEST_F(EmailSettingsSignInTest, AFailedSignInKeepsTheDialogOpenAndStoresNothing) {
  provider_.SetState(R"({"redirect_mode": "error"})");
  // Emptied first, so that the count of one alert below covers this test alone.
  appkit::ScriptedAnswers::Get().Clear();
  bool openAfterOk = false;
  DuringNextModal([&](LMacWindow& dialog) {
    ClickButton(dialog, kSmtpId);
    ComboSelectItem(&dialog, kHostId, PresetIndex("Gmail ["));
    SetControlText(&dialog, kReplyId, "typist@example.com");
    SendCommandToWindow(&dialog, kCommandOk);
    // Read before the Cancel that follows, which would close the dialog in either case.
    openAfterOk = appkit::Application::Shared().ModalWindow() == dialog.window.get();
    SendCommandToWindow(&dialog, kCommandCancel);
  });
  EXPECT_FALSE(EmailSettingsDialog::Run(nullptr));
  EXPECT_TRUE(openAfterOk) << "the dialog stays for another try";
  ASSERT_EQ(appkit::ScriptedAnswers::Get().Alerts().size(), 1u) << "the failure is shown";
  // The sign-in ended at the redirect, before a code could be exchanged for tokens.
  EXPECT_TRUE(provider_.RequestsTo(kGoogleTokenPath).empty());
  EXPECT_EQ(EmailKey("MailSMTPHost"), "<none>");
  EXPECT_EQ(EmailKey("UseSMTPHost"), "<none>");
}

}  // namespace
