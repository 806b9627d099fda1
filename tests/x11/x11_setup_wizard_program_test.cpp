// The built program's first start on a fresh HOME: the set-up wizard with the related-programs
// page shows before the main window, real clicks end it, and the set-up's records are written; a
// later start of the same version shows no wizard. With Settings/"ShowSetupWizard" "0" the main
// window opens at once.

#include <gtest/gtest.h>
#include <signal.h>

#include <string>

#include "app/shell/program_arguments.h"
#include "app/shell/setup/first_run_setup.h"
#include "app/shell/setup/related_programs.h"
#include "app/shell/setup/related_programs_page.h"
#include "core/settings/hot_key_store.h"
#include "core/settings/settings_registry.h"
#include "gui/byid/control_access.h"
#include "gui/commands/command_delivery.h"
#include "gui/commands/command_ids.h"
#include "gui/wizard/wizard.h"
#include "platform/appkit/window.h"
#include "platform/runloop/run_loop.h"
#include "platform/x11/x11_presenter.h"
#include "tests/support/modal_dialog_for_testing.h"
#include "tests/support/setup_wizard_for_testing.h"
#include "tests/support/temp_home.h"
#include "tests/x11/x11_test_support.h"

namespace {

using tarvel::test::ClickAtRootPixel;
using tarvel::test::FindVisibleWindow;
using tarvel::test::RunLoopUntil;
using tarvel::test::RunProgram;
using tarvel::test::WindowGeometry;

constexpr int kSetupWaitMs = 120000;  // a sanitizer build starting on a busy machine
constexpr char kSetupWizardWindow[] = "^Installing Tarvel v ";
constexpr char kSetupMainWindow[] = "Tarvel Transcription$";

bool VisibleSetupWindow(const char* name) {
  WindowGeometry ignored;
  return FindVisibleWindow(name, &ignored);
}

std::string SetupSetting(const char* key, const char* name) {
  char value[SettingsRegistry::kValueSize] = {};
  SettingsRegistry::GetUserString(key, name, "", value);
  return value;
}

// Where the first row's check box and the Skip button lie in the wizard's window, from its
// frame's corner: the same wizard made here on this server.
struct SetupPageOffsets {
  gfx::Point firstRow;
  gfx::Point skip;
};

SetupPageOffsets MeasureSetupPage() {
  appkit::X11Presenter& presenter = *appkit::X11Presenter::Shared();
  SetupPageOffsets offsets;
  LWizard wizard;
  RelatedProgramsPage page;
  AddRelatedProgramsPage(&wizard, &page, CountRelatedProgramsNotInstalled());
  tarvel::test::DuringNextModalDialog([&](LMacWindow&) {
    const gfx::Rect frame = presenter.Screens().RootPixelsFromScreenRect(wizard.window->Frame());
    for (auto [id, out] : {std::pair{kRelatedCheckBoxId, &offsets.firstRow},
                           std::pair{kRelatedSkipId, &offsets.skip}}) {
      appkit::View* view = GetControlView(&page, id);
      const gfx::Point centre =
          tarvel::test::RootCentreOfViewRect(wizard.window.get(), view, view->Bounds());
      *out = {centre.x - frame.X(), centre.y - frame.Y()};
    }
    SendCommandToWindow(&wizard, kCommandCancel);
  });
  (void)wizard.Create(nullptr, (std::string(kSetupWizardTitle) + ProgramVersion()).c_str());
  runloop::Main().RunUntilIdle();
  return offsets;
}

void StopSetupProgram(pid_t running) {
  ASSERT_EQ(0, kill(running, SIGTERM));
  EXPECT_TRUE(tarvel::test::WaitForProgramExit(running, kSetupWaitMs)) << "quit on SIGTERM";
}

TEST(X11SetupWizardProgramTest, AFreshHomeShowsTheSetUpWizardAndRealClicksEndIt) {
  if (!tarvel::test::StartX11BackEnd())
    GTEST_SKIP() << "needs its own X server: run through tests/x11/run.sh";
  setenv("TARVEL_AUDIO_BACKEND", "virtual", 1);
  // An English system: the wizard has no language page.
  unsetenv("LC_ALL");
  unsetenv("LC_MESSAGES");
  setenv("LANG", "C.UTF-8", 1);
  const SetupPageOffsets at = MeasureSetupPage();
  // Referral data already there: the set-up thread asks no server outside this machine.
  SettingsRegistry::SetUserString("Software", "RefData", "recorded");

  const pid_t running = tarvel::test::StartProgram({TARVEL_PROGRAM_PATH});
  ASSERT_GT(running, 0);
  WindowGeometry wizard;
  ASSERT_TRUE(
      RunLoopUntil([&] { return FindVisibleWindow(kSetupWizardWindow, &wizard); }, kSetupWaitMs))
      << "the set-up wizard shows first";
  EXPECT_FALSE(VisibleSetupWindow(kSetupMainWindow)) << "no main window yet";
  RunProgram({"xdotool", "mousemove", "5", "5"});
  tarvel::test::RunLoopFor(1000);  // let it draw
  ASSERT_TRUE(ClickAtRootPixel(wizard.x + at.firstRow.x, wizard.y + at.firstRow.y));
  tarvel::test::RunLoopFor(500);
  EXPECT_EQ(0, RunProgram({"import", "-silent", "-window", "root",
                           tarvel::test::ScreenshotPath("setup-related-programs.png")})
                   .exitStatus);
  ASSERT_TRUE(ClickAtRootPixel(wizard.x + at.skip.x, wizard.y + at.skip.y));

  WindowGeometry main;
  ASSERT_TRUE(
      RunLoopUntil([&] { return FindVisibleWindow(kSetupMainWindow, &main); }, kSetupWaitMs))
      << "the main window opens after the wizard";
  EXPECT_FALSE(VisibleSetupWindow(kSetupWizardWindow));
  EXPECT_EQ(ProgramVersion(), SetupSetting("Settings", "CurrentVersion"));
  EXPECT_FALSE(SetupSetting("Settings", "InstallDate").empty());
  EXPECT_EQ(12u, SetupSetting("Software", "IID").size());
  EXPECT_EQ(0, GetRelatedRuns()) << "skipped";
  StopSetupProgram(running);

  // The same version again with the same executable: straight to the main window.
  const pid_t again = tarvel::test::StartProgram({TARVEL_PROGRAM_PATH});
  ASSERT_GT(again, 0);
  EXPECT_TRUE(
      RunLoopUntil([&] { return FindVisibleWindow(kSetupMainWindow, &main); }, kSetupWaitMs));
  EXPECT_FALSE(VisibleSetupWindow(kSetupWizardWindow));
  StopSetupProgram(again);
}

TEST(X11SetupWizardProgramTest, WithoutTheWizardTheMainWindowOpensAtOnce) {
  if (!tarvel::test::StartX11BackEnd())
    GTEST_SKIP() << "needs its own X server: run through tests/x11/run.sh";
  setenv("TARVEL_AUDIO_BACKEND", "virtual", 1);
  tarvel::test::SkipSetupWizardForTesting();
  const pid_t running = tarvel::test::StartProgram({TARVEL_PROGRAM_PATH});
  ASSERT_GT(running, 0);
  WindowGeometry main;
  ASSERT_TRUE(
      RunLoopUntil([&] { return FindVisibleWindow(kSetupMainWindow, &main); }, kSetupWaitMs));
  EXPECT_FALSE(VisibleSetupWindow(kSetupWizardWindow));
  EXPECT_EQ(ProgramVersion(), SetupSetting("Settings", "CurrentVersion"));
  EXPECT_EQ(HotKeyStore::FindByCommand(2), 0x65000000u) << "F9 plays";
  StopSetupProgram(running);
}

}  // namespace
