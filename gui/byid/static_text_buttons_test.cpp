/*
 * Checks static texts and the standard buttons when they are created without a rectangle. Labels
 * are made from a table of formats and compared with a fresh label's own defaults, and the buttons
 * are looked up by command number and one of them is clicked. A window that was never created
 * shows that creation then makes nothing.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>

#include "gui/byid/control_creation.h"
#include "gui/commands/command_ids.h"
#include "gui/controls/button_impl.h"
#include "gui/controls/text_input.h"
#include "gui/controls/text_static.h"
#include "gui/window/window_content_view.h"
#include "platform/appkit/window.h"
#include "platform/runloop/run_loop.h"
#include "tests/support/recording_window_for_testing.h"

namespace {

using tarvel::test::RecordingWindow;

class StaticTextButtonsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    window_.CreateNativeWindow(400, 300, appkit::kWindowStyleTitled, false, nullptr);
  }
  void TearDown() override {
    window_.Destroy();
    runloop::Main().RunUntilIdle();
  }
  RecordingWindow window_;
};

TEST_F(StaticTextButtonsTest, StaticTextTakesItsFormatAtThePlaceholderRectangle) {
  struct Case {
    LStaticTextFormat format;
    gfx::TextAlignment alignment;
    gfx::LineBreakMode lineBreak;
  };
  // The label's own defaults, which format values outside the known ones keep.
  const auto defaults = std::make_shared<LCocoaTextStaticImpl>(gfx::Rect(), &window_);
  // Value 1 centres and cuts in the middle, 2 aligns right and cuts the tail. A line break of 0
  // keeps the default, and 3 is no known value and changes nothing.
  const Case cases[] = {
      {{0, 0}, gfx::TextAlignment::kLeft, defaults->GetLineBreakMode()},
      {{1, 1}, gfx::TextAlignment::kCenter, gfx::LineBreakMode::kTruncateMiddle},
      {{2, 2}, gfx::TextAlignment::kRight, gfx::LineBreakMode::kTruncateTail},
      {{0, 3}, defaults->Alignment(), defaults->GetLineBreakMode()},
  };
  int id = 10;
  for (const Case& c : cases) {
    CreateStaticText(&window_, id, "Name:", c.format);
    LCocoaTextStaticImpl* label = AsStaticText(window_.GetControlView(id));
    ASSERT_NE(nullptr, label) << id;
    EXPECT_EQ("Name:", label->StringValue());
    EXPECT_EQ(c.alignment, label->Alignment()) << id;
    EXPECT_EQ(c.lineBreak, label->GetLineBreakMode()) << id;
    const gfx::Rect frame = label->Frame();
    EXPECT_EQ(0, frame.X());
    EXPECT_EQ(-300, frame.Y());
    EXPECT_EQ(8, frame.Width());
    // The height is computed in whole pixels and then turned into points: 16 pixels at scale 2
    // give round(19.68) = 20, so 10 points. The tolerance is half a pixel.
    const double line = std::round(1.23 * window_.charHeightPixels) / window_.BackingScale();
    EXPECT_NEAR(line, frame.Height(), 0.5 / window_.BackingScale()) << id;
    ++id;
  }
  // Without a view nothing is made (and nothing crashes).
  RecordingWindow unmade;
  CreateStaticText(&unmade, 20, "x", LStaticTextFormat{});
  CreateStandardButtons(&unmade);
  EXPECT_EQ(nullptr, unmade.GetView());
}

TEST_F(StaticTextButtonsTest, StandardButtonsAreOkCancelAndHelp) {
  CreateStandardButtons(&window_);
  struct Case {
    uint32_t id;
    const char* title;
    const char* keyEquivalent;
    appkit::BezelStyle bezel;
  };
  // "\r" is the Return key and "\x1b" is Escape; the help button has neither title nor key.
  const Case cases[] = {
      {kCommandOk, "OK", "\r", appkit::BezelStyle::kRounded},
      {kCommandCancel, "Cancel", "\x1b", appkit::BezelStyle::kRounded},
      {kCommandHelp, "", "", appkit::BezelStyle::kHelpButton},
  };
  for (const Case& c : cases) {
    LCocoaButtonImpl* button = AsButtonImpl(window_.GetControlView(static_cast<int>(c.id)));
    ASSERT_NE(nullptr, button) << c.title;
    EXPECT_EQ(c.title, button->Title());
    EXPECT_EQ(c.keyEquivalent, button->KeyEquivalent()) << c.title;
    EXPECT_EQ(c.bezel, button->GetBezelStyle()) << c.title;
  }
  // Return presses OK: the window gets its command.
  LCocoaButtonImpl* ok = AsButtonImpl(window_.GetControlView(static_cast<int>(kCommandOk)));
  ok->PerformClick();
  // Lets a command that was queued instead of sent at once arrive before the check.
  runloop::Main().RunUntilIdle();
  // Stops the test here, since front() on an empty vector is undefined.
  ASSERT_FALSE(window_.commands.empty());
  EXPECT_EQ(kCommandOk, window_.commands.front());
}

}  // namespace
