// The "Email Settings" dialog reached as the user reaches it: a real click on the preferences'
// "Advanced email dispatch settings..." button opens it, and real clicks and typing choose the
// SMTP method with a host and a reply address, stored when OK is clicked. Once in this process,
// and once in the built `tarvel`, whose controls are found where the same windows laid out here
// put them.
#include <gtest/gtest.h>
#include <signal.h>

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
#include "tests/support/build_paths.h"
#include "tests/support/setup_wizard_for_testing.h"
#include "tests/support/temp_home.h"
#include "tests/x11/x11_test_support.h"

namespace {

using tarvel::test::RunLoopUntil;
using tarvel::test::RunProgram;
using tarvel::test::WindowGeometry;

constexpr int kProgramWaitMs = 120000;  // a sanitizer build starting on a busy machine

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
  EXPECT_TRUE(tarvel::test::WaitForServerToCatchUp()) << "the dialog shown on the server";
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
  EXPECT_TRUE(tarvel::test::WaitForServerToCatchUp()) << "the click handled";
  EXPECT_EQ(0, RunProgram({"xdotool", "type", "--delay", "30", text}).exitStatus);
  EXPECT_TRUE(tarvel::test::WaitForServerToCatchUp()) << "the typed text handled";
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

// A control's centre from the top-left corner of its window's frame, in root pixels.
struct FrameOffset {
  int x = 0, y = 0;
  int frameHeight = 0;  // the frame's height here, to tell a taller X window's strip
};

FrameOffset OffsetInFrame(LWindow& window, appkit::View* view, const gfx::Rect& rect) {
  const gfx::Rect frame =
      appkit::X11Presenter::Shared()->Screens().RootPixelsFromScreenRect(window.window->Frame());
  const gfx::Point centre = tarvel::test::RootCentreOfViewRect(window.window.get(), view, rect);
  return {static_cast<int>(centre.x - frame.X()), static_cast<int>(centre.y - frame.Y()),
          static_cast<int>(frame.Height())};
}

FrameOffset ControlOffset(LWindow& window, LWindow& owner, int id) {
  appkit::View* view = owner.GetControlView(id);
  EXPECT_NE(nullptr, view) << id;
  return view ? OffsetInFrame(window, view, view->Bounds()) : FrameOffset{};
}

// Where the settings window's Other tab and e-mail button lie, and the e-mail dialog's controls.
struct EmailOffsets {
  FrameOffset otherTab, emailButton;
  FrameOffset smtpRadio, host, user, password, reply, ok;
};

// Lays the windows out here, as the program does, and measures them.
EmailOffsets MeasureEmailOffsets() {
  EmailOffsets at;
  EmailSettingsRunner runner;
  LEmailSettingsDialog::Install(&runner);
  bool measured = false;
  runloop::Main().Post([&] {
    LWindow* shown = ShownEmailModal(nullptr);
    ASSERT_NE(nullptr, shown);
    auto& sheet = static_cast<LPropertySheet&>(*shown);
    LPropertyTabViewImpl* tabs = sheet.tabView();
    at.otherTab = OffsetInFrame(sheet, tabs, tabs->TabRect(kOtherPreferences));
    // The sheet takes the size of the page shown: the button is measured on the Other page.
    ClickEmailPoint(tarvel::test::RootCentreOfViewRect(sheet.window.get(), tabs,
                                                       tabs->TabRect(kOtherPreferences)));
    ASSERT_TRUE(RunLoopUntil([&] { return tabs->getCurrentTab() == kOtherPreferences; }));
    EXPECT_TRUE(tarvel::test::WaitForServerToCatchUp()) << "the page shown on the server";
    LPropertyPage& other = *tabs->PageAtIndex(kOtherPreferences);
    at.emailButton = ControlOffset(sheet, other, kAdvancedEmailButton);
    DuringNextEmailModal(sheet.window.get(), [&](LWindow& dialog) {
      at.smtpRadio = ControlOffset(dialog, dialog, kSmtpRadio);
      at.host = ControlOffset(dialog, dialog, kHostCombo);
      at.user = ControlOffset(dialog, dialog, kUserInput);
      at.password = ControlOffset(dialog, dialog, kPasswordInput);
      at.reply = ControlOffset(dialog, dialog, kReplyInput);
      at.ok = ControlOffset(dialog, dialog, static_cast<int>(kCommandOk));
      SendCommandToWindow(&dialog, kCommandCancel);
      measured = true;
    });
    ClickEmailControl(sheet, other, kAdvancedEmailButton);
    EXPECT_TRUE(RunLoopUntil([&] { return measured; }, 30000));
    RunLoopUntil([&] { return appkit::Application::Shared().ModalWindow() == sheet.window.get(); });
    SendCommandToWindow(&sheet, kCommandCancel);
  });
  (void)ShowPreferences(nullptr, nullptr, kPlaybackPreferences, false);  // as Ctrl+, opens it
  LEmailSettingsDialog::Install(nullptr);
  EXPECT_TRUE(measured);
  return at;
}

bool ClickInWindow(const WindowGeometry& window, const FrameOffset& at) {
  const int strip = window.height - at.frameHeight;  // a menu strip above the frame, if any
  RunProgram({"xdotool", "mousemove", "1", "1"});
  return tarvel::test::ClickAtRootPixel(window.x + at.x, window.y + strip + at.y);
}

bool WaitForWindow(const std::string& name, WindowGeometry* window) {
  return RunLoopUntil([&] { return tarvel::test::FindVisibleWindow(name, window); },
                      kProgramWaitMs);
}

// The keys reach the program after the click that put the field's editor up, in the order sent,
// and the next click comes after them: nothing is waited for in between.
void TypeText(const char* text) {
  EXPECT_EQ(0, RunProgram({"xdotool", "type", "--delay", "30", text}).exitStatus);
}

TEST(X11EmailSettingsTest, TheProgramStoresTheSmtpChoiceMadeWithRealClicks) {
  if (!tarvel::test::StartX11BackEnd())
    GTEST_SKIP() << "needs its own X server: run through tests/x11/run.sh";
  const EmailOffsets at = MeasureEmailOffsets();
  ASSERT_EQ(EmailSetting("MailSMTPHost"), "<none>") << "measuring stored nothing";

  setenv("TARVEL_AUDIO_BACKEND", "virtual", 1);
  tarvel::test::SkipSetupWizardForTesting();
  const pid_t running = tarvel::test::StartProgram({tarvel::test::ProgramPath()});
  ASSERT_GT(running, 0);
  struct Stopper {
    pid_t pid;
    ~Stopper() {
      kill(pid, SIGTERM);
      (void)tarvel::test::WaitForProgramExit(pid, kProgramWaitMs);
    }
  } stopper{running};
  WindowGeometry window;
  ASSERT_TRUE(WaitForWindow("Tarvel Transcription", &window));
  ASSERT_TRUE(tarvel::test::WaitForKeyboardFocus("Tarvel Transcription", kProgramWaitMs))
      << "the main window takes the keyboard";

  // Ctrl+, opens the settings; the Other tab, then "Advanced email dispatch settings...".
  ASSERT_EQ(0, RunProgram({"xdotool", "key", "ctrl+comma"}).exitStatus);
  ASSERT_TRUE(WaitForWindow("Tarvel Settings", &window));
  EXPECT_TRUE(tarvel::test::WaitForStillPicture(window)) << "the settings drawn";
  const tarvel::test::Screenshot before = tarvel::test::TakeScreenshotOf(window);
  ASSERT_TRUE(ClickInWindow(window, at.otherTab));
  EXPECT_TRUE(tarvel::test::WaitForPictureToChangeAndStand(before))
      << "the settings drawn at the page's size";
  ASSERT_TRUE(WaitForWindow("Tarvel Settings", &window));  // resized to the Other page
  ASSERT_TRUE(ClickInWindow(window, at.emailButton));
  ASSERT_TRUE(WaitForWindow("Email Settings", &window)) << "the button opens the e-mail settings";
  ASSERT_TRUE(tarvel::test::WaitForKeyboardFocus("Email Settings", kProgramWaitMs))
      << "the e-mail settings take the keyboard";
  EXPECT_TRUE(tarvel::test::WaitForStillPicture(window)) << "the e-mail settings drawn";

  ASSERT_TRUE(ClickInWindow(window, at.smtpRadio));
  ASSERT_TRUE(ClickInWindow(window, at.host));
  TypeText("smtp.example.org");
  // The dialog asks for a user name and password with SMTP before it takes OK.
  ASSERT_TRUE(ClickInWindow(window, at.user));
  TypeText("typist");
  ASSERT_TRUE(ClickInWindow(window, at.password));
  TypeText("secret");
  ASSERT_TRUE(ClickInWindow(window, at.reply));
  TypeText("typist@example.org");
  EXPECT_TRUE(tarvel::test::WaitForStillPicture(window)) << "the typed text drawn";
  EXPECT_EQ(0, RunProgram({"import", "-silent", "-window", "root",
                           tarvel::test::ScreenshotPath("email-settings-program.png")})
                   .exitStatus);
  ASSERT_TRUE(ClickInWindow(window, at.ok));
  // OK stores the values one by one, each written through to the file: wait for the last of them.
  EXPECT_TRUE(RunLoopUntil(
      [] {
        return EmailSetting("MailSMTPHost") == "smtp.example.org" &&
               EmailSetting("ReplyToEmail") == "typist@example.org";
      },
      kProgramWaitMs));
  EXPECT_EQ(EmailSetting("UseSMTPHost"), "1");
  EXPECT_EQ(EmailSetting("SendDirect"), "0");
  EXPECT_EQ(EmailSetting("ReplyToEmail"), "typist@example.org");
  EXPECT_TRUE(RunLoopUntil(
      [&] { return !tarvel::test::FindVisibleWindow("Email Settings", &window); }, kProgramWaitMs))
      << "OK closes the dialog";
}

}  // namespace
