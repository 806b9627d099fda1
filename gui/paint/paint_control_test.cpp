/*
 * Checks paint controls against real views. The fixture opens a small titled window, and its tests
 * add a paint view under an id, attach a control to that id, then read either the events the
 * control recorded or pixels of the rendered content. Expected control sizes are the same numbers
 * as the view sizes in points, so they hold at a backing scale of 1. The controls are locals, so
 * they go out of scope before TearDown destroys the window. The bridge test works on a bare view
 * and calls the bridge directly.
 */
#include "gui/paint/paint_control.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "gui/binding/view_binding.h"
#include "gui/byid/control_creation.h"
#include "gui/controls/custom_scroll_view.h"
#include "gui/menus/cocoa_menu_impl.h"
#include "gui/paint/paint_context.h"
#include "gui/paint/paint_control_view.h"
#include "gui/paint/paint_surface_bridge.h"
#include "gui/views/mouse_capture.h"
#include "gui/views/view_category.h"
#include "gui/window/toolkit_services.h"
#include "gui/window/window_content_view.h"
#include "platform/appkit/cursor.h"
#include "platform/appkit/event_injection.h"
#include "platform/appkit/menu.h"
#include "platform/appkit/window.h"
#include "platform/graphics/canvas.h"
#include "platform/runloop/run_loop.h"
#include "tests/support/recording_window_for_testing.h"

namespace {

using tarvel::test::RecordingWindow;

// A paint control that fills itself with one colour and records what its view told it.
class SolidControl : public LPaintControl {
 public:
  // Fills the size the context reports, so a pixel that keeps the background shows that the view's
  // clipping, inset or opacity was at work, not a gap in the painting.
  void Paint(LPaintContext& context) override {
    int w = 0, h = 0;
    context.GetPixelSize(&w, &h);
    context.FillRect(0, 0, w, h, LGuiColorAlpha::FromBytes(0, 0, 255));
  }
  void OnShowHide(int shown) override { showHide.push_back(shown); }
  void OnSizeChanged() override { sizes.push_back({width, height}); }
  void OnCommand(uint32_t command, uint32_t) override { commands.push_back(command); }

  std::vector<int> showHide;
  std::vector<std::pair<int, int>> sizes;
  std::vector<uint32_t> commands;
};

// Owns one shown window per test. Run drains the main run loop, so queued window and event work is
// finished before the next check.
class PaintControlTest : public ::testing::Test {
 protected:
  void SetUp() override {
    window_.CreateNativeWindow(200, 120, appkit::kWindowStyleTitled, false, nullptr);
    window_.Show(0, true);
    Run();
  }
  void TearDown() override {
    window_.Destroy();
    Run();
  }
  void Run() { runloop::Main().RunUntilIdle(); }
  // Returns the view that is drawn into, whichever shape the options produce. With a scroller the
  // id belongs to the outer scroll container, so Attach finds the container by that id while the
  // test holds its document view. The coordinates are cut to whole points.
  LCocoaPaintControlImpl* AddPaintView(int id,
                                       const gfx::Rect& r,
                                       LPaintControlViewOptions o = {}) {
    appkit::View* v = LWindow::CreatePaintControlView(&window_, id, int(r.X()), int(r.Y()),
                                                      int(r.Width()), int(r.Height()), o);
    if (LCustomCocoaScrollView* scroll = AsCustomScrollView(v))
      return AsPaintControlView(scroll->DocumentView());
    return AsPaintControlView(v);
  }
  // The picture of the window's content at (x, y) in points.
  gfx::Rgba8 Pixel(int x, int y) { return window_.window->RenderContent().PixelAt(x, y); }

