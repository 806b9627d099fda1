#include <gtest/gtest.h>

#include "platform/appkit/application.h"
#include "platform/appkit/event_injection.h"
#include "platform/appkit/key_codes.h"
#include "platform/appkit/window.h"
#include "platform/runloop/run_loop.h"
#include "tests/support/testing_views.h"

namespace appkit {
namespace {

// A window with four focusable fields placed out of tree order (flipped: y from the top):
//   a (10,10)   b (200,10)
//   c (10,60)   hidden d (200,60)
// plus a plain view that does not take the focus.
class KeyViewLoopTest : public ::testing::Test {
 protected:
  void SetUp() override {
    window_ = std::make_shared<Window>(gfx::Rect(100, 100, 400, 200), kWindowStyleTitled);
    auto content = std::make_shared<RecordingView>(gfx::Rect(0, 0, 400, 200));
    c_ = Field(content, 10, 60);
    b_ = Field(content, 200, 10);
    a_ = Field(content, 10, 10);
    d_ = Field(content, 200, 60);
    d_->SetHidden(true);
    content->AddSubview(std::make_shared<RecordingView>(gfx::Rect(300, 150, 20, 20)));
    window_->SetContentView(content);
    window_->MakeKeyAndOrderFront();
  }
  std::shared_ptr<RecordingView> Field(const std::shared_ptr<View>& parent, double x, double y) {
    auto field = std::make_shared<RecordingView>(gfx::Rect(x, y, 100, 20));
    field->acceptsFirstResponder = true;
    parent->AddSubview(field);
    return field;
  }
  Responder* Focus() const { return window_->FirstResponder(); }
  void Press(uint64_t flags) {
    PostKeyStroke(window_.get(), kKeyTab, flags);
    runloop::Main().RunUntilIdle();
  }

  std::shared_ptr<Window> window_;
  std::shared_ptr<RecordingView> a_, b_, c_, d_;
};

TEST_F(KeyViewLoopTest, RecalculationLinksViewsInReadingOrderAndSkipsHiddenOnes) {
  window_->RecalculateKeyViewLoop();
  EXPECT_EQ(b_.get(), a_->NextKeyView());
  EXPECT_EQ(c_.get(), b_->NextKeyView());
  EXPECT_EQ(a_.get(), c_->NextKeyView());  // the loop closes
  EXPECT_EQ(c_.get(), a_->PreviousKeyView());
  EXPECT_EQ(nullptr, d_->NextKeyView());
}

TEST_F(KeyViewLoopTest, SelectNextFromNoFocusTakesTheFirstAndTabWalksTheLoop) {
  ASSERT_TRUE(window_->SelectNextKeyView());
  EXPECT_EQ(a_.get(), Focus());
  Press(0);
  EXPECT_EQ(b_.get(), Focus());
  Press(0);
  EXPECT_EQ(c_.get(), Focus());
  Press(0);
  EXPECT_EQ(a_.get(), Focus());
  Press(kShiftModifier);
  EXPECT_EQ(c_.get(), Focus());
  Press(kShiftModifier);
  EXPECT_EQ(b_.get(), Focus());
}

TEST_F(KeyViewLoopTest, DisabledViewsAreSkippedAndAWindowWithoutKeyViewsSelectsNothing) {
  window_->SelectNextKeyView();
  b_->SetEnabled(false);
  Press(0);
  EXPECT_EQ(c_.get(), Focus());
  // A field that takes Tab itself keeps it from the loop.
  c_->takesKeys = true;
  Press(0);
  EXPECT_EQ(c_.get(), Focus());

  auto empty = std::make_shared<Window>(gfx::Rect(0, 0, 50, 50), kWindowStyleTitled);
  empty->SetContentView(std::make_shared<RecordingView>(gfx::Rect(0, 0, 50, 50)));
  EXPECT_FALSE(empty->SelectNextKeyView());
  EXPECT_FALSE(empty->SelectPreviousKeyView());
}

}  // namespace
}  // namespace appkit
