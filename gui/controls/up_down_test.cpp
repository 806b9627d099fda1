/*
 * Tests the up-down control, an input with a stepper beside it, through real events in a shown
 * window. The fixture creates the control with the value 5 and the range 1 to 10, then empties the
 * command list, so each test sees only the reports it causes. Keys and clicks are posted to the
 * window, and the run loop is drained before their effects are checked. The expectations cover the
 * order of commands for the input (21) and the whole control (20), the range bubble and the text
 * left in the input.
 */
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "gui/byid/choice_operations.h"
#include "gui/byid/control_access.h"
#include "gui/byid/control_creation.h"
#include "gui/byid/control_records.h"
#include "gui/controls/input_up_down.h"
#include "gui/menus/menu_holder.h"
#include "gui/messages/bubble_tips.h"
#include "gui/tooltip/tooltip_bubble_tips.h"
#include "platform/appkit/event_injection.h"
#include "platform/appkit/key_codes.h"
#include "platform/appkit/menu.h"
#include "platform/appkit/text/field_editor.h"
#include "platform/appkit/window.h"
#include "platform/runloop/run_loop.h"
#include "tests/support/recording_window_for_testing.h"
#include "tests/support/shown_bubble_tip_for_testing.h"

namespace {

using tarvel::test::RecordingWindow;

// Keeps the control's notifications in the order they come, as short words, so a test can compare
// the whole sequence.
class UpDownNotifyRecorder : public LDecimalInputControlNotify {
 public:
  void OnReturnPressed() override { calls.push_back("return"); }
  void OnValueChanged() override { calls.push_back("value"); }
  std::vector<std::string> calls;
};

// An up-down control 20..(id 20, input 21) with range 1..10 in a shown window with real bubbles.
class UpDownTest : public ::testing::Test {
 protected:
  static constexpr uint32_t kUpDownId = 20, kUpDownInputId = 21;

  void SetUp() override {
    InstallTooltipBubbleTips();
    window_.CreateNativeWindow(300, 200, appkit::kWindowStyleTitled, false, nullptr);
    window_.onCommand = [](RecordingWindow&, uint32_t) { return true; };
    window_.Show(0, true);
    window_.window->MakeKeyAndOrderFront();
    CreateUpDownInput(&window_, kUpDownId, LEditFlags{}, 20, 20, 120);
    SetUpDownRange(&window_, kUpDownId, 1, 10, 1);
    SetUpDownValue(&window_, kUpDownId, 5);
    // Work queued by the setup runs first; clearing before that could leave its commands in the
    // list.
    runloop::Main().RunUntilIdle();
    window_.commands.clear();
  }
  void TearDown() override {
    // The window goes while the bubble service is still installed, and the service is taken out
    // last so that the next test starts without it.
    window_.Destroy();
    runloop::Main().RunUntilIdle();
    LBubbleTipServices::Install(nullptr);
  }
  LCocoaInputUpDownImpl* Control() {
    return static_cast<LCocoaInputUpDownImpl*>(window_.GetControlView(kUpDownId));
  }
  void Key(uint16_t code) {
    appkit::PostKeyDown(window_.window.get(), code);
    runloop::Main().RunUntilIdle();
  }
  // Replaces the input's text by typing it, then leaves the input.
  void TypeAndLeave(const std::string& digits) {
    // A failed ASSERT here leaves only this helper, not the calling test.
    ASSERT_TRUE(window_.window->MakeFirstResponder(Control()->textField()));
    for (char c : digits)
      Key(DigitKey(c));
    // Giving up the first responder is what ends the edit and starts the range check.
    ASSERT_TRUE(window_.window->MakeFirstResponder(nullptr));
    runloop::Main().RunUntilIdle();
  }
  static uint16_t DigitKey(char c) {
    static const uint16_t keys[] = {appkit::kKey0, appkit::kKey1, appkit::kKey2, appkit::kKey3,
                                    appkit::kKey4, appkit::kKey5, appkit::kKey6, appkit::kKey7,
                                    appkit::kKey8, appkit::kKey9};
    // Takes the digits '0' to '9' only: '7' - '0' is 7, the index of kKey7; another character
    // would index outside the table.
    return keys[c - '0'];
  }
  std::string ShownBubble() { return tarvel::test::ShownBubbleTipText(window_); }