  RecordingWindow window_;
};

TEST_F(PaintControlTest, AttachBindsOnlyToItsKindOfView) {
  CreatePushButton(&window_, 5, "Not a paint view", 0, 0, 80, 21);
  LCocoaPaintControlImpl* plain = AddPaintView(6, gfx::Rect(0, 30, 50, 20));
  SolidControl control;
  control.Attach(&window_, 5);
  EXPECT_EQ(nullptr, control.GetBoundView());
  // The control was given a view of the wrong kind just before, so this also covers a failed
  // Attach leaving nothing behind to redraw.
  control.Invalidate();  // does nothing, unbound
  control.inScrollView = true;
  control.Attach(&window_, 6);  // a scrolling control needs a scroll container
  EXPECT_EQ(nullptr, control.GetBoundView());
  control.inScrollView = false;
  control.Attach(&window_, 6);
  EXPECT_EQ(plain, control.GetBoundView());
  EXPECT_EQ(&control, plain->paintControl());
  EXPECT_EQ(&control.mouseHandler, plain->mouseHandler());
  EXPECT_EQ(50, control.width);
  EXPECT_EQ(20, control.height);
  // Lets pending display work finish first, so that the flag checked next speaks for Invalidate
  // and not for the view's first drawing.
  Run();
  control.Invalidate();
  EXPECT_TRUE(plain->NeedsDisplay());

  // Takes the capture in the name of the control's own handler and view, so that Detach has
  // something to release. A capture left in place would point at a control that is no longer
  // bound.
  LCocoaMouseCaptureImpl::sharedMouseCapture().setCapture(&control.mouseHandler, plain);
  control.Detach();
  EXPECT_EQ(nullptr, LCocoaMouseCaptureImpl::sharedMouseCapture().getCapture());
  EXPECT_EQ(nullptr, plain->paintControl());
  EXPECT_EQ(nullptr, plain->mouseHandler());
  EXPECT_EQ(nullptr, control.GetBoundView());
}

TEST_F(PaintControlTest, AStripIs25PointsHighAndTakesAControl) {
  appkit::View* strip = CreatePaintControlStrip(&window_, 14, 10, 20, 150);
  ASSERT_NE(strip, nullptr);
  EXPECT_EQ(strip->Frame(), gfx::Rect(10, 20, 150, 25));
  EXPECT_EQ(window_.GetControlView(14), strip);
  SolidControl control;
  control.Attach(&window_, 14);
  EXPECT_EQ(static_cast<appkit::View*>(control.GetBoundView()), strip);
  // The height comes from the view's 25 points: 25 x 1 + 0.5, cut to 25.
  EXPECT_EQ(25, control.height);
}

TEST_F(PaintControlTest, TheDefaultCursorIsTheOneCurrentWhenItWasSetAndShowsOverTheView) {
  LCocoaPaintControlImpl* view = AddPaintView(15, gfx::Rect(20, 20, 60, 40));
  appkit::Cursor::PointingHand()->Set();
  SetDefaultCursor(view, true);
  // Makes the arrow current after the default was taken, so the pointing hand found later must
  // come from the view's cursor rectangle and not from the earlier Set.
  appkit::Cursor::Arrow()->Set();
  // The point (40, 30) lies inside the view, which spans 20 to 80 across and 20 to 60 down.
  appkit::PostMouseMove(*window_.window,
                        appkit::WindowPointFromTopLeft(*window_.window, gfx::Point(40, 30)));
  Run();
  ASSERT_EQ(1u, view->CursorRects().size());
  EXPECT_EQ(appkit::Cursor::Kind::kPointingHand, view->CursorRects()[0].cursor->GetKind());
  EXPECT_EQ(appkit::Cursor::Kind::kPointingHand, appkit::Cursor::Current()->GetKind());

  SetDefaultCursor(view, false);
  appkit::PostMouseMove(*window_.window,
                        appkit::WindowPointFromTopLeft(*window_.window, gfx::Point(41, 30)));
  Run();
  EXPECT_TRUE(view->CursorRects().empty());
}

TEST_F(PaintControlTest, ScrollingControlTakesTheScrollViewsFrameAndCommandsReachIt) {
  LPaintControlViewOptions options;
  options.verticalScroller = true;
  LCocoaPaintControlImpl* document = AddPaintView(7, gfx::Rect(10, 10, 120, 80), options);
  ASSERT_NE(nullptr, document);
  // The document differs from the 120 by 80 container in both directions, so the sizes expected
  // below can only come from the scroll view's frame.
  document->SetFrameSize(gfx::Size{300, 900});  // the document is larger than what shows
  SolidControl control;
  control.inScrollView = true;
  control.Attach(&window_, 7);
  ASSERT_NE(nullptr, control.GetBoundView());
  EXPECT_EQ(document, control.DrawingView());
  EXPECT_EQ(120, control.width);
  EXPECT_EQ(80, control.height);

  ASSERT_NE(nullptr, LPaintControlCommands::Installed());
  // The command is addressed to the scroll container, which is the bound view, and still has to
  // arrive at the control's OnCommand.
  EXPECT_TRUE(LPaintControlCommands::Installed()->DeliverCommand(control.GetBoundView(), 42, 0));
  // A pop-up menu the control opened hands it the chosen item's command.
  auto menu = appkit::Menu::Create("Pop-up");
  LCocoaMenuImpl::addItem(menu.get(), 43, "Choice");
  // The menu code is pointed at the control only while the action runs. It is cleared afterwards
  // because the control is a local of this test.
  LCocoaMenuImpl::setCurrentPopupMenuPaintControl(&control);
  menu->PerformActionForItemAtIndex(0);
  LCocoaMenuImpl::setCurrentPopupMenuPaintControl(nullptr);
  EXPECT_EQ((std::vector<uint32_t>{42, 43}), control.commands);

  // Destroying the window unbinds its paint controls.
  window_.Destroy();
  // The control outlives its window here, so its own destructor finds it already unbound. TearDown
  // calls Destroy again, which therefore has to accept a window that is already destroyed.
  Run();
  EXPECT_EQ(nullptr, control.GetBoundView());
}

// A scrolling control that marks the top-left corner of what it shows.
class ScrollingControl : public LPaintControl {
 public:
  // Only PaintContent is overridden, so the scroll translation under test is the one done by the
  // base class's Paint.
  void PaintContent(LPaintContext& context, int w, int h) override {
    visible = {w, h};
    context.FillRect(0, 0, 10, 10, LGuiColorAlpha::FromBytes(0, 0, 255));
  }
  std::pair<int, int> visible;
};

TEST_F(PaintControlTest, ScrolledPaintingShowsTheVisiblePartFromItsCorner) {
  LPaintControlViewOptions options;
  options.verticalScroller = true;
  LCocoaPaintControlImpl* document = AddPaintView(12, gfx::Rect(20, 20, 120, 80), options);
  document->SetFrameSize(gfx::Size{100, 900});
  ScrollingControl control;
  control.inScrollView = true;
  control.Attach(&window_, 12);
  auto* scroll = AsCustomScrollView(control.GetBoundView());
  ASSERT_TRUE(scroll->IsVerticalScrollerShown());
  // The mark is painted relative to the visible corner. If scrolling copied old pixels, the mark
  // would move along with them instead of staying in the corner.
  EXPECT_FALSE(scroll->ContentView()->CopiesOnScroll());
  // With the document scrolled down by 50, a square drawn at the document's own origin would be
  // out of sight. Pixel (22, 22) is two points in from the container's corner at (20, 20), so it
  // is blue only if the offset was applied.
  scroll->ContentView()->ScrollToPoint(gfx::Point{0, 50});
  EXPECT_EQ((gfx::Rgba8{0, 0, 255, 255}), Pixel(22, 22));  // the corner of the scroll view
  const int scroller = static_cast<int>(appkit::ScrollView::ScrollerWidth(
      appkit::ControlSize::kRegular, appkit::ScrollerStyle::kOverlay));
  // The width is the document's 100 less the scroller, and the height is the document's full 900.
  EXPECT_EQ((std::pair<int, int>{100 - scroller, 900}), control.visible);
}

TEST_F(PaintControlTest, HidingAndShowingTellTheControlAndSizeChangesReachIt) {
  LCocoaPaintControlImpl* view = AddPaintView(8, gfx::Rect(0, 0, 40, 30));
  SolidControl control;
  control.Attach(&window_, 8);
  view->SetHidden(true);
  view->SetHidden(false);
  EXPECT_EQ((std::vector<int>{0, 1}), control.showHide);
  // Changing the frame posts the notification the view observes, which updates the control without
  // a drawing pass. Only the last recorded size is checked, so earlier reports do not matter.
  view->SetFrameSize(gfx::Size{60, 30});
  ASSERT_FALSE(control.sizes.empty());
  EXPECT_EQ((std::pair<int, int>{60, 30}), control.sizes.back());
}

TEST_F(PaintControlTest, DimmedAndRoundedDrawingStaysInsideItsLimits) {
  LCocoaPaintControlImpl* view = AddPaintView(9, gfx::Rect(20, 20, 40, 30));
  SolidControl control;
  control.cornerRadius = 4;
  control.Attach(&window_, 9);
  // Sampled outside the view, which covers 20 to 60 across and 20 to 50 down, so it is the plain
  // window colour.
  const gfx::Rgba8 background = Pixel(10, 10);
  EXPECT_EQ((gfx::Rgba8{0, 0, 255, 255}), Pixel(40, 35));
  // Corners outside the rounded rectangle, and the one-pixel inset, are untouched.
  EXPECT_EQ(background, Pixel(20, 20));
  EXPECT_EQ(background, Pixel(21, 21));
  // This is the view's last pixel: 20 + 40 - 1 across and 20 + 30 - 1 down.
  EXPECT_EQ(background, Pixel(59, 49));
  // The middle of the top edge is far from the rounded corners, so only the inset can leave it
  // unpainted.
  EXPECT_EQ(background, Pixel(40, 20));  // the inset row

  control.dimsWhenDisabled = true;
  view->SetEnabled(false);
  const gfx::Rgba8 dimmed = Pixel(40, 35);
  // Half opacity mixes equal parts: a background blue of 236 gives (236 + 255) / 2 = 245. Red has
  // nothing added and simply halves. The tolerance of 2 absorbs rounding.
  EXPECT_NEAR((background.b + 255) / 2, dimmed.b, 2);
  EXPECT_NEAR(background.r / 2, dimmed.r, 2);
}

TEST_F(PaintControlTest, LayerImageIsDrawnAtItsAlphaAndTheSameImageIsNotCopiedAgain) {
  LPaintControlViewOptions options;
  options.layerBacked = true;
  LCocoaPaintControlImpl* view = AddPaintView(10, gfx::Rect(0, 0, 20, 20), options);
  gfx::Image red = gfx::Image::Create(20, 20);
  {
    gfx::Canvas canvas(red);
    canvas.SetFillColor(gfx::Color{1, 0, 0, 1});
    canvas.FillRect(gfx::Rect(0, 0, 20, 20));
  }
  auto picture = std::make_shared<const gfx::Image>(std::move(red));
  // Read before the picture is set, because the blend expected below needs the colour that lies
  // underneath.
  const gfx::Rgba8 background = Pixel(10, 10);
  view->updateLayerWithImage(picture, 20, 20, 128);
  const gfx::Image* copy = view->layerImage();
  ASSERT_NE(nullptr, copy);
  // The view must hold its own copy, and the equal pointer after the second call shows that the
  // copy was not made again.
  EXPECT_NE(picture.get(), copy);
  view->updateLayerWithImage(picture, 20, 20, 128);
  EXPECT_EQ(copy, view->layerImage());
  const gfx::Rgba8 drawn = Pixel(10, 10);
  // Alpha 128 leaves 127 parts of the background: a red of 236 becomes (236 x 127 + 255 x 128) /
  // 255 = 245, while green only keeps its 127 parts.
  EXPECT_NEAR((background.r * 127 + 255 * 128) / 255, drawn.r, 2);
  EXPECT_NEAR(background.g * 127 / 255, drawn.g, 2);

  // A view without a layer keeps no picture.
  LCocoaPaintControlImpl* flat = AddPaintView(11, gfx::Rect(30, 0, 20, 20));
  flat->updateLayerWithImage(picture, 20, 20, 255);
  EXPECT_EQ(nullptr, flat->layerImage());
}

// A control painting a view of its own (not a paint-control view) through the bridge.
class SizedControl : public SolidControl {
 public:
  void OnSize(int w, int h) override { onSize.push_back({w, h}); }
  std::vector<std::pair<int, int>> onSize;
};

// Follows the forced-refresh flag. The first frame change differs from the control's initial 0 by
// 0 and reports, the second is equal and stays silent, the requested one reports again, and after
// Draw the same size is silent once more.
TEST(PaintSurfaceBridgeTest, SizeChangesAndRefreshesReachTheControlAndDrawingPaintsIt) {
  appkit::View surface(gfx::Rect(0, 0, 30, 20));
  SizedControl control;
  LPaintSurfaceBridge bridge(&surface, &control);
  bridge.FrameChanged();
  bridge.FrameChanged();  // the same size again
  EXPECT_EQ((std::vector<std::pair<int, int>>{{30, 20}}), control.onSize);
  bridge.RequestRefresh();
  bridge.FrameChanged();
  EXPECT_EQ(2u, control.onSize.size());
  gfx::Image picture = gfx::Image::Create(30, 20);
  gfx::Canvas canvas(picture);
  bridge.Draw(canvas, surface.Bounds());
  // The bottom right pixel of the 30 by 20 picture, which is blue only if the painting reaches the
  // far edges.
  EXPECT_EQ((gfx::Rgba8{0, 0, 255, 255}), picture.PixelAt(29, 19));
  bridge.FrameChanged();  // drawing ended the forced refresh
  EXPECT_EQ(2u, control.onSize.size());
}

}  // namespace
