// The built program's first start on a fresh HOME: the set-up wizard with the language page shows
// before the main window, real clicks end it, and the set-up's records are written; a later start
// of the same version shows no wizard. With Settings/"ShowSetupWizard" "0" the main
// window opens at once.

#include <gtest/gtest.h>
#include <signal.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "app/shell/program_arguments.h"
#include "app/shell/setup/first_run_setup.h"
#include "app/shell/setup/language_selection_page.h"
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
#include "tests/support/audio_fixtures.h"
#include "tests/support/build_paths.h"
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

// The German language page of the set-up wizard in this process, laid out as the program lays it
// out: the pixels of its text with their place, and the centre of its "Continue installing
// English" button, both from the wizard frame's corner.
struct LanguagePagePixels {
  int left = 0, top = 0, width = 0, height = 0;
  std::vector<std::vector<int>> pixels;
  gfx::Point continueButton;
};

LanguagePagePixels MeasureGermanLanguagePage() {
  appkit::X11Presenter& presenter = *appkit::X11Presenter::Shared();
  LanguagePagePixels measured;
  LWizard wizard;
  LanguageSelectionPage page("de");
  wizard.AddPage(&page, kLanguagePageTitle, "", kLanguagePageWidthUnits, kLanguagePageHeightUnits,
                 false);
  tarvel::test::DuringNextModalDialog([&](LMacWindow&) {
    RunLoopUntil([&] { return !wizard.window->DisplayedContent().IsEmpty(); });
    EXPECT_TRUE(tarvel::test::WaitForServerToCatchUp()) << "the wizard shown on the server";
    const gfx::Rect frame = presenter.Screens().RootPixelsFromScreenRect(wizard.window->Frame());
    appkit::View* text = GetControlView(&page, kLanguageNotAvailableId);
    appkit::View* button = GetControlView(&page, kLanguageContinueId);
    EXPECT_NE(nullptr, text) << "the page says that no download is available";
    if (text && button) {
      const gfx::Rect b = text->Bounds();
      const gfx::Point a =
          tarvel::test::RootPixelOfViewPoint(wizard.window.get(), text, {b.MinX(), b.MinY()});
      const gfx::Point c =
          tarvel::test::RootPixelOfViewPoint(wizard.window.get(), text, {b.MaxX(), b.MaxY()});
      // The inside of the text's rectangle, a pixel clear of its edges.
      const int left = int(std::ceil(std::min(a.x, c.x))) + 1;
      const int top = int(std::ceil(std::min(a.y, c.y))) + 1;
      measured.width = int(std::floor(std::max(a.x, c.x))) - 1 - left;
      measured.height = int(std::floor(std::max(a.y, c.y))) - 1 - top;
      measured.left = left - int(frame.X());
      measured.top = top - int(frame.Y());
      const tarvel::test::Screenshot shot = tarvel::test::TakeScreenshot();
      for (int y = 0; y < measured.height; ++y)
        for (int x = 0; x < measured.width; ++x)
          measured.pixels.push_back(shot.At(left + x, top + y));
      const gfx::Point centre =
          tarvel::test::RootCentreOfViewRect(wizard.window.get(), button, button->Bounds());
      measured.continueButton = {centre.x - frame.X(), centre.y - frame.Y()};
    }
    SendCommandToWindow(&wizard, kCommandCancel);
  });
  (void)wizard.Create(nullptr, (std::string(kSetupWizardTitle) + ProgramVersion()).c_str());
  runloop::Main().RunUntilIdle();
  return measured;
}

// Whether the program's wizard at `wizard` shows the measured pixels at their place.
bool ShowsThePixels(const WindowGeometry& wizard, const LanguagePagePixels& measured) {
  const tarvel::test::Screenshot shot = tarvel::test::TakeScreenshot();
  size_t index = 0;
  for (int y = 0; y < measured.height; ++y)
    for (int x = 0; x < measured.width; ++x)
      if (shot.At(wizard.x + measured.left + x, wizard.y + measured.top + y) !=
          measured.pixels[index++])
        return false;
  return !measured.pixels.empty();
}

void StopSetupProgram(pid_t running) {
  ASSERT_EQ(0, kill(running, SIGTERM));
  EXPECT_TRUE(tarvel::test::WaitForProgramExit(running, kSetupWaitMs)) << "quit on SIGTERM";
}

