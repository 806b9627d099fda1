/*
 * Checks the geometry and look of image views, boxes, buttons and progress bars, mostly by
 * rendering the window's content and comparing single pixels. The fixture gives each of its tests
 * a fresh 200 by 120 window; tests that flip its content view can use the same top-left
 * coordinates for frames and for sampled pixels. Mouse input is posted and takes effect once the
 * main run loop is drained, so a run follows each post before the state is read. The progress bar
 * test needs no window and reads the redraw flag instead.
 */
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "platform/appkit/application.h"
#include "platform/appkit/box.h"
#include "platform/appkit/button.h"
#include "platform/appkit/event_injection.h"
#include "platform/appkit/image_view.h"
#include "platform/appkit/progress_indicator.h"
#include "platform/appkit/window.h"
#include "platform/graphics/image.h"
#include "platform/runloop/run_loop.h"

namespace appkit {
namespace {

class SimpleViewsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    window_ = std::make_shared<Window>(gfx::Rect(100, 100, 200, 120), kWindowStyleTitled);
    window_->MakeKeyAndOrderFront();
  }
  void TearDown() override {
    window_->Close();
    // Work still queued after the close is run here rather than during the next test.
    runloop::Main().RunUntilIdle();
  }
  // The pixel of the content at a point from its top-left corner.
  gfx::Rgba8 Pixel(const gfx::Image& image, double x, double y) {
    const double s = window_->BackingScaleFactor();
    return image.PixelAt(static_cast<int>(x * s), static_cast<int>(y * s));
  }
  std::shared_ptr<Window> window_;
};

TEST_F(SimpleViewsTest, ImageRectFollowsScalingAndAlignment) {
  ImageView view(gfx::Rect(0, 0, 100, 50));
  view.SetImage(std::make_shared<const gfx::Image>(gfx::Image::Create(20, 10)));
  struct Case {
    ImageScaling scaling;
    ImageAlignment alignment;
    gfx::Rect rect;
  };
  // The picture is 20 by 10 in a view of 100 by 50. Scaling down leaves it at its own size,
  // centred at (100 - 20) / 2 = 40 and (50 - 10) / 2 = 20; scaling up is by 5 both ways, which
  // fills the view. Bottom right gives y = 40, so y counts downwards. Filling both axes leaves the
  // alignment nothing to decide.
  const Case cases[] = {
      {ImageScaling::kProportionallyDown, ImageAlignment::kCenter, {40, 20, 20, 10}},
      {ImageScaling::kProportionallyUpOrDown, ImageAlignment::kCenter, {0, 0, 100, 50}},
      {ImageScaling::kNone, ImageAlignment::kTopLeft, {0, 0, 20, 10}},
      {ImageScaling::kNone, ImageAlignment::kBottomRight, {80, 40, 20, 10}},
      {ImageScaling::kAxesIndependently, ImageAlignment::kLeft, {0, 0, 100, 50}},
  };
  for (const Case& c : cases) {
    view.SetScaling(c.scaling);
    view.SetAlignment(c.alignment);
    EXPECT_EQ(c.rect, view.ImageRect()) << static_cast<int>(c.scaling);
  }
  view.SetFrameSize(gfx::Size{10, 50});  // too narrow: shrinks, keeping the proportions
  view.SetScaling(ImageScaling::kProportionallyDown);
  view.SetAlignment(ImageAlignment::kCenter);
  // The scale is 10 / 20 = 0.5, giving 10 by 5, centred at y = (50 - 5) / 2 = 22.5.
  EXPECT_EQ(gfx::Rect(0, 22.5, 10, 5), view.ImageRect());
}

TEST_F(SimpleViewsTest, BoxBorderInItsColourAndSeparatorLine) {
  auto box = std::make_shared<Box>(gfx::Rect(10, 10, 100, 60));
  box->SetBoxType(BoxType::kCustom);
  box->SetBorderColor(gfx::Color{1, 0, 0, 1});
  auto line = std::make_shared<Box>(gfx::Rect(10, 90, 100, 5));
  line->SetBoxType(BoxType::kSeparator);
  window_->ContentView()->SetFlipped(true);
  window_->ContentView()->AddSubview(box);
  window_->ContentView()->AddSubview(line);
  gfx::Image image = window_->RenderContent();
  // The box starts at (10, 10), so these two samples lie on its top and left edges.
  EXPECT_EQ((gfx::Rgba8{255, 0, 0, 255}), Pixel(image, 50, 10));
  EXPECT_EQ((gfx::Rgba8{255, 0, 0, 255}), Pixel(image, 10, 40));
  EXPECT_NE(Pixel(image, 50, 40), Pixel(image, 50, 10));  // the inside is not bordered
  // y = 80 is bare background between the box, which ends at 70, and the separator, which starts
  // at 90.
  EXPECT_NE(Pixel(image, 50, 92), Pixel(image, 50, 80));  // the line across the separator

  // Without a border nothing is drawn at the edge.
  box->SetBorderType(BorderType::kNoBorder);
  image = window_->RenderContent();
  EXPECT_EQ(Pixel(image, 50, 40), Pixel(image, 50, 10));
}

