#include "tests/x11/x11_test_support.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <regex>
#include <set>
#include <sstream>

#include "platform/appkit/menu_tracker.h"
#include "platform/appkit/panel.h"
#include "platform/appkit/view.h"
#include "platform/appkit/window.h"
#include "platform/runloop/run_loop.h"
#include "platform/system/spawn.h"
#include "platform/x11/x11_connection.h"
#include "platform/x11/x11_presenter.h"
#include "tests/support/audio_fixtures.h"
#include "tests/support/file_contents.h"
#include "tests/support/setup_wizard_for_testing.h"
#include "tests/support/temp_home.h"
#include "tests/x11/x11_window_checks.h"

// Last: Xlib's macros would rename members of the application's headers.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>
#include <sys/shm.h>

namespace tarvel::test {
namespace {

// Set by tests/x11/run.sh for the command it runs under its own server.
constexpr char kOwnServerVariable[] = "TARVEL_X11_TESTS";

int64_t SteadyMs() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

// Starts a program with its standard input and error on /dev/null, and its output into `stdoutFd`
// (/dev/null when -1); -1 when it cannot be started.
pid_t Spawn(const std::vector<std::string>& argv, int stdoutFd) {
  std::vector<const char*> args;
  for (const std::string& a : argv)
    args.push_back(a.c_str());
  args.push_back(nullptr);
  const int in = open("/dev/null", O_RDONLY | O_CLOEXEC);
  const int out = open("/dev/null", O_WRONLY | O_CLOEXEC);
  pid_t pid = -1;
  if (!sys::SpawnProcessWithStdio(args.data(),
                                  sys::SpawnStdio{in, stdoutFd >= 0 ? stdoutFd : out, out}, &pid))
    pid = -1;
  close(in);
  close(out);
  return pid;
}

// The X id of the window holding the keyboard focus, as xdotool writes it; empty when unknown.
std::string FocusedWindowId() {
  const ProgramResult focused = RunProgram({"xdotool", "getwindowfocus", "-f"});
  if (focused.exitStatus != 0)
    return "";
  return focused.output.substr(0, focused.output.find('\n'));
}

}  // namespace

bool StartX11BackEnd() {
  const char* own = getenv(kOwnServerVariable);
  if (!own || strcmp(own, "1") != 0)
    return false;
  return appkit::X11Presenter::Start();
}

bool RunLoopUntil(const std::function<bool()>& done, int timeoutMs) {
  const int64_t deadline = SteadyMs() + timeoutMs;
  for (;;) {
    const int64_t lookStart = SteadyMs();
    if (done())
      return true;
    const int64_t now = SteadyMs();
    const int64_t left = deadline - now;
    if (left <= 0)
      return done();
    // A look that takes a while (a screenshot, a program started to ask the server) is not
    // repeated back to back: the loop runs three times as long as the look took, so that a wait
    // keeps at most a quarter of a core busy looking, and never longer than kLongestPauseMs, so
    // that what the test waits for is seen soon after it shows.
    constexpr int64_t kShortestPauseMs = 20, kLongestPauseMs = 300;
    const int64_t pause =
        std::clamp<int64_t>(3 * (now - lookStart), kShortestPauseMs, kLongestPauseMs);
    runloop::Main().RunFor(std::min(left, pause), /*returnAfterSource=*/false);
  }
}

void RunLoopFor(int durationMs) {
  RunLoopUntil([] { return false; }, durationMs);
}

bool WaitForServerToCatchUp(int timeoutMs) {
  Display* display = appkit::X11Presenter::Shared()->Connection().XDisplay();
  return RunLoopUntil(
      [display] {
        // A pass's work posts more (a display posts the back end's sync, which paints), and the
        // server's answers bring events that post more again: a few rounds settle what one
        // change set off; a window that keeps changing is looked at again after a pause.
        for (int round = 0; round < 8; ++round) {
          const int ran = runloop::Main().RunUntilIdle();
          XSync(display, False);
          if (ran == 0 && XPending(display) == 0)
            return true;
        }
        return false;
      },
      timeoutMs);
}

ProgramResult RunProgram(const std::vector<std::string>& argv, int timeoutMs) {
  ProgramResult result;
  int fds[2];
  if (pipe2(fds, O_CLOEXEC) != 0)
    return result;
  const pid_t pid = Spawn(argv, fds[1]);
  close(fds[1]);
  if (pid < 0) {
    close(fds[0]);
    return result;
  }
  fcntl(fds[0], F_SETFL, O_NONBLOCK);
  int status = 0;
  bool ended = false;
  auto drain = [&] {
    char buffer[65536];
    ssize_t n;
    while ((n = read(fds[0], buffer, sizeof buffer)) > 0)
      result.output.append(buffer, static_cast<size_t>(n));
  };
  RunLoopUntil(
      [&] {
        drain();
        ended = waitpid(pid, &status, WNOHANG) == pid;
        return ended;
      },
      timeoutMs);
  if (!ended) {
    kill(pid, SIGKILL);
    waitpid(pid, &status, 0);
    std::string command;
    for (const std::string& arg : argv)
      command += (command.empty() ? "" : " ") + arg;
    std::fprintf(stderr, "\"%s\" did not end within %d ms and was killed\n", command.c_str(),
                 timeoutMs);
  } else {
    drain();
    if (WIFEXITED(status))
      result.exitStatus = WEXITSTATUS(status);
  }
  close(fds[0]);
  return result;
}

pid_t StartProgram(const std::vector<std::string>& argv) {
  return Spawn(argv, -1);
}

bool OnPath(const char* program) {
  return RunProgram({"sh", "-c", std::string("command -v ") + program}).exitStatus == 0;
}

testing::AssertionResult MapKeycode(int keycode, const char* keysymName) {
  KeySym keysym = XStringToKeysym(keysymName);
  if (keysym == NoSymbol)
    return testing::AssertionFailure() << "no keysym " << keysymName;
  Display* display = XOpenDisplay(nullptr);
  if (!display)
    return testing::AssertionFailure() << "no connection to the server";
  XChangeKeyboardMapping(display, keycode, 1, &keysym, 1);
  XSync(display, False);
  XCloseDisplay(display);
  return testing::AssertionSuccess();
}

std::string WindowManagerName(const testing::TestParamInfo<bool>& info) {
  return info.param ? "Openbox" : "NoWindowManager";
}

testing::AssertionResult StartOpenbox(ProgramStopper* windowManager, int timeoutMs) {
  windowManager->pid = StartProgram({"openbox", "--sm-disable"});
  if (windowManager->pid <= 0)
    return testing::AssertionFailure() << "openbox did not start";
  if (!RunLoopUntil(
          [] {
            return RunProgram(
                       {"sh", "-c", "xprop -root _NET_SUPPORTING_WM_CHECK | grep -q 'window id'"})
                       .exitStatus == 0;
          },
          timeoutMs))
    return testing::AssertionFailure()
           << "openbox did not take the screen within " << timeoutMs << " ms";
  return testing::AssertionSuccess();
}

testing::AssertionResult WaitForProgramExit(pid_t pid, int timeoutMs) {
  int status = 0;
  bool ended = false;
  RunLoopUntil(
      [&] {
        ended = waitpid(pid, &status, WNOHANG) == pid;
        return ended;
      },
      timeoutMs);
  if (!ended) {
    kill(pid, SIGKILL);
    waitpid(pid, &status, 0);
    return testing::AssertionFailure()
           << "process " << pid << " still ran after " << timeoutMs << " ms and was killed";
  }
  if (WIFSIGNALED(status))
    return testing::AssertionFailure()
           << "process " << pid << " ended by signal " << WTERMSIG(status);
  if (WEXITSTATUS(status) != 0)
    return testing::AssertionFailure()
           << "process " << pid << " ended with exit code " << WEXITSTATUS(status);
  return testing::AssertionSuccess();
}

namespace {

constexpr int kAlertWidthPx = 420;

// The root position and size of the X window `id`; false when xdotool cannot tell them.
bool GeometryOfWindow(const std::string& id, WindowGeometry* out) {
  const ProgramResult geometry = RunProgram({"xdotool", "getwindowgeometry", "--shell", id});
  std::map<std::string, int> values;
  std::istringstream lines(geometry.output);
  for (std::string line; std::getline(lines, line);) {
    const size_t equals = line.find('=');
    if (equals != std::string::npos)
      values[line.substr(0, equals)] = std::atoi(line.c_str() + equals + 1);
  }
  *out = {values["X"], values["Y"], values["WIDTH"], values["HEIGHT"]};
  return geometry.exitStatus == 0 && out->width > 0;
}

}  // namespace

std::vector<WindowGeometry> VisibleWindows() {
  std::vector<WindowGeometry> windows;
  const auto found = RunProgram({"xdotool", "search", "--onlyvisible", "--name", ".*"});
  std::istringstream ids(found.output);
  for (std::string id; std::getline(ids, id);) {
    WindowGeometry geometry;
    (void)GeometryOfWindow(id, &geometry);
    windows.push_back(geometry);
  }
  return windows;
}

testing::AssertionResult WaitForAlert(WindowGeometry* alert, int timeoutMs) {
  const bool shown = RunLoopUntil(
      [&] {
        for (const WindowGeometry& window : VisibleWindows()) {
          if (window.width == kAlertWidthPx) {
            *alert = window;
            return true;
          }
        }
        return false;
      },
      timeoutMs);
  if (shown)
    return testing::AssertionSuccess();
  return testing::AssertionFailure()
         << "no alert (a window " << kAlertWidthPx << " px wide) within " << timeoutMs << " ms; "
         << KeyboardFocusReport();
}

bool AlertShows() {
  for (const WindowGeometry& window : VisibleWindows())
    if (window.width == kAlertWidthPx)
      return true;
  return false;
}

bool AlertHasKeyboardFocus() {
  const std::string id = FocusedWindowId();
  WindowGeometry focused;
  return !id.empty() && GeometryOfWindow(id, &focused) && focused.width == kAlertWidthPx;
}

bool ClickAlertButton(const WindowGeometry& alert, int index) {
  // The first button ends 20 px from the right edge and is at least 82 px wide; the second lies
  // left of it.
  const int x = index == 0 ? alert.x + 380 : alert.x + 250;
  return ClickAtRootPixel(x, alert.y + alert.height - 30);
}

bool CloseBoxCentre(const WindowGeometry& window, gfx::Point* out) {
  const Screenshot shot = TakeScreenshot();
  long sumX = 0, sumY = 0, count = 0;
  for (int y = window.y; y < window.y + 40 && y < window.y + window.height && y < shot.height;
       ++y) {
    for (int x = window.x; x < window.x + 60 && x < shot.width; ++x) {
      const std::vector<int> pixel = shot.At(x, y);
      if (std::abs(pixel[0] - 0xEC) <= 8 && std::abs(pixel[1] - 0x5F) <= 8 &&
          std::abs(pixel[2] - 0x56) <= 8) {
        sumX += x;
        sumY += y;
        ++count;
      }
    }
  }
  if (count < 20)
    return false;
  *out = gfx::Point{static_cast<double>(sumX / count), static_cast<double>(sumY / count)};
  return true;
}

std::set<std::string> ShownMenus() {
  std::istringstream ids(RunProgram({"xdotool", "search", "--onlyvisible", "--name", ".*"}).output);
  std::set<std::string> menus;
  for (std::string id; std::getline(ids, id);) {
    if (RunProgram({"xprop", "-id", id, "_NET_WM_WINDOW_TYPE"}).output.find("POPUP_MENU") !=
        std::string::npos)
      menus.insert(id);
  }
  return menus;
}

unsigned long VisibleWindowId(const std::string& name) {
  const ProgramResult found = RunProgram({"xdotool", "search", "--onlyvisible", "--name", name});
  return found.exitStatus == 0 ? std::strtoul(found.output.c_str(), nullptr, 10) : 0;
}

bool StacksAbove(unsigned long upper, unsigned long lower) {
  Display* display = appkit::X11Presenter::Shared()->Connection().XDisplay();
  const ::Window rootWindow = DefaultRootWindow(display);
  auto topLevel = [&](::Window window) -> ::Window {
    for (int depth = 0; window && depth < 16; ++depth) {
      ::Window root, parent, *children = nullptr;
      unsigned count = 0;
      if (!XQueryTree(display, window, &root, &parent, &children, &count))
        return 0;
      if (children)
        XFree(children);
      if (parent == rootWindow)
        return window;
      window = parent;
    }
    return 0;
  };
  const ::Window a = topLevel(upper), b = topLevel(lower);
  ::Window root, parent, *children = nullptr;
  unsigned count = 0;
  if (!a || !b || !XQueryTree(display, rootWindow, &root, &parent, &children, &count))
    return false;
  int ia = -1, ib = -1;
  for (unsigned i = 0; i < count; ++i) {  // bottom to top
    if (children[i] == a)
      ia = int(i);
    if (children[i] == b)
      ib = int(i);
  }
  if (children)
    XFree(children);
  return ia > ib && ib >= 0;
}

bool FindVisibleWindow(const std::string& name, WindowGeometry* out) {
  const ProgramResult found = RunProgram({"xdotool", "search", "--onlyvisible", "--name", name});
  if (found.exitStatus != 0 || found.output.empty())
    return false;
  return GeometryOfWindow(found.output.substr(0, found.output.find('\n')), out);
}

bool HasKeyboardFocus(const std::string& name) {
  const std::string id = FocusedWindowId();
  const ProgramResult named = RunProgram({"xdotool", "search", "--onlyvisible", "--name", name});
  if (id.empty() || named.exitStatus != 0)
    return false;
  std::istringstream lines(named.output);
  for (std::string line; std::getline(lines, line);) {
    if (line == id)
      return true;
  }
  return false;
}

testing::AssertionResult WaitForKeyboardFocus(const std::string& name, int timeoutMs) {
  if (RunLoopUntil([&] { return HasKeyboardFocus(name); }, timeoutMs))
    return testing::AssertionSuccess();
  return testing::AssertionFailure() << "no window named /" << name << "/ took the keyboard within "
                                     << timeoutMs << " ms; " << KeyboardFocusReport();
}

std::string KeyboardFocusReport() {
  auto nameOf = [](const std::string& id) {
    std::string name = RunProgram({"xdotool", "getwindowname", id}).output;
    if (!name.empty() && name.back() == '\n')
      name.pop_back();
    return id + " \"" + name + "\"";
  };
  const std::string focused = FocusedWindowId();
  std::string report = "keyboard: " + (focused.empty() ? "none" : nameOf(focused)) + "; shown:";
  std::istringstream lines(
      RunProgram({"xdotool", "search", "--onlyvisible", "--name", ".*"}).output);
  for (std::string line; std::getline(lines, line);)
    report += " " + nameOf(line) + ",";
  return report;
}

void StopProgram(pid_t pid) {
  if (pid <= 0)
    return;
  kill(pid, SIGTERM);
  int status;
  waitpid(pid, &status, 0);
}

std::vector<int> Screenshot::At(int x, int y) const {
  x -= left;
  y -= top;
  if (x < 0 || y < 0 || x >= width || y >= height)
    return {};
  const size_t i = (static_cast<size_t>(y) * width + x) * 3;
  return {rgb[i], rgb[i + 1], rgb[i + 2]};
}

int MaskedChannel(unsigned long pixel, unsigned long mask) {
  if (mask == 0)
    return 0;
  int shift = 0;
  while (!((mask >> shift) & 1))
    ++shift;
  const unsigned long top = mask >> shift;
  return static_cast<int>(((pixel & mask) >> shift) * 255 / top);
}

namespace {

// A connection of its own, apart from the back end's, that reads root pixels straight from the
// server: a screenshot program run for each look took seconds in a sanitizer build, long enough
// for a playing clip to run on past what a test looks for. Where the server allows it the pixels
// come through memory shared with it (MIT-SHM), one segment of the root's size for every read:
// over the socket each read was copied by the server, the kernel and Xlib into a fresh buffer, and
// tests read a window many times a second while a picture plays.
class RootReader {
 public:
  RootReader() : display_(XOpenDisplay(nullptr)) {
    if (!display_ || !XShmQueryExtension(display_))
      return;
    const Screen* screen = DefaultScreenOfDisplay(display_);
    const size_t bytes = static_cast<size_t>(WidthOfScreen(screen)) *
                         static_cast<size_t>(HeightOfScreen(screen)) * 4;
    segment_.shmid = shmget(IPC_PRIVATE, bytes, IPC_CREAT | 0600);
    if (segment_.shmid < 0)
      return;
    void* memory = shmat(segment_.shmid, nullptr, 0);
    shmctl(segment_.shmid, IPC_RMID, nullptr);  // goes once the server and this process detach
    if (memory == reinterpret_cast<void*>(-1))
      return;
    segment_.shmaddr = static_cast<char*>(memory);
    segment_.readOnly = False;
    appkit::X11ErrorTrap trap(display_);
    XShmAttach(display_, &segment_);
    sharedBytes_ = trap.Finish() == 0 ? bytes : 0;
  }

