#include "app/mainwindow/player/level_meter.h"

#include <gtest/gtest.h>

#include <initializer_list>

#include "gui/paint/paint_control_view.h"
#include "platform/appkit/window.h"
#include "platform/graphics/image.h"
#include "platform/runloop/run_loop.h"
#include "tests/support/recording_window_for_testing.h"

namespace {

constexpr int kMeterId = 1006;
constexpr int kMeterX = 10;
constexpr int kMeterY = 20;
constexpr int kBarArea = 480;
constexpr gfx::Rgba8 kRed{255, 20, 37, 255};
constexpr gfx::Rgba8 kBlack{0, 0, 0, 255};
constexpr gfx::Rgba8 kGrey{128, 128, 128, 255};

LDBDisplayHorizontal::Levels LevelsOf(std::initializer_list<int> dB) {
  LDBDisplayHorizontal::Levels levels;
  for (int level : dB)
    levels.levels[levels.count++] = static_cast<signed char>(level);
  return levels;
}

// A meter of the given height over a bar area of 480 pixels, in a window at backing scale 1.
class LevelMeterTest : public ::testing::Test {
 protected:
  void Open(int meterHeight) {
    window_.CreateNativeWindow(600, 100, appkit::kWindowStyleTitled, false, nullptr);
    window_.Show(2, true);
    ASSERT_EQ(window_.BackingScale(), 1.0);
    LWindow::CreatePaintControlView(&window_, kMeterId, kMeterX, kMeterY, kBarArea, meterHeight,
                                    LPaintControlViewOptions{});
    meter_.SetTransparent(&window_, kMeterId);
    meter_.SetThreshold(-6);
  }
  void TearDown() override {
    meter_.Detach();
    window_.Destroy();
    runloop::Main().RunUntilIdle();
  }
  gfx::Image Picture() {
    meter_.Redraw();
    return window_.window->RenderContent();
  }
  // A pixel of the meter, in its own coordinates.
  static gfx::Rgba8 At(const gfx::Image& picture, int x, int y) {
    return picture.PixelAt(kMeterX + x, kMeterY + y);
  }
  // Whether the meter's pixel at (x, y) is part of a bar (neither background colour).
  static bool BarAt(const gfx::Image& picture, int x, int y) {
    return !(At(picture, x, y) == kBlack) && !(At(picture, x, y) == kGrey);
  }