TEST_F(SimpleViewsTest, BorderOnlyWhileThePointerIsInside) {
  auto button = std::make_shared<Button>(gfx::Rect(20, 20, 80, 24));
  button->SetTitle("");
  button->SetBezelStyle(BezelStyle::kRegularSquare);
  button->SetShowsBorderOnlyWhileMouseInside(true);
  window_->ContentView()->SetFlipped(true);
  window_->ContentView()->AddSubview(button);
  // Sampled above the button, which spans y 20 to 44.
  const gfx::Rgba8 background = Pixel(window_->RenderContent(), 60, 10);
  EXPECT_EQ(background, Pixel(window_->RenderContent(), 60, 30));
  PostMouseMove(*window_, WindowPointFromTopLeft(*window_, gfx::Point{60, 30}));
  runloop::Main().RunUntilIdle();
  EXPECT_TRUE(button->IsMouseInside());
  EXPECT_NE(background, Pixel(window_->RenderContent(), 60, 30));
  PostMouseMove(*window_, WindowPointFromTopLeft(*window_, gfx::Point{60, 100}));
  runloop::Main().RunUntilIdle();
  EXPECT_FALSE(button->IsMouseInside());
  EXPECT_EQ(background, Pixel(window_->RenderContent(), 60, 30));
}

TEST_F(SimpleViewsTest, ADisabledDefaultButtonLooksLikeAnyDisabledButton) {
  window_->ContentView()->SetFlipped(true);
  auto plain = std::make_shared<Button>(gfx::Rect(10, 20, 80, 24));
  auto byDefault = std::make_shared<Button>(gfx::Rect(100, 20, 80, 24));
  // Both buttons are set up alike, so x = 50 and x = 140 below are the same spot in each, 40
  // points from its left edge.
  for (const auto& button : {plain, byDefault}) {
    button->SetTitle("");
    button->SetBezelStyle(BezelStyle::kRounded);
    window_->ContentView()->AddSubview(button);
  }
  byDefault->SetKeyEquivalent("\r");
  // Enabled, the default button shows the accent colour.
  EXPECT_NE(Pixel(window_->RenderContent(), 50, 32), Pixel(window_->RenderContent(), 140, 32));
  plain->SetEnabled(false);
  byDefault->SetEnabled(false);
  EXPECT_EQ(Pixel(window_->RenderContent(), 50, 32), Pixel(window_->RenderContent(), 140, 32));
}

TEST_F(SimpleViewsTest, APressHighlightsUnlessTheHighlightMaskIsZero) {
  window_->ContentView()->SetFlipped(true);
  for (const int mask : {kPushInCellMask | kChangeGrayCellMask, 0}) {
    auto button = std::make_shared<Button>(gfx::Rect(20, 20, 80, 24));
    button->SetHighlightsBy(mask);
    window_->ContentView()->AddSubview(button);
    const gfx::Point inside = WindowPointFromTopLeft(*window_, gfx::Point{60, 30});
    PostMouseDown(*window_, inside);
    runloop::Main().RunUntilIdle();
    // Read between press and release, while the button is still held down.
    EXPECT_EQ(button->IsHighlighted(), mask != 0) << mask;
    PostMouseUp(*window_, inside);
    runloop::Main().RunUntilIdle();
    EXPECT_FALSE(button->IsHighlighted());
    // The next round's button takes the same frame, so this one must not stay beneath it.
    button->RemoveFromSuperview();
  }
}

TEST_F(SimpleViewsTest, AnImageShrinksToFitKeepingItsProportionsOnlyWhenAsked) {
  std::vector<uint8_t> red;
  for (int i = 0; i < 40 * 20; ++i)
    red.insert(red.end(), {255, 0, 0, 255});
  auto wide = std::make_shared<gfx::Image>(
      gfx::Image::FromPixels(red.data(), 40, 20, 40 * 4, gfx::Image::PixelFormat::kRgba8));
  window_->ContentView()->SetFlipped(true);
  auto button = std::make_shared<Button>(gfx::Rect(20, 20, 20, 20));
  button->SetBordered(false);
  button->SetBezelStyle(BezelStyle::kRegularSquare);
  button->SetImage(wide);
  button->SetImagePosition(ImagePosition::kImageOnly);
  window_->ContentView()->AddSubview(button);
  const gfx::Rgba8 kRed{255, 0, 0, 255};
  // At its own size the picture covers the button's height; shrunk to the width it is a band
  // through the middle.
  EXPECT_EQ(Pixel(window_->RenderContent(), 30, 23), kRed);
  // Halved to 20 by 10, the picture covers y 25 to 35: 23 falls above the band and 30 inside it.
  button->SetImageScaling(ImageScaling::kProportionallyDown);
  EXPECT_NE(Pixel(window_->RenderContent(), 30, 23), kRed);
  EXPECT_EQ(Pixel(window_->RenderContent(), 30, 30), kRed);
}

// A bar set many times a second redraws only when its filled length moves by a quarter point.
TEST(ProgressIndicatorTest, RedrawsWhenTheFilledLengthChanges) {
  const auto bar = std::make_shared<ProgressIndicator>(gfx::Rect(0, 0, 100, 10));
  struct Step {
    double value;
    bool redrawn;
  };
  // With one point per unit, 50.1 moves the filled length by 0.1, too little; 50.3 is 0.3 from the
  // length last redrawn, though just 0.2 from the previous value. 150 fills the bar to its end,
  // and 200 cannot fill it further.
  const Step steps[] = {{50, true}, {50.1, false}, {50.3, true}, {150, true}, {200, false}};
  for (const Step& step : steps) {
    // Cleared before each step, so the flag read afterwards comes from that step's value alone.
    bar->SetNeedsDisplay(false);
    bar->SetDoubleValue(step.value);
    EXPECT_EQ(bar->NeedsDisplay(), step.redrawn) << step.value;
  }
  bar->SetNeedsDisplay(false);
  bar->SetMaxValue(200);
  EXPECT_TRUE(bar->NeedsDisplay());
}

}  // namespace
}  // namespace appkit