  Display* Connection() const { return display_; }

  // The pixels of the root's `width` x `height` area at `left`, `top` (inside the root); null on
  // failure. Free with Done().
  XImage* Read(const XWindowAttributes& root, int left, int top, int width, int height) {
    const auto w = static_cast<unsigned>(width), h = static_cast<unsigned>(height);
    if (sharedBytes_ > 0 && root.depth == 24) {
      XImage* image = XShmCreateImage(display_, root.visual, static_cast<unsigned>(root.depth),
                                      ZPixmap, segment_.shmaddr, &segment_, w, h);
      if (image && static_cast<size_t>(image->bytes_per_line) * h <= sharedBytes_ &&
          XShmGetImage(display_, root.root, image, left, top, AllPlanes))
        return image;
      if (image)
        Done(image);
    }
    return XGetImage(display_, root.root, left, top, w, h, AllPlanes, ZPixmap);
  }

  void Done(XImage* image) const {
    if (image->data == segment_.shmaddr)
      image->data = nullptr;  // the segment stays for the next read
    XDestroyImage(image);
  }

 private:
  Display* display_;
  XShmSegmentInfo segment_{};
  size_t sharedBytes_ = 0;
};

// The root window's pixels in `area` (root pixels, clipped to the root); the whole root when
// `area` is null.
Screenshot GrabRoot(const WindowGeometry* area) {
  static RootReader reader;
  Display* const display = reader.Connection();
  Screenshot shot;
  if (!display)
    return shot;
  const ::Window root = DefaultRootWindow(display);
  XWindowAttributes attributes;
  if (!XGetWindowAttributes(display, root, &attributes))
    return shot;
  int right = attributes.width, bottom = attributes.height;
  if (area) {
    shot.left = std::max(area->x, 0);
    shot.top = std::max(area->y, 0);
    right = std::min(right, area->x + area->width);
    bottom = std::min(bottom, area->y + area->height);
  }
  if (right <= shot.left || bottom <= shot.top)
    return shot;
  XImage* image =
      reader.Read(attributes, shot.left, shot.top, right - shot.left, bottom - shot.top);
  if (!image)
    return shot;
  const Visual* visual = attributes.visual;
  shot.width = right - shot.left;
  shot.height = bottom - shot.top;
  shot.rgb.resize(static_cast<size_t>(shot.width) * shot.height * 3);
  unsigned char* out = shot.rgb.data();
  // The usual true-colour image (Xvfb's depth 24) is copied byte by byte: pixel by pixel through
  // XGetPixel, a screen took most of the CPU of the tests that look at a playing picture.
  const bool bgrx = image->bits_per_pixel == 32 && image->byte_order == LSBFirst &&
                    visual->red_mask == 0xFF0000 && visual->green_mask == 0xFF00 &&
                    visual->blue_mask == 0xFF;
  for (int y = 0; y < shot.height; ++y) {
    const auto* row = reinterpret_cast<const unsigned char*>(image->data) +
                      static_cast<size_t>(y) * image->bytes_per_line;
    for (int x = 0; x < shot.width; ++x) {
      if (bgrx) {
        const unsigned char* pixel = row + static_cast<size_t>(x) * 4;
        *out++ = pixel[2];
        *out++ = pixel[1];
        *out++ = pixel[0];
        continue;
      }
      const unsigned long pixel = XGetPixel(image, x, y);
      *out++ = static_cast<unsigned char>(MaskedChannel(pixel, visual->red_mask));
      *out++ = static_cast<unsigned char>(MaskedChannel(pixel, visual->green_mask));
      *out++ = static_cast<unsigned char>(MaskedChannel(pixel, visual->blue_mask));
    }
  }
  reader.Done(image);
  return shot;
}

}  // namespace

Screenshot TakeScreenshot() {
  return GrabRoot(nullptr);
}

Screenshot TakeScreenshotOf(const WindowGeometry& area) {
  return GrabRoot(&area);
}

bool WaitForStillPicture(const WindowGeometry& area, int timeoutMs) {
  // A window is drawn in passes a few milliseconds apart, each as its events are handled: a
  // picture that has not changed for this long is done.
  constexpr int64_t kStillMs = 250;
  Screenshot last;
  int64_t sameSince = 0;
  return RunLoopUntil(
      [&] {
        Screenshot now = area.width > 0 ? TakeScreenshotOf(area) : TakeScreenshot();
        const int64_t looked = SteadyMs();
        if (now.Empty())
          return false;
        if (last.Empty() || now.rgb != last.rgb) {
          last = std::move(now);
          sameSince = looked;
          return false;
        }
        return looked - sameSince >= kStillMs;
      },
      timeoutMs);
}

bool WaitForPictureToChangeAndStand(const Screenshot& before, int timeoutMs) {
  const WindowGeometry area{before.left, before.top, before.width, before.height};
  const int64_t deadline = SteadyMs() + timeoutMs;
  return RunLoopUntil(
             [&] {
               const Screenshot now = TakeScreenshotOf(area);
               return !now.Empty() && now.rgb != before.rgb;
             },
             timeoutMs) &&
         WaitForStillPicture(area, static_cast<int>(std::max<int64_t>(0, deadline - SteadyMs())));
}

std::string ScreenshotPath(const std::string& name) {
  const char* dir = std::getenv("TARVEL_SCREENSHOT_DIR");
  return dir ? std::string(dir) + "/" + name : TempPath(name.c_str());
}

void SaveScreenshot(const std::string& name) {
  // A sanitizer build on a busy machine can take a while to grab the screen.
  constexpr int kScreenshotWaitMs = 120000;
  EXPECT_EQ(0, RunProgram({"import", "-silent", "-window", "root", ScreenshotPath(name)},
                          kScreenshotWaitMs)
                   .exitStatus);
}

bool SendWindowManagerClose(unsigned long xid) {
  Display* other = XOpenDisplay(nullptr);
  if (!other)
    return false;
  XEvent message{};
  message.xclient.type = ClientMessage;
  message.xclient.window = xid;
  message.xclient.message_type = XInternAtom(other, "WM_PROTOCOLS", False);
  message.xclient.format = 32;
  message.xclient.data.l[0] = static_cast<long>(XInternAtom(other, "WM_DELETE_WINDOW", False));
  XSendEvent(other, xid, False, NoEventMask, &message);
  XCloseDisplay(other);
  return true;
}

bool ClickAtRootPixel(double x, double y) {
  const std::string column = std::to_string(static_cast<int>(x));
  const std::string row = std::to_string(static_cast<int>(y));
  // A synchronous move waits for the pointer to move, so it would wait for ever when the pointer
  // already stands there (a second click at one place).
  const std::string location = RunProgram({"xdotool", "getmouselocation", "--shell"}).output;
  const bool there = location.find("X=" + column + "\n") != std::string::npos &&
                     location.find("Y=" + row + "\n") != std::string::npos;
  return (there || RunProgram({"xdotool", "mousemove", "--sync", column, row}).exitStatus == 0) &&
         RunProgram({"xdotool", "click", "1"}).exitStatus == 0;
}

gfx::Point RootPixelOfViewPoint(appkit::Window* window, appkit::View* view, gfx::Point local) {
  appkit::X11Presenter& presenter = *appkit::X11Presenter::Shared();
  const double s = presenter.Screens().Scale();
  const gfx::Rect content = presenter.Screens().RootPixelsFromScreenRect(window->ContentRect());
  appkit::View* contentView = window->ContentView();
  gfx::Point p = view->ConvertPointToView(local, contentView);
  if (!contentView->IsFlipped())
    p.y = contentView->Frame().Height() - p.y;
  p.y += window->ToolbarHeight();  // the content view starts below a shown toolbar's strip
  return gfx::Point{content.X() + p.x * s, content.Y() + p.y * s};
}

gfx::Point RootCentreOfViewRect(appkit::Window* window, appkit::View* view, const gfx::Rect& rect) {
  return RootPixelOfViewPoint(window, view, gfx::Point{rect.MidX(), rect.MidY()});
}

void WhenMenuOpens(std::function<void(appkit::MenuTracker&)> then) {
  runloop::Main().PostDelayed(50, [then = std::move(then)]() mutable {
    appkit::MenuTracker* tracker = appkit::MenuTracker::Current();
    if (!tracker || appkit::X11Presenter::Shared()->XWindowOf(*tracker->Windows()[0]) == 0) {
      WhenMenuOpens(std::move(then));
      return;
    }
    EXPECT_TRUE(WaitForServerToCatchUp()) << "the open menu drawn on the server";
    then(*tracker);
  });
}

bool ARowShowsSelected() {
  const Screenshot shot = TakeScreenshot();
  // The bytes are read in place: a pixel query a pixel allocates, slow under the sanitizers.
  int count = 0;
  for (size_t i = 0; i + 2 < shot.rgb.size(); i += 3) {
    const unsigned char* rgb = &shot.rgb[i];
    count += std::abs(rgb[0] - 179) <= 2 && std::abs(rgb[1] - 214) <= 2 && rgb[2] >= 253;
  }
  return count > 500;
}

std::vector<std::string> KeyFilesHolding(const std::string& text) {
  // Read in this process: tests look many times a second while they wait for a record, and a
  // program started for each look cost far more than the look.
  namespace fs = std::filesystem;
  std::vector<std::string> found;
  std::error_code error;
  fs::recursive_directory_iterator walk(TempHome(), fs::directory_options::skip_permission_denied,
                                        error);
  // The program replaces and moves records meanwhile: a file that went away reads as empty, and a
  // folder that went away ends the walk early (a wait looks again).
  for (; !error && walk != fs::recursive_directory_iterator(); walk.increment(error)) {
    const fs::path& path = walk->path();
    std::error_code ignored;
    if (path.extension() != ".dat" || !fs::is_regular_file(walk->symlink_status(ignored)))
      continue;
    if (ReadFileText(path.string()).find(text) != std::string::npos)
      found.push_back(path.string());
  }
  return found;
}

std::string LoadRecordOf(const std::string& source, const std::string& mark) {
  for (const std::string& path : KeyFilesHolding(source))
    if (ReadFileText(path).find(mark) != std::string::npos)
      return path;
  return std::string();
}

std::string ProgramLogText() {
  namespace fs = std::filesystem;
  std::string text;
  std::error_code error;
  fs::recursive_directory_iterator walk(TempHome(), fs::directory_options::skip_permission_denied,
                                        error);
  for (; !error && walk != fs::recursive_directory_iterator(); walk.increment(error)) {
    const std::string name = walk->path().filename().string();
    if (name.ends_with(" Tarvel Log.txt"))
      text += ReadFileText(walk->path().string());
  }
  return text;
}

pid_t StartProgramOnToneDictation(const char* program,
                                  std::string* letter,
                                  std::string* capture,
                                  int dictations) {
  *letter = TempPath("letter.wav");
  *capture = TempPath("heard.wav");
  if (!RunSox({"-n", "-r", "44100", "-c", "1", "-b", "16", *letter, "synth", "60", "sine", "440",
               "vol", "0.5"}))
    return -1;
  std::vector<std::string> argv{program, *letter};
  for (int n = 2; n <= dictations; ++n) {
    argv.push_back(TempPath("letter" + std::to_string(n) + ".wav"));
    std::error_code error;
    std::filesystem::copy_file(*letter, argv.back(),
                               std::filesystem::copy_options::overwrite_existing, error);
    if (error)
      return -1;
  }
  setenv("TARVEL_AUDIO_BACKEND", "virtual", 1);
  setenv("TARVEL_VIRTUAL_AUDIO_WAV", capture->c_str(), 1);
  SkipSetupWizardForTesting();
  return StartProgram(argv);
}

double LoudestCaptured(const std::string& capture, size_t from) {
  std::ifstream file(capture, std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  double loudest = 0;
  const size_t first = bytes.size() < from ? 44 : std::max<size_t>(from, 44);
  for (size_t at = first; at + 8 <= bytes.size(); at += 8) {
    int32_t sample = 0;
    std::memcpy(&sample, bytes.data() + at, sizeof sample);
    loudest = std::max(loudest, std::fabs(sample / 2147483648.0));
  }
  return loudest;
}

}  // namespace tarvel::test
