/*
 * Checks global hot keys against a real X server, with xlogo holding the keyboard focus so that a
 * key press can reach this process only through a grab. The fixture starts xlogo, focuses it,
 * installs an event handler and registers one combination; the handler turns each event into a
 * string such as "pressed 3" in a shared list. The tests send keys with xdotool, run the loop
 * until the expected strings arrive, and compare them. Clearing the list between steps keeps each
 * count to its own step.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/appkit/key_codes.h"
#include "platform/hotkeys/hot_keys.h"
#include "platform/x11/x11_connection.h"
#include "platform/x11/x11_presenter.h"
#include "tests/x11/x11_test_support.h"

namespace hotkeys {
namespace {

using tarvel::test::RunLoopUntil;
using tarvel::test::RunProgram;

constexpr uint32_t kSignature = FourCharCode("oTRV");
// Comes back in each event and forms the number in the recorded strings, hence "pressed 3".
constexpr uint32_t kHotKeyId = 3;

// A hot key registered while xlogo, another client, has the keyboard focus.
class X11HotKeysTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!tarvel::test::StartX11BackEnd())
      GTEST_SKIP() << "needs its own X server: run through tests/x11/run.sh";
    xlogo_ = tarvel::test::StartProgram({"xlogo"});
    std::string id;
    ASSERT_TRUE(RunLoopUntil([&] {
      id = RunProgram({"xdotool", "search", "--class", "xlogo"}).output;
      return !id.empty();
    }));
    // The search prints one window id per line; the first is kept, so "123\n456\n" becomes "123".
    id = id.substr(0, id.find('\n'));
    ASSERT_EQ(0, RunProgram({"xdotool", "windowfocus", id}).exitStatus);
    xlogoWindow_ = std::stoul(id);

    // The callback captures the fixture, so TearDown has to remove it before the fixture is
    // destroyed.
    handler_ = InstallApplicationEventHandler(
        {{kEventClassKeyboard, kEventHotKeyPressed}, {kEventClassKeyboard, kEventHotKeyReleased}},
        [this](const HotKeyEvent& event) {
          EventHotKeyID id;
          if (event.GetParameter(kEventParamDirectObject, kTypeEventHotKeyID, &id) == kNoErr)
            seen_.push_back((event.Kind() == kEventHotKeyPressed ? "pressed " : "released ") +
                            std::to_string(id.id));
          return kNoErr;
        });
    // kCmdKey answers to Control and kOptionKey to Alt, which is why the tests send ctrl+alt+k.
    ASSERT_EQ(kNoErr, RegisterEventHotKey(appkit::kKeyK, kCmdKey | kOptionKey,
                                          {kSignature, kHotKeyId}, &ref_));
  }
  // Runs even when SetUp skips or fails part way, so a zero reference or handler means there is
  // nothing to release.
  void TearDown() override {
    if (ref_)
      UnregisterEventHotKey(ref_);
    if (handler_)
      RemoveEventHandler(handler_);
    tarvel::test::StopProgram(xlogo_);
  }

  int Count(const std::string& what) const {
    return static_cast<int>(std::count(seen_.begin(), seen_.end(), what));
  }
  // Whether a client other than us could grab Control-Alt-K (it cannot while we hold it).
  static bool OtherClientCanGrab() {
    // The server treats a second connection as another client, even from the same process, so its
    // grab conflicts with ours.
    Display* other = XOpenDisplay(nullptr);
    if (!other)
      return false;
    const int keycode = XKeysymToKeycode(other, XStringToKeysym("k"));
    // XGrabKey does not report a refusal itself: it arrives later as an X error, which the trap
    // collects.
    appkit::X11ErrorTrap trap(other);
    XGrabKey(other, keycode, ControlMask | Mod1Mask, DefaultRootWindow(other), False, GrabModeAsync,
             GrabModeAsync);
    const bool granted = trap.Finish() == 0;
    // Closing the connection also drops a granted grab, so the probe leaves the combination free.
    XCloseDisplay(other);
    return granted;
  }

  pid_t xlogo_ = -1;
  unsigned long xlogoWindow_ = 0;
  EventHandlerRef handler_ = 0;
  EventHotKeyRef ref_ = 0;
  std::vector<std::string> seen_;
};

TEST_F(X11HotKeysTest, PressAndHoldWhileAnotherClientHasTheFocus) {
  ASSERT_EQ(0, RunProgram({"xdotool", "key", "ctrl+alt+k"}).exitStatus);
  // The release comes last, so once it is there the whole sequence can be compared.
  ASSERT_TRUE(RunLoopUntil([&] { return Count("released 3") == 1; }));
  EXPECT_EQ((std::vector<std::string>{"pressed 3", "released 3"}), seen_);

  // Held: the server repeats the press; the one release comes at keyup, after the modifiers
  // went up first.
  seen_.clear();
  ASSERT_EQ(0, RunProgram({"xdotool", "keydown", "ctrl+alt+k"}).exitStatus);
  EXPECT_TRUE(RunLoopUntil([&] { return Count("pressed 3") >= 3; }))
      << "auto-repeat gives more presses";
  EXPECT_EQ(0, Count("released 3"));
  ASSERT_EQ(0, RunProgram({"xdotool", "keyup", "ctrl+alt+k"}).exitStatus);
  ASSERT_TRUE(RunLoopUntil([&] { return Count("released 3") == 1; }));
  tarvel::test::RunLoopFor(200);  // a second release would come within this time
  EXPECT_EQ(1, Count("released 3"));
  EXPECT_EQ("released 3", seen_.back());

  // Num Lock makes no difference.
  seen_.clear();
  // With the lock on, key events carry an extra modifier bit, and X matches a grab's modifiers
  // exactly.
  ASSERT_EQ(0, RunProgram({"xdotool", "key", "Num_Lock"}).exitStatus);
  ASSERT_EQ(0, RunProgram({"xdotool", "key", "ctrl+alt+k"}).exitStatus);
  EXPECT_TRUE(RunLoopUntil([&] { return Count("released 3") == 1; }));
  // Toggles the lock back off, since its state lives in the server and outlasts this step.
  ASSERT_EQ(0, RunProgram({"xdotool", "key", "Num_Lock"}).exitStatus);

  // The focus stayed with xlogo all along.
  Display* display = appkit::X11Presenter::Shared()->Connection().XDisplay();
  ::Window focus;
  int revert;
  XGetInputFocus(display, &focus, &revert);
  EXPECT_EQ(xlogoWindow_, focus);
}

TEST_F(X11HotKeysTest, UnregisteringRemovesTheGrab) {
  EXPECT_FALSE(OtherClientCanGrab()) << "the combination is ours";
  ASSERT_EQ(kNoErr, UnregisterEventHotKey(ref_));
  // Keeps TearDown from unregistering the same reference again.
  ref_ = 0;
  EXPECT_TRUE(OtherClientCanGrab());
  ASSERT_EQ(0, RunProgram({"xdotool", "key", "ctrl+alt+k"}).exitStatus);
  tarvel::test::RunLoopFor(300);  // a key still grabbed would be reported within this time
  EXPECT_TRUE(seen_.empty());

  // Held by another client, a combination cannot be registered.
  Display* other = XOpenDisplay(nullptr);
  ASSERT_NE(nullptr, other);
  const int keycode = XKeysymToKeycode(other, XStringToKeysym("F6"));
  XGrabKey(other, keycode, ControlMask, DefaultRootWindow(other), False, GrabModeAsync,
           GrabModeAsync);
  // Xlib buffers requests; the sync makes the server handle this grab before the registration
  // below competes for it.
  XSync(other, False);
  EventHotKeyRef taken = 0;
  EXPECT_EQ(kEventHotKeyExistsErr,
            RegisterEventHotKey(appkit::kKeyF6, kCmdKey, {kSignature, 4}, &taken));
  EXPECT_EQ(0u, taken);
  XCloseDisplay(other);
}

}  // namespace
}  // namespace hotkeys
