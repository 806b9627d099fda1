// The "Email Settings" dialog reached as the user reaches it: a real click on the preferences'
// "Advanced email dispatch settings..." button opens it, and real clicks and typing choose the
// SMTP method with a host and a reply address, stored when OK is clicked.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "app/preferences/email_settings_dialog.h"
#include "app/preferences/preferences_window.h"
#include "app/transfer/email_settings_dialog.h"
#include "core/settings/settings_registry.h"
#include "gui/binding/view_binding.h"
#include "gui/byid/control_access.h"
#include "gui/commands/command_delivery.h"
#include "gui/commands/command_ids.h"
#include "gui/sheets/property_page.h"
#include "gui/sheets/property_sheet.h"
#include "gui/sheets/property_tab_view.h"
#include "gui/window/window_content_view.h"
#include "platform/appkit/application.h"
#include "platform/appkit/window.h"
#include "platform/runloop/run_loop.h"
#include "platform/x11/x11_presenter.h"
#include "tests/x11/x11_test_support.h"

namespace {

using tarvel::test::RunLoopUntil;
using tarvel::test::RunProgram;

constexpr int kAdvancedEmailButton = 23607;
constexpr int kSmtpRadio = 108;
constexpr int kHostCombo = 110;
constexpr int kUserInput = 113;
constexpr int kPasswordInput = 115;
constexpr int kReplyInput = 123;

// The window of the modal run now shown that is not `other`'s, once drawn and focused.
LWindow* ShownEmailModal(const appkit::Window* other) {
  appkit::Window* modal = nullptr;
  const bool shown = RunLoopUntil([&] {
    modal = appkit::Application::Shared().ModalWindow();
    return modal && modal != other && !modal->DisplayedContent().IsEmpty() &&
           appkit::X11Presenter::Shared()->HoldsFocus();
  });
  if (!shown)
    return nullptr;
  tarvel::test::RunLoopFor(300);
  return static_cast<LWindow*>(WindowOfView(modal->ContentView()));
}

void DuringNextEmailModal(const appkit::Window* other, std::function<void(LWindow&)> during) {
  runloop::Main().PostDelayed(50, [other, during = std::move(during)] {
    appkit::Window* modal = appkit::Application::Shared().ModalWindow();
    if (!modal || modal == other) {
      DuringNextEmailModal(other, during);
      return;
    }
    LWindow* window = ShownEmailModal(other);
    ASSERT_NE(nullptr, window);
    during(*window);
  });
}

void ClickEmailPoint(gfx::Point root) {
  ASSERT_EQ(0, RunProgram({"xdotool", "mousemove", "1", "1"}).exitStatus);
  ASSERT_TRUE(tarvel::test::ClickAtRootPixel(root.x, root.y));
}

void ClickEmailControl(LWindow& window, LWindow& owner, int id) {
  appkit::View* view = owner.GetControlView(id);
  ASSERT_NE(nullptr, view);
  ClickEmailPoint(tarvel::test::RootCentreOfViewRect(window.window.get(), view, view->Bounds()));
}

// Clicks a text control, waits for its focus and types `text`.
void TypeInto(LWindow& dialog, int id, const char* text) {
  ClickEmailControl(dialog, dialog, id);
  tarvel::test::RunLoopFor(200);
  EXPECT_EQ(0, RunProgram({"xdotool", "type", "--delay", "30", text}).exitStatus);
  tarvel::test::RunLoopFor(200);
}

std::string EmailSetting(const char* name) {
  char value[SettingsRegistry::kValueSize];
  SettingsRegistry::GetUserString("Email", name, "<none>", value);
  return value;
}

TEST(X11EmailSettingsTest, TheOtherPageButtonOpensTheDialogAndOkStoresTheSmtpChoice) {
  if (!tarvel::test::StartX11BackEnd())
    GTEST_SKIP() << "needs its own X server: run through tests/x11/run.sh";
  EmailSettingsRunner runner;
  LEmailSettingsDialog::Install(&runner);
  std::string title;
  bool emailDone = false;
  runloop::Main().Post([&] {
    LWindow* shown = ShownEmailModal(nullptr);
    ASSERT_NE(nullptr, shown);
    auto& sheet = static_cast<LPropertySheet&>(*shown);
    LPropertyPage& other = *sheet.tabView()->PageAtIndex(kOtherPreferences);
    DuringNextEmailModal(sheet.window.get(), [&](LWindow& dialog) {
      title = dialog.window->Title();
      ClickEmailControl(dialog, dialog, kSmtpRadio);
      EXPECT_TRUE(RunLoopUntil([&] { return IsButtonChecked(&dialog, kSmtpRadio); }));
      TypeInto(dialog, kHostCombo, "mail.example.com");
      TypeInto(dialog, kUserInput, "typist");
      TypeInto(dialog, kPasswordInput, "secret");
      TypeInto(dialog, kReplyInput, "typist@example.com");
      EXPECT_EQ(0, RunProgram({"import", "-silent", "-window", "root",
                               tarvel::test::ScreenshotPath("email-settings.png")})
                       .exitStatus);
      ClickEmailControl(dialog, dialog, static_cast<int>(kCommandOk));
      EXPECT_TRUE(RunLoopUntil([&] { return dialog.closing; }));
      emailDone = true;
    });
    ClickEmailControl(sheet, other, kAdvancedEmailButton);
    EXPECT_TRUE(RunLoopUntil([&] { return emailDone; }, 30000));
    SendCommandToWindow(&sheet, kCommandCancel);
  });
  (void)ShowPreferences(nullptr, nullptr, kOtherPreferences, false);
  LEmailSettingsDialog::Install(nullptr);
  EXPECT_TRUE(emailDone);
  EXPECT_EQ(title, "Email Settings");
  EXPECT_EQ(EmailSetting("UseSMTPHost"), "1");
  EXPECT_EQ(EmailSetting("SendDirect"), "0");
  EXPECT_EQ(EmailSetting("MailSMTPHost"), "mail.example.com");
  EXPECT_EQ(EmailSetting("SMTPUserName"), "typist");
  EXPECT_EQ(EmailSetting("ReplyToEmail"), "typist@example.com");
}

}  // namespace
