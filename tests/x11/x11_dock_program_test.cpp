// The dock commands in the program itself: the built `tarvel` runs on the test's X server with a
// virtual sound device whose input plays spoken words, and the test clicks the Dock button and its
// menu, the recorder's "Done" and the file-transfer dialog's "OK" like a user. Where those controls
// lie is measured on windows of this process laid out by the same code at the same sizes.

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>

#include <cstdlib>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "app/mainwindow/dialog/main_dialog.h"
#include "app/transfer/dock_options_dialog.h"
#include "app/transfer/dock_record_dialog.h"
#include "core/settings/settings_registry.h"
#include "gui/byid/control_access.h"
#include "gui/commands/command_ids.h"
#include "gui/commands/message_handlers.h"
#include "gui/dialogs/template_dialog_window.h"
#include "gui/toolbar/cocoa_toolbar_impl.h"
#include "gui/window/dialog_gen_data.h"
#include "platform/appkit/menu_item.h"
#include "platform/appkit/menu_layout.h"
#include "platform/appkit/menu_tracker.h"
#include "platform/appkit/menu_view.h"
#include "platform/appkit/panel.h"
#include "platform/appkit/window.h"
#include "platform/runloop/run_loop.h"
#include "platform/x11/x11_menu_bar.h"
#include "platform/x11/x11_presenter.h"
#include "tests/support/audio_fixtures.h"
#include "tests/support/build_paths.h"
#include "tests/support/dictation_list_window_for_testing.h"
#include "tests/support/measuring_home_for_testing.h"
#include "tests/support/setup_wizard_for_testing.h"
#include "tests/support/temp_home.h"
#include "tests/x11/x11_program_measures.h"
#include "tests/x11/x11_test_support.h"

