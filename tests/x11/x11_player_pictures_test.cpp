// The pictures and the player row in the program itself: the built `tarvel` runs on the test's X
// server with a fresh home, and every transport button must draw its picture. Where the buttons
// lie is measured on a main window of this process laid out by the same code at the program's
// size; the pixels are read from the screen.
#include "app/mainwindow/chrome/main_toolbar_tables.h"
#include "app/mainwindow/dialog/main_dialog.h"
#include "app/mainwindow/dialog/main_dialog_controls.h"

#include <gtest/gtest.h>
#include <signal.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "gui/byid/control_access.h"
#include "gui/commands/command_ids.h"
#include "gui/commands/message_handlers.h"
#include "gui/toolbar/cocoa_toolbar_impl.h"
#include "gui/window/mac_window.h"
#include "platform/appkit/window.h"
#include "platform/x11/x11_menu_bar.h"
#include "platform/x11/x11_presenter.h"
#include "tests/support/audio_fixtures.h"
#include "tests/support/build_paths.h"
#include "tests/support/dictation_list_window_for_testing.h"
#include "tests/support/dictation_store_for_testing.h"
#include "tests/support/measuring_home_for_testing.h"
#include "tests/support/setup_wizard_for_testing.h"
#include "tests/support/temp_home.h"
#include "tests/x11/x11_test_support.h"

