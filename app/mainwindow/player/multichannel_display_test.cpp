/*
 * Checks the channel rows without a window first, then the window together with an owner that
 * records the commands it receives. The first test feeds Load through stored settings and sends
 * the result through Save and a second Load. The window test is one sequence on one display: each
 * step builds on the count, the rows and the position left by the step before.
 */
#include "app/mainwindow/player/multichannel_display.h"

#include <gtest/gtest.h>

#include <string>

#include "core/settings/settings_registry.h"
#include "gui/byid/choice_operations.h"
#include "gui/byid/control_access.h"
#include "gui/commands/command_delivery.h"
#include "platform/appkit/view.h"
#include "platform/appkit/window.h"
#include "platform/runloop/run_loop.h"
#include "tests/support/recording_window_for_testing.h"

namespace {

using tarvel::test::RecordingWindow;

// Numbers are stored as text as well; Load reads them back as integers.
void StoreChannel(const char* key, const char* value) {
  SettingsRegistry::SetUserString("MCD", key, value);
}

TEST(MultiChannelDisplay, LoadReadsAtMostEightRowsAndClampsLevels) {
  // Must run before the first StoreChannel, because it expects the count that Load uses when none
  // is stored.
  LMCDisp empty;
  ASSERT_TRUE(empty.Load("MCD"));
  EXPECT_EQ(empty.channelCount, 1);
  EXPECT_EQ(empty.rows[0].on, 1);
  EXPECT_EQ(empty.rows[0].level, 0);

  StoreChannel("ChannelCount", "12");
  StoreChannel("Channel-0-On", "0");
  StoreChannel("Channel-1-DB", "200");
  StoreChannel("Channel-2-DB", "-127");
  StoreChannel("Channel-3-On", "yes");
  StoreChannel("Channel-7-DB", "-40");
  // The ninth channel is stored as on at 5 dB, so that the -127 found after Save shows that these
  // values were not carried over.
  StoreChannel("Channel-8-On", "1");
  StoreChannel("Channel-8-DB", "5");
  LMCDisp display;
  ASSERT_TRUE(display.Load("MCD"));
  EXPECT_EQ(display.channelCount, 12);
  EXPECT_EQ(display.VisibleRows(), 8);
  EXPECT_EQ(display.rows[0].on, 0);
  EXPECT_EQ(display.rows[1].level, 127);
  EXPECT_EQ(LMCDisp::SliderFromDb(display.rows[1].level), 100);
  // -127 is within the clamp's range but below -126, so it reads as off.
  EXPECT_EQ(display.rows[2].level, kLevelSilence);
  EXPECT_EQ(LMCDisp::SliderFromDb(display.rows[2].level), 0);
  EXPECT_EQ(display.rows[3].on, 1);
  EXPECT_EQ(display.rows[7].on, 1);  // read, unlike the constructor's off
  EXPECT_EQ(display.rows[7].level, -40);
  EXPECT_EQ(LMCDisp::DbFromSlider(0), -36);
  EXPECT_EQ(LMCDisp::DbFromSlider(75), 0);
  // 36 * 100 / 48 = 75, and back 75 * 48 / 100 - 36 = 0.
  EXPECT_EQ(LMCDisp::SliderFromDb(0), 75);
  EXPECT_EQ(LMCDisp::SliderFromDb(12), 100);

  // Save writes every channel below the count, the ninth on as off; Load reads it back.
  ASSERT_TRUE(display.Save("Saved"));
  char value[SettingsRegistry::kValueSize];
  SettingsRegistry::GetUserString("Saved", "Channel-8-DB", "", value);
  EXPECT_STREQ(value, "-127");
  SettingsRegistry::GetUserString("Saved", "Channel-11-On", "", value);
  EXPECT_STREQ(value, "0");
  LMCDisp again;
  ASSERT_TRUE(again.Load("Saved"));
  EXPECT_EQ(again.channelCount, 12);
  for (int k = 0; k < LMCDisp::kRows; ++k) {
    EXPECT_EQ(again.rows[k].on, display.rows[k].on) << k;
    EXPECT_EQ(again.rows[k].level, display.rows[k].level) << k;
  }
}

// The display is closed while its owner still exists, because its OnDestroy measures the position
// against the owner. The member order gives the same sequence on destruction.
class MultiChannelWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    owner_.CreateNativeWindow(400, 300, appkit::kWindowStyleTitled, false, nullptr);
    owner_.Show(0, true);
    runloop::Main().RunUntilIdle();
  }
  void TearDown() override {
    display_.Close();
    owner_.Destroy();
    runloop::Main().RunUntilIdle();
  }

  RecordingWindow owner_;
  LMCDisp display_;
};