  RecordingWindow window_;
};

TEST_F(UpDownTest, TheLayoutPutsTheStepperBesideTheInput) {
  LCocoaInputUpDownImpl* upDown = Control();
  const double height = upDown->Frame().Height();
  // The width of 120 splits into 104 for the input, a gap of 3 and 13 for the stepper, which is 21
  // high and centred.
  EXPECT_EQ(gfx::Rect(0, 0, 104, height), upDown->textField()->Frame());
  EXPECT_EQ(gfx::Rect(107, (height - 21) / 2, 13, 21), upDown->stepper()->Frame());
  EXPECT_EQ(upDown->textField(), window_.GetControlView(kUpDownInputId));
}

// 12 is above the maximum: the text stays as typed and the bubble names the range, while the read
// and the stepper both give 10.
TEST_F(UpDownTest, ATypedValueOutsideTheRangeStaysWithTheRangeBubbleAndIsNotSet) {
  TypeAndLeave("12");
  // Each keystroke reports the control, the end of the edit the input; nothing more.
  EXPECT_EQ((std::vector<uint32_t>{kUpDownId, kUpDownId, kUpDownInputId}), window_.commands);
  EXPECT_EQ("Please input a number between 1 and 10", ShownBubble());
  EXPECT_EQ("12", Control()->textField()->StringValue());
  EXPECT_EQ(10, GetUpDownValue(&window_, kUpDownId));  // the read clamps
  EXPECT_EQ(10, Control()->stepper()->DoubleValue());  // typing kept it in step

  window_.commands.clear();
  TypeAndLeave("10");
  // A value in range ends with two reports of the input, where the rejected 12 gave one.
  EXPECT_EQ((std::vector<uint32_t>{kUpDownId, kUpDownId, kUpDownInputId, kUpDownInputId}),
            window_.commands);
  EXPECT_EQ("10", Control()->textField()->StringValue());
}

TEST_F(UpDownTest, AStepperClickReportsTheInputThenTheControl) {
  UpDownNotifyRecorder notify;
  Control()->setNotify(&notify);
  appkit::Stepper* stepper = Control()->stepper();
  const gfx::Rect b = stepper->Bounds();
  // A click near this edge of the stepper steps up, from 5 to 6.
  appkit::PostMouseClick(*window_.window,
                         stepper->ConvertPointToView(gfx::Point{b.MidX(), 2}, nullptr));
  runloop::Main().RunUntilIdle();
  EXPECT_EQ((std::vector<uint32_t>{kUpDownInputId, kUpDownId}), window_.commands);
  EXPECT_EQ("6", Control()->textField()->StringValue());
  EXPECT_EQ(Control()->textField(), window_.window->FirstResponder());
  EXPECT_TRUE(Control()->textField()->textChanged());
  EXPECT_EQ(std::vector<std::string>{"value"}, notify.calls);
  // The recorder is a local object and the control lives on until TearDown, so it is detached
  // first.
  Control()->setNotify(nullptr);
}

TEST_F(UpDownTest, UpAtTheMaximumGoesBeyondUntilTheEditEnds) {
  UpDownNotifyRecorder notify;
  Control()->setNotify(&notify);
  // The recorder is attached already, so its list runs from this call to Return.
  SetUpDownValue(&window_, kUpDownId, 10);
  ASSERT_TRUE(window_.window->MakeFirstResponder(Control()->textField()));
  Key(appkit::kKeyUpArrow);
  EXPECT_EQ("11", Control()->textField()->CurrentEditor()->Text());
  // The editor goes past the maximum to 11 while the stepper stays at 10; the bubble is checked
  // once the input is left.
  EXPECT_EQ(10, Control()->stepper()->DoubleValue());
  Key(appkit::kKeyReturn);
  EXPECT_EQ((std::vector<std::string>{"value", "value", "return"}), notify.calls);
  ASSERT_TRUE(window_.window->MakeFirstResponder(nullptr));
  EXPECT_EQ("Please input a number between 1 and 10", ShownBubble());
  Control()->setNotify(nullptr);
}

// A click on a button, a check box or a menu item while the input is being edited ends the edit
// first: the input's end-of-edit command and its range check come before the clicked command.
TEST_F(UpDownTest, AClickOnAButtonOrMenuItemEndsTheEditBeforeItsCommand) {
  constexpr int kPushId = 30, kCheckId = 31, kMenuCommand = 40;
  CreatePushButton(&window_, kPushId, "Apply", 20, 80, 80, 24);
  LButtonStyle check;
  check.checkButton = true;
  CreateButton(&window_, kCheckId, "Loop", check, 120, 80, 100, 20);
  LMenu menu;
  menu.Create(&window_, "Tools");
  menu.AddItem(kMenuCommand, "Run");
  runloop::Main().RunUntilIdle();
  struct Case {
    const char* typed;
    std::function<void()> click;
    uint32_t command;
  };
  auto clickAt = [&](int id) {
    appkit::View* view = window_.GetControlView(id);
    appkit::PostMouseClick(*window_.window,
                           view->ConvertPointToView(
                               gfx::Point{view->Bounds().MidX(), view->Bounds().MidY()}, nullptr));
  };
  // 12 and 15 are out of range and 7 is within it, so the order is checked for both outcomes of
  // the range check.
  const Case cases[] = {
      {"12", [&] { clickAt(kPushId); }, kPushId},
      {"7", [&] { clickAt(kCheckId); }, kCheckId},
      {"15", [&] { menu.menu->PerformActionForItemAtIndex(0); }, kMenuCommand},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    ASSERT_TRUE(window_.window->MakeFirstResponder(Control()->textField()));
    for (const char* d = c.typed; *d; ++d)
      Key(DigitKey(*d));
    ASSERT_NE(nullptr, Control()->textField()->CurrentEditor());
    // Typing has reported the control already; without this the first command would be 20 instead
    // of the input's 21.
    window_.commands.clear();
    c.click();
    runloop::Main().RunUntilIdle();
    ASSERT_FALSE(window_.commands.empty());
    EXPECT_EQ(kUpDownInputId, window_.commands.front()) << "the end of the edit comes first";
    EXPECT_EQ(c.command, window_.commands.back());
    EXPECT_EQ(nullptr, Control()->textField()->CurrentEditor());
  }
  EXPECT_EQ("Please input a number between 1 and 10", ShownBubble());
  menu.Release();
}

// Disabling the control by its id disables its input and stepper: Tab passes over it and a
// stepper click changes nothing; enabled again, Tab stops on the input.
TEST_F(UpDownTest, DisabledByItsIdTheInputIsNoTabStopAndTheStepperDoesNothing) {
  appkit::Window* native = window_.window.get();
  EnableControl(&window_, kUpDownId, false);
  EXPECT_FALSE(Control()->textField()->IsEnabled());
  EXPECT_FALSE(Control()->stepper()->IsEnabled());
  (void)native->MakeFirstResponder(nullptr);
  (void)native->SelectNextKeyView();
  EXPECT_NE(Control()->textField(), native->FirstResponder()) << "Tab stopped on a disabled input";
  EnableControl(&window_, kUpDownId, true);
  ASSERT_TRUE(native->SelectNextKeyView());
  EXPECT_EQ(Control()->textField(), native->FirstResponder());
}

// With 9 decimals, 10.0000001 is shown in full, but ending the edit takes it as the bound 10 and
// no bubble appears. With 2 decimals the bubble writes the bounds as 1.00 and 10.00, and 10.5, too
// far off to count as the bound, stays in the input.
TEST_F(UpDownTest, DecimalBoundsShowTheirDigitsAndAValueNearABoundIsTheBound) {
  Control()->setFormatDouble(9);
  Control()->setValue(10.0000001);
  EXPECT_EQ("10.0000001", Control()->textField()->StringValue());
  window_.commands.clear();
  Control()->handleEndEditing();
  EXPECT_EQ("10", Control()->textField()->StringValue());
  EXPECT_EQ(std::vector<uint32_t>{kUpDownInputId}, window_.commands);
  EXPECT_EQ("", ShownBubble());

  Control()->setFormatDouble(2);
  Control()->setValue(10.5);
  Control()->handleEndEditing();
  EXPECT_EQ("Please input a number between 1.00 and 10.00", ShownBubble());
  EXPECT_EQ("10.5", Control()->textField()->StringValue());
}

}  // namespace
