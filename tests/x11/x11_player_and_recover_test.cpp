/*
 * Runs two modal windows of the program, the dictation player and the recover window, and works
 * them with clicks and keys from the X server. Each test prepares its files first, then hands a
 * lambda to DuringNextModal and calls the function that opens the window; that call returns only
 * after the lambda or the window itself has ended the modal run. What the lambda saw is kept in
 * local variables and checked afterwards. The player plays to a virtual audio device, and the
 * recover window reports to a recording owner.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "app/playerwindow/dictation_play_window.h"
#include "app/recover/recover_window.h"
#include "core/threads/queued_notify_data_handler.h"
#include "gui/byid/control_access.h"
#include "gui/byid/list_access.h"
#include "gui/byid/list_operations.h"
#include "gui/commands/command_delivery.h"
#include "gui/commands/message_handlers.h"
#include "gui/controls/button_impl.h"
#include "gui/listview/list_view.h"
#include "platform/appkit/application.h"
#include "platform/appkit/view.h"
#include "platform/appkit/window.h"
#include "platform/coreaudio/hardware_virtual.h"
#include "platform/testing/scoped_restore.h"
#include "platform/x11/x11_presenter.h"
#include "tests/support/audio_fixtures.h"
#include "tests/support/dictation_store_for_testing.h"
#include "tests/support/modal_dialog_for_testing.h"
#include "tests/support/temp_home.h"
#include "tests/x11/x11_test_support.h"

namespace {

using tarvel::test::DuringNextModal;
using tarvel::test::RunLoopUntil;
using tarvel::test::RunProgram;

// The local point is in the view's own coordinates. The result says only whether the click was
// sent, so callers wait for its effect themselves.
bool ClickView(LMacWindow& window, appkit::View* view, gfx::Point local) {
  const gfx::Point at = tarvel::test::RootPixelOfViewPoint(window.window.get(), view, local);
  return tarvel::test::ClickAtRootPixel(at.x, at.y);
}

void Screenshot(LMacWindow& window, const char* name) {
  // The picture is taken from the root window, so the window must first have drawn something and
  // the server must have received it.
  EXPECT_TRUE(RunLoopUntil([&] { return !window.window->DisplayedContent().IsEmpty(); }));
  EXPECT_TRUE(tarvel::test::WaitForServerToCatchUp()) << "the window shown on the server";
  EXPECT_EQ(0,
            RunProgram({"import", "-silent", "-window", "root", tarvel::test::ScreenshotPath(name)})
                .exitStatus);
}

// The player window over an espeak-ng dictation on a virtual output device that plays in real
// time: a click on Pause pauses, a click in the waveform shows that column's time, Space plays.
TEST(X11PlayerAndRecoverTest, PauseClickInTheWaveformAndSpace) {
  if (!tarvel::test::StartX11BackEnd())
    GTEST_SKIP() << "needs its own X server: run through tests/x11/run.sh";
  LCommandHandlerList::Install();
  coreaudio::VirtualHardware hardware;
  coreaudio::VirtualDeviceConfig config;
  config.uid = "out";
  config.name = "Out";
  config.outputStreams = {2};
  hardware.AddDevice(config);
  // Declared after the hardware, this is undone before the hardware object is destroyed.
  ScopedRestore installed = coreaudio::InstallHardwareForTesting(&hardware);
  // With the clock in real time the playback goes on by itself while the run loop turns, which the
  // waits below rely on.
  hardware.Clock().StartRealTimePacing();

  const std::string spoken = tarvel::test::TempPath("spoken.wav");
  ASSERT_EQ(tarvel::test::RunTool({"espeak-ng", "-w", spoken,
                                   "This dictation plays in its own player window, with the "
                                   "waveform scrolling past the cursor."}),
            0);
  const std::string wav = tarvel::test::TempPath("00000001.wav");
  // Converts the speech to 44100 Hz and 16 bits and adds 20 seconds of silence at the end, so that
  // the dictation does not run out while the test is still clicking. The same rate is used below
  // to turn frames into milliseconds.
  ASSERT_TRUE(tarvel::test::RunSox({spoken, "-r", "44100", "-b", "16", wav, "pad", "0", "20"}));

  std::vector<std::string> shownTimes;
  std::string clickedTime;
  bool pausedDown = false;
  bool playingAgain = false;
  DuringNextModal([&](LMacWindow& modal) {
    // The cast holds because the next modal window is the one that RunDictationPlayWindow opens
    // below.
    auto& window = static_cast<DictationPlayWindow&>(modal);
    EXPECT_TRUE(RunLoopUntil([&] { return window.player.playing; }));
    Screenshot(window, "i63-player-playing.png");
    // Pause.
    appkit::View* pause = window.GetControlView(PlayerWindow::kPauseButtonId);
    ASSERT_NE(pause, nullptr);
    EXPECT_TRUE(
        ClickView(window, pause, gfx::Point{pause->Bounds().MidX(), pause->Bounds().MidY()}));
    // Waits for both the window's state and the button's look, since the click has to change the
    // two of them.
    pausedDown = RunLoopUntil([&] {
      return window.paused &&
             AsButtonImpl(window.GetControlView(PlayerWindow::kPauseButtonId))->isDown();
    });
    // A click 100 points into the waveform: the time of that column (give or take one). The
    // display first finishes the passes asked for before the pause.
    ThreadedScrollDisplay& display = window.waveDisplay;
    // The column's time is worked out from this value, so it must be known before the sums below.
    EXPECT_TRUE(RunLoopUntil([&] { return display.FramesPerPixel() > 0; }));
    tarvel::test::RunLoopFor(500);
    const double s = appkit::X11Presenter::Shared()->Screens().Scale();
    // Columns are pixels while the click is given in points. At scale 2 the click at 100 lands on
    // column 200, and the times of 199 to 201 are accepted.
    const int column = static_cast<int>(100 * s);
    for (int c = column - 1; c <= column + 1; ++c) {
      // The first whole frame of the column, counted from where the display starts. With 441
      // frames per pixel and a start of 22050, column 100 gives 44100 + 22050 = 66150, which is
      // 1500 ms. A start before the recording can give a negative frame, which counts as 0.
      const int64_t frame =
          static_cast<int64_t>(std::ceil(c * display.FramesPerPixel())) + display.CommittedStart();
      char text[260];
      FormatPlayerTime(FramesToMs(std::max<int64_t>(frame, 0), 44100), text);
      shownTimes.push_back(text);
    }
    appkit::View* wave = window.GetControlView(PlayerWindow::kWaveformId);
    EXPECT_TRUE(ClickView(window, wave, gfx::Point{100, wave->Bounds().Height() / 2}));
    EXPECT_TRUE(RunLoopUntil([&] {
      for (const std::string& t : shownTimes)
        if (t == window.TimeText())
          return true;
      return false;
    }));
    // Copied while the player is still paused, because Space sets the time running again.
    clickedTime = window.TimeText();
    Screenshot(window, "i63-player.png");
    // Space plays again.
    EXPECT_EQ(0, RunProgram({"xdotool", "key", "space"}).exitStatus);
    playingAgain = RunLoopUntil([&] { return window.player.playing && !window.paused; });
    // Ends the modal run; without it RunDictationPlayWindow would not return to the checks.
    SendCommandToWindow(&window, PlayerWindow::kCloseCommand);
  });
  EXPECT_EQ(RunDictationPlayWindow(nullptr, wav.c_str(), "Dictation", kPlayDlgLayout), 0);
  EXPECT_TRUE(pausedDown);
  EXPECT_FALSE(clickedTime.empty());
  EXPECT_TRUE(playingAgain);
  hardware.Clock().StopRealTimePacing();
}

// The main window's side, recorded.
class RecordingOwner : public RecoverWindowOwner, public LQueuedNotifyDataHandler {
 public:
  void OpenMakerPage(uint32_t) override {}
  void ShowAboutBox() override {}
  // Callers get the address of the pointer, not the pointer itself, so it refers to a member that
  // lives as long as the owner does.
  LQueuedNotifyDataHandler* const* DictationMessagePort() override { return &port_; }
  void OnNotifyData(int code, const void* bytes, uint64_t length) override {
    // The length includes one closing byte, which is dropped: 9 bytes give a path of 8 characters.
    // The test for zero is needed because length is unsigned and 0 - 1 would wrap to a huge size.
    // Messages with other codes are ignored.
    if (code == 19 && bytes && length > 0)
      paths.emplace_back(static_cast<const char*>(bytes), length - 1);
  }
  std::vector<std::string> paths;

 private:
  LQueuedNotifyDataHandler* port_ = this;
};

TEST(X11PlayerAndRecoverTest, ADoubleClickInTheRecoverWindowBringsARowBack) {
  if (!tarvel::test::StartX11BackEnd())
    GTEST_SKIP() << "needs its own X server: run through tests/x11/run.sh";
  LCommandHandlerList::Install();
  // Has to come before oldFolder is read, as the files below are written into the folder it names.
  tarvel::test::SetUpStoreFoldersForTesting();
  const std::string old = std::string(StoreSettings::Instance().oldFolder);
  // Each letter is a pair of files with one base name, from 00000001 to 00000003.
  for (int i = 1; i <= 3; ++i) {
    const std::string base = old + "/0000000" + std::to_string(i);
    tarvel::test::WriteText(base + ".dat", "[file]\r\nname=Letter " + std::to_string(i) +
                                               "\r\nsendername=Sender " + std::to_string(i) +
                                               "\r\ndate=1765000000\r\n");
    tarvel::test::WriteText(base + ".txt", "Notes of letter " + std::to_string(i) + ".");
  }
  RecordingOwner owner;
  bool closed = false;
  DuringNextModal([&](LMacWindow& modal) {
    auto& window = static_cast<RecoverWindow&>(modal);
    Screenshot(window, "i63-recover.png");
    LCocoaListViewImpl* list = GetListViewOfControl(&window, RecoverWindow::kListId);
    ASSERT_NE(list, nullptr);
    // Rows count from 0, so this is the second one, and the test expects 00000002 to come back.
    const gfx::Rect row = list->RectOfRow(1);
    const gfx::Point at = tarvel::test::RootPixelOfViewPoint(window.window.get(), list,
                                                             gfx::Point{row.X() + 40, row.MidY()});
    EXPECT_EQ(0, RunProgram({"xdotool", "mousemove", "--sync", std::to_string(int(at.x)),
                             std::to_string(int(at.y))})
                     .exitStatus);
    // Two clicks 80 ms apart at the same place, close enough together to count as a double click.
    EXPECT_EQ(0,
              RunProgram({"xdotool", "click", "--repeat", "2", "--delay", "80", "1"}).exitStatus);
    // The recover command ends the run: the window is closing. A loaded machine may take a while
    // to move the files and close.
    closed = RunLoopUntil([&] { return window.closing; }, 3 * tarvel::test::kX11WaitMs);
    // Closes the window if the double click had no effect, so that RunRecoverWindow returns and
    // the test reports the failure.
    if (!closed)
      SendCommandToWindow(&window, RecoverWindow::kCloseCommand);
  });
  EXPECT_TRUE(RunRecoverWindow(nullptr, &owner));
  EXPECT_TRUE(closed);
  // The message to the owner is queued, so it may arrive only when the loop runs again after the
  // window has closed.
  EXPECT_TRUE(RunLoopUntil([&] { return !owner.paths.empty(); }));
  const std::string back = std::string(StoreSettings::Instance().currentFolder) + "/00000002.dat";
  // An assertion rather than an expectation, because the next check reads the first element. It
  // also shows that one letter came back, not several.
  ASSERT_EQ(owner.paths.size(), 1u);
  EXPECT_EQ(owner.paths[0], back);
  EXPECT_TRUE(tarvel::test::Exists(back));
}

}  // namespace
