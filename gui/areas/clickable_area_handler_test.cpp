#include "gui/areas/clickable_area_handler.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "gui/commands/command_ids.h"
#include "gui/images/cursor_resource.h"
#include "gui/window/window_content_view.h"
#include "platform/appkit/cursor.h"
#include "platform/appkit/event_injection.h"
#include "platform/appkit/window.h"
#include "platform/runloop/run_loop.h"
#include "tests/support/recording_window_for_testing.h"

namespace {

using tarvel::test::RecordingWindow;

constexpr int kFirst = 10, kSecond = 11;

// A window with two overlapping controls made clickable areas, their handler fed by the view
// (false) or by the event monitor (true).
class ClickableAreaTest : public ::testing::TestWithParam<bool> {
 protected:
  void SetUp() override {
    window_.CreateNativeWindow(300, 200, appkit::kWindowStyleTitled, false, nullptr);
    if (GetParam())
      SetMouseMonitorWanted(*window_.GetView(), true);
    AddControl(kFirst, gfx::Rect(20, 20, 100, 40));
    AddControl(kSecond, gfx::Rect(60, 30, 100, 40));
    window_.TrackControlRect(kFirst, 1010, 2010);
    window_.TrackControlRect(kSecond, 1011, 2011);
    window_.Show(2, true);
    appkit::Cursor::Arrow()->Set();
    Take();
  }
  void TearDown() override {
    window_.Destroy();
    runloop::Main().RunUntilIdle();
  }
  void AddControl(int id, const gfx::Rect& frame) {
    auto control = std::make_shared<appkit::View>(frame);
    control->SetTag(id);
    window_.GetView()->AddSubview(control);
  }
  std::vector<uint32_t> Take() {
    runloop::Main().RunUntilIdle();
    std::vector<uint32_t> commands;
    for (uint32_t c : window_.commands)
      if (c != kCommandReady)
        commands.push_back(c);
    window_.commands.clear();
    return commands;
  }
  gfx::Point Pt(double x, double y) {
    return appkit::WindowPointFromTopLeft(*window_.window, {x, y});
  }
  void Move(double x, double y) { appkit::PostMouseMove(*window_.window, Pt(x, y)); }
  appkit::Cursor::Kind CursorKind() { return appkit::Cursor::Current()->GetKind(); }

  RecordingWindow window_;
};

INSTANTIATE_TEST_SUITE_P(ViewOrMonitor, ClickableAreaTest, ::testing::Bool());

TEST_P(ClickableAreaTest, AreasTakeTheControlsFramesAndTheLastAddedWinsAClick) {
  const LClickableAreaHandler* areas = nullptr;
  // The handler is the view's, or no view's when the monitor feeds it.
  if (!GetParam())
    areas = static_cast<const LClickableAreaHandler*>(window_.GetView()->mouseHandler());
  else
    EXPECT_EQ(nullptr, window_.GetView()->mouseHandler());
  if (areas) {
    ASSERT_EQ(2u, areas->Areas().size());
    const LTrackedArea& first = areas->Areas().front();
    EXPECT_EQ((std::vector<int>{20, 20, 100, 40}),
              (std::vector<int>{first.x, first.y, first.width, first.height}));
  }
  const struct {
    double x, y;
    std::vector<uint32_t> commands;
  } clicks[] = {
      {70, 35, {1011}},   // both: the second, added last
      {25, 25, {1010}},   // the first only
      {119, 59, {1011}},  // both, at the first one's last pixel
      {159, 69, {1011}},  // the second one's last pixel
      {160, 70, {}},      // just past it
      {250, 150, {}},     // no area
  };
  for (const auto& c : clicks) {
    appkit::PostMouseClick(*window_.window, Pt(c.x, c.y));
    EXPECT_EQ(c.commands, Take()) << c.x << "," << c.y;
  }
}

TEST_P(ClickableAreaTest, HoverCommandOncePerAreaWithThePointingHand) {
  Move(250, 150);
  Move(25, 25);
  Move(30, 28);
  Move(35, 30);
  EXPECT_EQ((std::vector<uint32_t>{2010}), Take()) << "once while within the area";
  EXPECT_EQ(appkit::Cursor::Kind::kPointingHand, CursorKind());
  Move(150, 65);
  EXPECT_EQ((std::vector<uint32_t>{2011}), Take());
  Move(250, 150);
  EXPECT_TRUE(Take().empty());
  EXPECT_EQ(appkit::Cursor::Kind::kArrow, CursorKind());

  // A pointer the toolkit hid while typing shows again over an area.
  appkit::Cursor::Hide();
  SetCursorHiddenByToolkit(true);
  Move(25, 25);
  EXPECT_EQ((std::vector<uint32_t>{2010}), Take());
  EXPECT_FALSE(appkit::Cursor::IsHidden());
  EXPECT_FALSE(IsCursorHiddenByToolkit());
}

}  // namespace
