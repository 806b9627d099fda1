/*
 * Drives a picker inside a window with posted clicks and key strokes and checks its value, its
 * text and what it reports. The host is the picker's superview, where its action arrives through
 * the responder chain, and also its delegate, which records each proposal. Posted events wait in
 * the main run loop, so the tests run it until idle before they look at results; the disabled
 * picker's test calls KeyDown directly instead.
 */
#include "platform/appkit/date_picker.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/appkit/event_injection.h"
#include "platform/appkit/key_codes.h"
#include "platform/appkit/stepper.h"
#include "platform/appkit/window.h"
#include "platform/runloop/run_loop.h"

namespace appkit {
namespace {

// The picker's container: counts the actions that come up the responder chain, and as the
// picker's delegate records the proposed values (and may move them).
class PickerHost : public View, public DatePickerDelegate {
 public:
  PickerHost() : View(gfx::Rect(0, 0, 400, 100)) {}
  bool RespondsToAction(std::string_view action) const override { return action == "changed:"; }
  void PerformAction(std::string_view, Responder*) override { ++actions; }
  void ValidateProposedDateValue(DatePicker&, time_t* proposed, double*) override {
    // Recorded before any replacement, so proposals holds what the picker itself asked for.
    proposals.push_back(LocalComponentsOfDate(*proposed));
    if (moveProposalTo)
      *proposed = DateOfLocalComponents(*moveProposalTo);
  }
  int actions = 0;
  std::vector<DateComponents> proposals;
  std::optional<DateComponents> moveProposalTo;
};

class DatePickerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    window_->ContentView()->AddSubview(host_);
    host_->AddSubview(picker_);
    picker_->SetAction("changed:");
    picker_->SetDelegate(host_.get());
    // Set after the action and delegate are in place, so a value set by the program would be
    // counted if it were reported.
    picker_->SetDateValue(DateOfLocalComponents(kStart));
    window_->MakeKeyAndOrderFront();
    ASSERT_TRUE(window_->MakeFirstResponder(picker_.get()));
  }
  void TearDown() override { window_->Close(); }
  // Posts all keys before the loop runs once, so a sequence is handled in order as one burst of
  // typing.
  void Keys(std::initializer_list<uint16_t> keys) {
    for (uint16_t key : keys)
      PostKeyStroke(window_.get(), key);
    runloop::Main().RunUntilIdle();
  }

  // The 31st of January in a leap year: a day step up must wrap, and a month step up must clamp to
  // the 29th.
  static constexpr DateComponents kStart{2024, 1, 31, 12, 30, 0};
  std::shared_ptr<Window> window_ =
      std::make_shared<Window>(gfx::Rect(100, 100, 400, 100), kWindowStyleTitled);
  std::shared_ptr<PickerHost> host_ = std::make_shared<PickerHost>();
  std::shared_ptr<DatePicker> picker_ = std::make_shared<DatePicker>(gfx::Rect(10, 10, 200, 24));
};

TEST_F(DatePickerTest, ShowsTheDateInTheLocalesOrderAndA24HourTime) {
  struct Case {
    DateElementOrder order;
    const char* text;
  } cases[] = {
      {DateElementOrder::kMonthDayYear, "01/31/2024  12:30:00"},
      {DateElementOrder::kDayMonthYear, "31.01.2024  12:30:00"},
      {DateElementOrder::kYearMonthDay, "2024-01-31  12:30:00"},
  };
  for (const Case& c : cases) {
    picker_->SetElementOrder(c.order);
    EXPECT_EQ(c.text, picker_->DisplayedDate());
    // Each element's rectangle is where its text is, in the order shown.
    const gfx::Rect year = picker_->ElementRect(DatePicker::kYear);
    const gfx::Rect day = picker_->ElementRect(DatePicker::kDay);
    // The year stands left of the day only in the year-month-day order.
    EXPECT_EQ(c.order == DateElementOrder::kYearMonthDay, year.X() < day.X());
    EXPECT_LT(year.MaxX(), picker_->ElementRect(DatePicker::kHour).X());
  }
  EXPECT_EQ(0, host_->actions) << "setting the value or the order sends nothing";
}

