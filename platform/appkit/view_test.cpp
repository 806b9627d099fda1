/*
 * Checks how views route clicks, convert points, resize, redraw and track the pointer, both in
 * windows and in detached trees. Input is posted, not handed to a view, so a test posts events,
 * pumps the main run loop and then looks at what the recording views received. Geometry tests call
 * the views directly and check at once. The run loop, screens, cursor and notification centre are
 * reached through static calls, outside any one test.
 */
#include "platform/appkit/view.h"

#include <gtest/gtest.h>

#include "platform/appkit/application.h"
#include "platform/appkit/cursor.h"
#include "platform/appkit/event_injection.h"
#include "platform/appkit/notification_center.h"
#include "platform/appkit/screen.h"
#include "platform/appkit/window.h"
#include "platform/runloop/run_loop.h"
#include "tests/support/testing_views.h"

namespace appkit {
namespace {

// Runs the main run loop until it is idle, so that posted events are delivered and marked views
// drawn before the next check.
void Pump() {
  runloop::Main().RunUntilIdle();
}

// The parameter is the backing scale. Event positions are in points, so they must come out the
// same at each scale.
class ClickRoutingTest : public ::testing::TestWithParam<double> {};

TEST_P(ClickRoutingTest, LeftClickReachesNestedFlippedViewWithLocalCoordinates) {
  const double scale = GetParam();
  // The screen is set before the window is made, so that the window takes its scale from it.
  Screen::SetScreens({{gfx::Rect(0, 0, 1440, 900), gfx::Rect(), scale}});
  auto window = std::make_shared<Window>(gfx::Rect(100, 100, 400, 300),
                                         kWindowStyleTitled | kWindowStyleClosable);
  ASSERT_EQ(window->BackingScaleFactor(), scale);
  auto content = std::make_shared<RecordingView>(gfx::Rect(), /*flipped=*/true);
  window->SetContentView(content);
  auto outer = std::make_shared<RecordingView>(gfx::Rect(20, 30, 200, 150));
  auto inner = std::make_shared<RecordingView>(gfx::Rect(10, 15, 100, 80));
  auto covered = std::make_shared<RecordingView>(gfx::Rect(0, 0, 50, 50));   // behind `inner`
  auto hidden = std::make_shared<RecordingView>(gfx::Rect(0, 0, 200, 150));  // in front, hidden
  hidden->SetHidden(true);
  inner->acceptsFirstResponder = true;
  content->AddSubview(outer);
  outer->AddSubview(covered);
  outer->AddSubview(inner);
  outer->AddSubview(hidden);
  window->MakeKeyAndOrderFront();

  // 7 x 9 points into `inner`, measured from the content area's top-left corner.
  const gfx::Point at = WindowPointFromTopLeft(*window, {20 + 10 + 7, 30 + 15 + 9});
  // The point is (37, 54) from the content's top-left corner, thus (17, 24) in `outer`. That lies
  // within `covered` and `hidden` as well, so only subview order and the hidden flag make `inner`
  // the target.
  PostMouseClick(*window, at);
  Pump();

  ASSERT_EQ(inner->received.size(), 2u);
  EXPECT_EQ(inner->received[0].type, EventType::kLeftMouseDown);
  EXPECT_EQ(inner->received[0].local, (gfx::Point{7, 9}));
  EXPECT_EQ(inner->received[1].type, EventType::kLeftMouseUp);
  EXPECT_TRUE(outer->received.empty());
  EXPECT_TRUE(covered->received.empty());
  EXPECT_TRUE(hidden->received.empty());
  EXPECT_EQ(window->FirstResponder(), inner.get());
  // Device pixels of the view are its points times the backing scale.
  gfx::Rect px = inner->ConvertRectToBacking(gfx::Rect(inner->received[0].local, gfx::Size()));
  EXPECT_EQ(px.origin, (gfx::Point{7 * scale, 9 * scale}));
  EXPECT_EQ(inner->BackingScaleFactor(), scale);
}

INSTANTIATE_TEST_SUITE_P(Scales, ClickRoutingTest, ::testing::Values(1.0, 2.0));

TEST(ViewTest, ConversionsBetweenFlippedUnflippedAndScrolledViews) {
  auto window = std::make_shared<Window>(gfx::Rect(0, 0, 300, 200), kWindowStyleTitled);
  View* content = window->ContentView();  // unflipped
  auto flipped = std::make_shared<RecordingView>(gfx::Rect(10, 20, 100, 50), true);
  auto unflipped = std::make_shared<RecordingView>(gfx::Rect(5, 5, 40, 30), false);
  content->AddSubview(flipped);
  flipped->AddSubview(unflipped);

  // The flipped view's top-left corner is at window y = 20 + 50.
  EXPECT_EQ(flipped->ConvertPointToView({0, 0}, nullptr), (gfx::Point{10, 70}));
  EXPECT_EQ(flipped->ConvertPointFromView({10, 70}, nullptr), (gfx::Point{0, 0}));
  // The unflipped child's bottom-left corner sits 5 + 30 below the flipped parent's top.
  EXPECT_EQ(unflipped->ConvertPointToView({0, 0}, flipped.get()), (gfx::Point{5, 35}));
  EXPECT_EQ(unflipped->ConvertPointToView({0, 30}, flipped.get()), (gfx::Point{5, 5}));
  const gfx::Point p{3.25, 7.5};
  EXPECT_EQ(unflipped->ConvertPointFromView(unflipped->ConvertPointToView(p, content), content), p);
  EXPECT_EQ(unflipped->ConvertPointFromView(unflipped->ConvertPointToView(p, nullptr), nullptr), p);
  // The rectangle's lower edge is at y = 35 in the flipped parent and its upper edge at 25. The
  // origin is the corner with the smaller y, hence 25.
  EXPECT_EQ(unflipped->ConvertRectToView(gfx::Rect(0, 0, 10, 10), flipped.get()),
            gfx::Rect(5, 25, 10, 10));

  // Moving the bounds origin scrolls the content under the frame: the child, 5 points below the
  // top, moves up by 15 and now lies under the window point 1 point below the top.
  EXPECT_EQ(content->HitTest({16, 69}), flipped.get());
  flipped->SetBoundsOrigin({0, 15});
  EXPECT_EQ(flipped->ConvertPointToView({0, 15}, nullptr), (gfx::Point{10, 70}));
  EXPECT_EQ(content->HitTest({16, 69}), unflipped.get());
  // This point is 25 below the frame's top. Unscrolled it would fall in the child's range of 5 to
  // 35; with the origin at 15 it is local y = 40, past the child.
  EXPECT_EQ(content->HitTest({16, 45}), flipped.get());
}

// In the root's flipped coordinates a view includes its smaller edges and excludes its larger
// ones, so two views sharing an edge never both claim it. The tree is in no window: hit testing
// works without one.
TEST(ViewTest, HitTestEdgesBelongToOneViewOnly) {
  auto root = std::make_shared<View>(gfx::Rect(0, 0, 100, 100));
  root->SetFlipped(true);
  auto top = std::make_shared<View>(gfx::Rect(0, 0, 100, 50));
  auto bottom = std::make_shared<View>(gfx::Rect(0, 50, 100, 50));
  root->AddSubview(top);
  root->AddSubview(bottom);
  // The root has no superview, so it is hit-tested in unflipped coordinates: local y = 100 - y.
  EXPECT_EQ(root->HitTest({10, 50.5}), top.get());   // local 49.5
  EXPECT_EQ(root->HitTest({10, 50}), bottom.get());  // local 50: the edge belongs below
  EXPECT_EQ(root->HitTest({100, 10}), nullptr);      // right edge is outside
  EXPECT_EQ(root->HitTest({0, 100}), top.get());     // top edge of an unflipped frame is inside
  EXPECT_EQ(root->HitTest({0, 0}), nullptr);         // its bottom edge is not
}

// Growth is shared among the flexible parts in proportion to their old sizes. With both x margins
// flexible, 20 and 80, the extra 100 adds 20 on the left, so x becomes 40. With the lower margin
// and the height flexible, 10 and 40, the extra 60 splits into 12 and 48, giving y = 22 and height
// 88.
TEST(ViewTest, AutoresizingFollowsTheMask) {
  struct Case {
    uint32_t mask;
    gfx::Rect expected;
  };
  // The superview grows from 200 x 100 to 300 x 160; the child starts at (20, 10, 100, 40).
  const Case cases[] = {
      {kViewNotSizable, gfx::Rect(20, 10, 100, 40)},
      {kViewWidthSizable | kViewHeightSizable, gfx::Rect(20, 10, 200, 100)},
      {kViewMinXMargin, gfx::Rect(120, 10, 100, 40)},
      {kViewMinXMargin | kViewMaxXMargin, gfx::Rect(20 + 100 * 20 / 100.0, 10, 100, 40)},
      {kViewMaxYMargin, gfx::Rect(20, 10, 100, 40)},
      {kViewMinYMargin | kViewHeightSizable,
       gfx::Rect(20, 10 + 60 * 10 / 50.0, 100, 40 + 60 * 40 / 50.0)},
  };
  // Each case needs a new parent and child, because a resize changes the frames the next case
  // would start from.
  for (const Case& c : cases) {
    auto parent = std::make_shared<View>(gfx::Rect(0, 0, 200, 100));
    auto child = std::make_shared<View>(gfx::Rect(20, 10, 100, 40));
    child->SetAutoresizingMask(c.mask);
    parent->AddSubview(child);
    parent->SetFrameSize({300, 160});
    EXPECT_EQ(child->Frame(), c.expected) << c.mask;
  }
}

TEST(ViewTest, DrawingIsDeferredToTheRunLoopAndFrameChangesAreAnnounced) {
  auto window = std::make_shared<Window>(gfx::Rect(0, 0, 100, 100), kWindowStyleTitled);
  auto view = std::make_shared<RecordingView>(gfx::Rect(0, 0, 50, 50));
  window->ContentView()->AddSubview(view);
  window->OrderFront();
  Pump();
  const int drawn = view->DrawCountForTesting();
  EXPECT_GE(drawn, 1);

  view->SetNeedsDisplayInRect(gfx::Rect(5, 5, 10, 10));
  view->SetNeedsDisplayInRect(gfx::Rect(40, 40, 30, 30));  // clipped to the bounds
  EXPECT_TRUE(view->NeedsDisplay());
  ASSERT_EQ(view->InvalidRects().size(), 2u);
  EXPECT_EQ(view->InvalidRects()[1], gfx::Rect(40, 40, 10, 10));
  EXPECT_EQ(view->DrawCountForTesting(), drawn);  // nothing drawn yet
  Pump();
  // Two marked rectangles lead to one more DrawRect call, and drawing clears the marks.
  EXPECT_EQ(view->DrawCountForTesting(), drawn + 1);
  EXPECT_FALSE(view->NeedsDisplay());
  EXPECT_TRUE(view->InvalidRects().empty());

  int frameChanges = 0;
  ObserverId id = NotificationCenter::Default().AddObserver(
      kViewFrameDidChangeNotification, view.get(), [&](const Notification&) { ++frameChanges; });
  view->SetFrame(gfx::Rect(1, 1, 50, 50));
  view->SetFrame(gfx::Rect(1, 1, 50, 50));  // unchanged: no notification
  // The lambda refers to a local counter, so the observer has to go before the test ends. The move
  // after this must leave the count at 1.
  NotificationCenter::Default().RemoveObserver(id);
  view->SetFrame(gfx::Rect(2, 2, 50, 50));
  EXPECT_EQ(frameChanges, 1);
}

TEST(ViewTest, TreeOperationsKeepResponderReferencesSafe) {
  auto window = std::make_shared<Window>(gfx::Rect(0, 0, 100, 100), kWindowStyleTitled);
  auto group = std::make_shared<View>(gfx::Rect(0, 0, 80, 80));
  auto field = std::make_shared<RecordingView>(gfx::Rect(0, 0, 20, 20));
  field->acceptsFirstResponder = true;
  field->SetTag(7);
  group->AddSubview(field);
  window->ContentView()->AddSubview(group);
  EXPECT_EQ(window->ContentView()->ViewWithTag(7), field.get());
  EXPECT_EQ(field->GetWindow(), window.get());
  ASSERT_TRUE(window->MakeFirstResponder(field.get()));

  // Either call would close a loop in the tree: the shared pointers would keep the views alive for
  // good, and recursive walks such as ViewWithTag would not end. Both are ignored.
  group->AddSubview(group);  // a view cannot hold itself
  field->AddSubview(group);  // nor an ancestor
  EXPECT_EQ(group->Superview(), window->ContentView());

  group->RemoveFromSuperview();
  // The focused view was inside the removed group, so the focus falls back to the window itself.
  // `field` stays alive through the test's own pointer.
  EXPECT_EQ(window->FirstResponder(), window.get());
  EXPECT_EQ(field->GetWindow(), nullptr);
  EXPECT_EQ(window->ContentView()->ViewWithTag(7), nullptr);

  // Ordering: below and above a sibling.
  auto a = std::make_shared<View>(), b = std::make_shared<View>(), c = std::make_shared<View>();
  // Index 0 is the rearmost view. The list goes from a to b, a and then to b, c, a; `group` is
  // already gone, so there are three.
  window->ContentView()->AddSubview(a);
  window->ContentView()->AddSubview(b, ViewOrdering::kBelow, a.get());
  window->ContentView()->AddSubview(c, ViewOrdering::kAbove, b.get());
  const auto& subs = window->ContentView()->Subviews();
  ASSERT_EQ(subs.size(), 3u);
  EXPECT_EQ(subs[0], b);
  EXPECT_EQ(subs[1], c);
  EXPECT_EQ(subs[2], a);
}

TEST(ViewTest, TrackingAreasReportEnterMoveAndExit) {
  auto window = std::make_shared<Window>(gfx::Rect(0, 0, 200, 200), kWindowStyleTitled);
  auto view = std::make_shared<RecordingView>(gfx::Rect(50, 50, 50, 50));
  window->ContentView()->AddSubview(view);
  // kTrackingInVisibleRect makes the area follow the view's visible rectangle, so the empty
  // rectangle passed here is not used.
  view->AddTrackingArea(
      std::make_shared<TrackingArea>(gfx::Rect(),
                                     kTrackingMouseEnteredAndExited | kTrackingMouseMoved |
                                         kTrackingActiveAlways | kTrackingInVisibleRect,
                                     view.get()));
  window->MakeKeyAndOrderFront();
  // The first move yields nothing, the second an enter and a move, the third a move and the fourth
  // an exit: four records in all.
  PostMouseMove(*window, {10, 10});
  PostMouseMove(*window, {60, 60});
  PostMouseMove(*window, {70, 70});
  PostMouseMove(*window, {150, 150});
  Pump();
  ASSERT_EQ(view->received.size(), 4u);
  EXPECT_EQ(view->received[0].type, EventType::kMouseEntered);
  EXPECT_EQ(view->received[1].type, EventType::kMouseMoved);  // the move that entered
  EXPECT_EQ(view->received[2].type, EventType::kMouseMoved);
  // The view spans 50 to 100 both ways and is flipped, so x = 70 - 50 and y = 100 - 70.
  EXPECT_EQ(view->received[2].local, (gfx::Point{20, 30}));
  EXPECT_EQ(view->received[3].type, EventType::kMouseExited);

  // The pointer going into another window takes it out of this one's areas.
  auto other = std::make_shared<Window>(gfx::Rect(500, 0, 100, 100), kWindowStyleTitled);
  other->OrderFront();
  PostMouseMove(*window, {60, 60});
  PostMouseMove(*other, {10, 10});
  Pump();
  EXPECT_EQ(view->Count(EventType::kMouseExited), 2);
}

class CursorView : public RecordingView {
 public:
  using RecordingView::RecordingView;
  void ResetCursorRects() override { AddCursorRect(Bounds(), Cursor::PointingHand()); }
};

TEST(ViewTest, CursorRectanglesSetTheCursorUnderThePointer) {
  auto window = std::make_shared<Window>(gfx::Rect(0, 0, 200, 200), kWindowStyleTitled);
  auto view = std::make_shared<CursorView>(gfx::Rect(0, 0, 50, 50));
  window->ContentView()->AddSubview(view);
  window->OrderFront();
  PostMouseMove(*window, {10, 10});
  Pump();
  EXPECT_EQ(Cursor::Current(), Cursor::PointingHand());
  PostMouseMove(*window, {100, 100});
  Pump();
  EXPECT_EQ(Cursor::Current(), Cursor::Arrow());

  // Hiding is counted: after two hides, one unhide leaves the cursor hidden and the second shows
  // it. The test ends with the cursor visible, as later tests share it.
  Cursor::Hide();
  Cursor::Hide();
  Cursor::Unhide();
  EXPECT_TRUE(Cursor::IsHidden());
  Cursor::Unhide();
  Cursor::Unhide();  // unbalanced: stays shown
  EXPECT_FALSE(Cursor::IsHidden());
}

}  // namespace
}  // namespace appkit
