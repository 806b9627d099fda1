#include "platform/appkit/scroll_view.h"

#include <gtest/gtest.h>

#include "platform/appkit/event_injection.h"
#include "platform/appkit/notification_center.h"
#include "platform/appkit/window.h"
#include "platform/runloop/run_loop.h"

namespace appkit {
namespace {

TEST(ScrollViewTest, ContentSizeScrollingAndTheWheel) {
  auto window = std::make_shared<Window>(gfx::Rect(0, 0, 300, 300), kWindowStyleTitled);
  auto scroll = std::make_shared<ScrollView>(gfx::Rect(0, 0, 200, 100));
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
  EXPECT_EQ(clip->DocumentVisibleRect(), gfx::Rect(0, 120, 180, 100));
  clip->ScrollToPoint({50, 1000});  // kept inside the document
  EXPECT_EQ(clip->Bounds().origin, (gfx::Point{0, 300}));
  EXPECT_EQ(boundsChanges, 2);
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
  EXPECT_FALSE(scroll->IsVerticalScrollerShown());
  EXPECT_EQ(clip->Frame().size, (gfx::Size{200, 500}));
  EXPECT_EQ(clip->Bounds().origin.y, 0);
}

}  // namespace
}  // namespace appkit