  tarvel::test::RecordingWindow window_;
  LDBDisplayHorizontal meter_;
};

TEST_F(LevelMeterTest, TheStripTurnsRedAfterTheThresholdWithABlackMarkOnIt) {
  Open(20);
  EXPECT_EQ(meter_.PixelPosition(-6, kBarArea), 420);
  EXPECT_EQ(meter_.ColumnColour(420, kBarArea), kBlack);
  EXPECT_EQ(meter_.ColumnColour(421, kBarArea), kRed);
  EXPECT_EQ(meter_.ColumnColour(479, kBarArea), kRed);
  // Dark green at the start, yellow-green half way to the threshold, towards orange before it.
  EXPECT_EQ(meter_.ColumnColour(0, kBarArea), (gfx::Rgba8{7, 103, 0, 255}));
  EXPECT_EQ(meter_.ColumnColour(210, kBarArea), (gfx::Rgba8{234, 255, 0, 255}));
  EXPECT_EQ(meter_.ColumnColour(315, kBarArea), (gfx::Rgba8{237, 187, 0, 255}));
}

TEST_F(LevelMeterTest, SilenceDrawsNoBarAndFullScaleDrawsToTheLastPixel) {
  Open(20);
  meter_.SetLevels(LevelsOf({-127}));
  gfx::Image silent = Picture();
  for (int x : {0, 1, 100, 479})
    EXPECT_EQ(At(silent, x, 10), kBlack) << x;

  meter_.SetLevels(LevelsOf({0}));
  gfx::Image full = Picture();
  EXPECT_EQ(At(full, 0, 10), kBlack);  // the bar starts one pixel in
  EXPECT_TRUE(BarAt(full, 1, 10));
  EXPECT_EQ(At(full, 1 + 420, 10), kBlack);  // the threshold mark
  EXPECT_EQ(At(full, 1 + 421, 10), kRed);
  EXPECT_EQ(At(full, 479, 10), kRed);  // column 478, the bar's last
  EXPECT_EQ(At(full, 0, 0), kBlack);   // a one-pixel frame above the bar
  EXPECT_EQ(At(full, 100, 19), kBlack);

  meter_.SetLevels(LevelsOf({-24}));  // half the scale: 240 pixels
  gfx::Image half = Picture();
  EXPECT_TRUE(BarAt(half, 240, 10));
  EXPECT_EQ(At(half, 241, 10), kBlack);
}

TEST_F(LevelMeterTest, BarsShareTheHeightWithGapsOnlyForUpToTwoChannels) {
  struct Case {
    std::initializer_list<int> levels;
    std::vector<int> barRows;  // rows with a bar at column 100
    std::vector<int> blackRows;
  };
  Open(23);
  // One channel: 21 rows. Two: (23 - 3) / 2 = 10 rows each, a one-pixel gap. Three: 7 each, none.
  const Case cases[] = {
      {{0}, {1, 11, 21}, {0, 22}},
      {{0, 0}, {1, 10, 12, 21}, {0, 11, 22}},
      {{0, 0, 0}, {1, 7, 8, 14, 15, 21}, {0, 22}},
      {{0, -127}, {1, 10}, {0, 11, 12, 21}},
  };
  for (const Case& c : cases) {
    meter_.SetLevels(LevelsOf(c.levels));
    const gfx::Image picture = Picture();
    for (int row : c.barRows)
      EXPECT_TRUE(BarAt(picture, 100, row)) << c.levels.size() << " channels, row " << row;
    for (int row : c.blackRows)
      EXPECT_EQ(At(picture, 100, row), kBlack) << c.levels.size() << " channels, row " << row;
  }
}

TEST_F(LevelMeterTest, ADisabledMeterIsAGreyBoxWithoutBars) {
  Open(20);
  meter_.SetLevels(LevelsOf({0, 0}));
  meter_.DrawingView()->SetEnabled(false);
  const gfx::Image picture = Picture();
  for (int x : {0, 100, 450})
    EXPECT_EQ(At(picture, x, 5), kGrey) << x;
}

TEST_F(LevelMeterTest, ALevelChangeRedrawsOnlyTheSpanBetweenTheBarEnds) {
  Open(20);
  appkit::View* view = meter_.DrawingView();
  meter_.SetLevels(LevelsOf({-24, -36}));  // a new channel count: everything
  EXPECT_EQ(view->InvalidRects(), std::vector<gfx::Rect>{view->Bounds()});
  runloop::Main().RunUntilIdle();  // the window draws, clearing the marks

  ASSERT_FALSE(view->NeedsDisplay());
  meter_.SetLevels(LevelsOf({-24, -36}));
  EXPECT_FALSE(view->NeedsDisplay());

  // Quietest of old and new -36 (120 pixels), loudest -12 (360 pixels).
  meter_.SetLevels(LevelsOf({-12, -36}));
  EXPECT_EQ(view->InvalidRects(), std::vector<gfx::Rect>{gfx::Rect(120, 0, 241, 20)});
  runloop::Main().RunUntilIdle();  // the window draws, clearing the marks

  meter_.SetLevels(LevelsOf({-12, -36, -48}));
  EXPECT_EQ(view->InvalidRects(), std::vector<gfx::Rect>{view->Bounds()});
}

TEST_F(LevelMeterTest, TheToolTipShowsTheLouderOfTheFirstTwoChannels) {
  Open(20);
  appkit::View* view = meter_.DrawingView();
  struct Case {
    std::initializer_list<int> levels;
    int y;
    const char* tip;
  };
  const Case cases[] = {
      {{-10, -3}, 5, "Current level: -3dB"},
      {{-3, -10, 0}, 20, "Current level: -3dB"},  // the third channel is not asked
      {{-128}, 0, "Current level: --dB"},
      {{}, 5, "Current level: -127dB"},
      {{-10}, 21, ""},
      {{-10}, -1, ""},
  };
  for (const Case& c : cases) {
    meter_.SetLevels(LevelsOf(c.levels));
    meter_.OnMouseMove(30, c.y);
    EXPECT_EQ(view->ToolTip(), c.tip) << c.y;
  }
}

}  // namespace
