/*
 * Opens the Jump to Time dialog on a scratch dictation and checks what it shows, refuses and
 * returns. Each test first hands DuringNextModal a function that works the dialog through control
 * ids and commands, then calls ShowJumpToTimeDialog, which blocks until that function has ended
 * the dialog. Texts read inside go to captured locals and are compared once the dialog has closed.
 * The fixture supplies the record's key file, in which a test can set the offset.
 */
#include "app/mainwindow/dialogs/jump_to_time_dialog.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/settings/ini_file.h"
#include "core/settings/settings_registry.h"
#include "dictation/record/dictation.h"
#include "gui/byid/control_access.h"
#include "gui/byid/text_operations.h"
#include "gui/commands/command_delivery.h"
#include "gui/commands/command_ids.h"
#include "platform/appkit/event_injection.h"
#include "platform/appkit/key_codes.h"
#include "platform/appkit/window.h"
#include "tests/support/dictation_store_for_testing.h"
#include "tests/support/modal_dialog_for_testing.h"
#include "tests/support/shown_bubble_tip_for_testing.h"

namespace {

using tarvel::test::ControlText;
using tarvel::test::DuringNextModal;

constexpr int kJumpInputId = 101;

class JumpToTimeDialogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The store folders come first, because the key file's path is built from currentFolder.
    tarvel::test::SetUpStoreFoldersForTesting();
    datPath_ = std::string(StoreSettings::Instance().currentFolder) + "/00000005.dat";
    IniFile::WriteString(datPath_.c_str(), "file", "name", "Jump");
  }
  tarvel::test::ScopedBubbleTipsForTesting bubbleTips_;
  std::string datPath_;
};

TEST_F(JumpToTimeDialogTest, ShowsTheLimitsRefusesTimesOutsideAndJumpsToATypedTime) {
  Dictation record(datPath_.c_str());
  std::string label, shownTime, limits;
  std::vector<std::string> bubbles;
  DuringNextModal([&](LMacWindow& dialog) {
    label = ControlText(dialog, 102);
    shownTime = ControlText(dialog, kJumpInputId);
    limits = ControlText(dialog, 104);
    // The length is 60000 ms, so 1:30 (90000 ms) is a readable time past the end; the other three
    // texts hold no digits at all.
    for (const char* typed : {"1:30", "::", "..", ""}) {
      SetInputText(&dialog, kJumpInputId, typed);
      SendCommandToWindow(&dialog, kCommandOk);  // refused: the dialog stays
      bubbles.push_back(tarvel::test::ShownBubbleTipText(dialog));
    }
    SetInputText(&dialog, kJumpInputId, "0:45");
    SendCommandToWindow(&dialog, kCommandOk);
  });
  int64_t timeMs = 12345;
  EXPECT_TRUE(ShowJumpToTimeDialog(nullptr, &timeMs, &record, 60000));
  EXPECT_EQ(label, "Time (Elapsed):");
  EXPECT_EQ(shownTime, "0:00:12.3");
  EXPECT_EQ(limits, "Time must be between 0:00:00.0 and 0:01:00.0.");
  EXPECT_EQ(bubbles, std::vector<std::string>(4, "Invalid time"));
  EXPECT_EQ(timeMs, 45000);
}

TEST_F(JumpToTimeDialogTest, TheTimeModeAndTheOffsetShapeWhatIsShownAndRead) {
  // The offset is in the key file before the record is made from it; it moves elapsed times on by
  // one minute.
  IniFile::WriteInt64(datPath_.c_str(), "Time", "OffsetMS", 60000);
  Dictation record(datPath_.c_str());
  struct Case {
    const char* mode;
    const char* format;
    const char* label;
    const char* shown;
    const char* limits;
    const char* typed;
    // The position expected after the jump, or -1 when the typed time must be refused.
    int64_t jumped;
  };
  // With offset 60000 and position 10000, elapsed time shows 70000 ms as 1:10, and 1:45 (105000)
  // less the offset gives 45000. Remaining time leaves the offset out: 60000 - 10000 shows 50 s,
  // and typing 15 s gives 60000 - 15000 = 45000. Mode 7 shows elapsed time as mode 0 does, and
  // 0:59 would be position -1000.
  const Case cases[] = {
      {"0", "0", "Time (Elapsed):", "1:10", "Time must be between 1:00 and 2:00.", "1:45", 45000},
      {"2", "3", "Time (Remaining):", "0:00:50.0", "Time must be between 0:01:00.0 and 0:00:00.0.",
       "0:00:15", 45000},
      {"7", "9", "Time (Elapsed):", "0:01:10.0", "Time must be between 0:01:00.0 and 0:02:00.0.",
       "0:59", -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mode);
    SettingsRegistry::SetUserString("Settings", "timemode", c.mode);
    SettingsRegistry::SetUserString("Settings", "TimeFormatPosition", c.format);
    std::string label, shown, limits, bubble;
    DuringNextModal([&](LMacWindow& dialog) {
      label = ControlText(dialog, 102);
      shown = ControlText(dialog, kJumpInputId);
      limits = ControlText(dialog, 104);
      SetInputText(&dialog, kJumpInputId, c.typed);
      SendCommandToWindow(&dialog, kCommandOk);
      bubble = tarvel::test::ShownBubbleTipText(dialog);
      // A refused time leaves the dialog open, so it has to be cancelled here or the modal call
      // would not return.
      if (!bubble.empty())
        SendCommandToWindow(&dialog, kCommandCancel);
    });
    int64_t timeMs = 10000;
    EXPECT_EQ(ShowJumpToTimeDialog(nullptr, &timeMs, &record, 60000), c.jumped >= 0);
    EXPECT_EQ(label, c.label);
    EXPECT_EQ(shown, c.shown);
    EXPECT_EQ(limits, c.limits);
    EXPECT_EQ(bubble, c.jumped >= 0 ? "" : "Invalid time");  // before the start: refused
    EXPECT_EQ(timeMs, c.jumped >= 0 ? c.jumped : 10000);
  }
}

TEST_F(JumpToTimeDialogTest, TheInputTakesDigitsButNoLetters) {
  std::string afterDigit, afterLetter;
  DuringNextModal([&](LMacWindow& dialog) {
    appkit::Window* native = dialog.window.get();
    EXPECT_TRUE(native->MakeFirstResponder(GetControlView(&dialog, kJumpInputId)));
    appkit::PostKeyStroke(native, appkit::kKey5);  // replaces the selected text
    // The posted key is handled by the run loop, which must drain before the text is read.
    runloop::Main().RunUntilIdle();
    afterDigit = ControlText(dialog, kJumpInputId);
    appkit::PostKeyStroke(native, appkit::kKeyA);
    runloop::Main().RunUntilIdle();
    afterLetter = ControlText(dialog, kJumpInputId);
    SendCommandToWindow(&dialog, kCommandCancel);
  });
  int64_t timeMs = 0;
  EXPECT_FALSE(ShowJumpToTimeDialog(nullptr, &timeMs, nullptr, 60000));
  EXPECT_EQ(afterDigit, "5");
  EXPECT_EQ(afterLetter, "5");
}

}  // namespace