TEST(X11SetupWizardProgramTest, AFreshHomeShowsTheSetUpWizardAndRealClicksEndIt) {
  if (!tarvel::test::StartX11BackEnd())
    GTEST_SKIP() << "needs its own X server: run through tests/x11/run.sh";
  setenv("TARVEL_AUDIO_BACKEND", "virtual", 1);
  // A German system: the wizard has its language page (no related program can be offered, none
  // has a pinned archive).
  unsetenv("LC_ALL");
  unsetenv("LC_MESSAGES");
  setenv("LANG", "de_DE.UTF-8", 1);
  const LanguagePagePixels at = MeasureGermanLanguagePage();
  // Referral data already there: the set-up thread asks no server outside this machine.
  SettingsRegistry::SetUserString("Software", "RefData", "recorded");

  const pid_t running = tarvel::test::StartProgram({tarvel::test::ProgramPath()});
  ASSERT_GT(running, 0);
  WindowGeometry wizard;
  ASSERT_TRUE(
      RunLoopUntil([&] { return FindVisibleWindow(kSetupWizardWindow, &wizard); }, kSetupWaitMs))
      << "the set-up wizard shows first";
  EXPECT_FALSE(VisibleSetupWindow(kSetupMainWindow)) << "no main window yet";
  RunProgram({"xdotool", "mousemove", "5", "5"});
  EXPECT_TRUE(tarvel::test::WaitForStillPicture(wizard)) << "the wizard drawn";
  EXPECT_EQ(0, RunProgram({"import", "-silent", "-window", "root",
                           tarvel::test::ScreenshotPath("setup-language-page.png")})
                   .exitStatus);
  ASSERT_TRUE(ClickAtRootPixel(wizard.x + at.continueButton.x, wizard.y + at.continueButton.y));

  WindowGeometry main;
  ASSERT_TRUE(
      RunLoopUntil([&] { return FindVisibleWindow(kSetupMainWindow, &main); }, kSetupWaitMs))
      << "the main window opens after the wizard";
  EXPECT_FALSE(VisibleSetupWindow(kSetupWizardWindow));
  // The program writes its settings a moment after it sets them.
  EXPECT_TRUE(RunLoopUntil(
      [&] { return SetupSetting("Settings", "CurrentVersion") == ProgramVersion(); }, kSetupWaitMs))
      << "the settings file holds the version: \"" << SetupSetting("Settings", "CurrentVersion")
      << "\"";
  EXPECT_FALSE(SetupSetting("Settings", "InstallDate").empty());
  EXPECT_EQ(12u, SetupSetting("Software", "IID").size());
  StopSetupProgram(running);

  // The same version again with the same executable: straight to the main window.
  const pid_t again = tarvel::test::StartProgram({tarvel::test::ProgramPath()});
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
  const pid_t running = tarvel::test::StartProgram({tarvel::test::ProgramPath()});
  ASSERT_GT(running, 0);
  WindowGeometry main;
  ASSERT_TRUE(
      RunLoopUntil([&] { return FindVisibleWindow(kSetupMainWindow, &main); }, kSetupWaitMs));
  EXPECT_FALSE(VisibleSetupWindow(kSetupWizardWindow));
  // The program writes its settings a moment after it sets them.
  EXPECT_TRUE(RunLoopUntil(
      [&] {
        return SetupSetting("Settings", "CurrentVersion") == ProgramVersion() &&
               HotKeyStore::FindByCommand(2) == 0x65000000u;
      },
      kSetupWaitMs))
      << "the settings file holds the version (\"" << SetupSetting("Settings", "CurrentVersion")
      << "\") and F9 for Play (" << HotKeyStore::FindByCommand(2) << ")";
  StopSetupProgram(running);
}

