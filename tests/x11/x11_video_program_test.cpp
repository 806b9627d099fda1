// A video dictation in the program itself: the built `tarvel` starts on an ffmpeg-made clip of
// solid colours (a new colour every second) with a 1 kHz tone, on the test's X server and the
// virtual sound device. A real click on the list row and on Play plays it: the tone reaches the
// device and the picture pane moves on from one colour to the next. Where the row and the button
// lie is measured on a main window of this process laid out by the same code at the program's
// size.
#include "tests/x11/x11_colour_clip.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <strings.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <climits>
#include <cstring>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "app/mainwindow/chrome/main_window.h"
#include "app/mainwindow/player/undock_link.h"
#include "app/shell/setup/first_run_setup.h"
#include "core/settings/settings_registry.h"
#include "core/settings/split_test_flags.h"
#include "gui/commands/message_handlers.h"
#include "tests/support/build_paths.h"
#include "tests/support/dictation_store_for_testing.h"
#include "tests/support/file_contents.h"
#include "tests/support/folder_entries.h"
#include "tests/support/setup_wizard_for_testing.h"
#include "tests/x11/x11_window_checks.h"

namespace {

using tarvel::test::ColourAt;
using tarvel::test::ColourName;
using tarvel::test::FindVisibleWindow;
using tarvel::test::IsColour;
using tarvel::test::MakeColourClip;
using tarvel::test::MeasurePlaces;
using tarvel::test::Places;
using tarvel::test::RecordOf;
using tarvel::test::RunLoopFor;
using tarvel::test::RunLoopUntil;
using tarvel::test::RunProgram;
using tarvel::test::SaveScreenshot;
using tarvel::test::ShownColour;
using tarvel::test::TempPath;
using tarvel::test::WaitForKeyboardFocus;
using tarvel::test::WindowGeometry;

constexpr int kProgramWaitMs = 120000;  // a sanitizer build starting on a busy machine

// Ends the started program when the test ends, however it ends.
struct ProgramStopper {
  pid_t pid;
  ~ProgramStopper() {
    if (pid <= 0)
      return;
    kill(pid, SIGTERM);
    (void)tarvel::test::WaitForProgramExit(pid, kProgramWaitMs);
  }
};

TEST(X11VideoProgramTest, PlayShowsTheClipMovingAndSoundsItsTone) {
  if (!tarvel::test::StartX11BackEnd())
    GTEST_SKIP() << "needs its own X server: run through tests/x11/run.sh";
  LCommandHandlerList::Install();
  tarvel::test::SetUpStoreFoldersForTesting();
  const std::string clip = MakeColourClip();
  const std::string capture = TempPath("heard.wav");
  setenv("TARVEL_AUDIO_BACKEND", "virtual", 1);
  setenv("TARVEL_VIRTUAL_AUDIO_WAV", capture.c_str(), 1);
  tarvel::test::SkipSetupWizardForTesting();
  const pid_t running = tarvel::test::StartProgram({tarvel::test::ProgramPath(), clip});
  ASSERT_GT(running, 0);
  const ProgramStopper stopper{running};
  WindowGeometry program;
  ASSERT_TRUE(RunLoopUntil([&] { return FindVisibleWindow("Tarvel", &program); }, kProgramWaitMs))
      << tarvel::test::KeyboardFocusReport();
  const Places places = MeasurePlaces(program);
  ASSERT_TRUE(RunLoopUntil([&] { return RecordOf(clip, "loadcomplete=true"); }, kProgramWaitMs))
      << "the clip is listed as a dictation";
  EXPECT_TRUE(RecordOf(clip, "mediatype=1")) << "as a video";
  RunLoopFor(1000);
  ASSERT_TRUE(FindVisibleWindow("Tarvel", &program));

  ASSERT_TRUE(
      tarvel::test::ClickAtRootPixel(program.x + places.firstRow.x, program.y + places.firstRow.y));
  EXPECT_TRUE(RunLoopUntil(tarvel::test::ARowShowsSelected, kProgramWaitMs));
  RunLoopFor(1000);
  SaveScreenshot("video-selected.png");
  EXPECT_EQ(tarvel::test::LoudestCaptured(capture), 0.0) << "nothing plays before Play";

  ASSERT_TRUE(tarvel::test::ClickAtRootPixel(program.x + places.play.x, program.y + places.play.y));
  EXPECT_TRUE(
      RunLoopUntil([&] { return tarvel::test::LoudestCaptured(capture) > 0.1; }, kProgramWaitMs))
      << "the tone reaches the sound device";
  // Each shot is waited for: on a busy machine a screenshot may catch the pane between paints.
  int pixels = 0;
  int first = -1;
  ASSERT_TRUE(
      RunLoopUntil([&] { return (first = ShownColour(program, &pixels)) >= 0; }, kProgramWaitMs))
      << "the pane shows a colour of the clip";
  SaveScreenshot("video-playing-1.png");
  int later = -1;
  EXPECT_TRUE(
      RunLoopUntil([&] { return (later = ShownColour(program, &pixels)) > first; }, kProgramWaitMs))
      << ColourName(first) << " stays: the picture does not move";
  SaveScreenshot("video-playing-2.png");
}

// Whether the pixel is black (the pane around the picture) or of clip colour `c`.
bool PaneOrColour(const std::vector<int>& pixel, int c) {
  const bool black = pixel[0] <= 8 && pixel[1] <= 8 && pixel[2] <= 8;
  return black || IsColour(pixel, c);
}

// The root pixel at the centre of the undock icon of the video pane that shows clip colour `c`
// inside the program's window: the pane's top-right corner is found by walking from the
// picture's centre through the picture and the black around it; the icon is 2.5 character widths
// square, half a character width inside that corner.
bool UndockIconCentre(const WindowGeometry& program, int c, double charWidth, gfx::Point* out) {
  const tarvel::test::Screenshot shot = tarvel::test::TakeScreenshot();
  if (shot.Empty())
    return false;
  int left = INT32_MAX, top = INT32_MAX, right = -1, bottom = -1;
  for (int y = std::max(program.y, 0); y < program.y + program.height && y < shot.height; ++y) {
    for (int x = std::max(program.x, 0); x < program.x + program.width && x < shot.width; ++x) {
      if (ColourAt(shot, x, y) == c) {
        left = std::min(left, x);
        right = std::max(right, x);
        top = std::min(top, y);
        bottom = std::max(bottom, y);
      }
    }
  }
  if (right < 0)
    return false;
  const int cx = (left + right) / 2, cy = (top + bottom) / 2;
  int paneRight = cx;
  while (paneRight + 1 < shot.width && PaneOrColour(shot.At(paneRight + 1, cy), c))
    ++paneRight;
  int paneTop = cy;
  while (paneTop > 0 && PaneOrColour(shot.At(cx, paneTop - 1), c))
    --paneTop;
  const double inset = static_cast<int>(1.75 * charWidth);
  *out = gfx::Point{paneRight - inset, paneTop + inset};
  return true;
}

// Starts the program on the colour clip (each colour `secondsEach` long) with the video pane's
// undock icon shown, waits for the clip to load and selects its row with a real click: `program` is
// the main window, `places` the places measured on it, `capture` where the virtual sound device
// writes.
void StartOnTheClipWithTheUndockIcon(int secondsEach,
                                     ProgramStopper* stopper,
                                     WindowGeometry* program,
                                     Places* places,
                                     std::string* capture,
                                     const std::string& size = "160x120",
                                     int keyFrameEvery = 0) {
  LCommandHandlerList::Install();
  tarvel::test::SetUpStoreFoldersForTesting();
  const std::string clip = MakeColourClip("clip.mp4", secondsEach, size, keyFrameEvery);
  *capture = TempPath("heard.wav");
  setenv("TARVEL_AUDIO_BACKEND", "virtual", 1);
  setenv("TARVEL_VIRTUAL_AUDIO_WAV", capture->c_str(), 1);
  tarvel::test::SkipSetupWizardForTesting();
  // The pane's undock icon is shown only to the users of this split test. A fresh install's first
  // start draws its split tests anew, so the install is recorded as done before the decision is
  // set.
  RecordVersionInstall();
  SettingsRegistry::SetUserString(SplitTest::kSettingsKey, SplitTest::kSettingsName,
                                  UndockLinkControl::kFeature);
  stopper->pid = tarvel::test::StartProgram({tarvel::test::ProgramPath(), clip});
  ASSERT_GT(stopper->pid, 0);
  ASSERT_TRUE(RunLoopUntil([&] { return FindVisibleWindow("Tarvel", program); }, kProgramWaitMs))
      << tarvel::test::KeyboardFocusReport();
  *places = MeasurePlaces(*program);
  ASSERT_TRUE(RunLoopUntil([&] { return RecordOf(clip, "loadcomplete=true"); }, kProgramWaitMs));
  RunLoopFor(1000);
  ASSERT_TRUE(FindVisibleWindow("Tarvel", program));
  ASSERT_TRUE(tarvel::test::ClickAtRootPixel(program->x + places->firstRow.x,
                                             program->y + places->firstRow.y));
  EXPECT_TRUE(RunLoopUntil(tarvel::test::ARowShowsSelected, kProgramWaitMs));
}

TEST(X11VideoProgramTest, TheUndockIconOpensThePreviewWindowPlayingTheClip) {
  if (!tarvel::test::StartX11BackEnd())
    GTEST_SKIP() << "needs its own X server: run through tests/x11/run.sh";
  ProgramStopper stopper{0};
  WindowGeometry program;
  Places places;
  std::string capture;
  // Three seconds a colour: on a busy machine a screenshot can take seconds, and the preview must
  // not reach the clip's end before the first is taken.
  ASSERT_NO_FATAL_FAILURE(
      StartOnTheClipWithTheUndockIcon(3, &stopper, &program, &places, &capture));
  // The pane shows the clip's first picture.
  gfx::Point icon;
  ASSERT_TRUE(RunLoopUntil([&] { return UndockIconCentre(program, 0, places.charWidth, &icon); },
                           kProgramWaitMs))
      << "the pane shows the first colour";

  ASSERT_TRUE(tarvel::test::ClickAtRootPixel(icon.x, icon.y));
  WindowGeometry preview;
  ASSERT_TRUE(
      RunLoopUntil([&] { return FindVisibleWindow("^clip\\.mp4$", &preview); }, kProgramWaitMs))
      << "the preview window opens under the file's name";
  EXPECT_TRUE(
      RunLoopUntil([&] { return tarvel::test::LoudestCaptured(capture) > 0.1; }, kProgramWaitMs))
      << "the preview plays the tone";
  int pixels = 0;
  int first = -1;
  ASSERT_TRUE(
      RunLoopUntil([&] { return (first = ShownColour(preview, &pixels)) >= 0; }, kProgramWaitMs))
      << "the preview shows a colour of the clip";
  SaveScreenshot("video-preview-1.png");
  int later = -1;
  EXPECT_TRUE(
      RunLoopUntil([&] { return (later = ShownColour(preview, &pixels)) > first; }, kProgramWaitMs))
      << ColourName(first) << " stays: the preview's picture does not move";
  SaveScreenshot("video-preview-2.png");
}

bool SameGeometry(const WindowGeometry& a, const WindowGeometry& b) {
  return a.x == b.x && a.y == b.y && a.width == b.width && a.height == b.height;
}

// The names of the WAV files in the caches folder.
std::string CachedWavs() {
  std::string names;
  for (const std::string& name : tarvel::test::FolderEntries(tarvel::test::CachesFolderPath()))
    if (name.size() > 4 && strcasecmp(name.c_str() + name.size() - 4, ".wav") == 0)
      names += name + ";";
  return names;
}

// The colour that `window` shows in two screenshots a second apart (a window may show nothing
// while it redraws); -1 when none stands within the program's wait.
int StandingColour(const WindowGeometry& window) {
  int pixels = 0;
  int last = -1;
  int now = -1;
  const bool stands = RunLoopUntil(
      [&] {
        RunLoopFor(1000);
        now = ShownColour(window, &pixels);
        const bool same = now >= 0 && now == last;
        last = now;
        return same;
      },
      kProgramWaitMs);
  return stands ? now : -1;
}

// The main window's title, which leads with the player's position; empty when there is none.
std::string MainWindowTitle() {
  return RunProgram({"xdotool", "search", "--onlyvisible", "--name", "Tarvel Transcription$",
                     "getwindowname"})
      .output;
}

// Whether the position in the main window's title stays the same for two seconds.
bool MainWindowPositionStands() {
  const std::string before = MainWindowTitle();
  RunLoopFor(2000);
  return !before.empty() && before == MainWindowTitle();
}

// Plays the clip in the main window from its first colour until the pane shows colour `colour` or
// a later one, and stops it: `stopped` is the colour the pane then stands on, `icon` the undock
// icon's centre over it.
void PlayToColourAndStop(const WindowGeometry& program,
                         const Places& places,
                         int colour,
                         int* stopped,
                         gfx::Point* icon) {
  int pixels = 0;
  ASSERT_TRUE(RunLoopUntil([&] { return ShownColour(program, &pixels) == 0; }, kProgramWaitMs));
  ASSERT_TRUE(tarvel::test::ClickAtRootPixel(program.x + places.play.x, program.y + places.play.y));
  ASSERT_TRUE(
      RunLoopUntil([&] { return ShownColour(program, &pixels) >= colour; }, kProgramWaitMs));
  // Stopped when the position in the main window's title stands still: one click, which must not
  // be lost however busy the program is drawing the playing picture.
  ASSERT_TRUE(tarvel::test::ClickAtRootPixel(program.x + places.stop.x, program.y + places.stop.y));
  ASSERT_TRUE(RunLoopUntil(MainWindowPositionStands, kProgramWaitMs))
      << "Stop stops the main window's player";
  // A slow build can show the second's step back after the pane first seemed to stand: the icon
  // is looked for over the colour that stands when it is looked for.
  ASSERT_TRUE(RunLoopUntil(
      [&] {
        *stopped = StandingColour(program);
        return *stopped >= 0 && UndockIconCentre(program, *stopped, places.charWidth, icon);
      },
      kProgramWaitMs));
}

// Each colour of the clip that the preview test steps through lasts long enough for a busy
// machine's screenshots to see it before it changes. The ThreadSanitizer build draws the picture
// many times slower and can stall for most of a minute: there each colour lasts half a minute, so
// that the clip does not run out before the test's steps are done.
#if defined(__SANITIZE_THREAD__)
constexpr int kSlowColourSeconds = 30;
#else
constexpr int kSlowColourSeconds = 8;
#endif

// The preview opened from the pane takes the clip over where the main window stopped; the typed
// play/pause key pauses and plays it, full screen and Esc leave it paused where it was, and the
// close box hands the position back to the main window, whose pane shows that picture again.
TEST(X11VideoProgramTest, ThePreviewPausesGoesFullScreenAndHandsThePositionBack) {
  if (!tarvel::test::StartX11BackEnd())
    GTEST_SKIP() << "needs its own X server: run through tests/x11/run.sh";
  ProgramStopper stopper{0};
  WindowGeometry program;
  Places places;
  std::string capture;
  ASSERT_NO_FATAL_FAILURE(
      StartOnTheClipWithTheUndockIcon(kSlowColourSeconds, &stopper, &program, &places, &capture));
  int pixels = 0;
  // Played in the main window to the third colour or later, then stopped (a stop steps back a
  // second): the pane stands on a colour past the first.
  int stopped = -1;
  gfx::Point icon;
  ASSERT_NO_FATAL_FAILURE(PlayToColourAndStop(program, places, 2, &stopped, &icon));
  ASSERT_GE(stopped, 1) << "the pane stands after Stop, past the first colour";

  ASSERT_TRUE(tarvel::test::ClickAtRootPixel(icon.x, icon.y));
  WindowGeometry preview;
  ASSERT_TRUE(
      RunLoopUntil([&] { return FindVisibleWindow("^clip\\.mp4$", &preview); }, kProgramWaitMs))
      << "the preview window opens under the file's name";
  ASSERT_TRUE(WaitForKeyboardFocus("^clip\\.mp4$", kProgramWaitMs))
      << "the preview takes the keyboard";
  int first = -1;
  ASSERT_TRUE(
      RunLoopUntil([&] { return (first = ShownColour(preview, &pixels)) >= 0; }, kProgramWaitMs));
  EXPECT_GE(first, stopped) << "the preview starts where the pane stood, not at the start";
  SaveScreenshot("video-preview-opened.png");

  // Space (the player key table's play/pause key) pauses: the picture stands.
  ASSERT_EQ(0, RunProgram({"xdotool", "key", "space"}).exitStatus);
  const int paused = StandingColour(preview);
  ASSERT_GE(paused, 0) << "the picture stands once paused";
  RunLoopFor(kSlowColourSeconds * 1000);
  EXPECT_EQ(paused, StandingColour(preview)) << "the picture stands while paused";
  // Space again plays on from there; a third time pauses at a later colour.
  ASSERT_EQ(0, RunProgram({"xdotool", "key", "space"}).exitStatus);
  EXPECT_TRUE(RunLoopUntil([&] { return ShownColour(preview, &pixels) > paused; }, kProgramWaitMs))
      << ColourName(paused) << " stays: Space does not play on";
  ASSERT_EQ(0, RunProgram({"xdotool", "key", "space"}).exitStatus);
  const int standing = StandingColour(preview);
  ASSERT_GT(standing, stopped);

  // Alt+Return covers the screen with the picture; Esc puts the window back where it was, still
  // paused on the same picture.
  WindowGeometry before;
  ASSERT_TRUE(FindVisibleWindow("^clip\\.mp4$", &before));
  const tarvel::test::Screenshot screen = tarvel::test::TakeScreenshot();
  ASSERT_FALSE(screen.Empty());
  ASSERT_EQ(0, RunProgram({"xdotool", "key", "alt+Return"}).exitStatus);
  EXPECT_TRUE(RunLoopUntil(
      [&] {
        return FindVisibleWindow("^clip\\.mp4$", &preview) &&
               SameGeometry(preview, {0, 0, screen.width, screen.height});
      },
      kProgramWaitMs))
      << "Alt+Return covers the screen: " << preview.x << "," << preview.y << " " << preview.width
      << "x" << preview.height;
  EXPECT_TRUE(RunLoopUntil([&] { return ShownColour(preview, &pixels) == standing; }))
      << "full screen shows the paused picture";
  SaveScreenshot("video-preview-full-screen.png");
  ASSERT_EQ(0, RunProgram({"xdotool", "key", "Escape"}).exitStatus);
  EXPECT_TRUE(RunLoopUntil(
      [&] { return FindVisibleWindow("^clip\\.mp4$", &preview) && SameGeometry(preview, before); },
      kProgramWaitMs))
      << "Esc puts the window back: " << preview.x << "," << preview.y << " " << preview.width
      << "x" << preview.height;
  EXPECT_EQ(standing, StandingColour(preview)) << "still paused on the same picture";
  SaveScreenshot("video-preview-back.png");

  gfx::Point close;
  ASSERT_TRUE(RunLoopUntil([&] { return tarvel::test::CloseBoxCentre(preview, &close); }))
      << "the preview's close box shows";
  ASSERT_TRUE(tarvel::test::ClickAtRootPixel(close.x, close.y));
  EXPECT_TRUE(
      RunLoopUntil([&] { return !FindVisibleWindow("^clip\\.mp4$", &preview); }, kProgramWaitMs))
      << "the close box closes the preview";
  EXPECT_TRUE(
      RunLoopUntil([&] { return ShownColour(program, &pixels) == standing; }, kProgramWaitMs))
      << "the pane shows the picture where the preview stood, not "
      << ColourName(ShownColour(program, &pixels));
  SaveScreenshot("video-preview-closed.png");
  EXPECT_EQ("", CachedWavs()) << "no temporary sound file is left";
}

// The box of the picture of clip colour `c` inside `window` on `shot`; empty (right < left) when
// none shows. The window's own controls may hold a few pixels of a clip colour too (the sliders'
// blue is clip colour 8), so the box is the solid run of the colour through the middle of its
// pixels, which lies in the picture: they are nearly all the picture's.
struct ColourBox {
  int left = INT_MAX, top = INT_MAX, right = -1, bottom = -1;
  bool operator==(const ColourBox&) const = default;
};
ColourBox BoxOfColour(const tarvel::test::Screenshot& shot, const WindowGeometry& window, int c) {
  const int x0 = std::max(window.x, 0), x1 = std::min(window.x + window.width, shot.width);
  const int y0 = std::max(window.y, 0), y1 = std::min(window.y + window.height, shot.height);
  std::vector<int> columns(std::max(x1 - x0, 0)), rows(std::max(y1 - y0, 0));
  int count = 0;
  for (int y = y0; y < y1; ++y)
    for (int x = x0; x < x1; ++x)
      if (ColourAt(shot, x, y) == c) {
        ++columns[x - x0];
        ++rows[y - y0];
        ++count;
      }
  ColourBox box;
  if (count == 0)
    return box;
  // The median column and row.
  const auto median = [count](const std::vector<int>& counts, int origin) {
    int seen = 0;
    for (size_t i = 0; i < counts.size(); ++i)
      if ((seen += counts[i]) * 2 >= count)
        return origin + static_cast<int>(i);
    return origin;
  };
  const int mx = median(columns, x0), my = median(rows, y0);
  if (ColourAt(shot, mx, my) != c)
    return box;
  box.left = box.right = mx;
  box.top = box.bottom = my;
  while (box.left > x0 && ColourAt(shot, box.left - 1, my) == c)
    --box.left;
  while (box.right + 1 < x1 && ColourAt(shot, box.right + 1, my) == c)
    ++box.right;
  while (box.top > y0 && ColourAt(shot, mx, box.top - 1) == c)
    --box.top;
  while (box.bottom + 1 < y1 && ColourAt(shot, mx, box.bottom + 1) == c)
    ++box.bottom;
  return box;
}

// Whether `a` and `b` show the same pixels in the part of `window` right of `fromX` and below
// `fromY` (root pixels); the first row that differs.
bool SameCorner(const tarvel::test::Screenshot& a,
                const tarvel::test::Screenshot& b,
                const WindowGeometry& window,
                int fromX,
                int fromY,
                int* differs) {
  for (int y = std::max(fromY, 0); y < window.y + window.height && y < a.height; ++y)
    for (int x = std::max(fromX, 0); x < window.x + window.width && x < a.width; ++x)
      if (a.At(x, y) != b.At(x, y)) {
        *differs = y;
        return false;
      }
  return true;
}

// At 150 % the preview opened where the main window stood shows the picture there (the sound
// plays faster but keeps the clip's positions), and once it closes the main window is laid out as
// before: the pane's picture has its place and size, and the right-hand part of the window below
// the list (the notes, the volume and the speed, which the position leaves alone) is as it was.
TEST(X11VideoProgramTest, ThePreviewOpensOnTheClipsTimeLineAndTheWindowComesBackAsItWas) {
  if (!tarvel::test::StartX11BackEnd())
    GTEST_SKIP() << "needs its own X server: run through tests/x11/run.sh";
  SettingsRegistry::SetUserInt(kMainWindowSection, "PlayBackSpeed", 150);
  constexpr int kSecondsEach = 4;
  ProgramStopper stopper{0};
  WindowGeometry program;
  Places places;
  std::string capture;
  ASSERT_NO_FATAL_FAILURE(
      StartOnTheClipWithTheUndockIcon(kSecondsEach, &stopper, &program, &places, &capture));
  int pixels = 0;
  // Played to the sixth colour (20 s into the clip, two thirds of the way at 150 %), then stopped.
  int stopped = -1;
  gfx::Point icon;
  ASSERT_NO_FATAL_FAILURE(PlayToColourAndStop(program, places, 5, &stopped, &icon));
  ASSERT_GE(stopped, 4);
  const tarvel::test::Screenshot before = tarvel::test::TakeScreenshot();
  ASSERT_FALSE(before.Empty());
  const ColourBox pane = BoxOfColour(before, program, stopped);
  SaveScreenshot("preview-main-before.png");

  const auto clicked = std::chrono::steady_clock::now();
  ASSERT_TRUE(tarvel::test::ClickAtRootPixel(icon.x, icon.y));
  WindowGeometry preview;
  ASSERT_TRUE(
      RunLoopUntil([&] { return FindVisibleWindow("^clip\\.mp4$", &preview); }, kProgramWaitMs));
  int first = -1;
  ASSERT_TRUE(
      RunLoopUntil([&] { return (first = ShownColour(preview, &pixels)) >= 0; }, kProgramWaitMs));
  const double seenAfterSeconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - clicked).count();
  SaveScreenshot("preview-beside-main.png");
  // Playing on at 150 %, the preview is at most a colour further when it is first seen, and as
  // many more as the clip can have played at that speed until the screenshot that saw it (a
  // loaded machine may take seconds to show the window); on the speed's shorter time line it
  // would show the picture of 1.5 times the position, two colours on at once.
  const int played = static_cast<int>(seenAfterSeconds * 1.5 / kSecondsEach);
  EXPECT_TRUE(first >= stopped && first <= stopped + 1 + played)
      << "the main window stood on " << ColourName(stopped) << ", the preview opened on "
      << ColourName(first) << ", first seen " << seenAfterSeconds << " s after the click";
  ASSERT_EQ(0, RunProgram({"xdotool", "key", "space"}).exitStatus);
  const int standing = StandingColour(preview);
  ASSERT_GE(standing, 0);

