/*
 * Drives the notice bar through Paint and its mouse handlers on a real window and checks the
 * rectangles it records and the commands it sends. Each test shows contents, calls Draw so that
 * the hit rectangles exist, and then measures them or clicks at their midpoints. Expected
 * positions are worked out from the window's character sizes, so the tests don't depend on one
 * font or scale.
 */
#include "app/mainwindow/chrome/main_info_bar.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "gui/paint/paint_control_view.h"
#include "gui/window/window.h"
#include "platform/appkit/window.h"
#include "platform/runloop/run_loop.h"
#include "tests/support/paint_picture_for_testing.h"
#include "tests/support/recording_window_for_testing.h"

namespace {

using tarvel::test::PaintPicture;
using tarvel::test::RecordingWindow;

class MainInfoBarTest : public ::testing::Test {
 protected:
  void SetUp() override {
    window_.CreateNativeWindow(900, 200, appkit::kWindowStyleTitled, false, nullptr);
    window_.Show(0, true);
    // Lets pending window work finish before the character height is read.
    runloop::Main().RunUntilIdle();
    const double ch = window_.charHeightPixels;
    // The same rounding as Paint's `size`, so the strip is just as high as the layout assumes.
    const int strip = static_cast<int>(2.375 * ch + 0.5);
    LWindow::CreatePaintControlView(&window_, kInfoBarControlId, 0, 0, 800, strip,
                                    LPaintControlViewOptions{});
    // Attached once the control exists; TearDown detaches before it destroys the window, so the
    // bar isn't left tied to a destroyed one.
    bar_.Attach(&window_, kInfoBarControlId);
  }
  void TearDown() override {
    bar_.Detach();
    window_.Destroy();
    runloop::Main().RunUntilIdle();
  }
  // Draws the bar as its view would, which places its buttons.
  void Draw() {
    // Only the picture's context is used; the pixels aren't looked at.
    PaintPicture picture(bar_.width, bar_.height);
    bar_.Paint(picture.context);
  }
  int Round(double x) const { return static_cast<int>(x + 0.5); }
  static int MidX(const int r[4]) { return (r[0] + r[2]) / 2; }
  static int MidY(const int r[4]) { return (r[1] + r[3]) / 2; }
  // Takes two rectangles so that a press and its release can land on different items.
  void Click(const int down[4], const int up[4]) {
    bar_.OnLButtonDown(MidX(down), MidY(down));
    bar_.OnLButtonUp(MidX(up), MidY(up));
  }

