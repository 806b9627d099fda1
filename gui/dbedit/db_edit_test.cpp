/*
 * Drives a decibel level control directly through its pointer, wheel and paint methods, then
 * checks the value, the commands sent, the cursor and the mouse capture. The fixture makes a
 * native window and puts the control on a paint-control view inside it, and the window records the
 * commands it receives. Painting has to run before a check that uses knobX, because the knob's
 * place is set there.
 */
#include "gui/dbedit/db_edit.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "gui/byid/choice_operations.h"
#include "gui/paint/paint_control_view.h"
#include "gui/views/mouse_capture.h"
#include "platform/appkit/cursor.h"
#include "platform/appkit/view.h"
#include "platform/appkit/window.h"
#include "platform/graphics/image.h"
#include "platform/runloop/run_loop.h"
#include "tests/support/recording_window_for_testing.h"

namespace {

constexpr int kLevelId = 40;

class DBEditTest : public ::testing::Test {
 protected:
  void SetUp() override {
    window_.CreateNativeWindow(400, 200, appkit::kWindowStyleTitled, false, nullptr);
    window_.Show(2, true);
  }
  void TearDown() override {
    window_.Destroy();
    // Runs whatever closing the window left queued while window_ still exists.
    runloop::Main().RunUntilIdle();
  }
  // A dB edit on a paint-control view of the width in points.
  LDBEdit* Make(int widthPoints, int id = kLevelId) {
    // The view must exist under the id before Create is called, which returns null otherwise.
    LWindow::CreatePaintControlView(&window_, id, 10, 10, widthPoints, 24,
                                    LPaintControlViewOptions{});
    return LDBEdit::Create(&window_, id);
  }

