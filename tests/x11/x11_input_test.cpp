/*
 * Checks that input coming through the X server reaches a view as the same events that the
 * injection functions produce. Each test sends real input with xdotool, posts its injected
 * counterpart to the same window, and compares the two lists as text. One logging view receives
 * both, so a list is the part of the log added since its call began. Injected events need only an
 * idle run loop, while those from the server must be waited for.
 */
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/appkit/application.h"
#include "platform/appkit/event.h"
#include "platform/appkit/event_injection.h"
#include "platform/appkit/key_codes.h"
#include "platform/appkit/view.h"
#include "platform/appkit/window.h"
#include "platform/runloop/run_loop.h"
#include "platform/x11/x11_presenter.h"
#include "tests/x11/x11_test_support.h"

namespace appkit {
namespace {

using tarvel::test::RunLoopUntil;
using tarvel::test::RunProgram;

// Keeps every event that reaches it, whole.
class EventLog : public View {
 public:
  using View::View;
  // Lets the fixture make this view the first responder, which is what brings key events to it.
  bool AcceptsFirstResponder() override { return true; }
  void MouseDown(const Event& e) override { events.push_back(e); }
  void MouseUp(const Event& e) override { events.push_back(e); }
  void RightMouseDown(const Event& e) override { events.push_back(e); }
  void RightMouseUp(const Event& e) override { events.push_back(e); }
  void OtherMouseDown(const Event& e) override { events.push_back(e); }
  void OtherMouseUp(const Event& e) override { events.push_back(e); }
  void ScrollWheel(const Event& e) override { events.push_back(e); }
  void KeyDown(const Event& e) override { events.push_back(e); }
  void KeyUp(const Event& e) override { events.push_back(e); }
  void FlagsChanged(const Event& e) override { events.push_back(e); }
  std::vector<Event> events;
};

// Everything of an event except its time, as text, so that two lists compare in one go.
std::string Describe(const Event& e) {
  std::string text =
      std::to_string(static_cast<int>(e.Type())) + " at " + std::to_string(e.LocationInWindow().x) +
      "," + std::to_string(e.LocationInWindow().y) + " flags " + std::to_string(e.ModifierFlags()) +
      " window " + std::to_string(e.WindowNumber());
  // Mouse events and key events carry different details, so each kind is described by its own
  // fields; a change of modifier flags is described with the key fields.
  if (e.IsMouseEvent())
    text += " clicks " + std::to_string(e.ClickCount()) + " button " +
            std::to_string(e.ButtonNumber()) + " pressure " + std::to_string(e.Pressure()) +
            " wheel " + std::to_string(e.ScrollingDeltaX()) + "," +
            std::to_string(e.ScrollingDeltaY()) + (e.HasPreciseScrollingDeltas() ? " precise" : "");
  else
    text += " key " + std::to_string(e.KeyCode()) + " '" + e.Characters() + "' '" +
            e.CharactersIgnoringModifiers() + "'" + (e.IsARepeat() ? " repeat" : "");
  return text;
}

// Keeps order and length, so a missing, extra or swapped event makes two lists differ.
std::vector<std::string> Describe(const std::vector<Event>& events) {
  std::vector<std::string> out;
  for (const Event& e : events)
    out.push_back(Describe(e));
  return out;
}

// The flag of a modifier key.
uint64_t ModifierFlagsFromKeyForTest(uint16_t keyCode) {
  switch (keyCode) {
    case kKeyControl:
      return kControlModifier;
    case kKeyShift:
      return kShiftModifier;
    case kKeyCommand:
      return kCommandModifier;
    case kKeyOption:
      return kOptionModifier;
    // A key that is no modifier has no flag.
    default:
      return 0;
  }
}

// Shows a focused window whose content view is the log. When the back end does not start, SetUp
// skips before creating the window, and the test body does not run.
class X11InputTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!tarvel::test::StartX11BackEnd())
      GTEST_SKIP() << "needs its own X server: run through tests/x11/run.sh";
    window_ = std::make_shared<Window>(gfx::Rect(200, 300, 300, 200), kWindowStyleTitled);
    log_ = std::make_shared<EventLog>(gfx::Rect(0, 0, 300, 200));
    window_->SetContentView(log_);
    window_->MakeKeyAndOrderFront();
    // Comes after the log has become the content view, since the first responder has to belong to
    // the window.
    window_->MakeFirstResponder(log_.get());
    // xdotool's keys go to whichever window has the focus, so no test may start before this one
    // holds it.
    ASSERT_TRUE(RunLoopUntil([] { return X11Presenter::Shared()->HoldsFocus(); }))
        << "the key window takes the keyboard focus";
  }

  // Runs the tool, then the loop until `count` more events arrived; returns the new events.
  std::vector<Event> FromServer(const std::vector<std::string>& argv, size_t count) {
    // The log is never emptied; its size now marks where this call's events begin.
    const size_t before = log_->events.size();
    EXPECT_EQ(0, RunProgram(argv).exitStatus) << argv[1];
    // Waits for at least `count` events, so more may be returned if they have already arrived.
    // After a timeout the list is shorter, and the caller's comparison fails as well.
    EXPECT_TRUE(RunLoopUntil([&] { return log_->events.size() >= before + count; }));
    return std::vector<Event>(log_->events.begin() + static_cast<long>(before), log_->events.end());
  }
  // Runs the loop over injected events; returns the new events.
  std::vector<Event> Injected(const std::function<void()>& inject) {
    const size_t before = log_->events.size();
    inject();
    // Delivers what `inject` posted before the log is read.
    runloop::Main().RunUntilIdle();
    return std::vector<Event>(log_->events.begin() + static_cast<long>(before), log_->events.end());
  }
  // Drops the changes of modifier flags, which the injected key press and release do not produce.
  static std::vector<Event> KeysOnly(const std::vector<Event>& events) {
    std::vector<Event> keys;
    for (const Event& e : events)
      if (e.Type() == EventType::kKeyDown || e.Type() == EventType::kKeyUp)
        keys.push_back(e);
    return keys;
  }

  std::shared_ptr<Window> window_;
  std::shared_ptr<EventLog> log_;
};