TEST_F(MultiChannelWindowTest, ShowsOneRowPerChannelAndTellsItsOwnerOfChanges) {
  struct Case {
    uint32_t count;
    int rows;
  };
  // The first case creates the window and the others reuse it, so both shrinking and growing are
  // covered. The last count, 3, stays in force for the steps below.
  for (const Case& c : {Case{12, 8}, Case{0, 1}, Case{3, 3}}) {
    display_.Show(&owner_, c.count);
    runloop::Main().RunUntilIdle();
    ASSERT_TRUE(display_.IsAlive());
    EXPECT_EQ(display_.VisibleRows(), c.rows);
    for (int k = 0; k < LMCDisp::kRows; ++k) {
      // The controls exist for all eight rows at every count; only their enabled state differs.
      ASSERT_NE(display_.GetControlView(100 + k), nullptr) << k;
      EXPECT_EQ(display_.GetControlView(100 + k)->IsEnabled(), k < c.rows) << c.count << " " << k;
      EXPECT_EQ(display_.GetControlView(200 + k)->IsEnabled(), k < c.rows) << c.count << " " << k;
    }
    int w = 0, h = 0;
    display_.GetClientSizePixels(&w, &h);
    // The client height is the row pitch times the rows, so it divides evenly.
    EXPECT_EQ(h % c.rows, 0);
  }

  // The third row's check box turned off and its slider at 0: the row reads off and -36 dB, and
  // the owner hears of it.
  owner_.commands.clear();
  SetButtonCheck(&display_, 102, false);
  SetTrackBarValue(&display_, 202, 0);
  // The command is sent by hand to make the display read its controls. Exactly one command is
  // expected at the owner, so setting the controls must not send another.
  SendCommandToWindow(&display_, 102);
  EXPECT_EQ(display_.rows[2].on, 0);
  EXPECT_EQ(display_.rows[2].level, -36);
  ASSERT_EQ(owner_.commands.size(), 1u);
  EXPECT_EQ(owner_.commands[0], LMCDisp::kCommandChannelsChanged);
  // A row beyond the count does not count.
  SendCommandToWindow(&display_, 305);
  // 305 is the slider command of the sixth row, and only three rows count.
  EXPECT_EQ(owner_.commands.size(), 1u);

  // Closing keeps the position: moved, closed and shown again, its top-left corner comes back.
  const gfx::Rect before = display_.window->Frame();
  display_.window->SetFrameOrigin(gfx::Point{before.X() + 30, before.Y() - 20});
  const double left = before.X() + 30;
  // The top edge is compared, not the origin: the window comes back with two rows instead of
  // three, so its bottom edge differs.
  const double top = before.MaxY() - 20;
  display_.Close();
  runloop::Main().RunUntilIdle();
  EXPECT_FALSE(display_.IsAlive());
  display_.Show(&owner_, 2);
  runloop::Main().RunUntilIdle();
  // The position is stored in whole units, so rounding may shift it by a fraction.
  EXPECT_NEAR(display_.window->Frame().X(), left, 1.0);
  EXPECT_NEAR(display_.window->Frame().MaxY(), top, 1.0);
}

}  // namespace