// On a German system the wizard's language page has no installer to offer here (none is pinned):
// the running program's page shows the text that says so, pixel for pixel as the page made in
// this process draws it, where the download button would be otherwise.
TEST(X11SetupWizardProgramTest, TheGermanLanguagePageSaysThatNoDownloadIsAvailable) {
  if (!tarvel::test::StartX11BackEnd())
    GTEST_SKIP() << "needs its own X server: run through tests/x11/run.sh";
  setenv("TARVEL_AUDIO_BACKEND", "virtual", 1);
  const LanguagePagePixels measured = MeasureGermanLanguagePage();
  ASSERT_FALSE(measured.pixels.empty());
  SettingsRegistry::SetUserString("Software", "RefData", "recorded");
  unsetenv("LC_ALL");
  unsetenv("LC_MESSAGES");
  setenv("LANG", "de_DE.UTF-8", 1);
  const pid_t running = tarvel::test::StartProgram({tarvel::test::ProgramPath()});
  ASSERT_GT(running, 0);
  WindowGeometry wizard;
  ASSERT_TRUE(
      RunLoopUntil([&] { return FindVisibleWindow(kSetupWizardWindow, &wizard); }, kSetupWaitMs))
      << "the set-up wizard shows its language page";
  const bool shown = RunLoopUntil([&] { return ShowsThePixels(wizard, measured); }, kSetupWaitMs);
  tarvel::test::SaveScreenshot("setup-language-page.png");
  EXPECT_TRUE(shown) << "the page says that German is not available for download";
  tarvel::test::StopProgram(running);
}

// A second start while the first shows its set-up wizard hands its file over and ends at once,
// with no window of its own and without touching what the first is setting up; the first opens
// the file once its wizard is done. A later "-testapi" start leaves the first instance's pending
// installation alone too: the first finishes it when it quits.
TEST(X11SetupWizardProgramTest, ASecondStartDuringTheWizardHandsOverAndEnds) {
  if (!tarvel::test::StartX11BackEnd())
    GTEST_SKIP() << "needs its own X server: run through tests/x11/run.sh";
  setenv("TARVEL_AUDIO_BACKEND", "virtual", 1);
  SettingsRegistry::SetUserString("Software", "RefData", "recorded");
  unsetenv("LC_ALL");
  unsetenv("LC_MESSAGES");
  setenv("LANG", "de_DE.UTF-8", 1);  // the language page makes the wizard show
  const LanguagePagePixels at = MeasureGermanLanguagePage();
  const std::string letter = tarvel::test::TempPath("handed over.wav");
  ASSERT_TRUE(tarvel::test::RunSox(
      {"-n", "-r", "8000", "-c", "1", "-b", "16", letter, "synth", "2", "sine", "440"}));

  const pid_t first = tarvel::test::StartProgram({tarvel::test::ProgramPath()});
  ASSERT_GT(first, 0);
  WindowGeometry wizard;
  ASSERT_TRUE(
      RunLoopUntil([&] { return FindVisibleWindow(kSetupWizardWindow, &wizard); }, kSetupWaitMs));
  // The program writes its settings a moment after it changes them.
  EXPECT_TRUE(RunLoopUntil([] { return SetupSetting("Settings", "ContinueInstallAtExit") == "1"; },
                           kSetupWaitMs));

  const pid_t second = tarvel::test::StartProgram({tarvel::test::ProgramPath(), letter});
  ASSERT_GT(second, 0);
  EXPECT_TRUE(tarvel::test::WaitForProgramExit(second, kSetupWaitMs))
      << "the second start ends by itself with 0";
  EXPECT_TRUE(VisibleSetupWindow(kSetupWizardWindow));
  EXPECT_EQ("1", SetupSetting("Settings", "ContinueInstallAtExit"));

  // "Continue installing English" ends the wizard: the first start goes on and takes the file.
  RunProgram({"xdotool", "mousemove", "5", "5"});
  ASSERT_TRUE(ClickAtRootPixel(wizard.x + at.continueButton.x, wizard.y + at.continueButton.y));
  WindowGeometry main;
  ASSERT_TRUE(
      RunLoopUntil([&] { return FindVisibleWindow(kSetupMainWindow, &main); }, kSetupWaitMs))
      << "the main window opens after the wizard";
  EXPECT_TRUE(RunLoopUntil(
      [&] { return !tarvel::test::KeyFilesHolding("handed over.wav").empty(); }, kSetupWaitMs))
      << "the first start opened the handed-over file";

  EXPECT_TRUE(tarvel::test::WaitForProgramExit(
      tarvel::test::StartProgram({tarvel::test::ProgramPath(), "-testapi", "hello"}),
      kSetupWaitMs));
  EXPECT_EQ("1", SetupSetting("Settings", "ContinueInstallAtExit"))
      << "the handed-over start left the pending installation to the first";
  StopSetupProgram(first);
  EXPECT_EQ("0", SetupSetting("Settings", "ContinueInstallAtExit")) << "the first finished it";
}

}  // namespace