TEST_F(X11InputTest, ClickAndWheelMatchInjectedEvents) {
  const gfx::Rect content =
      X11Presenter::Shared()->Screens().RootPixelsFromScreenRect(window_->ContentRect());
  // 37 points right of and 25 below the content's top-left corner.
  const int s = static_cast<int>(X11Presenter::Shared()->Screens().Scale());
  // xdotool takes root pixels, so the offset in points is scaled: at scale 2, 37 and 25 points
  // become 74 and 50 pixels.
  const std::string x = std::to_string(static_cast<int>(content.X()) + 37 * s);
  const std::string y = std::to_string(static_cast<int>(content.Y()) + 25 * s);
  ASSERT_EQ(0, RunProgram({"xdotool", "mousemove", "--sync", x, y}).exitStatus);
  // A click gives a press and a release, hence two events. X reports a wheel step as a click of
  // button 4 (up) or 5 (down), which arrives as a single scroll event.
  std::vector<Event> clicked = FromServer({"xdotool", "click", "1"}, 2);
  std::vector<Event> rightClicked = FromServer({"xdotool", "click", "3"}, 2);
  std::vector<Event> wheeled = FromServer({"xdotool", "click", "4"}, 1);
  std::vector<Event> wheeledDown = FromServer({"xdotool", "click", "5"}, 1);

  // The same spot as the pointer's, now in window coordinates, so that the locations in both lists
  // agree.
  const gfx::Point at = WindowPointFromTopLeft(*window_, gfx::Point{37, 25});
  std::vector<Event> injected = Injected([&] { PostMouseClick(*window_, at); });
  std::vector<Event> injectedRight =
      Injected([&] { PostMouseClick(*window_, at, MouseButton::kRight); });
  // One step up is a vertical delta of 1, matching button 4; the step down below is -1, matching
  // button 5.
  std::vector<Event> injectedWheel = Injected([&] { PostScrollWheel(*window_, at, 0, 1); });
  std::vector<Event> injectedWheelDown = Injected([&] { PostScrollWheel(*window_, at, 0, -1); });

  EXPECT_EQ(Describe(injected), Describe(clicked));
  EXPECT_EQ(Describe(injectedRight), Describe(rightClicked));
  EXPECT_EQ(Describe(injectedWheel), Describe(wheeled));
  EXPECT_EQ(Describe(injectedWheelDown), Describe(wheeledDown));
}