  gfx::Point close;
  ASSERT_TRUE(RunLoopUntil([&] { return tarvel::test::CloseBoxCentre(preview, &close); }));
  ASSERT_TRUE(tarvel::test::ClickAtRootPixel(close.x, close.y));
  ASSERT_TRUE(
      RunLoopUntil([&] { return !FindVisibleWindow("^clip\\.mp4$", &preview); }, kProgramWaitMs));
  EXPECT_TRUE(
      RunLoopUntil([&] { return ShownColour(program, &pixels) == standing; }, kProgramWaitMs))
      << "the pane shows where the preview stood, " << ColourName(standing) << ", not "
      << ColourName(ShownColour(program, &pixels)) << "; the main window had stood on "
      << ColourName(stopped) << "; its title now: " << MainWindowTitle();
  RunLoopFor(1000);
  const tarvel::test::Screenshot after = tarvel::test::TakeScreenshot();
  ASSERT_FALSE(after.Empty());
  SaveScreenshot("preview-main-after.png");
  const ColourBox box = BoxOfColour(after, program, standing);
  EXPECT_TRUE(box == pane) << "the pane's picture keeps its place and size: " << ColourName(stopped)
                           << " stood at " << pane.left << "," << pane.top << "-" << pane.right
                           << "," << pane.bottom << ", " << ColourName(standing) << " stands at "
                           << box.left << "," << box.top << "-" << box.right << "," << box.bottom
                           << " with " << ColourName(ColourIn(after, program, &pixels))
                           << " shown most";
  // Right of the time text, which shows the position.
  int differs = -1;
  EXPECT_TRUE(
      SameCorner(before, after, program, program.x + program.width * 7 / 8, pane.top, &differs))
      << "the window differs from row " << differs - program.y << " of " << program.height;
}