TEST_F(DatePickerTest, TypedDigitsFillTheSelectedElementAndMoveOn) {
  picker_->SetElementOrder(DateElementOrder::kDayMonthYear);
  // A click on the day's text selects it.
  const gfx::Rect day = picker_->ElementRect(DatePicker::kDay);
  PostMouseClick(*window_,
                 picker_->ConvertPointToView(gfx::Point{day.MidX(), day.MidY()}, nullptr));
  runloop::Main().RunUntilIdle();
  ASSERT_EQ(DatePicker::kDay, picker_->SelectedElement());
  // "1" fits (day 1) and could go on; "5" makes 15 and completes the day; "3" for the month can
  // have no second digit (30 > 12) and moves to the year, which is taken only whole.
  Keys({kKey1, kKey5, kKey3, kKey2, kKey0, kKey2});
  EXPECT_EQ((DateComponents{2024, 3, 15, 12, 30, 0}), picker_->Components());
  EXPECT_EQ(DatePicker::kYear, picker_->SelectedElement());
  // Six keys give three proposals: day 1, day 15 and month 3. The digits 2, 0, 2 wait in the
  // unfinished year.
  ASSERT_EQ(3u, host_->proposals.size()) << "three digits of a year are not taken";
  EXPECT_EQ(1, host_->proposals[0].day);
  EXPECT_EQ(15, host_->proposals[1].day);
  EXPECT_EQ(3, host_->proposals[2].month);
  EXPECT_EQ(3, host_->actions) << "each change goes up the responder chain";
  // The fourth digit completes 2025, which is proposed once as a whole.
  Keys({kKey5});
  EXPECT_EQ(2025, picker_->Components().year);
  EXPECT_EQ(4, host_->actions);
}

TEST_F(DatePickerTest, ArrowsAndTheStepperStepTheSelectedElementWithinItsRange) {
  picker_->SelectElement(DatePicker::kDay);
  Keys({kKeyUpArrow});
  EXPECT_EQ(1, picker_->Components().day) << "31 wraps to 1, the month stays";
  EXPECT_EQ(1, picker_->Components().month);
  // The default order is month, day, year, so the left arrow goes from the day to the month. It
  // changes no value and sends no action.
  Keys({kKeyDownArrow, kKeyLeftArrow, kKeyUpArrow});  // back to the 31st, then the month up
  EXPECT_EQ((DateComponents{2024, 2, 29, 12, 30, 0}), picker_->Components())
      << "the day is kept inside February of a leap year";

  // The stepper steps the selected element too.
  picker_->SelectElement(DatePicker::kHour);
  Stepper* stepper = picker_->GetStepper();
  const gfx::Rect b = stepper->Bounds();
  // The points lie two units inside the stepper's top and bottom edges, one in each half, and are
  // converted to window coordinates for the posted clicks.
  const gfx::Point up = stepper->ConvertPointToView(gfx::Point{b.MidX(), 2}, nullptr);
  const gfx::Point down = stepper->ConvertPointToView(gfx::Point{b.MidX(), b.MaxY() - 2}, nullptr);
  PostMouseClick(*window_, up);
  PostMouseClick(*window_, down);
  PostMouseClick(*window_, down);
  runloop::Main().RunUntilIdle();
  // One click up and two down: 12 + 1 - 1 - 1 = 11.
  EXPECT_EQ(11, picker_->Components().hour);
  // Three value changes from the arrow keys and three from the stepper.
  EXPECT_EQ(6, host_->actions);

  // The delegate's answer is the value taken.
  host_->moveProposalTo = DateComponents{2030, 6, 1, 8, 0, 0};
  // The step proposes noon, but the delegate puts its own date in place of it.
  Keys({kKeyUpArrow});
  EXPECT_EQ(*host_->moveProposalTo, picker_->Components());
}

TEST_F(DatePickerTest, ADisabledPickerIgnoresKeys) {
  picker_->SetEnabled(false);
  picker_->SelectElement(DatePicker::kDay);
  // Handed straight to the picker, so the result rests on its own enabled check and not on where
  // the window sends keys.
  picker_->KeyDown(MakeKeyEvent(EventType::kKeyDown, window_.get(), kKeyUpArrow, 0));
  EXPECT_EQ(kStart, picker_->Components());
  EXPECT_TRUE(host_->proposals.empty());
}

}  // namespace
}  // namespace appkit
