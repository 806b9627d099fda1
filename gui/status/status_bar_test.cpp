/*
 * Tests the status bar on a real window: part widths, the progress bar's place and visibility,
 * rejected indexes, clicks, tooltips and painted pixels. The fixture makes a shown window with a
 * bar for each test. Input is posted as window events and takes effect when Run empties the run
 * loop, while painting is checked by rendering the content and reading pixels. The strip covers y
 * 170 to 200, and the backing scale of 1 makes points and pixels equal, so the numbers can be
 * compared directly.
 */
#include "gui/status/status_bar.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "gui/controls/progress_bar.h"
#include "gui/window/window_content_view.h"
#include "platform/appkit/event_injection.h"
#include "platform/appkit/window.h"
#include "platform/graphics/image.h"
#include "platform/runloop/run_loop.h"
#include "tests/support/recording_window_for_testing.h"

namespace {

using tarvel::test::RecordingWindow;

// A 400 x 200 window (backing scale 1) with a status bar.
class StatusBarTest : public ::testing::Test {
 protected:
  // The window has to exist before Create, which takes its size and scale from it.
  void SetUp() override {
    window_.CreateNativeWindow(400, 200, appkit::kWindowStyleTitled, false, nullptr);
    window_.Show(0, true);
    bar_.Create(window_.GetView());
    Run();
  }
  void TearDown() override {
    // The window is destroyed before bar_, so the bar's destructor later meets a view that may be
    // gone and relies on its weak reference.
    window_.Destroy();
    Run();
  }
  void Run() { runloop::Main().RunUntilIdle(); }
  appkit::View* Strip() { return window_.GetControlView(kStatusStripControlId); }
  std::vector<uint32_t> Widths() {
    std::vector<uint32_t> widths;
    for (int i = 0; i < bar_.partCount; ++i)
      widths.push_back(bar_.parts[i].width);
    return widths;
  }
  // A point of the window's content in points from its top-left corner.
  gfx::Point Pt(double x, double y) {
    return appkit::WindowPointFromTopLeft(*window_.window, {x, y});
  }
  int MarginPixels() { return static_cast<int>(std::lround(1.25 * window_.charWidthPixels)); }

