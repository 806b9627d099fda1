#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "platform/appkit/event.h"
#include "platform/appkit/key_codes.h"
#include "platform/appkit/keyboard_layout.h"
#include "platform/appkit/notification_center.h"
#include "platform/appkit/view.h"
#include "platform/appkit/window.h"
#include "platform/x11/x11_presenter.h"
#include "tests/support/temp_home.h"
#include "tests/x11/x11_test_support.h"

namespace appkit {
namespace {

using tarvel::test::RunLoopUntil;
using tarvel::test::RunProgram;

class KeyLog : public View {
 public:
  using View::View;
  bool AcceptsFirstResponder() override { return true; }
  void KeyDown(const Event& e) override { downs.push_back(e); }
  std::vector<Event> downs;
};

// A shown window whose view logs the keys it gets, with the keyboard.
struct KeyLogWindow {
  std::shared_ptr<Window> window;
  std::shared_ptr<KeyLog> log;
};

KeyLogWindow ShowKeyLog() {
  KeyLogWindow shown{std::make_shared<Window>(gfx::Rect(100, 100, 200, 100), kWindowStyleTitled),
                     std::make_shared<KeyLog>(gfx::Rect(0, 0, 200, 100))};
  shown.window->SetContentView(shown.log);
  shown.window->MakeKeyAndOrderFront();
  shown.window->MakeFirstResponder(shown.log.get());
  EXPECT_TRUE(RunLoopUntil([] { return X11Presenter::Shared()->HoldsFocus(); }))
      << "the window has the keyboard";
  return shown;
}

TEST(X11Keyboard, NewServerLayoutReachesTheNextKeyAndIsAnnounced) {
  if (!tarvel::test::StartX11BackEnd())
    GTEST_SKIP() << "needs its own X server: run through tests/x11/run.sh";
  const KeyLogWindow shown = ShowKeyLog();
  KeyLog* log = shown.log.get();
  EXPECT_EQ(U'y', KeyboardLayout::Current().Translate(kKeyY, 0)) << "the server starts with us";

  int announced = 0;
  ObserverId observer = NotificationCenter::Default().AddObserver(
      kInputSourceChangedNotification, nullptr, [&](const Notification&) { ++announced; });
  ASSERT_EQ(0, RunProgram({"setxkbmap", "de"}).exitStatus);
  EXPECT_TRUE(RunLoopUntil([&] { return announced > 0; }));
  EXPECT_EQ(U'z', KeyboardLayout::Current().Translate(kKeyY, 0));

  // The key right of L gives ö now, and z sits where y was.
  ASSERT_EQ(0, RunProgram({"xdotool", "key", "odiaeresis", "z"}).exitStatus);
  ASSERT_TRUE(RunLoopUntil([&] { return log->downs.size() >= 2; }));
  EXPECT_EQ(kKeySemicolon, log->downs[0].KeyCode());
  EXPECT_EQ("ö", log->downs[0].Characters());
  EXPECT_EQ(kKeyY, log->downs[1].KeyCode());
  EXPECT_EQ("z", log->downs[1].Characters());
  NotificationCenter::Default().RemoveObserver(observer);
}

// What the keys type, as a Linux program types it: dead keys and the Compose key compose through
// the locale's table and the user's ~/.XCompose, a key that ends a sequence without a letter types
// nothing, Alt and Super type nothing while AltGr does, and a spare keycode given a character while
// the program runs types it.
TEST(X11Keyboard, KeysTypeWhatTheLayoutAndTheComposeTablesMake) {
  if (!tarvel::test::StartX11BackEnd())
    GTEST_SKIP() << "needs its own X server: run through tests/x11/run.sh";
  // Read with the locale's table at the first key press.
  {
    std::ofstream compose(tarvel::test::TempHome() + "/.XCompose");
    compose << "include \"%L\"\n<Multi_key> <t> <m> : \"\u2122\"\n";
  }
  const KeyLogWindow shown = ShowKeyLog();
  KeyLog* log = shown.log.get();
  int announced = 0;
  ObserverId observer = NotificationCenter::Default().AddObserver(
      kInputSourceChangedNotification, nullptr, [&](const Notification&) { ++announced; });

  // The characters typed by `keys` (xdotool key names), followed by a space that ends the wait.
  auto typed = [&](std::vector<std::string> keys) {
    const size_t from = log->downs.size();
    keys.insert(keys.begin(), {"xdotool", "key", "--delay", "30"});
    keys.push_back("space");
    EXPECT_EQ(0, RunProgram(keys).exitStatus);
    EXPECT_TRUE(RunLoopUntil([&] {
      return log->downs.size() > from && log->downs.back().KeyCode() == kKeySpace;
    })) << "the space after the keys";
    std::string text;
    for (size_t i = from; i + 1 < log->downs.size(); ++i)
      text += log->downs[i].Characters();
    return text;
  };
  const struct {
    std::vector<std::string> layout;  // setxkbmap's arguments
    std::vector<std::string> keys;
    const char* text;
  } cases[] = {
      {{"de"},
       {"dead_acute", "e", "dead_circumflex", "a", "dead_acute", "E", "adiaeresis", "ssharp",
        "EuroSign", "dead_acute", "q", "x"},
       "éâÉäß€x"},
      {{"fr"}, {"dead_diaeresis", "u", "dead_circumflex", "e", "eacute", "sterling"}, "üêé£"},
      {{"us", "-option", "compose:ralt"},
       {"Multi_key", "apostrophe", "e", "Multi_key", "t", "m", "alt+f", "super+f", "f"},
       "é™f"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.layout[0]);
    const int before = announced;
    std::vector<std::string> setxkbmap = {"setxkbmap"};
    setxkbmap.insert(setxkbmap.end(), c.layout.begin(), c.layout.end());
    ASSERT_EQ(0, RunProgram(setxkbmap).exitStatus);
    ASSERT_TRUE(RunLoopUntil([&] { return announced > before; })) << "the new layout installed";
    EXPECT_EQ(c.text, typed(c.keys));
  }
  NotificationCenter::Default().RemoveObserver(observer);

  // The spare keycode 8 (no key of a keyboard) mapped to ï by another client: a press types ï.
  ASSERT_TRUE(tarvel::test::MapKeycode(8, "idiaeresis"));
  EXPECT_EQ("ï", typed({"idiaeresis"}));
}

}  // namespace
}  // namespace appkit
