/*
 * Checks where controls land and how their text measures, working through by-id calls on a native
 * window of 400 by 300. The fixture builds that window with fixed character sizes before a test
 * and destroys it afterwards, so the tests can reuse control ids. Layout results are compared
 * after the margins of the control's kind are taken off, with a probe control as the yardstick.
 * The other checks read frames, fonts and text attributes directly.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "gui/byid/control_access.h"
#include "gui/byid/control_creation.h"
#include "gui/commands/command_ids.h"
#include "gui/controls/button_impl.h"
#include "gui/fonts/gui_font.h"
#include "gui/layout/button_row.h"
#include "gui/layout/control_geometry.h"
#include "gui/layout/text_measure.h"
#include "gui/window/window_content_view.h"
#include "platform/appkit/control.h"
#include "platform/appkit/window.h"
#include "platform/graphics/attributed_string.h"
#include "platform/graphics/text_layout.h"
#include "platform/runloop/run_loop.h"
#include "tests/support/recording_window_for_testing.h"

namespace {

using tarvel::test::RecordingWindow;

constexpr int kOk = static_cast<int>(kCommandOk);
constexpr int kCancel = static_cast<int>(kCommandCancel);
constexpr int kHelp = static_cast<int>(kCommandHelp);

class ControlGeometryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    window_.CreateNativeWindow(400, 300, appkit::kWindowStyleTitled, false, nullptr);
    window_.charWidthPixels = 8;
    window_.charHeightPixels = 17;
  }
  void TearDown() override {
    window_.Destroy();
    runloop::Main().ResetForTesting();
  }
  // The rectangle a control was moved to, without the margins MoveControl adds for its kind
  // (learnt from a probe of the same kind moved to a known rectangle).
  gfx::Rect Placed(int id, int probeId) {
    // Both controls must exist, and the probe is left at this rectangle after the call. If its
    // frame came out at x -6 and 112 wide, 6 would be added to the control's x and 12 taken off
    // its width.
    MoveControl(&window_, probeId, 0, 0, 100, 21);
    const gfx::Rect probe = window_.GetControlView(probeId)->Frame();
    const gfx::Rect f = window_.GetControlView(id)->Frame();
    const double s = window_.BackingScale();
    return gfx::Rect(f.X() * s - probe.X() * s, f.Y() * s - probe.Y() * s,
                     f.Width() * s - (probe.Width() * s - 100),
                     f.Height() * s - (probe.Height() * s - 21));
  }
  RecordingWindow window_;
};

TEST_F(ControlGeometryTest, ButtonRowPlacesOkRightmostThenCancelFromTheRowsBottom) {
  ASSERT_EQ(1, window_.BackingScale());
  // With empty rectangles here, the positions checked below come from the layout call. Control 50
  // is the probe for push buttons and 51 the one for check boxes.
  CreatePushButton(&window_, kOk, "OK", 0, 0, 0, 0);
  CreatePushButton(&window_, kCancel, "Cancel", 0, 0, 0, 0);
  CreateHelpButton(&window_, 0, 0);
  CreateStaticText(&window_, kStatusLineControlId, "status", LStaticTextFormat{}, 0, 0, 0, 0);
  CreatePushButton(&window_, 50, "probe", 0, 0, 0, 0);
  CreateButton(&window_, 60, "Remember the choice", LButtonStyle{}, 0, 0, 0, 0);
  AsButtonImpl(window_.GetControlView(60))->setTypeCheckBox();
  CreateButton(&window_, 51, "probe", LButtonStyle{}, 0, 0, 0, 0);
  AsButtonImpl(window_.GetControlView(51))->setTypeCheckBox();
  LayoutButtonRow(&window_, 60, 30, 100, 400, 200);

  const gfx::Rect ok = Placed(kOk, 50), cancel = Placed(kCancel, 50);
  // The right edge is 400 - 20; the x of 30 given to the layout does not shift it.
  EXPECT_EQ(380, ok.MaxX());
  EXPECT_EQ(96, ok.Width());  // the minimum width
  EXPECT_EQ(ok.X() - 14, cancel.MaxX());
  // The area ends at 100 + 200 = 300, and 37 is the button's height of 21 plus 16 left below it.
  EXPECT_EQ(100 + 200 - 37, ok.Y());
  EXPECT_EQ(21, ok.Height());
  EXPECT_EQ(ok.Y(), cancel.Y());
  // The extra check box left of Cancel at its text width; help at x + 16.
  const gfx::Rect extra = Placed(60, 51);
  EXPECT_EQ(cancel.X() - 14, extra.MaxX());
  EXPECT_EQ(GetCheckBoxWidth(&window_, 60), static_cast<int>(std::lround(extra.Width())));
  EXPECT_EQ(
      std::ceil(gfx::TextLayout("Remember the choice", gfx::Font::LabelFont(gfx::kSystemFontSize))
                    .Measure()
                    .width) +
          24,
      GetCheckBoxWidth(&window_, 60));
  int x, y, w, h;
  GetControlRect(&window_, kStatusLineControlId, &x, &y, &w, &h);
  EXPECT_EQ(16, x);
  // The status line starts 17, one character height, above the buttons' top at 263. It is inset by
  // 16 at both sides, hence 400 - 32 below.
  EXPECT_EQ(263 - 17, y);
  EXPECT_EQ(400 - 32, w);

  const double helpAtX30 = window_.GetControlView(kHelp)->Frame().X();
  // Without OK, Cancel takes the rightmost place.
  RemoveControls(&window_, kOk, kOk);
  EXPECT_EQ(nullptr, window_.GetControlView(kOk));
  LayoutButtonRow(&window_, 0, 0, 0, 400, 200);
  EXPECT_EQ(380, Placed(kCancel, 50).MaxX());
  // Only the help button moves with x.
  EXPECT_EQ(16, Placed(kHelp, 50).X());
  EXPECT_EQ(30, helpAtX30 - window_.GetControlView(kHelp)->Frame().X());
}

TEST_F(ControlGeometryTest, RectsRoundTheCornerAndTruncateTheSizeAndMovesKeepTheSize) {
  CreatePushButton(&window_, 10, "Go", 0, 0, 0, 0);
  appkit::View* view = window_.GetControlView(10);
  // Rounding the size too would give 51 by 22, so these fractions tell the two rules apart.
  view->SetFrame(gfx::Rect(10.6, 20.4, 50.9, 21.7));
  int x, y, w, h;
  GetControlRect(&window_, 10, &x, &y, &w, &h);
  EXPECT_EQ(11, x);
  EXPECT_EQ(20, y);
  EXPECT_EQ(50, w);
  EXPECT_EQ(21, h);

  MoveControlTo(&window_, 10, 40, 60);
  OffsetControl(&window_, 10, 5, -10);
  SetControlHeight(&window_, 10, 30);
  // The corner is 40 + 5 and 60 - 10. The width is still 50.9, not the 50 that GetControlRect
  // reported, so a move must not go through the truncated size.
  EXPECT_EQ(gfx::Rect(45, 50, 50.9, 30), view->Frame());

  char text[16];
  GetButtonText(&window_, 10, text, sizeof text);
  EXPECT_STREQ("Go", text);
  // The buffer still holds "Go", so an empty result shows that it is cleared for a missing
  // control.
  GetButtonText(&window_, 99, text, sizeof text);
  EXPECT_STREQ("", text);
  int rect[4];
  GetClientRect(&window_, rect);
  EXPECT_EQ(0, rect[0]);
  EXPECT_EQ(400, rect[2]);
  EXPECT_EQ(300, rect[3]);
  // The key window's first responder, and showing by a zero-ended id list.
  window_.Show(0, true);
  window_.window->MakeKeyAndOrderFront();
  CreateTextInput(&window_, 30, LEditFlags{}, 0, 100, 100);
  ASSERT_TRUE(window_.window->MakeFirstResponder(window_.GetControlView(30)));
  EXPECT_EQ(window_.GetControlView(30), GetKeyWindowResponderView());
  EXPECT_TRUE(IsFirstResponder(window_.GetControlView(30)));
  EXPECT_FALSE(IsFirstResponder(view));
  const int ids[] = {10, 30, 0};
  ShowControls(&window_, ids, false);
  EXPECT_TRUE(view->IsHidden());
  EXPECT_TRUE(window_.GetControlView(30)->IsHidden());

  CreateCommandLinkButton(&window_, 20, "Sign up", "Monthly news");
  GetCommandLinkSize(&window_, 20, &w, &h);
  EXPECT_GT(w, 0);
  EXPECT_GT(h, 0);
  // Control 10 is a plain push button. Both values were positive after the call above, so a zero
  // sum shows that they were overwritten.
  GetCommandLinkSize(&window_, 10, &w, &h);
  EXPECT_EQ(0, w + h);
}

TEST_F(ControlGeometryTest, TextHeightCountsLinesAndAThirdOfTheSizeBetweenThem) {
  // The 4 is 13 / 3 rounded down: one line needs 13 + 2 x 4 = 21, two need 26 + 3 x 4 = 38.
  const gfx::Font font = gfx::Font::SystemFont(13);
  // n lines: ceil(n x 13 + (n + 1) x 4).
  EXPECT_EQ(21, MeasureTextHeightForWidth(&window_, font, "Hello", 400));
  EXPECT_EQ(38, MeasureTextHeightForWidth(&window_, font, "Hello\nworld", 400));
  // Empty text is a case of its own, as the formula would give 4 for n = 0.
  EXPECT_EQ(0, MeasureTextHeightForWidth(&window_, font, "", 400));
  const char* longText = "a few words that wrap onto several lines at this width";
  gfx::TextLayout layout(longText, font);
  layout.SetWidth(60);
  // Where the words break depends on the font, so the count is taken from the text layout. Three
  // lines, for example, would give 39 + 16 = 55.
  const int n = layout.LineCount();
  ASSERT_GT(n, 2);
  EXPECT_EQ(n * 13 + (n + 1) * 4, MeasureTextHeightForWidth(&window_, font, longText, 60));
  // A missing control measures nothing.
  EXPECT_EQ(0, MeasureTextWidth(&window_, 77, "text"));
  int ascent, descent;
  GetControlFontMetrics(&window_, 77, &ascent, &descent);
  EXPECT_EQ(0, ascent + descent);
}

TEST_F(ControlGeometryTest, UnderlineRestylesATitleAndAPlainFontLeavesItAlone) {
  CreatePushButton(&window_, 10, "Plain", 0, 0, 0, 0);
  CreatePushButton(&window_, 11, "Underlined", 0, 0, 0, 0);
  LGuiFont plain;
  plain.font = gfx::Font::SystemFont(26);
  LGuiFont underlined = plain;
  underlined.underline = 1;
  SetControlFont(window_.GetControlView(10), plain);
  SetControlFont(window_.GetControlView(11), underlined);
  auto* first = AsButtonImpl(window_.GetControlView(10));
  auto* second = AsButtonImpl(window_.GetControlView(11));
  // The size is given in pixels and divided by the backing scale: 26 stays 26 at scale 1 and
  // becomes 13 at scale 2.
  EXPECT_DOUBLE_EQ(26 / window_.BackingScale(), first->GetFont()->PointSize());
  EXPECT_FALSE(first->AttributedTitle()->AttributesAt(0).underline);
  EXPECT_TRUE(second->AttributedTitle()->AttributesAt(0).underline);
  // Index 9 is the last letter of the title, so the underline must reach its end.
  EXPECT_TRUE(second->AttributedTitle()->AttributesAt(9).underline);

  // A static text gets the font over its text, lines a third of the size apart and no higher
  // than the size.
  CreateStaticText(&window_, 12, "Two\nlines", LStaticTextFormat{}, 0, 0, 100, 40);
  SetControlFont(window_.GetControlView(12), plain);
  const auto* label = window_.GetControlView(12)->AsControl();
  // Index 4 is the first letter after the line break, so this reads the style of the second line.
  const gfx::TextAttributes& attributes = label->AttributedStringValue().AttributesAt(4);
  ASSERT_TRUE(attributes.paragraph.has_value());
  const double size = 26 / window_.BackingScale();
  // At scale 1 this is floor(26 / 3) = 8.
  EXPECT_DOUBLE_EQ(std::floor(size / 3), attributes.paragraph->lineSpacing);
  EXPECT_DOUBLE_EQ(size, attributes.paragraph->maximumLineHeight);
  EXPECT_DOUBLE_EQ(size, attributes.font->PointSize());
}

}  // namespace