  // Declared before the bar, so it is destroyed after it.
  RecordingWindow window_;
  LMainWindowInfoBar bar_;
};

TEST_F(MainInfoBarTest, ShortMessageIsCentredOnOneLineAndALongOneWraps) {
  const double cw = window_.charWidthPixels;
  bar_.Show("Saved.", "OK", 17, nullptr, -1, nullptr, -1, 0, 1);
  Draw();
  ASSERT_GT(bar_.width, 700);
  EXPECT_TRUE(bar_.messageOnOneLine);
  // The space left of the button: up to the close cross less the one button and its gaps.
  const int button = bar_.buttons[0].hit[2] - bar_.buttons[0].hit[0];
  // Equals Paint's `limit - taken` for one button: its width, one gap and one margin.
  const int space = bar_.closeButton.hit[0] - (button + Round(1.25 * cw) + Round(2 * cw));
  const int* m = bar_.messageRect;
  // One pixel of slack, because both sides halve whole numbers and may each drop a half.
  EXPECT_NEAR(space / 2, m[0] + m[2] / 2, 1) << "centred";
  EXPECT_LT(m[3], 1.5 * window_.charHeightPixels);
  // The button follows the message.
  EXPECT_EQ(m[0] + m[2] + Round(2 * cw) + Round(1.25 * cw), bar_.buttons[0].hit[0]);

  std::string longText;
  // The sentence has 47 characters, so five copies make 235.
  while (longText.size() < 200)
    longText += "The dictation could not be sent to the server. ";
  bar_.Show(longText.c_str(), "Retry", 18, "Settings", 19, nullptr, -1, 0, 2);
  Draw();
  EXPECT_FALSE(bar_.messageOnOneLine);
  EXPECT_GT(bar_.messageRect[3], 1.5 * window_.charHeightPixels) << "two lines or more";
  EXPECT_LE(bar_.messageRect[3], bar_.height - 1);
  EXPECT_LE(bar_.messageRect[0] + bar_.messageRect[2], bar_.buttons[0].hit[0]);
  EXPECT_LT(bar_.buttons[1].hit[2], bar_.closeButton.hit[0]);
}

TEST_F(MainInfoBarTest, AShortButtonTextStillGetsFifteenCharacterWidths) {
  bar_.Show("Note", "Go", 17, "A much longer button text than fifteen", 18, nullptr, -1, 0, 0);
  Draw();
  const double cw = window_.charWidthPixels;
  // The hit rectangle is as wide as the drawn button, so it shows the minimum width directly.
  EXPECT_EQ(Round(15 * cw), bar_.buttons[0].hit[2] - bar_.buttons[0].hit[0]);
  EXPECT_GT(bar_.buttons[1].hit[2] - bar_.buttons[1].hit[0], Round(15 * cw));
}

TEST_F(MainInfoBarTest, OnlyAPressAndReleaseOnOneItemWithACommandAboveZeroSends) {
  bar_.Show("Message", "One", 17, "Two", 18, "Zero", 0, 0, 0);
  Draw();
  // These point into the bar's own arrays, so they show new positions after each Draw. The cases
  // below don't redraw and keep using the first layout.
  const int* one = bar_.buttons[0].hit;
  const int* two = bar_.buttons[1].hit;
  const int* zero = bar_.buttons[2].hit;
  const int* cross = bar_.closeButton.hit;
  // Command 0 is found and matches its press, yet nothing is sent, as only ids above 0 go out.
  struct Case {
    const char* what;
    const int* down;
    const int* up;
    std::vector<uint32_t> sent;
  } cases[] = {
      {"one", one, one, {17}},
      {"two", two, two, {18}},
      {"press on one, release on two", one, two, {}},
      {"press on two, release on one", two, one, {}},
      {"command 0", zero, zero, {}},
      {"close cross", cross, cross, {static_cast<uint32_t>(kCommandHideInfoBar)}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    window_.commands.clear();
    Click(c.down, c.up);
    EXPECT_EQ(c.sent, window_.commands);
    EXPECT_EQ(-1, bar_.hoverId);
    EXPECT_EQ(-1, bar_.pressedId);
  }
  // Hovering marks the item; a press keeps it as pressed, and the pressed look moves the item.
  bar_.OnMouseMove(MidX(two), MidY(two));
  EXPECT_EQ(18, bar_.hoverId);
  // A copy, since `two` itself changes with the next Draw.
  const int before[4] = {two[0], two[1], two[2], two[3]};
  bar_.OnLButtonDown(MidX(two), MidY(two));
  EXPECT_EQ(18, bar_.pressedId);
  Draw();
  // Hover and press are both 18 now, which sets the one-pixel shift.
  EXPECT_EQ(before[0] + 1, bar_.buttons[1].hit[0]);
  EXPECT_EQ(before[1] + 1, bar_.buttons[1].hit[1]);
  bar_.OnMouseLeave();
  EXPECT_EQ(-1, bar_.hoverId);
  EXPECT_EQ(-1, bar_.pressedId);
  // Row 0 is above each item's hit area: with ch 16 the cross starts at 13 and the buttons no
  // higher than 9.
  bar_.OnMouseMove(bar_.width / 2, 0);
  EXPECT_EQ(-1, bar_.hoverId) << "the message is no item";
}

TEST_F(MainInfoBarTest, TheCloseCrossSitsTwoCharacterWidthsFromTheRightOnTheCentreLine) {
  // With no buttons nothing is reserved beside the message, so its space runs up to the cross's
  // left edge.
  bar_.Show("Message", nullptr, -1, nullptr, -1, nullptr, -1, 0, 0);
  Draw();
  const double cw = window_.charWidthPixels, ch = window_.charHeightPixels;
  const int size = Round(2.375 * ch);
  const int centre = (size - 1) / 2 + 1;
  const int right = bar_.width - Round(2 * cw);
  // With ch 16 and a bar 800 wide and cw 8 this is 772, 13, 784, 25.
  const int expected[4] = {right - size / 3, centre - size / 6, right, centre + size / 6};
  for (int i = 0; i < 4; ++i)
    EXPECT_EQ(expected[i], bar_.closeButton.hit[i]) << i;
  // Without buttons the message is centred in all the space left of the cross.
  EXPECT_NEAR(bar_.closeButton.hit[0] / 2, bar_.messageRect[0] + bar_.messageRect[2] / 2, 1);
}

}  // namespace