// Presses `keys` (xdotool's names) in the window that has the keyboard, or as the program's hot
// keys.
void PressKeys(const char* keys) {
  ASSERT_EQ(0, RunProgram({"xdotool", "key", keys}).exitStatus) << keys;
}

// A tap of the rewind hot key (F7) at the clip's end, and a move to the start after it: the pane
// shows each position's own picture, not the one as far from the other end (the mirror that a
// reversed picture left in the pane would show).
TEST(X11VideoProgramTest, AfterARewindThePaneShowsEachPositionsOwnPicture) {
  if (!tarvel::test::StartX11BackEnd())
    GTEST_SKIP() << "needs its own X server: run through tests/x11/run.sh";
  ProgramStopper stopper{0};
  WindowGeometry program;
  Places places;
  std::string capture;
  ASSERT_NO_FATAL_FAILURE(
      StartOnTheClipWithTheUndockIcon(3, &stopper, &program, &places, &capture));
  int pixels = 0;
  ASSERT_TRUE(RunLoopUntil([&] { return ShownColour(program, &pixels) == 0; }, kProgramWaitMs));
  ASSERT_TRUE(
      tarvel::test::ClickAtRootPixel(program.x + places.toEnd.x, program.y + places.toEnd.y));
  ASSERT_EQ(StandingColour(program), tarvel::test::kColourCount - 1) << "the clip's end";

  // A tap winds back less than a colour's 3 s.
  ASSERT_NO_FATAL_FAILURE(PressKeys("F7"));
  ASSERT_TRUE(RunLoopUntil(MainWindowPositionStands, kProgramWaitMs)) << "the wind ends";
  int shown = StandingColour(program);
  SaveScreenshot("video-after-rewind.png");
  EXPECT_EQ(shown, tarvel::test::kColourCount - 1)
      << "after the rewind the pane shows " << ColourName(shown);

  // Ctrl+Home goes to the start.
  ASSERT_NO_FATAL_FAILURE(PressKeys("ctrl+Home"));
  shown = StandingColour(program);
  SaveScreenshot("video-start-after-rewind.png");
  EXPECT_EQ(shown, 0) << "at the start after a rewind the pane shows " << ColourName(shown);
}