TEST_F(X11InputTest, KeysWithModifiersMatchInjectedEvents) {
  struct Case {
    const char* keys;  // as xdotool names them
    uint16_t keyCode;
    uint64_t flags;
    // The modifier named first in `keys`, which xdotool presses first; 0 when there is none.
    uint16_t firstModifierKey;
    size_t modifierCount;
    bool typesNothing;  // Alt and Super keep keys shortcuts: the press carries no characters
  };
  // The table also fixes how X modifiers are mapped: ctrl arrives as kCommandModifier, super as
  // kControlModifier and alt as kOptionModifier.
  const Case cases[] = {
      {"a", kKeyA, 0, 0, 0, false},
      {"ctrl+shift+a", kKeyA, kCommandModifier | kShiftModifier, kKeyCommand, 2, false},
      {"super+k", kKeyK, kControlModifier, kKeyControl, 1, true},
      {"alt+e", kKeyE, kOptionModifier, kKeyOption, 1, true},
      {"shift+Left", kKeyLeftArrow, kShiftModifier, kKeyShift, 1, false},
      {"F5", kKeyF5, 0, 0, 0, false},
  };
  // For ctrl+shift+a six events are awaited: press and release of the key, and two flag changes
  // for each of two modifiers.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.keys);
    // Each modifier adds a flags-changed event as it goes down and one as it comes up.
    std::vector<Event> fromServer = FromServer({"xdotool", "key", c.keys}, 2 + 2 * c.modifierCount);
    std::vector<Event> keys = KeysOnly(fromServer);
    // Has to stop the test here, because the release is read as keys[1] next.
    ASSERT_EQ(2u, keys.size());
    // xdotool lets the modifiers go before the key: the release carries the flags of its time.
    const uint64_t upFlags = keys[1].ModifierFlags();
    std::vector<Event> injected = Injected([&] {
      PostKeyDown(window_.get(), c.keyCode, c.flags);
      PostKeyUp(window_.get(), c.keyCode, upFlags);
    });
    ASSERT_EQ(2u, injected.size());
    // The injected press does carry characters, so it is rebuilt with an empty string in their
    // place and everything else unchanged.
    if (c.typesNothing) {
      // Refers to the element that is about to be replaced; the new event is complete before it is
      // assigned, so reading from it is sound.
      const Event& down = injected[0];
      injected[0] =
          Event::KeyEvent(down.Type(), down.LocationInWindow(), down.ModifierFlags(),
                          down.TimestampMs(), down.GetWindow(), "",
                          down.CharactersIgnoringModifiers(), down.IsARepeat(), down.KeyCode());
    }
    EXPECT_EQ(Describe(injected), Describe(keys));

    std::vector<Event> flagsChanged;
    for (const Event& e : fromServer)
      if (e.Type() == EventType::kFlagsChanged)
        flagsChanged.push_back(e);
    // The wait above accepts extra events; this check demands the exact number of flag changes.
    ASSERT_EQ(2 * c.modifierCount, flagsChanged.size());
    // Without modifiers the list is empty, and front() and back() below need at least one element.
    if (c.modifierCount == 0)
      continue;
    const uint64_t firstFlag = ModifierFlagsFromKeyForTest(c.firstModifierKey);
    // Only the first modifier's press is compared in full. At that moment no other modifier is
    // down, so its own flag is the whole expected state.
    std::vector<Event> injectedFlags =
        Injected([&] { PostFlagsChanged(window_.get(), c.firstModifierKey, firstFlag); });
    EXPECT_EQ(Describe(injectedFlags.front()), Describe(flagsChanged.front()));
    // Gathers each flag seen during the chord. For ctrl+shift+a the command flag comes first and
    // shift joins it, and the union must equal the flags in the table.
    uint64_t all = 0;
    for (const Event& e : flagsChanged)
      all |= e.ModifierFlags();
    EXPECT_EQ(c.flags, all);
    EXPECT_EQ(0u, flagsChanged.back().ModifierFlags()) << "all modifiers let go";
  }
}

}  // namespace
}  // namespace appkit
