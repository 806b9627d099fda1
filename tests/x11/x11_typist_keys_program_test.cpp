// The typist's keys and the winding button in the program's own start-up run in this process, with
// real keys and clicks: Ctrl+Z and Ctrl+Y in the notes pane undo and redo a typed word (not a sync
// of the incoming sources), and the player's Rewind button held for a second winds back a few
// seconds of the dictation and stops on its release. The sound plays on a virtual sound card paced
// in real time.

// The main window's headers name members that Xlib defines as macros: they come first.
#include "app/mainwindow/dialog/dictation_list_view.h"
#include "app/mainwindow/dialog/main_dialog.h"
#include "app/shell/app_delegate.h"
#include "app/shell/entry_point.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <string>

#include "app/shell/process_setup.h"
#include "gui/byid/control_access.h"
#include "gui/byid/text_operations.h"
#include "platform/appkit/application.h"
#include "platform/appkit/view.h"
#include "platform/appkit/window.h"
#include "platform/coreaudio/audio_hardware.h"
#include "platform/coreaudio/hardware_virtual.h"
#include "platform/runloop/run_loop.h"
#include "platform/testing/scoped_restore.h"
#include "tests/support/audio_fixtures.h"
#include "tests/support/setup_wizard_for_testing.h"
#include "tests/support/temp_home.h"
#include "tests/support/virtual_capture_for_testing.h"
#include "tests/x11/x11_test_support.h"

namespace {

using tarvel::test::RunLoopFor;
using tarvel::test::RunLoopUntil;
using tarvel::test::RunProgram;
using tarvel::test::TempPath;

constexpr int kTypistWaitMs = 60000;  // a sanitizer build on a busy machine
constexpr int kRewindButtonId = 1061;
constexpr int kPlayButtonId = 1054;
constexpr int32_t kStateStopped = 0;
constexpr int32_t kStateRewindFromStopped = 5;

// The program started on a 60 s tone dictation, as its entry point starts it.
class TypistProgram {
 public:
  void Launch() {
    const std::string letter = TempPath("letter.wav");
    ASSERT_TRUE(tarvel::test::RunSox({"-n", "-r", "44100", "-c", "1", "-b", "16", letter, "synth",
                                      "60", "sine", "440", "vol", "0.3"}));
    hardware_.AddDevice(tarvel::test::CaptureOutputConfig(TempPath("heard.wav"), 44100, 512));
    sound_ = coreaudio::InstallHardwareForTesting(&hardware_);
    hardware_.Clock().StartRealTimePacing();
    tarvel::test::SkipSetupWizardForTesting();
    CreateProgramWideObjects();
    const char* argv[] = {"tarvel", letter.c_str(), nullptr};
    ASSERT_TRUE(InitProcess(2, argv));
    StartPlatformServices();
    delegate_ = std::make_unique<LAppDelegate>();
    delegate_->ApplicationWillFinishLaunching();
    ASSERT_NE(nullptr, delegate_->MainWindow());
    runloop::Main().Post([this] { delegate_->ApplicationDidFinishLaunching(); });
    window = delegate_->MainWindow();
    ASSERT_TRUE(RunLoopUntil(
        [&] { return window->window && !window->window->DisplayedContent().IsEmpty(); },
        kTypistWaitMs));
    ASSERT_TRUE(RunLoopUntil([&] { return window->selectedDictation && window->length == 60000; },
                             kTypistWaitMs))
        << "the tone dictation is selected and loaded";
    ASSERT_TRUE(tarvel::test::WaitForServerToCatchUp()) << "the main window shown on the server";
  }

  ~TypistProgram() {
    if (delegate_)
      delegate_->ApplicationWillTerminate();
    delegate_.reset();
    hardware_.Clock().StopRealTimePacing();
  }

  // The root pixel at `fromLeft`, `fromTop` points inside a control (the centre when negative).
  gfx::Point ControlPixel(int id, double fromLeft = -1, double fromTop = -1) {
    appkit::View* view = GetControlView(window, id);
    EXPECT_NE(nullptr, view) << id;
    if (!view)
      return {};
    const gfx::Rect bounds = view->Bounds();
    if (fromLeft < 0)
      return tarvel::test::RootCentreOfViewRect(window->window.get(), view, bounds);
    const double y = view->IsFlipped() ? fromTop : bounds.Height() - fromTop;
    return tarvel::test::RootPixelOfViewPoint(window->window.get(), view,
                                              gfx::Point{bounds.X() + fromLeft, bounds.Y() + y});
  }
  std::string Notes() {
    std::string text;
    GetTextInputText(window, kNotesPaneId, &text);
    return text;
  }
  bool Playing() { return window->playerGlue.player.playing; }

  MainDialog* window = nullptr;