// A preview opened after a tap of the fast-forward hot key (F8) plays the sound as playing does,
// not through the wind's stages (their 8 dB cut and their speed) that the tap left behind: the tone
// reaches the device as loud as the main window's playing left it.
TEST(X11VideoProgramTest, APreviewOpenedAfterAFastForwardPlaysTheSoundAsPlayingDoes) {
  if (!tarvel::test::StartX11BackEnd())
    GTEST_SKIP() << "needs its own X server: run through tests/x11/run.sh";
  ProgramStopper stopper{0};
  WindowGeometry program;
  Places places;
  std::string capture;
  ASSERT_NO_FATAL_FAILURE(
      StartOnTheClipWithTheUndockIcon(3, &stopper, &program, &places, &capture));
  int stopped = -1;
  gfx::Point icon;
  ASSERT_NO_FATAL_FAILURE(PlayToColourAndStop(program, places, 1, &stopped, &icon));
  const double played = tarvel::test::LoudestCaptured(capture);
  ASSERT_GT(played, 0.05) << "the main window plays the tone";

  ASSERT_NO_FATAL_FAILURE(PressKeys("F8"));
  ASSERT_TRUE(RunLoopUntil(MainWindowPositionStands, kProgramWaitMs)) << "the wind ends";
  ASSERT_TRUE(RunLoopUntil(
      [&] {
        const int standing = StandingColour(program);
        return standing >= 0 && UndockIconCentre(program, standing, places.charWidth, &icon);
      },
      kProgramWaitMs));
  const size_t before = tarvel::test::ReadFileText(capture).size();
  ASSERT_TRUE(tarvel::test::ClickAtRootPixel(icon.x, icon.y));
  WindowGeometry preview;
  ASSERT_TRUE(
      RunLoopUntil([&] { return FindVisibleWindow("^clip\\.mp4$", &preview); }, kProgramWaitMs));
  // A second of the preview's sound (at most 48 kHz of 8-byte frames) after the first that sounds.
  ASSERT_TRUE(RunLoopUntil(
      [&] { return tarvel::test::LoudestCaptured(capture, before) > played / 4; }, kProgramWaitMs))
      << "the preview plays the tone";
  const size_t sounding = tarvel::test::ReadFileText(capture).size();
  ASSERT_TRUE(RunLoopUntil(
      [&] { return tarvel::test::ReadFileText(capture).size() >= sounding + 48000 * 8; },
      kProgramWaitMs));
  const double previewed = tarvel::test::LoudestCaptured(capture, sounding);
  EXPECT_GT(previewed, played * 0.85)
      << "the preview's tone peaks at " << previewed << ", playing's at " << played;
}

// How much sound the virtual sound device has played, in milliseconds, from the size of its
// capture: the device writes each period as it plays it and nothing while it is paused, so this is
// the clock of what is heard. A device opened anew starts its file again, maybe at another rate;
// what it played before is kept.
class HeardSound {
 public:
  explicit HeardSound(std::string capture) : capture_(std::move(capture)) {}
  double Ms() {
    struct stat file {};
    const int64_t size = stat(capture_.c_str(), &file) == 0 ? file.st_size : 0;
    if (size < last_) {
      playedMs_ += FileMs(last_);
      rateHz_ = 0;
    }
    last_ = size;
    return playedMs_ + FileMs(size);
  }
  // Whether no sound was played for a second.
  bool Stands() {
    const double before = Ms();
    RunLoopFor(1000);
    return Ms() == before;
  }

 private:
  static constexpr int64_t kWavHeaderBytes = 44;
  static constexpr int64_t kBytesPerFrame = 8;  // two channels of 32-bit samples
  // The sound in a capture file of `size` bytes, at the file's rate.
  double FileMs(int64_t size) {
    const int64_t bytes = std::max<int64_t>(size - kWavHeaderBytes, 0);
    return (rateHz_ > 0 || ReadRate()) ? bytes * 1000.0 / (rateHz_ * kBytesPerFrame) : 0;
  }
  bool ReadRate() {
    const int fd = open(capture_.c_str(), O_RDONLY | O_CLOEXEC);
    uint32_t rate = 0;
    if (fd >= 0 && pread(fd, &rate, sizeof rate, 24) == ssize_t{sizeof rate})
      rateHz_ = rate;
    if (fd >= 0)
      close(fd);
    return rateHz_ > 0;
  }
  const std::string capture_;
  int64_t last_ = 0;
  double playedMs_ = 0;
  uint32_t rateHz_ = 0;
};

// The span of heard sound (HeardSound's milliseconds) within which a window's picture changed to
// a colour: after the start of the last screenshot that showed another, before the end of the
// first that showed it.
struct ColourChange {
  double earliest = 0;
  double latest = 0;
};

// Waits until `window` shows clip colour `c`, taking screenshots one after the other.
testing::AssertionResult WaitForColourChange(const WindowGeometry& window,
                                             HeardSound& heard,
                                             int c,
                                             ColourChange* change) {
  bool sawOther = false;
  double otherShotStart = 0;
  int pixels = 0;
  int shown = -1;
  const bool changed = RunLoopUntil(
      [&] {
        const double start = heard.Ms();
        shown = ShownColour(window, &pixels);
        const double end = heard.Ms();
        if (shown == c) {
          *change = {otherShotStart, end};
          return true;
        }
        sawOther = true;
        otherShotStart = start;
        return false;
      },
      kProgramWaitMs);
  if (!changed)
    return testing::AssertionFailure()
           << "the picture shows " << ColourName(shown) << ", never " << ColourName(c);
  if (!sawOther)
    return testing::AssertionFailure() << ColourName(c) << " showed from the first screenshot on";
  return testing::AssertionSuccess();
}

// The program started on the clip (a colour kSlowColourSeconds long) with the pane's undock icon,
// whose preview, opened on the clip's start, plays into its second colour, is paused by Space a
// while into it and played on by `resume`: the sound heard between the picture's change into the
// second colour and its change into the third is the colour's length, within 0.2 s, as it is when
// picture and sound go on together (a picture left behind the sound after the resume shows the
// third colour late, after more sound).
void ExpectThePreviewInStepAfterAPause(const std::function<void()>& resume) {
  ProgramStopper stopper{0};
  WindowGeometry program;
  Places places;
  std::string capture;
  ASSERT_NO_FATAL_FAILURE(
      StartOnTheClipWithTheUndockIcon(kSlowColourSeconds, &stopper, &program, &places, &capture));
  gfx::Point icon;
  ASSERT_TRUE(RunLoopUntil([&] { return UndockIconCentre(program, 0, places.charWidth, &icon); },
                           kProgramWaitMs));
  ASSERT_TRUE(tarvel::test::ClickAtRootPixel(icon.x, icon.y));
  WindowGeometry preview;
  ASSERT_TRUE(
      RunLoopUntil([&] { return FindVisibleWindow("^clip\\.mp4$", &preview); }, kProgramWaitMs));
  ASSERT_TRUE(WaitForKeyboardFocus("^clip\\.mp4$", kProgramWaitMs));
  HeardSound heard(capture);
  ColourChange second, third;
  ASSERT_TRUE(WaitForColourChange(preview, heard, 1, &second));
  RunLoopFor(kSlowColourSeconds * 1000 / 4);
  ASSERT_NO_FATAL_FAILURE(PressKeys("space"));
  ASSERT_TRUE(RunLoopUntil([&] { return heard.Stands(); }, kProgramWaitMs))
      << "Space pauses the preview's sound";
  ASSERT_EQ(StandingColour(preview), 1) << "the picture stands in the second colour";
  ASSERT_NO_FATAL_FAILURE(resume());
  ASSERT_TRUE(WaitForColourChange(preview, heard, 2, &third));
  const double colourMs = kSlowColourSeconds * 1000.0;
  const double leastHeard = third.earliest - second.latest;
  const double mostHeard = third.latest - second.earliest;
  EXPECT_LE(leastHeard, colourMs + 200)
      << "the third colour shows after " << leastHeard << " to " << mostHeard
      << " ms of sound from the second: the picture is behind the sound";
  EXPECT_GE(mostHeard, colourMs - 200)
      << "the third colour shows after " << leastHeard << " to " << mostHeard
      << " ms of sound from the second: the picture is ahead of the sound";
  SaveScreenshot("video-preview-resumed.png");
}

