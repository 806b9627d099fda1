#include <gtest/gtest.h>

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

TEST(X11Keyboard, NewServerLayoutReachesTheNextKeyAndIsAnnounced) {
  if (!tarvel::test::StartX11BackEnd())
    GTEST_SKIP() << "needs its own X server: run through tests/x11/run.sh";
  auto window = std::make_shared<Window>(gfx::Rect(100, 100, 200, 100), kWindowStyleTitled);
  auto log = std::make_shared<KeyLog>(gfx::Rect(0, 0, 200, 100));
  window->SetContentView(log);
  window->MakeKeyAndOrderFront();
  window->MakeFirstResponder(log.get());
  ASSERT_TRUE(RunLoopUntil([] { return X11Presenter::Shared()->HoldsFocus(); }));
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

}  // namespace
}  // namespace appkit