namespace {

using tarvel::test::FindVisibleWindow;
using tarvel::test::RunLoopUntil;
using tarvel::test::RunProgram;
using tarvel::test::SaveScreenshot;
using tarvel::test::TempPath;
using tarvel::test::WindowGeometry;

constexpr int kPicturesWaitMs = 120000;  // a sanitizer build starting on a busy machine

// Centres of the six transport buttons and of the Settings toolbar button, in root pixels from
// the top-left corner of the program's X window (which holds the menu strip above the frame).
struct Places {
  std::vector<gfx::Point> buttons;
  std::vector<gfx::Size> buttonSizes;
  gfx::Point settings;
};

Places MeasurePlaces(const WindowGeometry& program) {
  appkit::X11Presenter& presenter = *appkit::X11Presenter::Shared();
  const double s = presenter.Screens().Scale();
  const double strip = appkit::X11MenuBar::kHeightPt * s;
  Places places;
  const tarvel::test::MeasuringHome measuringHome;
  tarvel::test::DictationListWindow w;
  MainDialog& dialog = *w.dialog;
  appkit::Window& native = *dialog.window;
  const gfx::Rect frame = presenter.Screens().RootPixelsFromScreenRect(native.Frame());
  const gfx::Rect content = presenter.Screens().RootPixelsFromScreenRect(native.ContentRect());
  const double chromeWidth = frame.Width() - content.Width();
  const double chromeHeight = frame.Height() - content.Height();
  LWindow::SetFrameFullScreenAware(&dialog, program.width - chromeWidth,
                                   program.height - strip - chromeHeight, false);
  RunLoopUntil([&] { return !native.DisplayedContent().IsEmpty(); });
  EXPECT_TRUE(tarvel::test::WaitForServerToCatchUp())
      << "the measuring main window shown at its size";
  const gfx::Rect frameNow = presenter.Screens().RootPixelsFromScreenRect(native.Frame());
  const gfx::Rect contentNow = presenter.Screens().RootPixelsFromScreenRect(native.ContentRect());
  EXPECT_EQ(program.height - strip, frameNow.Height()) << "measured at the program's size";
  for (int id : main_controls::kPlayerButtons) {
    appkit::View* button = GetControlView(&dialog, id);
    EXPECT_NE(nullptr, button) << id;
    if (!button)
      continue;
    const gfx::Point centre = tarvel::test::RootCentreOfViewRect(&native, button, button->Bounds());
    places.buttons.push_back({centre.x - frameNow.X(), centre.y - frameNow.Y() + strip});
    places.buttonSizes.push_back({button->Bounds().Width() * s, button->Bounds().Height() * s});
  }
  const gfx::Rect settings =
      dialog.largeToolbar.impl->getDropDownItemBounds(static_cast<int>(kCommandSettings));
  places.settings = {contentNow.X() + settings.MidX() * s - frameNow.X(),
                     contentNow.Y() + settings.MidY() * s - frameNow.Y() + strip};
  return places;
}

tarvel::test::Screenshot Shot() {
  tarvel::test::Screenshot shot;
  for (int attempt = 0; attempt < 5 && shot.Empty(); ++attempt)
    shot = tarvel::test::TakeScreenshot();
  return shot;
}

// Pixels of the square of side 2 * half round (x, y) that differ from `background`.
int PixelsOtherThan(const tarvel::test::Screenshot& shot,
                    int x,
                    int y,
                    int half,
                    const std::vector<int>& background) {
  int count = 0;
  for (int dy = -half; dy < half; ++dy)
    for (int dx = -half; dx < half; ++dx)
      count += shot.At(x + dx, y + dy) != background;
  return count;
}

void StopTarvel(pid_t running) {
  kill(running, SIGTERM);
  (void)tarvel::test::WaitForProgramExit(running, kPicturesWaitMs);
}

TEST(X11PlayerPicturesTest, EveryTransportButtonDrawsItsPictureInTheProgram) {
  if (!tarvel::test::StartX11BackEnd())
    GTEST_SKIP() << "needs its own X server: run through tests/x11/run.sh";
  LCommandHandlerList::Install();
  tarvel::test::SetUpStoreFoldersForTesting();
  const std::string letter = TempPath("letter.wav");
  ASSERT_TRUE(tarvel::test::RunSox(
      {"-n", "-r", "16000", "-c", "1", "-b", "16", letter, "synth", "2", "sine", "440"}));
  setenv("TARVEL_AUDIO_BACKEND", "virtual", 1);
  tarvel::test::SkipSetupWizardForTesting();
  const pid_t running = tarvel::test::StartProgram({tarvel::test::ProgramPath(), letter});
  ASSERT_GT(running, 0);
  struct Stopper {
    pid_t pid;
    ~Stopper() { StopTarvel(pid); }
  } stopper{running};
  WindowGeometry program;
  ASSERT_TRUE(RunLoopUntil([&] { return FindVisibleWindow("Tarvel", &program); }, kPicturesWaitMs));
  // The first start takes at least 60% of the 1920 x 1080 screen.
  EXPECT_GE(program.width, 1152);
  EXPECT_GE(program.height, 648);
  // The toolbar's texts, and so where its later items lie, depend on split tests that the program
  // draws at its first start and stores with its settings only a moment later (it batches its
  // writes): measured before that, this process would draw decisions of its own.
  ASSERT_TRUE(RunLoopUntil(LargeToolbarSplitTestsDecided, kPicturesWaitMs))
      << "the program stored the split tests of its toolbar";
  const Places places = MeasurePlaces(program);
  ASSERT_EQ(6u, places.buttons.size());
  RunProgram({"xdotool", "mousemove", "5", "5"});
  EXPECT_TRUE(
      RunLoopUntil([&] { return !tarvel::test::LoadRecordOf(letter, "loadcomplete=true").empty(); },
                   kPicturesWaitMs))
      << "the file loads";
  EXPECT_TRUE(RunLoopUntil(tarvel::test::ARowShowsSelected, kPicturesWaitMs))
      << "its dictation is selected";
  EXPECT_TRUE(tarvel::test::WaitForStillPicture(program)) << "the program's window drawn";
  ASSERT_TRUE(FindVisibleWindow("Tarvel", &program));
  SaveScreenshot("icons-idle.png");

  const tarvel::test::Screenshot shot = Shot();
  ASSERT_FALSE(shot.Empty());
  for (size_t i = 0; i < places.buttons.size(); ++i) {
    SCOPED_TRACE(main_controls::kPlayerButtons[i]);
    const int x = program.x + static_cast<int>(places.buttons[i].x);
    const int y = program.y + static_cast<int>(places.buttons[i].y);
    // The button's own face, away from its centre where the picture is.
    const int aside = static_cast<int>(places.buttonSizes[i].width / 2) - 8;
    ASSERT_GT(aside, 16);
    const std::vector<int> background = shot.At(x - aside, y);
    EXPECT_GT(PixelsOtherThan(shot, x, y, 10, background), 20) << "the picture is drawn";
    // Nothing is drawn beside the picture on the face of the button.
    EXPECT_EQ(background, shot.At(x + aside, y));
  }

  // The Settings button opens the settings window.
  ASSERT_TRUE(
      tarvel::test::ClickAtRootPixel(program.x + places.settings.x, program.y + places.settings.y));
  WindowGeometry settings;
  EXPECT_TRUE(RunLoopUntil([&] { return FindVisibleWindow("Tarvel Settings", &settings); },
                           kPicturesWaitMs))
      << "the Settings button opens the settings";
  EXPECT_TRUE(tarvel::test::WaitForKeyboardFocus("Tarvel Settings", kPicturesWaitMs))
      << "the settings take the keyboard";
  EXPECT_TRUE(tarvel::test::WaitForStillPicture(settings)) << "the settings drawn";
  SaveScreenshot("icons-settings.png");
  // Cancel closes the settings (a modal window would hold the program's end back).
  RunProgram({"xdotool", "key", "Escape"});
  EXPECT_TRUE(RunLoopUntil([&] { return !FindVisibleWindow("Tarvel Settings", &settings); },
                           kPicturesWaitMs))
      << "Escape closes the settings";
}

}  // namespace