// The main window's transport while the preview plays, and its position slider: taps of the
// rewind and fast-forward hot keys (F7, F8), a held F7 and clicks on the slider, each while the
// preview plays, leave the program running and the preview playing its sound (after a wind's end,
// which pauses it, from F9, the play hot key). The preview's reader is read on the preview's
// thread alone meanwhile (two threads inside it stop the program). The clip is large enough that
// each move of its picture decodes for a while.
TEST(X11VideoProgramTest, TheMainWindowsTransportLeavesAPlayingPreviewPlaying) {
  if (!tarvel::test::StartX11BackEnd())
    GTEST_SKIP() << "needs its own X server: run through tests/x11/run.sh";
  ProgramStopper stopper{0};
  WindowGeometry program;
  Places places;
  std::string capture;
  ASSERT_NO_FATAL_FAILURE(StartOnTheClipWithTheUndockIcon(kSlowColourSeconds, &stopper, &program,
                                                          &places, &capture, "640x360"));
  gfx::Point icon;
  ASSERT_TRUE(RunLoopUntil([&] { return UndockIconCentre(program, 0, places.charWidth, &icon); },
                           kProgramWaitMs));
  ASSERT_TRUE(tarvel::test::ClickAtRootPixel(icon.x, icon.y));
  WindowGeometry preview;
  ASSERT_TRUE(
      RunLoopUntil([&] { return FindVisibleWindow("^clip\\.mp4$", &preview); }, kProgramWaitMs));
  HeardSound heard(capture);
  auto lives = [&] {
    int status = 0;
    return waitpid(stopper.pid, &status, WNOHANG) == 0;
  };
  // The preview's sound goes on: a second more of it is heard.
  auto previewPlays = [&](const char* after) {
    const double from = heard.Ms();
    ASSERT_TRUE(RunLoopUntil([&] { return !lives() || heard.Ms() >= from + 1000; }, kProgramWaitMs))
        << "the preview's sound stands after " << after;
    ASSERT_TRUE(lives()) << "the program ended after " << after;
    ASSERT_TRUE(FindVisibleWindow("^clip\\.mp4$", &preview)) << "the preview shows after " << after;
  };
  ASSERT_NO_FATAL_FAILURE(previewPlays("opening"));
  struct Action {
    const char* name;
    std::function<void()> act;
  };
  const Action actions[] = {
      {"F7", [] { PressKeys("F7"); }},
      {"F8", [] { PressKeys("F8"); }},
      {"a click late on the slider",
       [&] {
         ASSERT_TRUE(tarvel::test::ClickAtRootPixel(program.x + places.sliderLate.x,
                                                    program.y + places.sliderLate.y));
       }},
      {"F7 held",
       [] {
         ASSERT_EQ(0, RunProgram({"xdotool", "keydown", "F7"}).exitStatus);
         RunLoopFor(2000);
         ASSERT_EQ(0, RunProgram({"xdotool", "keyup", "F7"}).exitStatus);
       }},
      {"a click early on the slider",
       [&] {
         ASSERT_TRUE(tarvel::test::ClickAtRootPixel(program.x + places.sliderEarly.x,
                                                    program.y + places.sliderEarly.y));
       }},
  };
  for (int round = 0; round < 2; ++round) {
    for (const Action& action : actions) {
      ASSERT_NO_FATAL_FAILURE(action.act());
      // A wind ends paused; F9 plays on (and leaves a playing preview alone).
      ASSERT_NO_FATAL_FAILURE(PressKeys("F9"));
      ASSERT_NO_FATAL_FAILURE(previewPlays(action.name)) << "round " << round;
    }
  }
  SaveScreenshot("video-preview-after-transport.png");
}

// The position that leads the main window's title ("h:mm:ss", "mm:ss", either with tenths) in
// ms, or -1 when the title has none.
int64_t TitlePositionMs(const std::string& title) {
  int64_t whole = 0;
  int64_t fraction = 0, fractionScale = 1;
  bool inFraction = false, any = false;
  for (const char c : title) {
    if (c >= '0' && c <= '9') {
      any = true;
      if (inFraction) {
        fraction = fraction * 10 + (c - '0');
        fractionScale *= 10;
      } else {
        whole = whole * 10 + (c - '0');
      }
    } else if (c == ':' && !inFraction) {
      whole *= 60;  // the next field counts in units 60 times smaller
    } else if (c == '.' && !inFraction) {
      inFraction = true;
    } else {
      break;
    }
  }
  return any ? whole * 1000 + fraction * 1000 / fractionScale : -1;
}

// A held rewind (F7 held 4.5 s from the end of the clip, a colour every 3 s): the pane keeps with
// the sound as it winds up, so that the last picture seen before the release is already the colour
// where the wind ends (or one of the two after it: at eight times a colour lasts under 0.4 s, and
// on a loaded machine the release takes that long to arrive), and the pane stands on that colour
// afterwards. A picture that ran backwards at the wind's
// start speed while the sound winds up to eight times is seconds behind at the release. Each colour
// starts with a key frame: a wind shows the key frame of the group of pictures its sound is in, and
// where ffmpeg's own choice put none at a colour's start that key frame was the colour before,
// which the frames after it reach only as fast as a loaded machine decodes them.
TEST(X11VideoProgramTest, AHeldRewindShowsThePictureOfThePositionTheSoundIsAt) {
  if (!tarvel::test::StartX11BackEnd())
    GTEST_SKIP() << "needs its own X server: run through tests/x11/run.sh";
  constexpr int kColourMs = 3000;
  constexpr int kFrameMs = 40;  // 25 frames a second
  constexpr int64_t kClipMs = int64_t{kColourMs} * tarvel::test::kColourCount;
  ProgramStopper stopper{0};
  WindowGeometry program;
  Places places;
  std::string capture;
  ASSERT_NO_FATAL_FAILURE(StartOnTheClipWithTheUndockIcon(
      kColourMs / 1000, &stopper, &program, &places, &capture, "160x120", kColourMs / kFrameMs));
  int pixels = 0;
  ASSERT_TRUE(RunLoopUntil([&] { return ShownColour(program, &pixels) == 0; }, kProgramWaitMs));
  ASSERT_TRUE(
      tarvel::test::ClickAtRootPixel(program.x + places.toEnd.x, program.y + places.toEnd.y));
  ASSERT_EQ(StandingColour(program), tarvel::test::kColourCount - 1) << "the clip's end";

  ASSERT_EQ(0, RunProgram({"xdotool", "keydown", "F7"}).exitStatus);
  const auto release = std::chrono::steady_clock::now() + std::chrono::milliseconds(4500);
  std::vector<int> seen;
  while (std::chrono::steady_clock::now() < release) {
    const int shown = ShownColour(program, &pixels);
    if (shown >= 0)
      seen.push_back(shown);
  }
  ASSERT_EQ(0, RunProgram({"xdotool", "keyup", "F7"}).exitStatus);
  ASSERT_TRUE(RunLoopUntil(MainWindowPositionStands, kProgramWaitMs)) << "the wind ends";
  const int64_t endedMs = TitlePositionMs(MainWindowTitle());
  ASSERT_GE(endedMs, 0) << MainWindowTitle();
  const int ended = static_cast<int>(endedMs / kColourMs);
  std::string colours;
  for (int c : seen)
    colours += " " + std::to_string(c);
  ASSERT_FALSE(seen.empty()) << "the pane was seen during the wind";
  EXPECT_LT(endedMs, kClipMs - 3000) << "the held wind went back further than a tap";
  EXPECT_GE(seen.back(), ended) << "the pane ran ahead of the sound:" << colours;
  EXPECT_LE(seen.back(), ended + 2)
      << "the wind ended at " << endedMs << " ms (colour " << ended << "), the pane showed colours"
      << colours << " during it: it was behind the sound";
  EXPECT_EQ(StandingColour(program), ended)
      << "after the wind the pane shows another colour than where it ended, " << endedMs << " ms";
  SaveScreenshot("video-after-held-rewind.png");
}

// The preview paused and played on by its own play/pause key goes on in step with its sound.
TEST(X11VideoProgramTest, ThePreviewPlayedOnAfterAPauseKeepsThePictureWithTheSound) {
  if (!tarvel::test::StartX11BackEnd())
    GTEST_SKIP() << "needs its own X server: run through tests/x11/run.sh";
  ExpectThePreviewInStepAfterAPause([] { ASSERT_NO_FATAL_FAILURE(PressKeys("space")); });
}