namespace {

using tarvel::test::ClickAtRootPixel;
using tarvel::test::FindVisibleWindow;
using tarvel::test::RunLoopUntil;
using tarvel::test::RunProgram;
using tarvel::test::SaveScreenshot;
using tarvel::test::TempPath;
using tarvel::test::WindowGeometry;

constexpr int kDockProgramWaitMs = 120000;  // a sanitizer build starting on a busy machine
constexpr int kDockButtonId = 1014;

// Where things lie, in root pixels from the top-left corner of their window's frame.
struct Offsets {
  gfx::Point dockButton;
  gfx::Point cableItem;     // "Audio Cable Method..."
  gfx::Point transferItem;  // "Audio File Transfer Method..."
  gfx::Point recorderDone;
  gfx::Point optionsOk;
  // The dialogs' frame heights here: a taller X window holds the menu strip above the frame.
  int recorderHeight = 0;
  int optionsHeight = 0;
};

gfx::Point FrameOffset(const gfx::Rect& frameRoot, gfx::Point root, double extraY = 0) {
  return {root.x - frameRoot.X(), root.y - frameRoot.Y() + extraY};
}

// Measures the main window (at the program's window width), its Dock menu and the two dialogs.
Offsets MeasureOffsets(int programFrameWidth) {
  appkit::X11Presenter& presenter = *appkit::X11Presenter::Shared();
  const double s = presenter.Screens().Scale();
  Offsets offsets;
  {
    const tarvel::test::MeasuringHome measuringHome;
    tarvel::test::DictationListWindow w;
    MainDialog& dialog = *w.dialog;
    appkit::Window& native = *dialog.window;
    const gfx::Rect frame = presenter.Screens().RootPixelsFromScreenRect(native.Frame());
    const gfx::Rect content = presenter.Screens().RootPixelsFromScreenRect(native.ContentRect());
    LWindow::SetFrameFullScreenAware(&dialog, programFrameWidth - (frame.Width() - content.Width()),
                                     content.Height(), false);
    RunLoopUntil([&] { return !native.DisplayedContent().IsEmpty(); });
    const gfx::Rect frameNow = presenter.Screens().RootPixelsFromScreenRect(native.Frame());
    const gfx::Rect contentNow = presenter.Screens().RootPixelsFromScreenRect(native.ContentRect());
    const gfx::Rect button = dialog.largeToolbar.impl->getDropDownItemBounds(kDockButtonId);
    // The X window of the program's main window holds the menu strip above the window's frame.
    const double strip = appkit::X11MenuBar::kHeightPt * s;
    const gfx::Point buttonRoot{contentNow.X() + button.MidX() * s,
                                contentNow.Y() + button.MidY() * s};
    offsets.dockButton = FrameOffset(frameNow, buttonRoot, strip);
    bool measured = false;
    tarvel::test::WhenMenuOpens([&](appkit::MenuTracker& tracker) {
      const gfx::Rect menu =
          presenter.Screens().RootPixelsFromScreenRect(tracker.Windows()[0]->Frame());
      for (const auto& row : tracker.ViewOfLevel(0)->Layout().Rows()) {
        if (!row.item || row.item->IsSeparatorItem())
          continue;
        const gfx::Point centre{menu.X() + row.rect.MidX() * s, menu.Y() + row.rect.MidY() * s};
        if (row.item->Title() == "Audio Cable Method...")
          offsets.cableItem = FrameOffset(frameNow, centre, strip);
        if (row.item->Title() == "Audio File Transfer Method...")
          offsets.transferItem = FrameOffset(frameNow, centre, strip);
      }
      measured = true;
      tracker.Cancel();
    });
    // The menu opens by the command the button sends, not by a click: the program's main window
    // lies at the same place, and a click there reaches whichever of the two is on top, which the
    // program, still starting, may change at any time (its menu would open instead).
    dialog.ShowDockMenu();  // tracks the menu until the measure cancels it
    EXPECT_TRUE(measured) << "the measuring window's Dock menu opened";
  }
  offsets.recorderDone = tarvel::test::TemplateButtonOffset(
      "Dock (Audio Cable)", 560, 458, &DockRecordDialog::CreateControls,
      static_cast<int>(kCommandOk), /*panel=*/true, "dock", &offsets.recorderHeight);
  offsets.optionsOk = tarvel::test::TemplateButtonOffset(
      "Dock (Audio File Transfer)", 480, 232, &DockFileTransferDialog::CreateControls,
      static_cast<int>(kCommandOk),
      /*panel=*/false, "dock", &offsets.optionsHeight);
  runloop::Main().RunUntilIdle();
  return offsets;
}

bool ClickInWindow(const WindowGeometry& window, gfx::Point offset, int frameHeight = 0) {
  const int strip = frameHeight > 0 ? window.height - frameHeight : 0;
  return ClickAtRootPixel(window.x + offset.x, window.y + strip + offset.y);
}

// The pixels of a small square round a root pixel.
std::vector<int> PixelsAround(const tarvel::test::Screenshot& shot, int x, int y) {
  std::vector<int> pixels;
  for (int dy = -6; dy <= 6; dy += 3) {
    for (int dx = -12; dx <= 12; dx += 3) {
      for (int v : shot.At(x + dx, y + dy))
        pixels.push_back(v);
    }
  }
  return pixels;
}

// A screenshot of the root window; a busy machine may need a few tries.
tarvel::test::Screenshot Shot() {
  tarvel::test::Screenshot shot;
  for (int attempt = 0; attempt < 5 && shot.Empty(); ++attempt)
    shot = tarvel::test::TakeScreenshot();
  return shot;
}

// Waits until the pixels round a root pixel differ from `before` (a menu or window drew there).
bool WaitForChangeAt(int x, int y, const std::vector<int>& before) {
  return RunLoopUntil(
      [&] {
        const tarvel::test::Screenshot shot = Shot();
        return !shot.Empty() && PixelsAround(shot, x, y) != before;
      },
      kDockProgramWaitMs);
}

void StopTarvel(pid_t running) {
  kill(running, SIGTERM);
  (void)tarvel::test::WaitForProgramExit(running, kDockProgramWaitMs);
}

TEST(X11DockProgramTest, TheDockRecorderAndTheFileTransferWorkInTheProgram) {
  if (!tarvel::test::StartX11BackEnd())
    GTEST_SKIP() << "needs its own X server: run through tests/x11/run.sh";
  LCommandHandlerList::Install();
  tarvel::test::SetUpStoreFoldersForTesting();

  // The recorder's input: spoken words; the dock folder: two recordings.
  const std::string speech = TempPath("speech.wav");
  const std::string input = TempPath("input.wav");
  ASSERT_EQ(tarvel::test::RunTool({"espeak-ng", "-v", "en", "-s", "160", "-w", speech,
                                   "Dear Sir, thank you for your letter of the tenth."}),
            0);
  ASSERT_TRUE(tarvel::test::RunSox({speech, "-r", "44100", "-c", "2", input, "pad", "0.5", "0"}));
  const std::string folder = TempPath("dock folder");
  ASSERT_EQ(RunProgram({"mkdir", "-p", folder}).exitStatus, 0);
  for (const char* name : {"first.wav", "second.wav"}) {
    ASSERT_TRUE(tarvel::test::RunSox({"-n", "-r", "16000", "-c", "1", "-b", "16",
                                      folder + "/" + name, "synth", "1", "sine", "440"}));
  }
  SettingsRegistry::SetUserString("Settings", "dockuseactivate", "0");
  SettingsRegistry::SetUserString("Dock", "Folder", folder.c_str());
  setenv("TARVEL_AUDIO_BACKEND", "virtual", 1);
  setenv("TARVEL_VIRTUAL_INPUT_WAV", input.c_str(), 1);

  tarvel::test::SkipSetupWizardForTesting();
  const pid_t running = tarvel::test::StartProgram({tarvel::test::ProgramPath()});
  ASSERT_GT(running, 0);
  struct Stopper {
    pid_t pid;
    ~Stopper() { StopTarvel(pid); }
  } stopper{running};
  WindowGeometry main;
  ASSERT_TRUE(RunLoopUntil([&] { return FindVisibleWindow("Tarvel", &main); }, kDockProgramWaitMs));
  const Offsets at = MeasureOffsets(main.width);
  // The pointer rests off the toolbar, so that the Dock button shows released, without a hover.
  RunProgram({"xdotool", "mousemove", "5", "5"});
  EXPECT_TRUE(tarvel::test::WaitForStillPicture(main)) << "the program's window drawn";
  ASSERT_TRUE(FindVisibleWindow("Tarvel", &main));
  const int buttonX = static_cast<int>(main.x + at.dockButton.x);
  const int buttonY = static_cast<int>(main.y + at.dockButton.y);
  const tarvel::test::Screenshot start = Shot();
  ASSERT_FALSE(start.Empty());
  const std::vector<int> released = PixelsAround(start, buttonX, buttonY);
  const int cableX = static_cast<int>(main.x + at.cableItem.x);
  const int cableY = static_cast<int>(main.y + at.cableItem.y);
  const int transferX = static_cast<int>(main.x + at.transferItem.x);
  const int transferY = static_cast<int>(main.y + at.transferItem.y);
  const std::vector<int> noMenu = PixelsAround(start, cableX, cableY);
  const std::vector<int> noMenuTransfer = PixelsAround(start, transferX, transferY);

  // Dock > "Audio Cable Method...": the recorder opens and the Dock button shows pressed.
  ASSERT_TRUE(ClickInWindow(main, at.dockButton));
  ASSERT_TRUE(WaitForChangeAt(cableX, cableY, noMenu)) << "the Dock menu opens";
  ASSERT_TRUE(ClickInWindow(main, at.cableItem));
  WindowGeometry recorder;
  ASSERT_TRUE(RunLoopUntil([&] { return FindVisibleWindow("Dock \\(Audio Cable\\)", &recorder); },
                           kDockProgramWaitMs));
  tarvel::test::RunLoopFor(3000);  // the words play into the recording
  SaveScreenshot("i97-dock-recorder.png");
  const tarvel::test::Screenshot open = Shot();
  ASSERT_FALSE(open.Empty());
  EXPECT_NE(PixelsAround(open, buttonX, buttonY), released) << "the Dock button shows pressed";
  EXPECT_FALSE(tarvel::test::KeyFilesHolding("name=Dock ").empty())
      << "the recorder made its dictation";

  // "Done": the dictation is complete, the window goes and the button is released.
  ASSERT_TRUE(ClickInWindow(recorder, at.recorderDone, at.recorderHeight));
  EXPECT_TRUE(RunLoopUntil(
      [&] {
        return !FindVisibleWindow("Dock \\(Audio Cable\\)", &recorder) &&
               !tarvel::test::KeyFilesHolding("loadcomplete=true").empty();
      },
      kDockProgramWaitMs));
  // The pointer rests on the notes pane, so that no hover shows on the toolbar.
  RunProgram({"xdotool", "mousemove", std::to_string(main.x + main.width / 2),
              std::to_string(main.y + main.height - 120)});
  EXPECT_TRUE(tarvel::test::WaitForStillPicture(main))
      << "the program's window drawn without the recorder";
  const tarvel::test::Screenshot closed = Shot();
  ASSERT_FALSE(closed.Empty());
  EXPECT_EQ(PixelsAround(closed, buttonX, buttonY), released) << "the Dock button is released";
  const std::vector<std::string> docked = tarvel::test::KeyFilesHolding("name=Dock ");
  ASSERT_EQ(docked.size(), 1u);
  const std::string wav = docked[0].substr(0, docked[0].size() - 4) + ".wav";
  tarvel::test::SoxFileInfo info;
  ASSERT_TRUE(tarvel::test::SoxInfo(wav, &info));
  EXPECT_EQ(info.rateHz, 11025);
  EXPECT_GT(info.frames, 11025) << "more than a second was recorded";

  // Dock > "Audio File Transfer Method...", then OK: both files of the folder are loaded.
  ASSERT_TRUE(ClickInWindow(main, at.dockButton));
  ASSERT_TRUE(WaitForChangeAt(transferX, transferY, noMenuTransfer)) << "the Dock menu opens";
  ASSERT_TRUE(ClickInWindow(main, at.transferItem));
  WindowGeometry options;
  const bool optionsOpened =
      RunLoopUntil([&] { return FindVisibleWindow("Dock \\(Audio File Transfer\\)", &options); },
                   kDockProgramWaitMs);
  ASSERT_TRUE(optionsOpened);
  EXPECT_TRUE(tarvel::test::WaitForStillPicture(options)) << "the options drawn";
  SaveScreenshot("i97-dock-options.png");
  ASSERT_TRUE(ClickInWindow(options, at.optionsOk, at.optionsHeight));
  EXPECT_TRUE(RunLoopUntil(
      [&] {
        return !tarvel::test::KeyFilesHolding(folder + "/first.wav").empty() &&
               !tarvel::test::KeyFilesHolding(folder + "/second.wav").empty();
      },
      kDockProgramWaitMs));
  // The program writes its settings a moment after they change: wait for the file to have them.
  char stored[SettingsRegistry::kValueSize] = {};
  EXPECT_TRUE(RunLoopUntil(
      [&] {
        SettingsRegistry::GetUserString("Dock", "Recursive", "<none>", stored);
        return strcmp(stored, "1") == 0;
      },
      kDockProgramWaitMs))
      << "OK wrote the dialog's keys: \"Dock\" \"Recursive\" is " << stored;
}

}  // namespace
