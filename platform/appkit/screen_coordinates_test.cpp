/*
 * Checks the conversions between screen points and desktop pixels, the fitting of rectangles, and
 * how windows and the main screen follow the screen list. Most tests install a layout with
 * Screen::SetScreens, then compare converted values with ones worked out by hand or convert there
 * and back. The list is global and stays as the last test left it, so a test that does not set its
 * own starts with whatever ran before.
 */
#include "platform/appkit/screen_coordinates.h"

#include <gtest/gtest.h>

#include "platform/appkit/application.h"
#include "platform/appkit/window.h"
#include "platform/appkit/window_delegate.h"

namespace appkit {
namespace {

// The primary 1920 x 1080 screen at scale 1 and a 1280 x 1024 screen at scale 2 on its left.
void TwoScreens() {
  // The primary's visible frame is 1080 - 25 = 1055 high, leaving out the menu bar. The left
  // screen passes an empty one, which stands for its whole frame.
  Screen::SetScreens({{gfx::Rect(0, 0, 1920, 1080), gfx::Rect(0, 0, 1920, 1055), 1.0, 1, 0},
                      {gfx::Rect(-1280, 0, 1280, 1024), gfx::Rect(), 2.0, 2, 0}});
}

TEST(ScreenCoordinatesTest, WindowOnTheLeftScreenHasNegativeDesktopX) {
  TwoScreens();
  // The left screen doubles everything: x is -1000 * 2 = -2000, and the title bar adds 28 points,
  // so the height is (300 + 28) * 2 = 656.
  auto window = std::make_shared<Window>(gfx::Rect(-1000, 200, 400, 300), kWindowStyleTitled);
  ASSERT_EQ(window->GetScreen(), Screen::Screens()[1].get());
  EXPECT_EQ(window->BackingScaleFactor(), 2.0);
  gfx::Rect px = ScreenRectToDesktopPixels(window->GetScreen(), window->Frame());
  EXPECT_EQ(px.X(), -2000);
  EXPECT_EQ(px.Width(), 800);   // 400 points at scale 2
  EXPECT_EQ(px.Height(), 656);  // 300 + title bar, doubled
  // y counts down from the primary screen's top.
  EXPECT_EQ(px.Y(), (1080 - window->Frame().MaxY()) * 2);

  auto onPrimary = std::make_shared<Window>(gfx::Rect(100, 100, 400, 300), kWindowStyleTitled);
  gfx::Rect p = ScreenRectToDesktopPixels(nullptr, onPrimary->Frame());
  EXPECT_EQ(p, gfx::Rect(100, 1080 - onPrimary->Frame().MaxY(), 400, 328));
}

TEST(ScreenCoordinatesTest, PointPixelPointRoundTripsExactly) {
  struct Layout {
    const char* name;
    std::vector<Screen::Config> screens;
    std::vector<gfx::Point> points;
  };
  // The coordinates are binary fractions and the scales powers of two, so no rounding gets in the
  // way of an exact comparison. In the second layout (2500.5, 400.25) becomes pixels (3081,
  // 1359.5), and back it is 1920 + 1161 / 2 and 1080 - 1359.5 / 2. In the third, (10, -10) becomes
  // (10, 1810), past the primary's 1800 pixel rows.
  const Layout layouts[] = {
      {"left at scale 2",
       {{gfx::Rect(0, 0, 1920, 1080), {}, 1.0}, {gfx::Rect(-1280, 0, 1280, 1024), {}, 2.0}},
       {{-1000.25, 300.5}, {-1280, 0}, {-0.5, 1023.5}, {0, 0}, {1919.5, 1079.5}, {960.75, 3.25}}},
      {"right at scale 2",
       {{gfx::Rect(0, 0, 1920, 1080), {}, 1.0}, {gfx::Rect(1920, -200, 1280, 1024), {}, 2.0}},
       {{1920, -200}, {2500.5, 400.25}, {3199.5, 823.5}, {100, 100}}},
      {"below at scale 2 under a scale-2 primary",
       {{gfx::Rect(0, 0, 1440, 900), {}, 2.0}, {gfx::Rect(0, -800, 1280, 800), {}, 1.0}},
       {{10, -10}, {1279.5, -799.5}, {720.25, 450.75}}},
  };
  for (const Layout& layout : layouts) {
    Screen::SetScreens(layout.screens);
    for (gfx::Point p : layout.points) {
      gfx::Point px = ScreenPointToDesktopPixels(p);
      EXPECT_EQ(DesktopPixelsToScreenPoint(px), p) << layout.name << " " << p.x << "," << p.y;
    }
    // A rectangle that lies on one screen comes back on that screen.
    for (const auto& screen : Screen::Screens()) {
      gfx::Rect r(screen->Frame().X() + 10.5, screen->Frame().Y() + 20, 100, 50.5);
      // Reset for each screen, so that a match proves this call wrote the pointer.
      Screen* found = nullptr;
      EXPECT_EQ(DesktopPixelsToScreenRect(ScreenRectToDesktopPixels(screen.get(), r), &found), r)
          << layout.name;
      EXPECT_EQ(found, screen.get()) << layout.name;
    }
  }
}

TEST(ScreenCoordinatesTest, ScreensNeverOverlapInDesktopPixels) {
  TwoScreens();
  gfx::Rect primary = ScreenRectToDesktopPixels(Screen::Primary(), Screen::Primary()->Frame());
  gfx::Rect left =
      ScreenRectToDesktopPixels(Screen::Screens()[1].get(), Screen::Screens()[1]->Frame());
  EXPECT_EQ(primary, gfx::Rect(0, 0, 1920, 1080));
  // -1280 * 2 + 2560 = 0: the left screen ends exactly where the primary begins, and the shared
  // edge must not count as an overlap.
  EXPECT_EQ(left.MaxX(), 0);
  EXPECT_EQ(left.Width(), 2560);
  EXPECT_FALSE(primary.Intersects(left));
}

TEST(ScreenCoordinatesTest, FitRectOnScreensKeepsARectangleOnTheScreenItMostlyCovers) {
  TwoScreens();
  // In the second case the origin is held to 1920 - 400 = 1520 and 1055 - 300 = 755. In the fourth
  // the size is first cut to 1920 x 1055, which leaves (0, 0) as the only origin. The last expects
  // the primary as main screen, so no window may be key at this point.
  struct Case {
    gfx::Rect in;
    gfx::Rect out;
  } cases[] = {
      {{100, 100, 400, 300}, {100, 100, 400, 300}},     // already on the primary: unchanged
      {{1800, 900, 400, 300}, {1520, 755, 400, 300}},   // over the primary's top right
      {{-1400, -50, 400, 300}, {-1280, 0, 400, 300}},   // off the left screen's bottom left
      {{-100, 100, 2500, 1200}, {0, 0, 1920, 1055}},    // larger than the primary's frame
      {{5000, 5000, 100, 100}, {1820, 955, 100, 100}},  // on no screen: the main screen
  };
  for (const Case& c : cases)
    EXPECT_EQ(FitRectOnScreens(c.in), c.out) << c.in.X() << "," << c.in.Y();
  Screen::SetScreens({});
  EXPECT_EQ(FitRectOnScreens(gfx::Rect(5, 6, 7, 8)), gfx::Rect(5, 6, 7, 8));
}

TEST(ScreenCoordinatesTest, NoScreensGiveZeros) {
  Screen::SetScreens({});
  EXPECT_EQ(Screen::Primary(), nullptr);
  EXPECT_EQ(ScreenRectToDesktopPixels(nullptr, gfx::Rect(1, 2, 3, 4)), gfx::Rect());
  // A non-null marker that is not dereferenced: it shows that the early return for an empty list
  // still writes null through the pointer.
  Screen* found = reinterpret_cast<Screen*>(1);
  EXPECT_EQ(DesktopPixelsToScreenRect(gfx::Rect(1, 2, 3, 4), &found), gfx::Rect());
  EXPECT_EQ(found, nullptr);
  auto window = std::make_shared<Window>(gfx::Rect(0, 0, 100, 100), kWindowStyleTitled);
  EXPECT_EQ(window->BackingScaleFactor(), 1.0);  // never below 1, even without a display
}

TEST(ScreenCoordinatesTest, MainScreenFollowsTheKeyWindowAndPrimaryStaysFirst) {
  TwoScreens();
  EXPECT_EQ(Screen::Main(), Screen::Primary());
  auto window = std::make_shared<Window>(gfx::Rect(-900, 100, 300, 200), kWindowStyleTitled);
  // Becoming key is what moves the main screen to the left one; the primary depends only on the
  // order of the list.
  window->MakeKeyAndOrderFront();
  EXPECT_EQ(Screen::Main(), Screen::Screens()[1].get());
  EXPECT_EQ(Screen::Primary(), Screen::Screens()[0].get());
  EXPECT_EQ(Screen::Screens()[1]->DisplayNumber(), 2u);
}

TEST(ScreenCoordinatesTest, ChangingScreensUpdatesWindowScales) {
  struct Recorder : WindowDelegate {
    std::vector<double> oldScales;
    void WindowDidChangeBackingProperties(Window&, double old) override {
      oldScales.push_back(old);
    }
  } recorder;
  // The window has to start at scale 1 for the old value expected below; the default list and
  // TwoScreens both give that.
  auto window = std::make_shared<Window>(gfx::Rect(100, 100, 200, 200), kWindowStyleTitled);
  window->SetDelegate(&recorder);
  Screen::SetScreens({{gfx::Rect(0, 0, 1440, 900), {}, 2.0}});
  EXPECT_EQ(window->BackingScaleFactor(), 2.0);
  Screen::SetScreens({{gfx::Rect(0, 0, 1440, 900), {}, 2.0}});  // same scale: no call
  ASSERT_EQ(recorder.oldScales.size(), 1u);
  EXPECT_EQ(recorder.oldScales[0], 1.0);
  // The recorder is a local object, so the window must let go of it before the test ends, in case
  // something else still holds the window.
  window->SetDelegate(nullptr);
}

}  // namespace
}  // namespace appkit