// The preview paused by its own play/pause key plays on from F9 (the play hot key) pressed in the
// main window, as it does from the pane's transport: the picture goes on with the sound at once,
// not a frame and then a stand while the sound plays on.
TEST(X11VideoProgramTest, F9InTheMainWindowPlaysAPausedPreviewOn) {
  if (!tarvel::test::StartX11BackEnd())
    GTEST_SKIP() << "needs its own X server: run through tests/x11/run.sh";
  ExpectThePreviewInStepAfterAPause([] {
    const std::string mainWindow =
        RunProgram({"xdotool", "search", "--onlyvisible", "--name", "Tarvel Transcription$"})
            .output;
    ASSERT_FALSE(mainWindow.empty());
    ASSERT_EQ(0, RunProgram({"xdotool", "windowfocus", "--sync",
                             mainWindow.substr(0, mainWindow.find('\n'))})
                     .exitStatus);
    ASSERT_TRUE(WaitForKeyboardFocus("Tarvel Transcription$", kProgramWaitMs));
    ASSERT_NO_FATAL_FAILURE(PressKeys("F9"));
  });
}

// Opens the preview from the pane's undock icon over the clip's first colour, moves it to the
// screen's top right corner, off the main window's list and position slider, and waits for it to
// take the keyboard: `preview` is its window, titled by `name` (a regular expression).
void OpenThePreviewAtTheStart(const WindowGeometry& program,
                              const Places& places,
                              WindowGeometry* preview,
                              const std::string& name = "^clip\\.mp4$") {
  gfx::Point icon;
  ASSERT_TRUE(RunLoopUntil([&] { return UndockIconCentre(program, 0, places.charWidth, &icon); },
                           kProgramWaitMs))
      << "the pane shows the first colour";
  ASSERT_TRUE(tarvel::test::ClickAtRootPixel(icon.x, icon.y));
  ASSERT_TRUE(RunLoopUntil([&] { return FindVisibleWindow(name, preview); }, kProgramWaitMs))
      << "the preview opens";
  const tarvel::test::Screenshot screen = tarvel::test::TakeScreenshot();
  ASSERT_FALSE(screen.Empty());
  const int x = screen.width - preview->width;
  ASSERT_EQ(0, RunProgram({"xdotool", "search", "--onlyvisible", "--name", name, "windowmove",
                           "--sync", std::to_string(x), "0"})
                   .exitStatus);
  ASSERT_TRUE(RunLoopUntil(
      [&] { return FindVisibleWindow(name, preview) && preview->x == x && preview->y == 0; },
      kProgramWaitMs))
      << "the preview moves aside";
  ASSERT_TRUE(WaitForKeyboardFocus(name, kProgramWaitMs));
}

// Gives the main window the keyboard.
void FocusTheMainWindow() {
  const std::string mainWindow =
      RunProgram({"xdotool", "search", "--onlyvisible", "--name", "Tarvel Transcription$"}).output;
  ASSERT_FALSE(mainWindow.empty());
  ASSERT_EQ(0, RunProgram({"xdotool", "windowfocus", "--sync",
                           mainWindow.substr(0, mainWindow.find('\n'))})
                   .exitStatus);
  ASSERT_TRUE(WaitForKeyboardFocus("Tarvel Transcription$", kProgramWaitMs));
}

// The position in the main window's title once it differs from `beforeMs`; -1 when it does not
// within the program's wait.
int64_t TitlePositionOnceMovedFrom(int64_t beforeMs) {
  int64_t now = -1;
  const bool moved = RunLoopUntil(
      [&] {
        now = TitlePositionMs(MainWindowTitle());
        return now >= 0 && now != beforeMs;
      },
      kProgramWaitMs);
  return moved ? now : -1;
}

// A paused preview (the main window's moves leave it paused) shows the picture of each position
// the main window moves it to: a click on the position slider and a time typed into Jump to Time
// (Ctrl+J) each change the preview's picture to the colour of the position in the main window's
// title, not one frame on from where it stood.
TEST(X11VideoProgramTest, APausedPreviewShowsThePictureOfEachPositionItIsMovedTo) {
  if (!tarvel::test::StartX11BackEnd())
    GTEST_SKIP() << "needs its own X server: run through tests/x11/run.sh";
  constexpr int kColourMs = 3000;
  ProgramStopper stopper{0};
  WindowGeometry program;
  Places places;
  std::string capture;
  ASSERT_NO_FATAL_FAILURE(
      StartOnTheClipWithTheUndockIcon(kColourMs / 1000, &stopper, &program, &places, &capture));
  WindowGeometry preview;
  ASSERT_NO_FATAL_FAILURE(OpenThePreviewAtTheStart(program, places, &preview));
  HeardSound heard(capture);
  ASSERT_NO_FATAL_FAILURE(PressKeys("space"));
  ASSERT_TRUE(RunLoopUntil([&] { return heard.Stands(); }, kProgramWaitMs))
      << "Space pauses the preview";
  const int paused = StandingColour(preview);
  ASSERT_GE(paused, 0);

  struct Move {
    const char* name;
    std::function<void()> act;
  };
  const Move moves[] = {
      {"a click late on the slider",
       [&] {
         ASSERT_TRUE(tarvel::test::ClickAtRootPixel(program.x + places.sliderLate.x,
                                                    program.y + places.sliderLate.y));
       }},
      {"Jump to Time",
       [] {
         ASSERT_NO_FATAL_FAILURE(FocusTheMainWindow());
         ASSERT_NO_FATAL_FAILURE(PressKeys("ctrl+j"));
         ASSERT_TRUE(WaitForKeyboardFocus("^Jump to Time$", kProgramWaitMs));
         ASSERT_NO_FATAL_FAILURE(PressKeys("End"));
         ASSERT_EQ(0, RunProgram({"xdotool", "key", "--delay", "20", "--repeat", "12", "BackSpace"})
                          .exitStatus);
         ASSERT_EQ(0, RunProgram({"xdotool", "type", "--delay", "30", "0:07"}).exitStatus);
         ASSERT_NO_FATAL_FAILURE(PressKeys("Return"));
       }},
  };
  int64_t atMs = TitlePositionMs(MainWindowTitle());
  int pixels = 0;
  for (const Move& move : moves) {
    ASSERT_NO_FATAL_FAILURE(move.act());
    atMs = TitlePositionOnceMovedFrom(atMs);
    ASSERT_GE(atMs, 0) << move.name << " moves the position in the main window's title";
    // A position on a colour's first frame may show the frame before it.
    const int wanted = static_cast<int>(atMs / kColourMs);
    const int early = static_cast<int>(std::max<int64_t>(atMs - 200, 0) / kColourMs);
    int shown = -1;
    EXPECT_TRUE(RunLoopUntil(
        [&] {
          shown = ShownColour(preview, &pixels);
          return shown == wanted || shown == early;
        },
        kProgramWaitMs))
        << "after " << move.name << " to " << atMs << " ms the preview shows " << ColourName(shown)
        << ", not " << ColourName(wanted);
    EXPECT_TRUE(heard.Stands()) << "the preview stays paused after " << move.name;
  }
  SaveScreenshot("video-paused-preview-moved.png");
}

// The PlaybackPosition stored in the record made from `source`, in ms; -1 when none is.
int64_t StoredPositionMs(const std::string& source) {
  const std::string text = tarvel::test::ReadFileText(tarvel::test::RecordKeyFileOf(source));
  constexpr char kKey[] = "PlaybackPosition=";
  const size_t at = text.find(kKey);
  return at == std::string::npos ? -1 : std::atoll(text.c_str() + at + sizeof kKey - 1);
}

