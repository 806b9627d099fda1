/*
 * Tests the date picker in a shown window that records commands. The fixture ties the command 4100
 * to the date key, and the tests count its reports after values set by the program, typed digits,
 * an arrow key and input to a disabled picker.
 */
#include "gui/datetime/date_time.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <memory>
#include <vector>

#include "gui/commands/command_delivery.h"
#include "gui/window/window_content_view.h"
#include "platform/appkit/event_injection.h"
#include "platform/appkit/key_codes.h"
#include "platform/appkit/window.h"
#include "platform/runloop/run_loop.h"
#include "tests/support/recording_window_for_testing.h"

namespace {

constexpr uint32_t kDateChanged = 4100;

class DateTimeControlTest : public ::testing::Test {
 protected:
  void SetUp() override {
    window_.CreateNativeWindow(400, 200, appkit::kWindowStyleTitled, false, nullptr);
    window_.Show(2, true);
    picker_ = std::make_shared<LCocoaDateTimeImpl>(gfx::Rect(20, 20, 220, 24), &window_);
    picker_->setID(40);
    SetCommandId(*picker_, kDateChanged, &kDateKey);
    window_.GetView()->AddSubview(picker_);
  }
  void TearDown() override {
    window_.Destroy();
    runloop::Main().RunUntilIdle();
  }
  void ClickElement(appkit::DatePicker::Element element) {
    // Clicks the middle of the element, converted from the picker's coordinates to the window's.
    const gfx::Rect r = picker_->ElementRect(element);
    appkit::PostMouseClick(*window_.window,
                           picker_->ConvertPointToView(gfx::Point{r.MidX(), r.MidY()}, nullptr));
    runloop::Main().RunUntilIdle();
  }
  int Reports() const {
    int n = 0;
    // Adds 1 for each date command and 0 for others, so unrelated commands do not count.
    for (uint32_t c : window_.commands)
      n += c == kDateChanged;
    return n;
  }

  tarvel::test::RecordingWindow window_;
  std::shared_ptr<LCocoaDateTimeImpl> picker_;
};

TEST_F(DateTimeControlTest, StartsNowAndAValueFromTheProgramReportsNothing) {
  // The clock runs on between construction and this check, hence up to 5 seconds of difference.
  EXPECT_LE(std::abs(picker_->DateValue() - time(nullptr)), 5);
  EXPECT_TRUE(picker_->IsBezeled());
  EXPECT_TRUE(picker_->DrawsBackground());
  // A leap day two seconds before midnight: the value must come back unchanged.
  const time_t date =
      appkit::DateOfLocalComponents(appkit::DateComponents{2020, 2, 29, 23, 59, 58});
  picker_->setDateTime(date);
  runloop::Main().RunUntilIdle();
  EXPECT_EQ(date, picker_->DateValue());
  EXPECT_EQ(0, Reports());
}

TEST_F(DateTimeControlTest, TypedAndSteppedChangesReportTheDateKey) {
  // The day starts at 1, so that the key 2 changes it to 2 and the key 7 then makes it 27.
  picker_->setDateTime(appkit::DateOfLocalComponents(appkit::DateComponents{2020, 5, 1, 8, 0, 0}));
  ClickElement(appkit::DatePicker::kDay);
  EXPECT_EQ(picker_.get(), window_.window->FirstResponder()) << "a click makes it first responder";
  appkit::PostKeyStroke(window_.window.get(), appkit::kKey2);
  appkit::PostKeyStroke(window_.window.get(), appkit::kKey7);
  runloop::Main().RunUntilIdle();
  EXPECT_EQ(27, picker_->Components().day);
  // Two changes, each reported by the validation and by the action.
  EXPECT_EQ(4, Reports());
  appkit::PostKeyStroke(window_.window.get(), appkit::kKeyUpArrow);
  runloop::Main().RunUntilIdle();
  // One more change adds two reports to the 4.
  EXPECT_EQ(6, Reports());

  // Disabled, keys and clicks do nothing.
  const appkit::DatePicker::Element selected = picker_->SelectedElement();
  picker_->SetEnabled(false);
  appkit::PostKeyStroke(window_.window.get(), appkit::kKeyUpArrow);
  // The day stays selected; an enabled picker would move the selection to the hour.
  ClickElement(appkit::DatePicker::kHour);
  EXPECT_EQ(6, Reports());
  EXPECT_EQ(selected, picker_->SelectedElement());
}

}  // namespace