  tarvel::test::RecordingWindow window_;
};

TEST_F(DBEditTest, StartsAtZeroDecibelsInTheDefaultRange) {
  LDBEdit* edit = Make(104);
  ASSERT_NE(nullptr, edit);
  EXPECT_EQ(edit, LDBEdit::OfView(window_.GetControlView(kLevelId)));
  const LDBEdit::Values v = edit->GetValues();
  EXPECT_EQ((std::vector<int>{v.value, v.minimum, v.maximum, v.redThreshold}),
            (std::vector<int>{0, -36, 12, 0}));
  EXPECT_EQ("0dB", edit->LevelText());
  edit->SetLevel(40);
  EXPECT_EQ(12, GetDBEditLevel(&window_, kLevelId)) << "clamped to the maximum";
}

TEST_F(DBEditTest, TheWheelStepsByATenthOfHalfTheRange) {
  LDBEdit* edit = Make(104);
  struct Case {
    int minimum, maximum, step;
  };
  // The range -36..12 spans 48, half of it is 24 and a tenth of that 2.4, giving a step of 2. For
  // 0..10 the tenth is only 0.5, yet the step is 1.
  for (const Case& c : {Case{-36, 12, 2}, Case{0, 10, 1}}) {
    edit->SetRange(c.minimum, c.maximum, 0);
    edit->SetLevel(c.minimum + 4);
    // A delta of 100 is cut to one step: in the first range -32 goes up to -30, and the two turns
    // down then end at -34.
    edit->OnWheel(100);
    EXPECT_EQ(c.minimum + 4 + c.step, edit->GetValues().value) << c.minimum << ".." << c.maximum;
    edit->OnWheel(-100);
    edit->OnWheel(-100);
    EXPECT_EQ(c.minimum + 4 - c.step, edit->GetValues().value);
  }
  EXPECT_TRUE(window_.commands.empty()) << "the wheel sends no command";
}

TEST_F(DBEditTest, DraggingBeyondTheTrackGivesTheEndsAndSendsTheCommand) {
  LDBEdit* edit = Make(104);  // a track of 100 points
  edit->OnLButtonDown(-30, 5);
  EXPECT_EQ(-36, edit->GetValues().value);
  EXPECT_EQ(&edit->mouseHandler, LCocoaMouseCaptureImpl::sharedMouseCapture().getCapture());
  edit->OnMouseMove(5000, 5);
  EXPECT_EQ(12, edit->GetValues().value);
  // The track starts 2 points in from the left, so x = 52 lies 50 of 100 points along it, which is
  // 24 of the range's 48.
  edit->OnMouseMove(2 + 50, 5);  // the middle of the track: -36 + 24
  EXPECT_EQ(-12, edit->GetValues().value);
  // The press sends one command and the two moves send one each.
  EXPECT_EQ((std::vector<uint32_t>{kLevelId, kLevelId, kLevelId}), window_.commands);
  EXPECT_EQ(appkit::Cursor::Kind::kPointingHand, appkit::Cursor::Current()->GetKind());
  edit->OnLButtonUp(-5, 5);  // released outside: the arrow, the capture let go
  EXPECT_FALSE(edit->dragging);
  EXPECT_EQ(appkit::Cursor::Kind::kArrow, appkit::Cursor::Current()->GetKind());
  EXPECT_EQ(nullptr, LCocoaMouseCaptureImpl::sharedMouseCapture().getCapture());
}

TEST_F(DBEditTest, ATrackOfNoWidthGivesTheMinimum) {
  // The margins take 4 points, so these widths leave a track of zero and of less than zero, where
  // a position has no share of the track. The ids 44 and 43 keep the two views apart in one
  // window.
  for (int width : {4, 3}) {
    LDBEdit* edit = Make(width, kLevelId + width);
    // Starting from 5 makes the fall to -36 visible; on a track with a width, x = 500 would give
    // the maximum instead.
    edit->SetLevel(5);
    edit->OnLButtonDown(500, 5);
    EXPECT_EQ(-36, edit->GetValues().value) << width;
    edit->OnLButtonUp(500, 5);
  }
}

TEST_F(DBEditTest, OverTheKnobTheCursorIsTheOpenHand) {
  LDBEdit* edit = Make(104);
  window_.window->Display();  // painting places the knob
  // A knob at 1 or more keeps knobX - 1 below from being negative.
  ASSERT_GE(edit->knobX, 1);
  edit->OnMouseMove(edit->knobX + 2, 5);
  EXPECT_EQ(appkit::Cursor::Kind::kOpenHand, appkit::Cursor::Current()->GetKind());
  edit->OnMouseMove(edit->knobX - 1, 5);
  EXPECT_EQ(appkit::Cursor::Kind::kArrow, appkit::Cursor::Current()->GetKind());
}

TEST_F(DBEditTest, TheValueTextLeavesTheKnobFree) {
  LDBEdit* edit = Make(104);
  for (int level : {-36, -12, 0, 12}) {
    SCOPED_TRACE(level);
    edit->SetLevel(level);
    window_.window->Display();
    const gfx::Image picture = window_.window->RenderContent();
    // The knob's inner colour fills it wholly: no text pixel lies on it.
    int inner = 0, others = 0;
    // The view sits at (10, 10) in the window, hence 10 + x, and rows 17 to 27 lie inside its 24
    // points of height.
    for (int x = edit->knobX + 2; x < edit->knobX + 6; ++x)
      for (int y = 17; y < 28; ++y) {
        const gfx::Rgba8 pixel = picture.PixelAt(10 + x, y);
        (pixel == gfx::Rgba8{118, 214, 255, 255} ? inner : others)++;
      }
    EXPECT_GT(inner, 0);
    EXPECT_EQ(0, others);
    // The text is drawn: dark pixels exist in the control.
    int dark = 0;
    for (int x = 10; x < 114; ++x)
      for (int y = 10; y < 34; ++y)
        dark += picture.PixelAt(x, y).r < 60 && picture.PixelAt(x, y).g < 60;
    EXPECT_GT(dark, 5);
  }
}

TEST_F(DBEditTest, ADisabledControlIgnoresThePointerAndTheWheel) {
  LDBEdit* edit = Make(104);
  window_.GetControlView(kLevelId)->SetEnabled(false);
  edit->OnLButtonDown(5000, 5);
  // An enabled control would move by its step of 2 here, so a value still at 0 shows the wheel was
  // ignored.
  edit->OnWheel(3);
  EXPECT_FALSE(edit->dragging);
  EXPECT_EQ(0, edit->GetValues().value);
  EXPECT_TRUE(window_.commands.empty());
}

}  // namespace