// The main window follows the preview: while the preview stands paused on a colour, the main
// window's title shows a position within that colour; a click on another row of the list closes
// the preview, and the dictation keeps the position where the preview stood, not where it opened.
// Two clips alike are listed, in either order: the one previewed keeps the position.
TEST(X11VideoProgramTest,
     TheMainWindowFollowsThePreviewAndKeepsItsPositionWhenAnotherRowIsSelected) {
  if (!tarvel::test::StartX11BackEnd())
    GTEST_SKIP() << "needs its own X server: run through tests/x11/run.sh";
  constexpr int kColourMs = 3000;
  ProgramStopper stopper{0};
  WindowGeometry program;
  Places places;
  std::string capture;
  ASSERT_NO_FATAL_FAILURE(
      StartOnTheClipWithTheUndockIcon(kColourMs / 1000, &stopper, &program, &places, &capture));
  const std::string clip = TempPath("clip.mp4");
  // A second start hands the other clip to the running program; the first row is selected.
  const std::string other = MakeColourClip("other.mp4", kColourMs / 1000);
  ASSERT_EQ(0, RunProgram({tarvel::test::ProgramPath(), other}, kProgramWaitMs).exitStatus);
  ASSERT_TRUE(RunLoopUntil([&] { return RecordOf(other, "loadcomplete=true"); }, kProgramWaitMs));
  ASSERT_TRUE(FindVisibleWindow("Tarvel", &program));
  ASSERT_TRUE(
      tarvel::test::ClickAtRootPixel(program.x + places.firstRow.x, program.y + places.firstRow.y));
  const std::string previewName = "^(clip|other)\\.mp4$";
  WindowGeometry preview;
  ASSERT_NO_FATAL_FAILURE(OpenThePreviewAtTheStart(program, places, &preview, previewName));
  int pixels = 0;
  ASSERT_TRUE(RunLoopUntil([&] { return ShownColour(preview, &pixels) >= 2; }, kProgramWaitMs))
      << "the preview plays into its third colour";
  ASSERT_NO_FATAL_FAILURE(PressKeys("space"));
  const int standing = StandingColour(preview);
  ASSERT_GE(standing, 2) << "the preview stands once paused";
  int64_t titleMs = -1;
  EXPECT_TRUE(RunLoopUntil(
      [&] {
        titleMs = TitlePositionMs(MainWindowTitle());
        return titleMs / kColourMs == standing;
      },
      kProgramWaitMs))
      << "the main window's title shows " << titleMs << " ms while the preview stands on "
      << ColourName(standing);

  ASSERT_TRUE(tarvel::test::ClickAtRootPixel(program.x + places.secondRow.x,
                                             program.y + places.secondRow.y));
  ASSERT_TRUE(
      RunLoopUntil([&] { return !FindVisibleWindow(previewName, &preview); }, kProgramWaitMs))
      << "selecting another row closes the preview";
  int64_t clipMs = -1, otherMs = -1;
  EXPECT_TRUE(RunLoopUntil(
      [&] {
        clipMs = StoredPositionMs(clip);
        otherMs = StoredPositionMs(other);
        return clipMs / kColourMs == standing || otherMs / kColourMs == standing;
      },
      kProgramWaitMs))
      << "the dictations keep " << clipMs << " and " << otherMs << " ms, the preview stood on "
      << ColourName(standing);
}

// The preview plays at the speed the main window shows: after F3 (play at the fast speed, 150 %)
// a colour of the clip lasts two thirds of its length in sound heard, within a second.
TEST(X11VideoProgramTest, ThePreviewPlaysAtTheSpeedOfTheMainWindow) {
  if (!tarvel::test::StartX11BackEnd())
    GTEST_SKIP() << "needs its own X server: run through tests/x11/run.sh";
  ProgramStopper stopper{0};
  WindowGeometry program;
  Places places;
  std::string capture;
  ASSERT_NO_FATAL_FAILURE(
      StartOnTheClipWithTheUndockIcon(kSlowColourSeconds, &stopper, &program, &places, &capture));
  WindowGeometry preview;
  ASSERT_NO_FATAL_FAILURE(OpenThePreviewAtTheStart(program, places, &preview));
  HeardSound heard(capture);
  ASSERT_NO_FATAL_FAILURE(PressKeys("F3"));
  ColourChange into, out;
  ASSERT_TRUE(WaitForColourChange(preview, heard, 2, &into));
  ASSERT_TRUE(WaitForColourChange(preview, heard, 3, &out));
  const double spedMs = kSlowColourSeconds * 1000.0 / 1.5;
  const double leastHeard = out.earliest - into.latest;
  const double mostHeard = out.latest - into.earliest;
  EXPECT_LE(leastHeard, spedMs + 1000) << "a colour lasted " << leastHeard << " to " << mostHeard
                                       << " ms of sound, " << spedMs << " at 150 %";
  EXPECT_GE(mostHeard, spedMs - 1000) << "a colour lasted " << leastHeard << " to " << mostHeard
                                      << " ms of sound, " << spedMs << " at 150 %";
}

// Escape closes the preview also while a hot key (F7, held to wind) keeps the keyboard.
TEST(X11VideoProgramTest, EscapeClosesThePreviewWhileAHotKeyIsHeld) {
  if (!tarvel::test::StartX11BackEnd())
    GTEST_SKIP() << "needs its own X server: run through tests/x11/run.sh";
  ProgramStopper stopper{0};
  WindowGeometry program;
  Places places;
  std::string capture;
  ASSERT_NO_FATAL_FAILURE(
      StartOnTheClipWithTheUndockIcon(kSlowColourSeconds, &stopper, &program, &places, &capture));
  WindowGeometry preview;
  ASSERT_NO_FATAL_FAILURE(OpenThePreviewAtTheStart(program, places, &preview));
  ASSERT_EQ(0, RunProgram({"xdotool", "keydown", "F7"}).exitStatus);
  ASSERT_NO_FATAL_FAILURE(PressKeys("Escape"));
  const bool closed =
      RunLoopUntil([&] { return !FindVisibleWindow("^clip\\.mp4$", &preview); }, kProgramWaitMs);
  ASSERT_EQ(0, RunProgram({"xdotool", "keyup", "F7"}).exitStatus);
  EXPECT_TRUE(closed) << "the preview stays open after Escape with F7 held";
}

// Opens the preview by the pane's menu ("Open External Video Player"): a right click into the
// pane's picture, below and left of its undock icon at `icon`, and a click on the menu's one item;
// then a click into the preview's picture gives it the keyboard.
void OpenThePreviewByThePanesMenu(const gfx::Point& icon, WindowGeometry* preview) {
  constexpr char kPreview[] = "^clip\\.mp4$";
  const std::set<std::string> before = tarvel::test::ShownMenus();
  ASSERT_EQ(0, RunProgram({"xdotool", "mousemove", std::to_string(int(icon.x) - 80),
                           std::to_string(int(icon.y) + 80), "click", "3"})
                   .exitStatus);
  std::string menu;
  ASSERT_TRUE(RunLoopUntil(
      [&] {
        for (const std::string& id : tarvel::test::ShownMenus())
          if (!before.count(id))
            menu = id;
        return !menu.empty();
      },
      kProgramWaitMs))
      << "the pane's menu does not open";
  const std::string geometry = RunProgram({"xdotool", "getwindowgeometry", "--shell", menu}).output;
  auto value = [&](const char* name) {
    const size_t at = geometry.find(std::string(name) + "=");
    return at == std::string::npos ? -1 : std::atoi(geometry.c_str() + at + strlen(name) + 1);
  };
  ASSERT_GT(value("WIDTH"), 0) << geometry;
  ASSERT_TRUE(tarvel::test::ClickAtRootPixel(value("X") + value("WIDTH") / 2,
                                             value("Y") + value("HEIGHT") / 2));
  ASSERT_TRUE(RunLoopUntil([&] { return FindVisibleWindow(kPreview, preview); }, kProgramWaitMs))
      << "the menu's item opens no preview";
  ASSERT_TRUE(RunLoopUntil(
      [&] {
        return tarvel::test::ClickAtRootPixel(preview->x + preview->width / 2,
                                              preview->y + preview->height / 3) &&
               tarvel::test::HasKeyboardFocus(kPreview);
      },
      kProgramWaitMs))
      << tarvel::test::KeyboardFocusReport();
}

// Ctrl+W typed in the preview closes the preview alone, whether the pane's undock icon opened it or
// the pane's right-click menu ("Open External Video Player"): the main window stays shown and
// takes the keyboard back.
TEST(X11VideoProgramTest, CtrlWClosesThePreviewAlone) {
  if (!tarvel::test::StartX11BackEnd())
    GTEST_SKIP() << "needs its own X server: run through tests/x11/run.sh";
  ProgramStopper stopper{0};
  WindowGeometry program;
  Places places;
  std::string capture;
  ASSERT_NO_FATAL_FAILURE(
      StartOnTheClipWithTheUndockIcon(kSlowColourSeconds, &stopper, &program, &places, &capture));
  constexpr char kPreview[] = "^clip\\.mp4$";
  WindowGeometry preview;
  auto openByThePanesMenu = [&] {
    gfx::Point icon;
    ASSERT_TRUE(RunLoopUntil([&] { return UndockIconCentre(program, 0, places.charWidth, &icon); },
                             kProgramWaitMs))
        << "the pane shows the clip";
    ASSERT_NO_FATAL_FAILURE(OpenThePreviewByThePanesMenu(icon, &preview));
  };
  struct Way {
    const char* what;
    std::function<void()> open;
  };
  const Way ways[] = {
      {"the undock icon", [&] { OpenThePreviewAtTheStart(program, places, &preview); }},
      {"the pane's menu", openByThePanesMenu},
  };
  for (const Way& way : ways) {
    SCOPED_TRACE(way.what);
    ASSERT_NO_FATAL_FAILURE(way.open());
    ASSERT_NO_FATAL_FAILURE(PressKeys("ctrl+w"));
    EXPECT_TRUE(
        RunLoopUntil([&] { return !FindVisibleWindow(kPreview, &preview); }, kProgramWaitMs))
        << "Ctrl+W leaves the preview open";
    EXPECT_TRUE(WaitForKeyboardFocus("Tarvel Transcription$", kProgramWaitMs))
        << "the main window went with the preview";
    WindowGeometry shown;
    ASSERT_TRUE(FindVisibleWindow("Tarvel Transcription$", &shown))
        << "the main window went with the preview";
  }
}