  RecordingWindow window_;
  LStatusBar bar_;
};

TEST_F(StatusBarTest, CreateMakesOneFullWidthPartAlongTheBottom) {
  ASSERT_NE(nullptr, Strip());
  EXPECT_EQ(gfx::Rect(0, 170, 400, 30), Strip()->Frame());
  EXPECT_EQ((std::vector<uint32_t>{400}), Widths());
  EXPECT_EQ(&bar_, StatusBarOfView(window_.GetView()));
  EXPECT_EQ(bar_.painter.GetBoundView(), Strip());

  // A second bar on the same view takes over the link, and its destructor clears it. The link does
  // not go back to bar_, whose own destructor then leaves the view's link alone.
  auto second = std::make_unique<LStatusBar>();
  second->Create(window_.GetView());
  EXPECT_EQ(second.get(), StatusBarOfView(window_.GetView()));
  second.reset();
  EXPECT_EQ(nullptr, StatusBarOfView(window_.GetView())) << "the link goes with the bar";
}

TEST_F(StatusBarTest, PartWidthsComeFromTheRightEdges) {
  const struct {
    std::vector<int> edges;
    std::vector<uint32_t> widths;
  } cases[] = {
      {{100, 250, -1}, {100, 150, 150}},
      {{100, 50, -1}, {100, 0, 300}},   // an edge left of the one before
      {{300, 500, -1}, {300, 200, 0}},  // past the bar: nothing remains for the last part
      {{-1}, {400}},
      {{10, 20, 30, 40, 50, 60, 70, 80, 90}, {10, 10, 10, 10, 10, 10, 10, 10}},  // at most 8
  };
  // The cases share one bar, so each call also has to replace the widths and the count of the one
  // before.
  for (const auto& c : cases) {
    bar_.SetParts(static_cast<int>(c.edges.size()), c.edges.data());
    EXPECT_EQ(c.widths, Widths()) << c.edges.size() << " edges";
  }
}

TEST_F(StatusBarTest, ProgressBarSitsInItsPartAndHidesWhenDone) {
  const int edges[] = {100, 250, -1};
  bar_.SetParts(3, edges);
  bar_.SetProgressPart(1);
  LCocoaProgressBarImpl* progress = bar_.ProgressBar();
  ASSERT_NE(nullptr, progress);
  const int m = MarginPixels();
  // Inside part 1 after the margin, 6 points high and centred in the 30-point strip.
  EXPECT_EQ(gfx::Rect(100 + m, 170 + 12, 150 - 2 * m - 7, 6), progress->Frame());
  // The limit is a plain field, so it takes effect at the next layout. The free room, 150 - 2 * m
  // - 7 - 50, goes to the left of the bar.
  bar_.largestProgressWidth = 50;
  bar_.LayoutProgressBar();
  EXPECT_EQ(gfx::Rect(100 + m + (150 - 2 * m - 7 - 50), 182, 50, 6), progress->Frame());

  bar_.SetProgress(0.5);
  EXPECT_FALSE(progress->IsHidden());
  // Taken relative to the bar's own range, so the check does not depend on its minimum and
  // maximum.
  EXPECT_DOUBLE_EQ(0.5, (progress->DoubleValue() - progress->MinValue()) /
                            (progress->MaxValue() - progress->MinValue()));
  bar_.SetProgress(1.0);
  EXPECT_TRUE(progress->IsHidden());
  bar_.SetProgressIndeterminate();
  EXPECT_TRUE(progress->indeterminate());
  bar_.ClearProgress();
  EXPECT_FALSE(progress->indeterminate());

  // A progress part past the parts adds parts up to it; the bar is made once.
  bar_.SetProgressPart(5);
  EXPECT_EQ(6, bar_.partCount);
  EXPECT_EQ(progress, bar_.ProgressBar());
}

TEST_F(StatusBarTest, PartIndexesOutsideTheEightPartsAreIgnored) {
  const int edges[] = {100, 250, -1};
  bar_.SetParts(3, edges);
  // -1 and 8 are the nearest indexes outside the range 0 to 7. The plain fields checked below are
  // declared after the parts in LStatusBar, where a write just past the array could show.
  for (int index : {-1, 8, 9, 1000}) {
    bar_.SetPartCommand(index, 77);
    bar_.SetProgressPart(index);
    EXPECT_EQ(3, bar_.partCount) << index;
    EXPECT_EQ(-1, bar_.progressPart) << index;
    EXPECT_EQ(-1, bar_.largestProgressWidth) << index;
    EXPECT_TRUE(bar_.shown) << index;
    EXPECT_EQ(nullptr, bar_.ProgressBar()) << index;
    for (const LStatusBarPart& part : bar_.parts)
      EXPECT_EQ(-1, part.command) << index;
  }
}

TEST_F(StatusBarTest, ClickOnAPartSendsItsCommandOnlyWhenItHasOne) {
  const int edges[] = {100, 250, -1};
  bar_.SetParts(3, edges);
  bar_.SetPartCommand(1, 4242);
  window_.commands.clear();                              // the window's ready command
  appkit::PostMouseClick(*window_.window, Pt(50, 185));  // part 0: -1
  appkit::PostMouseClick(*window_.window, Pt(120, 185));
  appkit::PostMouseClick(*window_.window, Pt(300, 185));  // part 2: -1
  Run();
  // A single entry shows that the -1 of the other parts was not sent as a command, where it would
  // appear as 4294967295.
  EXPECT_EQ((std::vector<uint32_t>{4242}), window_.commands);
}

TEST_F(StatusBarTest, TooltipFollowsThePartUnderThePointerAndClearsOnLeaving) {
  const int edges[] = {100, 250, -1};
  bar_.SetParts(3, edges);
  std::snprintf(bar_.parts[0].tooltip, sizeof bar_.parts[0].tooltip, "Position");
  std::snprintf(bar_.parts[2].tooltip, sizeof bar_.parts[2].tooltip, "Level");
  // The second visit to part 0 puts a tooltip back before the pointer leaves the strip, so the
  // last step tests the clearing on leaving and not a text that was empty already.
  const struct {
    double x, y;
    const char* tooltip;
  } steps[] = {
      {50, 185, "Position"}, {300, 185, "Level"}, {150, 185, ""},  // part 1 has none
      {20, 180, "Position"}, {20, 100, ""},                        // out of the bar
  };
  for (const auto& step : steps) {
    appkit::PostMouseMove(*window_.window, Pt(step.x, step.y));
    Run();
    EXPECT_EQ(step.tooltip, Strip()->ToolTip()) << step.x << "," << step.y;
  }
  EXPECT_FALSE(bar_.tooltipShown);
}

TEST_F(StatusBarTest, PaintsAGreyStripWithATopLineImagesAndTexts) {
  const int edges[] = {120, -1};
  bar_.SetParts(2, edges);
  std::snprintf(bar_.parts[1].text, sizeof bar_.parts[1].text, "Ready");
  std::vector<uint8_t> rgba(4 * 4 * 4, 0);
  // Opaque red: bytes 0 and 3 of each 4-byte pixel are red and alpha.
  for (size_t i = 0; i < rgba.size(); i += 4) {
    rgba[i] = 255;
    rgba[i + 3] = 255;
  }
  bar_.parts[0].image = LGuiImage::FromCGImage(std::make_shared<gfx::Image>(
      gfx::Image::FromPixels(rgba.data(), 4, 4, 16, gfx::Image::PixelFormat::kRgba8)));
  bar_.painter.Redraw();
  const gfx::Image shot = window_.window->RenderContent();
  const int m = MarginPixels();
  const int top = static_cast<int>(std::lround(0.42 * window_.charHeightPixels));
  EXPECT_EQ((gfx::Rgba8{200, 200, 200, 255}), shot.PixelAt(390, 195));
  EXPECT_EQ((gfx::Rgba8{140, 140, 140, 255}), shot.PixelAt(390, 170)) << "top line, enabled";
  EXPECT_EQ((gfx::Rgba8{255, 0, 0, 255}), shot.PixelAt(m + 8, 170 + top + 8)) << "part 0's image";
  // Counting dark pixels keeps the test free of exact glyph shapes. Starting at y 171 leaves out
  // the top line, and the strip's grey of 200 is far above the limit of 100.
  int dark = 0;
  for (int x = 120 + m; x < 120 + m + 40; ++x)
    for (int y = 171; y < 200; ++y)
      dark += shot.PixelAt(x, y).r < 100 ? 1 : 0;
  EXPECT_GT(dark, 10) << "part 1's text";

  window_.GetView()->SetEnabled(false);
  bar_.painter.Redraw();
  EXPECT_EQ((gfx::Rgba8{170, 170, 170, 255}), window_.window->RenderContent().PixelAt(390, 170))
      << "top line, disabled";
}

// A narrow part with a picture shows its text only when it fits whole, never a stub of it; a part
// without a picture cuts its text with an ellipsis.
TEST_F(StatusBarTest, ANarrowPartWithAPictureShowsItsTextWholeOrNotAtAll) {
  // All bytes at 255 make the picture opaque white, so it adds nothing to the count of dark
  // pixels.
  std::vector<uint8_t> rgba(4 * 4 * 4, 255);
  const LGuiImage picture = LGuiImage::FromCGImage(std::make_shared<gfx::Image>(
      gfx::Image::FromPixels(rgba.data(), 4, 4, 16, gfx::Image::PixelFormat::kRgba8)));
  const int m = MarginPixels();
  auto darkIn = [&](int from, int to) {
    const gfx::Image shot = window_.window->RenderContent();
    int dark = 0;
    for (int x = from; x < to; ++x)
      for (int y = 171; y < 200; ++y)
        dark += shot.PixelAt(x, y).r < 100 ? 1 : 0;
    return dark;
  };
  struct Case {
    const char* text;
    bool picture;
    bool textShown;
  };
  const Case cases[] = {
      {"Foot pedal status: Not configured", true, false},
      {"OK", true, true},
      {"Foot pedal status: Not configured", false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.text << (c.picture ? " with" : " without") << " picture");
    // Part 1 is 60 pixels wide, from 200 to 260: room for the picture and the short text, but not
    // for the long one.
    const int edges[] = {200, 260, -1};
    bar_.SetParts(3, edges);
    std::snprintf(bar_.parts[1].text, sizeof bar_.parts[1].text, "%s", c.text);
    // An empty image also takes away the picture of the case before, so the last case runs without
    // one.
    bar_.parts[1].image = c.picture ? picture : LGuiImage();
    bar_.painter.Redraw();
    EXPECT_EQ(c.textShown, darkIn(200 + m + (c.picture ? 16 : 0), 260) > 10);
  }
}

}  // namespace
