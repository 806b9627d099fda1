// The built program's windows close by Ctrl+W and by the window manager's close (openbox's
// Alt+F4, which sends WM_DELETE_WINDOW) as by their own Cancel button or close box, the file
// panels too: the window typed in goes, and the main window stays shown with the keyboard. The
// program runs on a four-channel dictation, so that its Channels window shows beside the main
// window.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "tests/support/build_paths.h"
#include "tests/support/setup_wizard_for_testing.h"
#include "tests/x11/x11_test_support.h"

namespace {

using tarvel::test::RunLoopUntil;
using tarvel::test::RunProgram;
using tarvel::test::WindowGeometry;

constexpr int kWaitMs = 120000;  // a sanitizer build starting on a busy machine
constexpr char kMainWindow[] = "Tarvel Transcription$";
constexpr char kChannels[] = "^Channels$";

bool Shows(const char* title) {
  WindowGeometry shown;
  return tarvel::test::FindVisibleWindow(title, &shown);
}

bool Xdotool(const std::vector<std::string>& args) {
  std::vector<std::string> argv{"xdotool"};
  argv.insert(argv.end(), args.begin(), args.end());
  return RunProgram(argv).exitStatus == 0;
}

// A window of the program, how it opens from the main window, and its title.
struct ProgramWindow {
  const char* title;  // a regular expression, as for FindVisibleWindow
  // Brings it up with the keyboard in it; null for the Channels window, shown beside the main
  // window for the four-channel dictation and brought up by a click into it.
  const char* keys;
};

const ProgramWindow kWindows[] = {
    {kChannels, nullptr},
    {"^Tarvel Settings$", "ctrl+comma"},
    {"^Dictation Information$", "ctrl+i"},
    {"^Find A Dictation$", "ctrl+f"},
    {"^Dispatch$", "ctrl+d"},
    {"^Forward Dictation\\(s\\)$", "ctrl+shift+f"},
    {"^Load Dictation File\\(s\\)$", "ctrl+l"},
};

class X11WindowCloseProgramTest : public ::testing::TestWithParam<bool> {
 protected:
  void SetUp() override {
    if (!tarvel::test::StartX11BackEnd())
      GTEST_SKIP() << "needs its own X server: run through tests/x11/run.sh";
    if (GetParam()) {
      if (!tarvel::test::OnPath("openbox"))
        GTEST_SKIP() << "openbox is not installed (scripts/deps.sh test installs it)";
      ASSERT_TRUE(tarvel::test::StartOpenbox(&windowManager_, kWaitMs));
    }
    const std::string dictation = tarvel::test::TempPath("four channels.wav");
    ASSERT_EQ(0, RunProgram({"sox", "-n", "-r", "44100", "-c", "4", "-b", "16", dictation, "synth",
                             "20", "sine", "440", "vol", "0.5"})
                     .exitStatus);
    setenv("TARVEL_AUDIO_BACKEND", "virtual", 1);
    setenv("TARVEL_VIRTUAL_AUDIO_WAV", tarvel::test::TempPath("heard.wav").c_str(), 1);
    tarvel::test::SkipSetupWizardForTesting();
    program_.pid = tarvel::test::StartProgram({tarvel::test::ProgramPath(), dictation});
    ASSERT_GT(program_.pid, 0);
    ASSERT_TRUE(
        RunLoopUntil([&] { return tarvel::test::FindVisibleWindow(kMainWindow, &main_); }, kWaitMs))
        << "the main window did not show";
    ASSERT_TRUE(RunLoopUntil([] { return Shows(kChannels); }, kWaitMs))
        << "the Channels window did not show for the four-channel dictation";
  }

  // Brings `window` up with the keyboard in it.
  void Open(const ProgramWindow& window) {
    if (window.keys) {
      ASSERT_TRUE(Xdotool({"key", window.keys}));
    } else {
      WindowGeometry shown;
      ASSERT_TRUE(tarvel::test::FindVisibleWindow(window.title, &shown));
      // Its lower half holds the channels' rows, below its own title bar.
      ASSERT_TRUE(tarvel::test::ClickAtRootPixel(shown.x + shown.width / 2,
                                                 shown.y + shown.height * 3 / 4));
    }
    ASSERT_TRUE(tarvel::test::WaitForKeyboardFocus(window.title, kWaitMs));
  }

  // Each window in turn is brought up and closed by `way`: it goes, and the main window stays
  // shown.
  void CloseEachWindowBy(const char* way) {
    for (const ProgramWindow& window : kWindows) {
      SCOPED_TRACE(std::string(window.title) + " closed by " + way);
      ASSERT_NO_FATAL_FAILURE(Open(window));
      ASSERT_TRUE(Xdotool({"key", way}));
      EXPECT_TRUE(RunLoopUntil([&] { return !Shows(window.title); }, kWaitMs))
          << "the window stays shown";
      ASSERT_TRUE(Shows(kMainWindow)) << "the main window went with it";
    }
  }

  tarvel::test::ProgramStopper windowManager_;
  tarvel::test::ProgramStopper program_;
  WindowGeometry main_;
};

TEST_P(X11WindowCloseProgramTest, CtrlWClosesTheWindowTypedInAlone) {
  CloseEachWindowBy("ctrl+w");
}

TEST_P(X11WindowCloseProgramTest, TheWindowManagersCloseClosesTheWindowAlone) {
  if (!GetParam())
    GTEST_SKIP() << "a window manager's close";
  CloseEachWindowBy("alt+F4");
}

INSTANTIATE_TEST_SUITE_P(WindowManagers,
                         X11WindowCloseProgramTest,
                         ::testing::Values(false, true),
                         tarvel::test::WindowManagerName);

}  // namespace
