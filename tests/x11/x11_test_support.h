#pragma once

#include <gtest/gtest.h>
#include <sys/types.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/graphics/geometry.h"

namespace appkit {
class MenuTracker;
class View;
class Window;
}  // namespace appkit

namespace tarvel::test {

// Helpers of the tests that run the X11 back end against a server of their own. Each test runs
// in its own process under tests/x11/run.sh, which starts a fresh Xvfb server (1920 x 1080,
// depth 24, no window manager) for it. Every wait is bounded, so a misbehaving server or tool
// fails the test instead of hanging it.

// Generous bound of one wait for the server or a tool; the ThreadSanitizer build runs several
// times slower, and its suite runs beside the program tests.
#if defined(__SANITIZE_THREAD__)
constexpr int kX11WaitMs = 30000;
#else
constexpr int kX11WaitMs = 10000;
#endif

// Starts the back end; false when the test does not run under tests/x11/run.sh (the test then
// skips: it must never touch the display of a user's session).
bool StartX11BackEnd();

// Runs the main loop until `done` answers true or timeoutMs passed; returns done().
bool RunLoopUntil(const std::function<bool()>& done, int timeoutMs = kX11WaitMs);
// Runs the main loop for a while (to show that something does not arrive).
void RunLoopFor(int durationMs);
// Runs the main loop until the server shows what our windows drew: the loop has nothing left to
// run at once (a window's display, the back end's sync and paint), and the server has handled
// every request sent to it and reported no event still to handle (a map, an expose, a focus
// change). Without a window manager a window shown is then mapped, painted and on the screen.
// False when that has not come within timeoutMs (something redraws without end).
bool WaitForServerToCatchUp(int timeoutMs = kX11WaitMs);

struct ProgramResult {
  int exitStatus = -1;  // -1: did not end in time (it was killed) or could not start
  std::string output;   // what it wrote to standard output
};
// Runs a program (an argv, no shell) to its end while the main loop keeps running, so that the
// program may talk to us through the server. One still running after timeoutMs is killed, and
// the test's output says so.
ProgramResult RunProgram(const std::vector<std::string>& argv, int timeoutMs = kX11WaitMs);
// Starts a program in the background; StopProgram ends it.
pid_t StartProgram(const std::vector<std::string>& argv);
void StopProgram(pid_t pid);
// Waits while the main loop runs until a started program ends; one that is still running after
// timeoutMs is killed. True when it ended by itself with exit code 0; otherwise the message says
// how it ended.
testing::AssertionResult WaitForProgramExit(pid_t pid, int timeoutMs);
// Stops a started program (StopProgram) when it goes out of scope; a test that saw the program end
// by itself sets pid to 0.
struct ProgramStopper {
  pid_t pid = 0;
  ~ProgramStopper() {
    if (pid > 0)
      StopProgram(pid);
  }
};
// Whether `program` is found on PATH.
bool OnPath(const char* program);
// Maps the X keycode to the keysym named `keysymName` (such as "idiaeresis") on the test's
// server, from a connection of its own, as another client remaps a key while the program runs.
testing::AssertionResult MapKeycode(int keycode, const char* keysymName);
// Starts openbox (scripts/deps.sh test installs it; see OnPath) on the test's server, ended by
// `windowManager`, and waits until it manages the screen (_NET_SUPPORTING_WM_CHECK on the root).
testing::AssertionResult StartOpenbox(ProgramStopper* windowManager, int timeoutMs);
// The name of a test run with (true) or without (false) openbox, for tests parameterised so.
std::string WindowManagerName(const testing::TestParamInfo<bool>& info);

// A window's root position and size, in pixels.
struct WindowGeometry {
  int x = 0, y = 0, width = 0, height = 0;
};
// The first visible X window whose name matches `name` (a regular expression), from xdotool;
// false when none shows.
bool FindVisibleWindow(const std::string& name, WindowGeometry* out);
// The visible windows of the server with their geometry.
std::vector<WindowGeometry> VisibleWindows();
// Waits for a message box of the program to show (an alert: at scale 1 the only windows 420 px
// wide); false when none showed within timeoutMs, with the windows shown in the message.
testing::AssertionResult WaitForAlert(WindowGeometry* alert, int timeoutMs);
bool AlertShows();
// Whether the window that has the keyboard focus is such a message box.
bool AlertHasKeyboardFocus();
// Clicks the first (rightmost: the default) or the second button of an alert; its buttons sit in a
// row 20 px above its bottom.
bool ClickAlertButton(const WindowGeometry& alert, int index);

// Whether the window holding the keyboard focus has a name matching `name` (a regular
// expression, as for FindVisibleWindow). Keys typed before a new window takes the focus go to the
// window that had it.
bool HasKeyboardFocus(const std::string& name);
// Waits until the window holding the keyboard focus has a name matching `name`; the failure says
// which window holds it and which are shown.
testing::AssertionResult WaitForKeyboardFocus(const std::string& name, int timeoutMs = kX11WaitMs);
// What holds the keyboard and which windows are shown, with their names: for a failure's message.
std::string KeyboardFocusReport();

// Where a screenshot goes: TARVEL_SCREENSHOT_DIR when set (to keep it), else the test's temp
// folder.
std::string ScreenshotPath(const std::string& name);
// Saves the whole screen there (a failing save fails the test).
void SaveScreenshot(const std::string& name);

// The root pixel at the centre of `rect` (points, in `view`'s coordinates) of a view of `window`.
// The root pixel of a point of a view of the window (below a shown toolbar's strip).
gfx::Point RootPixelOfViewPoint(appkit::Window* window, appkit::View* view, gfx::Point local);
gfx::Point RootCentreOfViewRect(appkit::Window* window, appkit::View* view, const gfx::Rect& rect);

// Moves the pointer to a root pixel and clicks the left button there (xdotool).
bool ClickAtRootPixel(double x, double y);

// Sends the X window what a window manager sends for its close button and its Alt+F4
// (WM_DELETE_WINDOW), from a client of its own; false when the server cannot be reached.
bool SendWindowManagerClose(unsigned long xid);

// Runs `then` once the next pop-up or pulled-down menu is open and drawn on the server (it looks
// every 50 ms from now on); `then` ends the menu itself, by a click or a cancel.
void WhenMenuOpens(std::function<void(appkit::MenuTracker&)> then);

// The root window, or a part of it, as 8-bit RGB pixels, row by row, read from the server; empty
// on failure.
struct Screenshot {
  int left = 0;  // the root pixel of its first column and row
  int top = 0;
  int width = 0;
  int height = 0;
  std::vector<unsigned char> rgb;
  bool Empty() const { return rgb.empty(); }
  // {r, g, b} of the root pixel at `x`, `y`; empty outside the shot.
  std::vector<int> At(int x, int y) const;
};
Screenshot TakeScreenshot();
// Only the part of the root that `area` covers: a window's pixels for a check that looks at one
// window many times a second, in place of the whole screen's.
Screenshot TakeScreenshotOf(const WindowGeometry& area);
// Waits until what `area` of the screen shows stands still: another program's window, whose
// drawing the test sees only on the screen, has drawn what it was showing and stopped. False when
// it still changed at timeoutMs (a picture that plays, a clock that runs). An area of no size
// stands for the whole screen.
bool WaitForStillPicture(const WindowGeometry& area = {}, int timeoutMs = kX11WaitMs);
// Waits until the part of the screen that `before` shows (taken before an action) shows
// something else, and then stands still: another program has answered the action and drawn.
bool WaitForPictureToChangeAndStand(const Screenshot& before, int timeoutMs = kX11WaitMs);
// The 8-bit value of the colour bits of an X pixel under one of its visual's masks.
int MaskedChannel(unsigned long pixel, unsigned long mask);

// A pixel's red, green and blue as the screenshots' pixel queries give them.
inline std::vector<int> Rgb(int r, int g, int b) {
  return {r, g, b};
}

// Whether a list row on the screen shows as selected (the selection's light blue).
bool ARowShowsSelected();
// The key files (.dat) under the test's home whose text holds `text`, in the order the folders
// list them: the program's dictation records (and queued jobs) that name it.
std::vector<std::string> KeyFilesHolding(const std::string& text);
// The key file (.dat) under the test's home of the program's load of `source` whose text holds
// `mark` (such as "loadcomplete=": a record, not a queued job naming the file); empty while
// there is none.
std::string LoadRecordOf(const std::string& source, const std::string& mark);
// What the program has written to its daily logs in the test's home folder ("... Tarvel Log.txt").
std::string ProgramLogText();
// Starts the built program at `program` on a new 60 s tone dictation ("letter.wav" in the test's
// folder, whose path goes to `letter`), playing on the virtual sound device, which writes what it
// plays to the WAV file at `capture`; with `dictations` above 1, copies of it ("letter2.wav" ...)
// are loaded too, each a row of the list. The program's process id; -1 when it did not start.
pid_t StartProgramOnToneDictation(const char* program,
                                  std::string* letter,
                                  std::string* capture,
                                  int dictations = 1);
// The loudest sample of channel 0 that the virtual device wrote to `capture` from byte `from` on
// (its 32-bit stereo frames after the 44-byte header, whose sizes are only written when the device
// closes); a file shorter than `from` was begun again and counts whole.
double LoudestCaptured(const std::string& capture, size_t from = 0);

}  // namespace tarvel::test
