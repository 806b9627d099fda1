/*
 * Checks how a tooltip panel picks its place around a point or control, when it shows and hides,
 * how its content view measures and draws itself, and how a window's bubble tip ends up in such a
 * panel. The fixture gives its tests one 1920 x 1080 screen, a key parent window and a hidden
 * bubble tip attached to it; the tests move or show the tip and compare its place, point and
 * frame. The view tests need no window and call relayout before they read a frame. Screens, run
 * loop and installed services are shared state, so they are put back after use.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>

#include "gui/byid/control_creation.h"
#include "gui/messages/bubble_tips.h"
#include "gui/tooltip/tooltip_bubble_tips.h"
#include "gui/tooltip/tooltip_impl.h"
#include "gui/tooltip/tooltip_view.h"
#include "platform/appkit/application.h"
#include "platform/appkit/event_injection.h"
#include "platform/appkit/panel.h"
#include "platform/appkit/screen.h"
#include "platform/appkit/screen_coordinates.h"
#include "platform/appkit/text_field.h"
#include "platform/appkit/window.h"
#include "platform/graphics/font.h"
#include "platform/graphics/text_layout.h"
#include "platform/runloop/run_loop.h"
#include "platform/testing/scoped_restore.h"
#include "tests/support/recording_window_for_testing.h"

namespace {

// Screen coordinates run upwards from the lower left corner, so a y near 0 leaves no room below a
// point.
constexpr gfx::Rect kMainScreen(0, 0, 1920, 1080);

// Counts the presses that reach it and passes none on, so a test can tell whether a click was
// swallowed on its way to the window.
class ClickCountingView : public appkit::View {
 public:
  void MouseDown(const appkit::Event&) override { ++clicks; }
  int clicks = 0;
};
// Long enough to need more than one line at the view's default text width of 290 points.
constexpr char kLongText[] =
    "Only digits can be typed here: the value is a number of seconds from the start of the "
    "recording, and letters or signs are refused as you type them.";

class TooltipTest : public ::testing::Test {
 protected:
  // The screen comes first, since the tip's places are worked out against it. The tip is hidden
  // once attached, so that tests start with no tip in sight.
  void SetUp() override {
    appkit::Screen::SetScreens({{kMainScreen, {}, 1.0}});
    parent_ =
        std::make_shared<appkit::Window>(gfx::Rect(300, 300, 400, 300), appkit::kWindowStyleTitled);
    parent_->SetContentView(std::make_shared<appkit::View>());
    parent_->MakeKeyAndOrderFront();
    tip_ = std::make_shared<LCocoaTooltipImpl>("Digits only", true);
    parent_->AddChildWindow(tip_.get());
    tip_->hide();
  }
  // The tip goes before its parent closes. Tests change the run loop and the screens, and the next
  // test would otherwise inherit both.
  void TearDown() override {
    tip_.reset();
    parent_->Close();
    runloop::Main().ResetForTesting();
    appkit::Screen::SetScreens({{kMainScreen, {}, 1.0}});
  }
  // Posted clicks and elapsed timers are handled by the loop, so tests call this before they look
  // at the result.
  static void Run() { runloop::Main().RunUntilIdle(); }

  std::shared_ptr<appkit::Window> parent_;
  std::shared_ptr<LCocoaTooltipImpl> tip_;
};

TEST_F(TooltipTest, PlacesAreTriedInOrderWithPlaceZeroAsFallBack) {
  appkit::Screen::SetScreens({{kMainScreen, {}, 1.0}, {gfx::Rect(1920, 0, 1280, 1024), {}, 1.0}});
  LCocoaTooltipView* view = tip_->tooltipView();
  const double corner = view->sizeWithTopLeftArrow().width;
  const double centred = view->sizeWithTopArrow().width;
  // The cases at 1920 - centred / 2 - 1 need this: a centred tip then ends at 1919 and fits, while
  // a corner tip starting at the point must run past 1920. With a centred width of 80 the point is
  // 1879, and a corner tip wider than 41 sticks out.
  ASSERT_GT(corner, centred / 2 + 1);
  struct Case {
    double x, y;
    uint32_t startPlace, place;
  } cases[] = {
      {500, 500, kPlaceBelowRight, kPlaceBelowRight},
      {500, 500, kPlaceAbove, kPlaceAbove},  // the current place is kept while it fits
      {1920 - centred / 2 - 1, 500, kPlaceBelowRight, kPlaceBelow},
      {1919, 500, kPlaceBelowRight, kPlaceBelowLeft},
      {500, 2, kPlaceBelowRight, kPlaceAboveRight},
      {1920 - centred / 2 - 1, 2, kPlaceBelowRight, kPlaceAbove},
      {1919, 2, kPlaceBelowRight, kPlaceAboveLeft},
      {2500, 500, kPlaceAbove, kPlaceBelowRight},  // on the second screen nothing fits
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.x << "," << c.y);
    // Set for each case, or the place left by the case before would decide where the search
    // begins.
    tip_->setTooltipPlace(c.startPlace);
    tip_->moveToScreenPoint(gfx::Point{c.x, c.y});
    EXPECT_EQ(c.place, tip_->getTooltipPlace());
    // The arrow must follow the place, and the frame must match offsetTooltipRect for the size the
    // view has after the move, so the size is read only now.
    EXPECT_EQ(LCocoaTooltipImpl::getArrowSideFor(c.place), view->getArrowSide());
    const gfx::Size size = view->getSize();
    EXPECT_EQ(tip_->offsetTooltipRect(gfx::Rect(gfx::Point{c.x, c.y}, size)), tip_->Frame());
  }
  // Place 0 stands below the point, to its right.
  tip_->setTooltipPlace(kPlaceBelowRight);
  tip_->moveToScreenPoint(gfx::Point{500, 500});
  EXPECT_EQ(500, tip_->Frame().X());
  EXPECT_EQ(500, tip_->Frame().MaxY());
  // A pixel position goes through the desktop conversion (y down from the top).
  tip_->moveToScreenPixel(gfx::Point{500, 580});
  EXPECT_EQ(500, tip_->point().x);
  // Pixel row 580 counted from the top spans 499 to 500 counted from the bottom, and its lower
  // edge is taken: 1080 - 580 - 1 = 499.
  EXPECT_EQ(1080 - 581, tip_->point().y);
}

TEST_F(TooltipTest, APointOffEveryScreenGivesATipMovedOntoTheScreen) {
  // Leaves 40 points free at the bottom and 40 at the top (40 + 1000 = 1040 of 1080), so a tip
  // kept merely inside the full screen would fail.
  const gfx::Rect visible(0, 40, 1920, 1000);
  appkit::Screen::SetScreens({{kMainScreen, visible, 1.0}});
  const gfx::Point cases[] = {{792, -1300}, {792, 5000}, {-400, 500}, {4000, 500}, {-50, -50}};
  for (const gfx::Point& point : cases) {
    SCOPED_TRACE(testing::Message() << point.x << "," << point.y);
    tip_->moveToScreenPoint(point);
    EXPECT_TRUE(visible.ContainsRect(tip_->Frame()))
        << tip_->Frame().X() << "," << tip_->Frame().Y();
    // When no place fits, the choice falls back to place zero and the frame is shifted inside the
    // visible area.
    EXPECT_EQ(kPlaceBelowRight, tip_->getTooltipPlace());
  }
}

TEST_F(TooltipTest, MoveToControlTriesBelowAboveLeftRight) {
  // A borderless window over the whole screen lets the control's frame be read as screen
  // coordinates, which the expected points rely on.
  auto host = std::make_shared<appkit::Window>(kMainScreen, 0);
  host->SetContentView(std::make_shared<appkit::View>());
  auto control = std::make_shared<appkit::View>();
  host->ContentView()->AddSubview(control);
  // The point is the middle of the chosen side: the frame at 900, 500 gives x = 900 + 50 and y =
  // 500 below, and the one at y = 2 gives 2 + 20 = 22 above. The frames 1080 high rule out below
  // and above, which leaves the left, or the right where only 2 points remain at the left.
  struct Case {
    gfx::Rect frame;
    uint32_t place;
    gfx::Point point;
  } cases[] = {
      {{900, 500, 100, 20}, kPlaceBelow, {950, 500}},
      {{900, 2, 100, 20}, kPlaceAbove, {950, 22}},
      {{1500, 0, 100, 1080}, kPlaceLeft, {1500, 540}},
      {{2, 0, 100, 1080}, kPlaceRight, {102, 540}},
      // No side fits: at the centre, where the last place tried fits.
      {{0, 0, 1920, 1080}, kPlaceRight, {960, 540}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.frame.X() << "," << c.frame.Y());
    control->SetFrame(c.frame);
    tip_->moveToControl(control.get());
    EXPECT_EQ(c.place, tip_->getTooltipPlace());
    EXPECT_EQ(c.point, tip_->point());
    EXPECT_TRUE(kMainScreen.ContainsRect(tip_->Frame()));
  }
  // A point inside the control counts from the control's origin.
  control->SetFrame(gfx::Rect(700, 600, 50, 50));
  tip_->setTooltipPlace(kPlaceBelowRight);
  tip_->moveToPoint(gfx::Point{10, 5}, control.get());
  EXPECT_EQ((gfx::Point{710, 605}), tip_->point());
  host->Close();
}

TEST_F(TooltipTest, HidesAfterTenSecondsOnAClickAndWhenTheParentResignsKey) {
  // The clock is moved by hand, so the delay passes without waiting; the returned object is held
  // until the test ends.
  const ScopedRestore virtualClock = runloop::Main().UseVirtualClockForTesting(0);
  tip_->moveToScreenPoint(gfx::Point{500, 500});
  tip_->show();
  ASSERT_TRUE(tip_->isShown());
  EXPECT_TRUE(tip_->IsVisible());
  EXPECT_EQ(appkit::kPopUpMenuWindowLevel, tip_->Level());
  // One millisecond short of kShowMs the tip must still be there, and the next one takes it away,
  // which pins the delay exactly.
  runloop::Main().AdvanceClockForTesting(LCocoaTooltipImpl::kShowMs - 1);
  Run();
  EXPECT_TRUE(tip_->IsVisible());
  runloop::Main().AdvanceClockForTesting(1);
  Run();
  EXPECT_FALSE(tip_->isShown());
  EXPECT_FALSE(tip_->IsVisible());

  // A click in any of our windows hides it (here one that never becomes key, so that the
  // parent stays key), and still reaches that window.
  auto other = std::make_shared<appkit::Window>(gfx::Rect(900, 300, 200, 200), 0);
  auto clicked = std::make_shared<ClickCountingView>();
  other->SetContentView(clicked);
  other->OrderFront();
  tip_->show();
  ASSERT_TRUE(tip_->IsVisible());
  appkit::PostMouseClick(*other, gfx::Point{50, 50});
  Run();
  EXPECT_FALSE(tip_->IsVisible());
  EXPECT_TRUE(parent_->IsKeyWindow());
  EXPECT_EQ(1, clicked->clicks);

  // The parent stops being key: hidden.
  other =
      std::make_shared<appkit::Window>(gfx::Rect(900, 300, 200, 200), appkit::kWindowStyleTitled);
  other->SetContentView(std::make_shared<appkit::View>());
  tip_->show();
  ASSERT_TRUE(tip_->IsVisible());
  // No run loop turn follows: the tip has to be gone as soon as another window becomes key. The
  // titled style is what lets this window do so.
  other->MakeKeyWindow();
  EXPECT_FALSE(tip_->IsVisible());
  // Without a parent (or with a hidden one) show does nothing.
  parent_->RemoveChildWindow(tip_.get());
  tip_->show();
  EXPECT_FALSE(tip_->IsVisible());
  other->Close();
}

TEST_F(TooltipTest, ShowWaitsOutAnotherModalWindowUnlessTheParentFloats) {
  auto modal =
      std::make_shared<appkit::Window>(gfx::Rect(800, 200, 200, 100), appkit::kWindowStyleTitled);
  modal->SetContentView(std::make_shared<appkit::View>());
  // While this session runs, a tip of an ordinary window must stay out of sight; the parts below
  // try an ordinary parent, the modal window and a floating panel in turn.
  appkit::ModalSession session = appkit::Application::Shared().BeginModalSession(modal.get());
  tip_->show();
  EXPECT_FALSE(tip_->IsVisible());

  // A tip of the modal window itself shows.
  auto ownTip = std::make_shared<LCocoaTooltipImpl>("Digits only", true);
  modal->AddChildWindow(ownTip.get());
  ownTip->show();
  EXPECT_TRUE(ownTip->IsVisible());
  ownTip->hide();

  auto floating =
      std::make_shared<appkit::Panel>(gfx::Rect(100, 100, 200, 100), appkit::kWindowStyleTitled);
  floating->SetContentView(std::make_shared<appkit::View>());
  floating->SetFloatingPanel(true);
  floating->OrderFront();
  floating->AddChildWindow(tip_.get());
  // Hidden first, so that a visible tip below can only come from the show that follows.
  tip_->hide();
  tip_->show();
  EXPECT_TRUE(tip_->IsVisible());
  tip_->hide();
  appkit::Application::Shared().EndModalSession(session);
  floating->Close();
  modal->Close();
}

TEST(TooltipViewTest, TextWrapsAtTheMaximumWidth) {
  LCocoaTooltipView view(gfx::Rect(0, 0, 1, 1), kLongText, true);
  const gfx::Font font = view.textView()->EffectiveFont();
  // One line in the view's own font is the yardstick, so the test does not depend on a particular
  // font height.
  const double oneLine = gfx::TextLayout("Digits", font).Measure().height;
  const gfx::Size wrapped = view.sizeText();
  EXPECT_LE(wrapped.width, 290);
  // A width above 200 shows that lines are filled towards the limit, and a height above one and a
  // half lines shows that there are at least two.
  EXPECT_GT(wrapped.width, 200);
  EXPECT_GT(wrapped.height, 1.5 * oneLine);
  EXPECT_EQ(290, view.maxTextWidthPts());

  view.setMaxWidthPts(110);  // the text gets 110 less the margins
  EXPECT_EQ(100, view.maxTextWidthPts());
  EXPECT_LE(view.sizeText().width, 100);
  // The margins of 5 take up these 10 points by themselves, and the limit changes only for a width
  // above that.
  view.setMaxWidthPts(10);  // no room beside the margins: unchanged
  EXPECT_EQ(100, view.maxTextWidthPts());

  // The label placed by relayout wraps into as many lines as were measured.
  view.relayout();
  gfx::TextLayout label(kLongText, font);
  // The label is the text box less its margins, so its width should equal the measured one; a
  // narrower label could wrap into a further line that has no room.
  label.SetWidth(view.textView()->Frame().Width());
  EXPECT_EQ(view.sizeText().height, std::ceil(label.Measure().height));
  EXPECT_EQ(gfx::Size{}, LCocoaTooltipView().sizeText());
  EXPECT_EQ(gfx::Size{}, LCocoaTooltipView().getSize());
}

TEST(TooltipViewTest, ArrowRoomPerSideAndNoneForAPlainView) {
  LCocoaTooltipView bubble(gfx::Rect(0, 0, 1, 1), "Digits only", true);
  LCocoaTooltipView plain(gfx::Rect(0, 0, 1, 1), "Digits only", false);
  EXPECT_EQ(kArrowTop, bubble.getArrowSide());
  const gfx::Size box = bubble.sizeTextContainer();
  EXPECT_EQ(bubble.sizeText().width + 10, box.width);
  // The bubble's arrow length: a side arrow adds it to one dimension, a corner arrow to both. The
  // text box moves only for room at the top or left, because the view's origin is its top left
  // corner.
  const double a = 7;
  struct Case {
    uint32_t side;
    gfx::Size size;
    gfx::Point textOrigin;
  } cases[] = {
      {kArrowNone, box, {0, 0}},
      {kArrowTop, {box.width, box.height + a}, {0, a}},
      {kArrowTopRight, {box.width + a, box.height + a}, {0, a}},
      {kArrowTopLeft, {box.width + a, box.height + a}, {a, a}},
      {kArrowBottom, {box.width, box.height + a}, {0, 0}},
      {kArrowBottomRight, {box.width + a, box.height + a}, {0, 0}},
      {kArrowBottomLeft, {box.width + a, box.height + a}, {a, 0}},
      {kArrowLeft, {box.width + a, box.height}, {a, 0}},
      {kArrowRight, {box.width + a, box.height}, {0, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.side);
    bubble.setArrowSide(c.side);
    bubble.relayout();
    EXPECT_EQ(c.size, bubble.Frame().size);
    EXPECT_EQ(c.textOrigin, bubble.textBox().origin);
    // A plain view stores the side too, but its arrow size is 0, so nothing moves.
    plain.setArrowSide(c.side);
    plain.relayout();
    EXPECT_EQ(plain.sizeTextContainer(), plain.Frame().size);
    EXPECT_EQ(gfx::Point{}, plain.textBox().origin);
  }
  EXPECT_EQ(bubble.sizeWithTopLeftArrow(), bubble.sizeWithBottomRightArrow());
  EXPECT_EQ(bubble.sizeWithLeftArrow(), bubble.sizeWithRightArrow());
  // The plain margin is 2 on every side.
  EXPECT_EQ(plain.sizeText().width + 4, plain.sizeTextContainer().width);
}

TEST_F(TooltipTest, BubbleDrawsItsArrowOnATransparentPanel) {
  // A tip centred below its point has the arrow in the middle of the top edge, which the pixel
  // positions below count on; the assert stops the test if another place was chosen.
  tip_->setTooltipPlace(kPlaceBelow);
  tip_->moveToScreenPoint(gfx::Point{800, 800});
  ASSERT_EQ(kPlaceBelow, tip_->getTooltipPlace());
  EXPECT_FALSE(tip_->IsOpaque());
  EXPECT_TRUE(tip_->IgnoresMouseEvents());
  const gfx::Image picture = tip_->RenderContent();
  const gfx::Rect box = tip_->tooltipView()->textBox();
  const int midX = static_cast<int>(box.X() + box.Width() / 2);
  auto at = [&](double x, double y) {
    return picture.PixelAt(static_cast<int>(x), static_cast<int>(y));
  };
  EXPECT_EQ(0, at(1, 1).a);                       // beside the arrow: transparent
  EXPECT_EQ(255, at(midX, box.Y() - 2).a);        // the arrow, above the box
  // 0.92157 x 255 rounds to 235, and 3 points in is still within the margin of 5.
  EXPECT_EQ(235, at(box.X() + 3, box.MidY()).r);  // the grey box (0.92157), left of the text
  EXPECT_EQ(0, at(midX - 10, box.Y() - 6).a);     // the arrow narrows towards its tip
}

}  // namespace

TEST(TooltipBubbleTipsTest, WindowBubbleTipsShowTheBubblePanel) {
  // Has to come before ShowBubbleTip, which gets its panel through the installed services. The
  // last line takes them out again, so that later tests do not inherit them.
  InstallTooltipBubbleTips();
  tarvel::test::RecordingWindow window;
  window.CreateNativeWindow(400, 300, appkit::kWindowStyleTitled, false, nullptr);
  window.Show(2, true);
  window.window->MakeKeyAndOrderFront();
  CreatePushButton(&window, 5, "Record", 150, 100, 80, 21);

  // A control's point, in desktop pixels, is where the tip points.
  const gfx::Point at = LWindow::GetControlScreenRect(&window, window.GetControlView(5), {40, 10});
  appkit::View* button = window.GetControlView(5);
  const double scale = window.BackingScale();
  // The offset 40, 10 is in pixels and is divided by the backing scale before the view converts
  // it: at a scale of 2 it is the point 20, 5.
  EXPECT_EQ(appkit::ScreenPointToDesktopPixels(button->GetWindow()->ConvertPointToScreen(
                button->ConvertPointToView(gfx::Point{40 / scale, 10 / scale}, nullptr))),
            at);
  LWindow::ShowBubbleTip(&window, &window.bubbleTip, "Starts recording", static_cast<int>(at.x),
                         static_cast<int>(at.y));
  ASSERT_NE(nullptr, window.bubbleTip.tooltip);
  auto* panel = static_cast<LBubbleTipPanel*>(window.bubbleTip.tooltip);
  auto* tip = static_cast<LCocoaTooltipImpl*>(panel->NativeWindow());
  // Confirms the class that the cast above took for granted.
  EXPECT_STREQ("LCocoaTooltipImpl", tip->ClassName());
  EXPECT_EQ(window.window.get(), tip->ParentWindow());
  EXPECT_TRUE(tip->IsVisible());
  EXPECT_FALSE(tip->tooltipView()->isBubble()) << "the plain tooltip shape";
  EXPECT_EQ("Starts recording", tip->tooltipView()->text());
  // The pixel is converted as a 1 x 1 rectangle, so the tip points at that pixel's lower left
  // corner in screen points.
  EXPECT_EQ(appkit::DesktopPixelsToScreenRect(gfx::Rect(at, gfx::Size{1, 1}), nullptr).origin,
            tip->point());

  // Read before Destroy, because the tip must not be touched afterwards; the number still lets the
  // test ask whether the window is gone.
  const int number = tip->WindowNumber();
  window.Destroy();
  EXPECT_EQ(nullptr, window.bubbleTip.tooltip);
  EXPECT_EQ(nullptr, appkit::Application::Shared().WindowWithNumber(number));
  // Work still queued runs before the services are taken out.
  runloop::Main().RunUntilIdle();
  LBubbleTipServices::Install(nullptr);
}