// Under a window manager the preview comes back from full screen at the size it had there, and the
// pane's menu opens it again at that size: it never keeps the screen's frame. (The window manager
// holds a resize to the size limits in force when it gets it, and full screen fixes the size.)
TEST(X11VideoProgramTest, ThePreviewLeavesFullScreenAtItsOwnSizeUnderAWindowManager) {
  if (!tarvel::test::StartX11BackEnd())
    GTEST_SKIP() << "needs its own X server: run through tests/x11/run.sh";
  if (!tarvel::test::OnPath("openbox"))
    GTEST_SKIP() << "openbox is not installed (scripts/deps.sh test installs it)";
  tarvel::test::ProgramStopper windowManager;
  ASSERT_TRUE(tarvel::test::StartOpenbox(&windowManager, kProgramWaitMs));
  ProgramStopper stopper{0};
  WindowGeometry program;
  Places places;
  std::string capture;
  ASSERT_NO_FATAL_FAILURE(
      StartOnTheClipWithTheUndockIcon(kSlowColourSeconds, &stopper, &program, &places, &capture));
  gfx::Point icon;
  ASSERT_TRUE(RunLoopUntil([&] { return UndockIconCentre(program, 0, places.charWidth, &icon); },
                           kProgramWaitMs))
      << "the pane shows the clip";
  WindowGeometry preview;
  ASSERT_NO_FATAL_FAILURE(OpenThePreviewByThePanesMenu(icon, &preview));
  const WindowGeometry before = preview;
  const tarvel::test::Screenshot screen = tarvel::test::TakeScreenshot();
  ASSERT_FALSE(screen.Empty());
  ASSERT_LT(before.width, screen.width) << "the preview opens smaller than the screen";
  auto shown = [&] {
    return std::to_string(preview.x) + "," + std::to_string(preview.y) + " " +
           std::to_string(preview.width) + "x" + std::to_string(preview.height) + ", before " +
           std::to_string(before.x) + "," + std::to_string(before.y) + " " +
           std::to_string(before.width) + "x" + std::to_string(before.height);
  };

  ASSERT_NO_FATAL_FAILURE(PressKeys("alt+Return"));
  ASSERT_TRUE(RunLoopUntil(
      [&] {
        return FindVisibleWindow("^clip\\.mp4$", &preview) &&
               SameGeometry(preview, {0, 0, screen.width, screen.height});
      },
      kProgramWaitMs))
      << "Alt+Return covers the screen: " << shown();
  ASSERT_NO_FATAL_FAILURE(PressKeys("Escape"));
  // The window goes back in one move, its place and its size together.
  ASSERT_TRUE(RunLoopUntil(
      [&] {
        return FindVisibleWindow("^clip\\.mp4$", &preview) && preview.x == before.x &&
               preview.y == before.y;
      },
      kProgramWaitMs))
      << "Esc puts the window back where it was: " << shown();
  EXPECT_TRUE(SameGeometry(preview, before)) << "Esc gives the window its size back: " << shown();

  ASSERT_NO_FATAL_FAILURE(PressKeys("ctrl+w"));
  ASSERT_TRUE(
      RunLoopUntil([&] { return !FindVisibleWindow("^clip\\.mp4$", &preview); }, kProgramWaitMs))
      << "Ctrl+W closes the preview";
  ASSERT_NO_FATAL_FAILURE(OpenThePreviewByThePanesMenu(icon, &preview));
  EXPECT_EQ(before.width, preview.width)
      << "the pane's menu opens the preview at the screen's width";
  EXPECT_EQ(before.height, preview.height)
      << "the pane's menu opens the preview at the screen's height";
}

}  // namespace

// The recover window's Play on a video record runs the video player window over the clip: it
// plays the tone and shows the clip; Space pauses it and plays it on; Escape closes it.
TEST(X11VideoProgramTest, TheRecoverWindowPlaysAVideoRecordInTheVideoPlayer) {
  if (!tarvel::test::StartX11BackEnd())
    GTEST_SKIP() << "needs its own X server: run through tests/x11/run.sh";
  LCommandHandlerList::Install();
  // Three seconds a colour: on a slow machine the pause must land before the clip's end.
  const std::string clip = MakeColourClip("clip.mp4", 3);
  const std::string root = TempPath("data");
  const std::string old = root + "/Done";
  ASSERT_EQ(0, RunProgram({"mkdir", "-p", old}).exitStatus);
  ASSERT_EQ(0, RunProgram({"cp", clip, old + "/clip.mp4"}).exitStatus);
  tarvel::test::WriteText(old + "/00000001.dat",
                          "[file]\r\nname=Colour clip\r\nmediatype=1\r\nmediafilename=clip.mp4\r\n"
                          "date=1765000000\r\n");
  SettingsRegistry::SetUserString(kMainSettingsKey, "DataFolderCurrent", root.c_str());
  SettingsRegistry::SetUserString(kMainSettingsKey, "DataFolderPrevious", root.c_str());
  const std::string capture = TempPath("heard.wav");
  setenv("TARVEL_AUDIO_BACKEND", "virtual", 1);
  setenv("TARVEL_VIRTUAL_AUDIO_WAV", capture.c_str(), 1);
  tarvel::test::SkipSetupWizardForTesting();
  const pid_t running = tarvel::test::StartProgram({tarvel::test::ProgramPath()});
  ASSERT_GT(running, 0);
  const ProgramStopper stopper{running};
  WindowGeometry program;
  ASSERT_TRUE(RunLoopUntil([&] { return FindVisibleWindow("Tarvel", &program); }, kProgramWaitMs))
      << tarvel::test::KeyboardFocusReport();
  ASSERT_TRUE(WaitForKeyboardFocus("Tarvel", kProgramWaitMs));
  ASSERT_EQ(0, RunProgram({"xdotool", "key", "ctrl+r"}).exitStatus);
  WindowGeometry recover;
  ASSERT_TRUE(
      RunLoopUntil([&] { return FindVisibleWindow("^Recover Old", &recover); }, kProgramWaitMs));
  ASSERT_TRUE(WaitForKeyboardFocus("^Recover Old", kProgramWaitMs));
  SaveScreenshot("video-recover.png");
  // The first row is selected when the window opens; Ctrl+P plays it.
  ASSERT_EQ(0, RunProgram({"xdotool", "key", "ctrl+p"}).exitStatus);
  WindowGeometry player;
  ASSERT_TRUE(
      RunLoopUntil([&] { return FindVisibleWindow("^Video Player$", &player); }, kProgramWaitMs))
      << "the video player window opens";
  ASSERT_TRUE(WaitForKeyboardFocus("^Video Player$", kProgramWaitMs))
      << "the player takes the keyboard";
  EXPECT_TRUE(
      RunLoopUntil([&] { return tarvel::test::LoudestCaptured(capture) > 0.1; }, kProgramWaitMs))
      << "the player plays the tone";
  int pixels = 0;
  int first = -1;
  ASSERT_TRUE(
      RunLoopUntil([&] { return (first = ShownColour(player, &pixels)) >= 0; }, kProgramWaitMs))
      << "the player shows a colour of the clip";
  SaveScreenshot("video-player-1.png");
  // Space pauses: the picture stays for longer than a colour lasts (on a busy machine the key can
  // take a while to arrive, so the test waits for the picture to stand first).
  ASSERT_EQ(0, RunProgram({"xdotool", "key", "space"}).exitStatus);
  const int paused = StandingColour(player);
  ASSERT_GE(paused, 0) << "the picture stands once paused";
  RunLoopFor(3500);
  EXPECT_EQ(paused, ShownColour(player, &pixels)) << "the picture stands while paused";
  SaveScreenshot("video-player-paused.png");
  // Space again plays on from there.
  ASSERT_EQ(0, RunProgram({"xdotool", "key", "space"}).exitStatus);
  EXPECT_TRUE(RunLoopUntil([&] { return ShownColour(player, &pixels) > paused; }, kProgramWaitMs))
      << ColourName(paused) << " stays: the picture does not move on after the pause";
  ASSERT_EQ(0, RunProgram({"xdotool", "key", "Escape"}).exitStatus);
  EXPECT_TRUE(
      RunLoopUntil([&] { return !FindVisibleWindow("^Video Player$", &player); }, kProgramWaitMs))
      << "Escape closes the player";
  EXPECT_TRUE(FindVisibleWindow("^Recover Old", &recover)) << "back in the recover window";
  // Ctrl+W closes the player as Escape does: the recover window and the main window stay shown.
  ASSERT_TRUE(WaitForKeyboardFocus("^Recover Old", kProgramWaitMs));
  ASSERT_EQ(0, RunProgram({"xdotool", "key", "ctrl+p"}).exitStatus);
  ASSERT_TRUE(WaitForKeyboardFocus("^Video Player$", kProgramWaitMs))
      << "the video player window opens again";
  ASSERT_EQ(0, RunProgram({"xdotool", "key", "ctrl+w"}).exitStatus);
  EXPECT_TRUE(
      RunLoopUntil([&] { return !FindVisibleWindow("^Video Player$", &player); }, kProgramWaitMs))
      << "Ctrl+W closes the player";
  EXPECT_TRUE(WaitForKeyboardFocus("^Recover Old", kProgramWaitMs))
      << "back in the recover window after Ctrl+W";
  EXPECT_TRUE(FindVisibleWindow("Tarvel Transcription", &program)) << "the main window stays shown";
  // Escape closes the recover window too.
  ASSERT_EQ(0, RunProgram({"xdotool", "key", "Escape"}).exitStatus);
  EXPECT_TRUE(
      RunLoopUntil([&] { return !FindVisibleWindow("^Recover Old", &recover); }, kProgramWaitMs));
}