 private:
  coreaudio::VirtualHardware hardware_;
  ScopedRestore sound_;
  std::unique_ptr<LAppDelegate> delegate_;
};

void Keys(const char* keys) {
  ASSERT_EQ(0, RunProgram({"xdotool", "key", "--delay", "40", keys}).exitStatus);
}

// Each test starts the program on its own X server.
class X11TypistKeysProgramTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!tarvel::test::StartX11BackEnd())
      GTEST_SKIP() << "needs its own X server: run through tests/x11/run.sh";
    program.Launch();
  }
  TypistProgram program;
};

TEST_F(X11TypistKeysProgramTest, CtrlZAndCtrlYInTheNotesUndoAndRedoATypedWord) {
  const gfx::Point notes = program.ControlPixel(kNotesPaneId, 30, 8);
  ASSERT_TRUE(tarvel::test::ClickAtRootPixel(notes.x, notes.y));
  ASSERT_EQ(0, RunProgram({"xdotool", "type", "--delay", "30", "alpha beta"}).exitStatus);
  ASSERT_TRUE(RunLoopUntil([&] { return program.Notes() == "alpha beta"; }, kTypistWaitMs))
      << program.Notes();
  Keys("ctrl+z");
  EXPECT_TRUE(RunLoopUntil([&] { return program.Notes() == "alpha "; }, kTypistWaitMs))
      << "one undo takes back the last word: " << program.Notes();
  Keys("ctrl+y");
  EXPECT_TRUE(RunLoopUntil([&] { return program.Notes() == "alpha beta"; }, kTypistWaitMs))
      << "Ctrl+Y redoes: " << program.Notes();
  RunLoopFor(500);  // a window that Ctrl+Y opened would show within this time
  EXPECT_EQ(nullptr, appkit::Application::Shared().ModalWindow())
      << "Ctrl+Y opened a window (the sync's settings)";
  tarvel::test::WindowGeometry settings;
  EXPECT_FALSE(tarvel::test::FindVisibleWindow("Tarvel Settings", &settings));
}

TEST_F(X11TypistKeysProgramTest, AHeldRewindButtonWindsBackAFewSecondsAndStopsOnRelease) {
  MainDialog& window = *program.window;

  // Playing from the start, for the screen of the playing window; stopped at 30 s.
  const gfx::Point play = program.ControlPixel(kPlayButtonId);
  ASSERT_TRUE(tarvel::test::ClickAtRootPixel(play.x, play.y));
  ASSERT_TRUE(RunLoopUntil([&] { return program.Playing(); }, kTypistWaitMs));
  RunLoopFor(1500);
  tarvel::test::SaveScreenshot("main-window-playing.png");
  window.StopWithBackStep();
  window.transportState = kStateStopped;
  window.position = 30000;

  // Held for a second: it winds while held, from 150 % towards 800 %.
  const gfx::Point rewind = program.ControlPixel(kRewindButtonId);
  ASSERT_EQ(0, RunProgram({"xdotool", "mousemove", "--sync", std::to_string(int(rewind.x)),
                           std::to_string(int(rewind.y)), "mousedown", "1"})
                   .exitStatus);
  ASSERT_TRUE(
      RunLoopUntil([&] { return window.transportState == kStateRewindFromStopped; }, kTypistWaitMs))
      << "the press starts winding";
  const auto pressed = std::chrono::steady_clock::now();
  RunLoopFor(1000);
  EXPECT_EQ(kStateRewindFromStopped, window.transportState) << "it winds while held";
  ASSERT_EQ(0, RunProgram({"xdotool", "mouseup", "1"}).exitStatus);
  ASSERT_TRUE(RunLoopUntil(
      [&] { return window.transportState == kStateStopped && !program.Playing(); }, kTypistWaitMs))
      << "the release stops the wind";
  const double heldSeconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - pressed).count();
  const int64_t back = 30000 - window.position;
  // A second's hold goes back 1.5 to 8 s; a busy machine may hold the button a little longer.
  EXPECT_GE(back, 1500) << "held " << heldSeconds << " s";
  EXPECT_LE(back, 8000 * std::max(1.0, heldSeconds)) << "held " << heldSeconds << " s";
  // Stopped where it got to.
  const int64_t stopped = window.position;
  RunLoopFor(1000);  // a position that still moved would change within this time
  EXPECT_EQ(stopped, window.position);
  EXPECT_FALSE(program.Playing());

  // A click steps back by the wind step (500 ms) and the little the wind plays until the release.
  ASSERT_TRUE(tarvel::test::ClickAtRootPixel(rewind.x, rewind.y));
  ASSERT_TRUE(RunLoopUntil(
      [&] {
        return window.position != stopped && window.transportState == kStateStopped &&
               !window.windButtonHeld && !program.Playing();
      },
      kTypistWaitMs))
      << "the click's wind ends";
  EXPECT_GE(stopped - window.position, 500);
  EXPECT_LE(stopped - window.position, 1500);
}

}  // namespace
