/*
 * Checks how a scroll view shares its frame between border, scroller and content, and how
 * scrolling moves the clip view's bounds origin over the document. The first test is one sequence
 * on a single window: later steps start from the scroll position and scroller style that earlier
 * ones left, so reordering them changes the expected numbers. Wheel events are posted to the
 * window and take effect when the main run loop is drained. The second test builds a fresh window
 * for each border type, checks the layout arithmetic, then reads pixels from a rendered picture.
 */
#include "platform/appkit/scroll_view.h"

#include <gtest/gtest.h>

#include <vector>

#include "platform/appkit/event_injection.h"
#include "platform/appkit/notification_center.h"
#include "platform/appkit/window.h"
#include "platform/runloop/run_loop.h"

namespace appkit {
namespace {

TEST(ScrollViewTest, ContentSizeScrollingAndTheWheel) {
  auto window = std::make_shared<Window>(gfx::Rect(0, 0, 300, 300), kWindowStyleTitled);
  auto scroll = std::make_shared<ScrollView>(gfx::Rect(0, 0, 200, 100));
  // Narrower than the scroll view even beside a legacy scroller, but four times its height, so
  // just the vertical scroller is needed.
  auto document = std::make_shared<View>(gfx::Rect(0, 0, 180, 400));
  document->SetFlipped(true);
  window->ContentView()->AddSubview(scroll);
  scroll->SetHasVerticalScroller(true);
  scroll->SetHasHorizontalScroller(true);
  scroll->SetDocumentView(document);
  EXPECT_EQ(scroll->DocumentView(), document.get());
  EXPECT_TRUE(scroll->ContentView()->IsFlipped());  // follows the document
  EXPECT_TRUE(scroll->IsVerticalScrollerShown());
  EXPECT_FALSE(scroll->IsHorizontalScrollerShown());  // the document fits across
  const double w = ScrollView::ScrollerWidth(ControlSize::kRegular, ScrollerStyle::kLegacy);
  EXPECT_EQ(scroll->ContentSize(), (gfx::Size{200 - w, 100}));
  scroll->SetScrollerStyle(ScrollerStyle::kOverlay);
  EXPECT_EQ(scroll->ContentSize(), (gfx::Size{200, 100}));
  EXPECT_LT(ScrollView::ScrollerWidth(ControlSize::kSmall, ScrollerStyle::kOverlay), w);

  int boundsChanges = 0;
  ObserverId id = NotificationCenter::Default().AddObserver(
      kViewBoundsDidChangeNotification, scroll->ContentView(),
      [&](const Notification&) { ++boundsChanges; });
  ClipView* clip = scroll->ContentView();
  clip->ScrollToPoint({0, 120});
  // The clip view is 200 wide here, but the visible part stops at the document's 180.
  EXPECT_EQ(clip->DocumentVisibleRect(), gfx::Rect(0, 120, 180, 100));
  clip->ScrollToPoint({50, 1000});  // kept inside the document
  // The document's 400 less the 100 in view leaves 300 as the furthest y; across, 180 fits in 200,
  // so x stays 0.
  EXPECT_EQ(clip->Bounds().origin, (gfx::Point{0, 300}));
  EXPECT_EQ(boundsChanges, 2);
  // The callback captures a local by reference, so it must leave the shared centre before the test
  // returns.
  NotificationCenter::Default().RemoveObserver(id);
  clip->SetCopiesOnScroll(false);
  EXPECT_FALSE(clip->CopiesOnScroll());

  // A notch up without precise deltas scrolls one line towards the top; a precise delta scrolls
  // by itself. The wheel reaches the scroll view through the document's responder chain.
  window->OrderFront();
  PostScrollWheel(*window, {20, 50}, 0, 1);
  runloop::Main().RunUntilIdle();
  EXPECT_EQ(clip->Bounds().origin.y, 300 - ScrollView::kLineScroll);
  PostScrollWheel(*window, {20, 50}, 0, -4.5, /*precise=*/true);
  runloop::Main().RunUntilIdle();
  EXPECT_EQ(clip->Bounds().origin.y, 300 - ScrollView::kLineScroll + 4.5);

  // Growing the scroll view lays the clip view out again.
  scroll->SetScrollerStyle(ScrollerStyle::kLegacy);
  scroll->SetFrameSize({200, 500});
  // The document's 400 fits in 500, so even a legacy scroller is hidden, the clip view gets the
  // full 200 and the old offset is pulled back to 0.
  EXPECT_FALSE(scroll->IsVerticalScrollerShown());
  EXPECT_EQ(clip->Frame().size, (gfx::Size{200, 500}));
  EXPECT_EQ(clip->Bounds().origin.y, 0);
}

TEST(ScrollViewTest, ABorderIsDrawnRoundTheEdgeAndTakesItsRoomFromTheContent) {
  struct Case {
    BorderType type;
    double width;
  } cases[] = {
      {BorderType::kNoBorder, 0}, {BorderType::kLineBorder, 1}, {BorderType::kBezelBorder, 1}};
  const double w = ScrollView::ScrollerWidth(ControlSize::kRegular, ScrollerStyle::kLegacy);
  std::vector<gfx::Rgba8> edges;
  for (const Case& c : cases) {
    auto window = std::make_shared<Window>(gfx::Rect(0, 0, 300, 300), kWindowStyleTitled);
    auto scroll = std::make_shared<ScrollView>(gfx::Rect(10, 10, 200, 100));
    window->ContentView()->AddSubview(scroll);
    scroll->SetHasVerticalScroller(true);
    scroll->SetDocumentView(std::make_shared<View>(gfx::Rect(0, 0, 150, 400)));
    scroll->SetBorderType(c.type);
    const double b = c.width;
    EXPECT_EQ(scroll->BorderWidth(), b);
    // With a 1 point border this is 198 - w by 98: the border counts on both sides, the scroller
    // once.
    EXPECT_EQ(scroll->ContentSize(), (gfx::Size{200 - 2 * b - w, 100 - 2 * b}));
    EXPECT_EQ(scroll->ContentView()->Frame(), gfx::Rect(b, b, 200 - 2 * b - w, 100 - 2 * b));
    EXPECT_EQ(scroll->VerticalScroller()->Frame(), gfx::Rect(200 - b - w, b, w, 100 - 2 * b));

    // The left edge's middle pixel, and the window's background just outside.
    const gfx::Image picture = window->RenderContent();
    const double height = window->ContentRect().Height();
    const double scale = window->BackingScaleFactor();
    auto pixel = [&](gfx::Point local) {
      const gfx::Point at = scroll->ConvertPointToView(local, nullptr);
      // Window points count y from the bottom and picture rows from the top, hence height - at.y;
      // the scale turns points into pixels.
      return picture.PixelAt(static_cast<int>(at.x * scale),
                             static_cast<int>((height - at.y) * scale));
    };
    const gfx::Rgba8 outside = pixel({-3, 50});
    edges.push_back(pixel({0.5, 50}));
    EXPECT_EQ(c.type == BorderType::kNoBorder, edges.back() == outside) << static_cast<int>(c.type);
  }
  // A line is drawn in the control text colour, a bezel in a lighter grey.
  EXPECT_LT(edges[1].r, edges[2].r);
}

}  // namespace
}  // namespace appkit
