/*
 * Checks which action a dialog takes for a hot key, a window key or a command index. SetUp stores
 * four hot-key entries in the settings, and the ids given to Pressed and Released are indexes into
 * them. The dialog writes the actions it would run to a log as text, and Take hands over that log
 * and empties it, so a test compares just what happened since its last Take. Keys also enter
 * through OnKeyDown, OnKeyUp and posted events, after which the run loop has to run before the
 * result is read. The list tests first need ListDictations, which fills the rows.
 */
#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <vector>

#include "app/mainwindow/dialog/dictation_list_view.h"
#include "app/mainwindow/dialog/main_dialog.h"
#include "app/mainwindow/seams/default_key_table.h"
#include "core/settings/settings_registry.h"
#include "gui/byid/control_access.h"
#include "gui/byid/list_operations.h"
#include "gui/clipboard/clipboard.h"
#include "gui/edit/edit_view.h"
#include "gui/keys/key_to_command_map.h"
#include "gui/listview/list_view.h"
#include "platform/appkit/event_injection.h"
#include "platform/appkit/key_codes.h"
#include "platform/appkit/window.h"
#include "platform/runloop/run_loop.h"
#include "tests/support/recording_dispatch_dialog_for_testing.h"

namespace {

using Log = std::vector<std::string>;
using tarvel::test::DispatchDialogFixture;

// These codes use the top byte, while the character keys below, such as '4', use the low one, so
// the two kinds never coincide.
constexpr uint32_t kF7 = 0x62000000;
constexpr uint32_t kF8 = 0x64000000;
constexpr uint32_t kF9 = 0x65000000;
constexpr uint32_t kF10 = 0x6D000000;
constexpr uint32_t kDownArrow = 0x7D000000;
constexpr uint32_t kUpArrow = 0x7E000000;

LKey KeyOf(uint32_t code) {
  LKey key;
  key.code = code;
  return key;
}

// Hot-key entries by index: {command index, key}.
void StoreHotKeys(std::initializer_list<std::pair<int, uint32_t>> entries) {
  // MaxID receives the number of entries, though the ids start at 0: four entries store "4" and
  // the sections Hotkey/0 to Hotkey/3. A later, shorter call lowers MaxID but leaves the sections
  // beyond it in the settings.
  SettingsRegistry::SetUserString("Hotkey", "MaxID", std::to_string(entries.size()).c_str());
  int index = 0;
  for (const auto& [command, key] : entries) {
    const std::string entry = "Hotkey/" + std::to_string(index++);
    SettingsRegistry::SetUserString(entry.c_str(), "Command", std::to_string(command).c_str());
    SettingsRegistry::SetUserString(entry.c_str(), "Key", std::to_string(key).c_str());
  }
}

// The member w_ is built before SetUp runs, so the dialog already exists when the entries are
// stored; the tests rely on it reading them afterwards.
class MainDialogHotKeysTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Ids 0 to 3: Play on F9, speed +5 on F10, Rewind on F7, Copy System Date on F8.
    StoreHotKeys({{2, kF9}, {32, kF10}, {6, kF7}, {27, kF8}});
  }
  tarvel::test::RecordingDispatchDialog& Dialog() { return *w_.dialog; }
  // Lists `count` loaded dictations; the dialog's native window.
  appkit::Window& ListDictations(int count) {
    for (int i = 1; i <= count; ++i)
      w_.AddRecord(i, "true");
    // With -1 no row is preferred, so a row gets selected here only if the "currentfile" setting
    // names a listed record.
    Dialog().RefreshDictationList(-1);
    return *Dialog().window;
  }
  Log Take() { return w_.dialog->Take(); }

  DispatchDialogFixture w_;
};

TEST_F(MainDialogHotKeysTest, AHeldHotKeyRunsOnceAndAgainAfterItsRelease) {
  auto& d = Dialog();
  d.Pressed(0);
  d.Pressed(0);  // the key repeats
  d.Pressed(0);
  // Three presses without a release in between count as one, so the log holds a single entry.
  EXPECT_EQ(Log{"play 0"}, Take());
  EXPECT_NE(0, d.lastPlayPressMs);
  d.Released(0);
  d.Pressed(0);
  EXPECT_EQ(Log{"play 0"}, Take());
  // The window's key-up of the held key releases it too.
  EXPECT_TRUE(d.OnKeyUp(KeyOf(kF9)));
  d.Pressed(0);
  EXPECT_EQ(Log{"play 0"}, Take());
  d.Released(0);

  // Rewind ends its winding when released.
  d.Pressed(2);
  d.Pressed(2);
  // The second press was swallowed as a repeat, yet the release still ends the winding once.
  d.Released(2);
  EXPECT_EQ((Log{"rewind", "end winding"}), Take());
}

TEST_F(MainDialogHotKeysTest, SpeedAndSelectionStepsRunOnEveryRepeat) {
  auto& d = Dialog();
  d.ApplySpeed(100);
  for (int repeat = 0; repeat < 3; ++repeat)
    d.Pressed(1);
  // Each of the three presses adds 5 to 100, although no release came between them.
  EXPECT_EQ(115, d.speed);
  d.ApplySpeed(MainDialog::kMaximumSpeed);
  d.Pressed(1);
  EXPECT_EQ(MainDialog::kMaximumSpeed, d.speed) << "kept within 25..300";
  // A stepping command is not entered among the held keys; if it were, its repeats would be
  // dropped like those of Play.
  EXPECT_EQ(nullptr, d.heldHotKeys);
  runloop::Main().AdvanceClockForTesting(500);
  runloop::Main().RunUntilIdle();
  // Six speed changes came before, and still timer 10 is recorded only once.
  EXPECT_EQ(std::vector<int32_t>{10}, w_.dialog->timers);
}

// The speed steps land on whole multiples of 5 %, within 25..300.
TEST_F(MainDialogHotKeysTest, SpeedStepsLandOnMultiplesOfFive) {
  // Overwrites entries 0 and 1 of SetUp, so in this test id 0 raises the speed and id 1 lowers it.
  StoreHotKeys({{32, kF10}, {31, kF9}});  // ids 0 and 1: faster and slower
  auto& d = Dialog();
  struct Case {
    int from;
    uint32_t id;
    int expected;
  };
  // A step goes to the next multiple of 5 in its direction and not by a flat 5: 176 goes up to 180
  // or down to 175, while 180 goes on to 185. Near the ends the step is shorter, as from 27 to 25,
  // and at 25 or 300 the speed stays.
  const Case cases[] = {
      {176, 0, 180}, {180, 0, 185}, {176, 1, 175}, {175, 1, 170},
      {27, 1, 25},   {25, 1, 25},   {298, 0, 300}, {300, 0, 300},
  };
  for (const Case& c : cases) {
    d.ApplySpeed(c.from);
    d.Pressed(c.id);
    EXPECT_EQ(c.expected, d.speed) << c.from << (c.id == 0 ? " up" : " down");
  }
}

TEST_F(MainDialogHotKeysTest, BusyWindowSwallowsHotKeysAndKeys) {
  auto& d = Dialog();
  static const LKeyToCommandMap kKeys[] = {{KeyOf(0x00000050), 1059}};
  // The table is shared by the whole process, so the test takes it out again at its end; a mapping
  // left behind would act in later tests.
  DefaultKeyTable::Install(kKeys, 1);
  d.busy = true;
  d.Pressed(0);
  // True means the key counts as handled: a busy window keeps it from going further but runs
  // nothing.
  EXPECT_TRUE(d.OnKeyDown(KeyOf(0x00000050)));
  // Running the loop before reading the log also catches a command that was posted instead of run
  // at once.
  runloop::Main().RunUntilIdle();
  EXPECT_EQ(Log{}, Take());
  EXPECT_EQ(nullptr, d.heldHotKeys);

  d.busy = false;
  EXPECT_TRUE(d.OnKeyDown(KeyOf(0x00000050))) << "through the default table";
  runloop::Main().RunUntilIdle();
  EXPECT_EQ(Log{"stop"}, Take());
  EXPECT_FALSE(d.OnKeyDown(KeyOf(0x00000051))) << "in no table";
  DefaultKeyTable::Install(nullptr, 0);
}

TEST_F(MainDialogHotKeysTest, DeleteIsLeftToTheFocusedText) {
  static const LKeyToCommandMap kKeys[] = {{KeyOf(kKeyDelete), 1031}};
  DefaultKeyTable::Install(kKeys, 1);
  // The table maps Delete to 1031, but the dialog reports it as not handled, so the key can go on
  // to the control with the keyboard.
  EXPECT_FALSE(Dialog().OnKeyDown(KeyOf(kKeyDelete)));
  runloop::Main().RunUntilIdle();
  EXPECT_EQ(Log{}, Take());
  DefaultKeyTable::Install(nullptr, 0);
}

TEST_F(MainDialogHotKeysTest, ReleasingAWindingKeyEndsTheWinding) {
  // No press comes first: the release alone ends the winding, even for F8, which SetUp binds to
  // copying the date.
  for (uint32_t code : {kF7, kF8, uint32_t{'4'}, uint32_t{'6'}}) {
    EXPECT_TRUE(Dialog().OnKeyUp(KeyOf(code))) << code;
    EXPECT_EQ(Log{"end winding"}, Take()) << code;
  }
  EXPECT_FALSE(Dialog().OnKeyUp(KeyOf('5')));
  EXPECT_EQ(Log{}, Take());
}

// The press of an arrow key moves the list's row (the list's own key); its release moves nothing
// more, wherever the keyboard is: one press, one row.
TEST_F(MainDialogHotKeysTest, TheReleaseOfAnArrowKeyLeavesTheRowWhereThePressPutIt) {
  auto& d = Dialog();
  appkit::Window& native = ListDictations(3);
  struct Case {
    const char* keyboard;
    appkit::Responder* holder;
  };
  const Case cases[] = {
      {"the list", GetListViewOfControl(&d, kDictationListId)},
      {"the notes", GetEditViewOfControl(&d, kNotesPaneId)},
      {"no control", &native},
  };
  for (const Case& c : cases) {
    // -1 stands for no selection; 0 and 2 are the first and last of the three rows.
    for (int selected : {-1, 0, 2}) {
      for (uint32_t key : {kDownArrow, kUpArrow, uint32_t{'2'}, uint32_t{'8'}}) {
        // The selection is set afresh for each key, so a row moved by one key could not be hidden
        // by the next key moving it back.
        ListSelectOnly(&d, kDictationListId, selected);
        ASSERT_TRUE(native.MakeFirstResponder(c.holder)) << c.keyboard;
        EXPECT_FALSE(d.OnKeyUp(KeyOf(key))) << c.keyboard << " " << key;
        EXPECT_EQ(selected < 0 ? std::vector<int>{} : std::vector<int>{selected},
                  SelectedDictationRows(&d))
            << c.keyboard << " " << key << " " << selected;
      }
    }
  }
}

// With no control holding the keyboard (the window itself has it, as after a click on a bare part
// of the window), the list's keys move the list's selection once per press, Shift extending it;
// with the notes holding the keyboard they stay the notes' keys.
TEST_F(MainDialogHotKeysTest, TheListKeysMoveTheListWhileNoControlHoldsTheKeyboard) {
  auto& d = Dialog();
  appkit::Window& native = ListDictations(5);
  // The posted key events are meant for the key window, so the window has to become that first.
  native.MakeKeyAndOrderFront();
  // Posts a full press and release and then drains the loop, so both have taken effect before the
  // selection is compared.
  const auto press = [&native](uint16_t key, uint64_t flags) {
    appkit::PostKeyDown(&native, key, flags);
    appkit::PostKeyUp(&native, key, flags);
    runloop::Main().RunUntilIdle();
  };
  struct Case {
    uint16_t key;
    uint64_t flags;
    std::vector<int> selected;
  };
  const uint64_t shift = appkit::kShiftModifier;
  // Page Up and Page Down move at least a row and stop at the ends.
  const Case cases[] = {
      {appkit::kKeyEnd, 0, {4}},
      {appkit::kKeyHome, 0, {0}},
      {appkit::kKeyDownArrow, 0, {1}},
      {appkit::kKeyUpArrow, 0, {0}},
      {appkit::kKeyEnd, 0, {4}},
      {appkit::kKeyUpArrow, 0, {3}},
      {appkit::kKeyPageDown, 0, {4}},
      {appkit::kKeyHome, 0, {0}},
      {appkit::kKeyDownArrow, 0, {1}},
      {appkit::kKeyPageUp, 0, {0}},
      {appkit::kKeyEnd, shift, {0, 1, 2, 3, 4}},
  };
  // The cases form one chain, each starting from the row the previous one left: End gives row 4,
  // Home row 0, Down row 1. Their order therefore matters. The last case starts at row 0, which is
  // why Shift with End covers all five rows.
  ListSelectOnly(&d, kDictationListId, 2);
  for (const Case& c : cases) {
    // Set again before each press, so that no case depends on where the previous key left the
    // keyboard.
    ASSERT_TRUE(native.MakeFirstResponder(&native));
    press(c.key, c.flags);
    EXPECT_EQ(c.selected, SelectedDictationRows(&d)) << c.key << " " << c.flags;
  }

  ListSelectOnly(&d, kDictationListId, 2);
  ASSERT_TRUE(native.MakeFirstResponder(GetEditViewOfControl(&d, kNotesPaneId)));
  for (uint16_t key : {appkit::kKeyEnd, appkit::kKeyHome, appkit::kKeyDownArrow}) {
    press(key, 0);
    EXPECT_EQ(std::vector<int>{2}, SelectedDictationRows(&d)) << key;
  }
}

TEST_F(MainDialogHotKeysTest, EachIndexRunsItsAction) {
  auto& d = Dialog();
  struct Case {
    uint32_t index;
    Log expected;
    bool handled;
  };
  // The result and the log are separate: 28 and 29 run their action but return false, while 34 and
  // 0xFFFFFFFE return false and run nothing. The copy actions are not all consecutive either,
  // since 11 to 14 end at "copy 3" and "copy 4" sits at 33.
  const Case cases[] = {
      {3, {"stop"}, true},
      {4, {"start"}, true},
      {5, {"end"}, true},
      {6, {"rewind"}, true},
      {7, {"fast forward"}, true},
      {11, {"copy 0"}, true},
      {14, {"copy 3"}, true},
      {15, {"done"}, true},
      {20, {"volume up"}, true},
      {21, {"volume down"}, true},
      {22, {"jump back"}, true},
      {23, {"jump forward"}, true},
      {24, {"play 1"}, true},
      {28, {"previous"}, false},
      {29, {"next"}, false},
      {33, {"copy 4"}, true},
      {34, {}, false},
      {0xFFFFFFFE, {}, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.handled, d.ExecuteHotKeyCommand(c.index)) << c.index;
    EXPECT_EQ(c.expected, Take()) << c.index;
  }
  // 8 to 10 play at their speed only with a loaded selection.
  EXPECT_TRUE(d.ExecuteHotKeyCommand(9));
  EXPECT_EQ(Log{}, Take());
}

TEST_F(MainDialogHotKeysTest, DateHotKeysPutTodayOnTheClipboard) {
  std::string text;
  Dialog().Pressed(3);
  LClipboard::GetText(text);
  // Only the shape of the text is checked, so the test does not depend on the day it runs.
  EXPECT_TRUE(std::regex_match(text, std::regex(R"(\d{4}-\d{2}-\d{2})"))) << text;
  EXPECT_TRUE(Dialog().ExecuteHotKeyCommand(26));
  LClipboard::GetText(text);
  EXPECT_TRUE(std::regex_match(text, std::regex(R"(\d{4}-\d{2}-\d{2} \d{2}:\d{2}:\d{2})"))) << text;
}

TEST_F(MainDialogHotKeysTest, ShortcutTextTakesTheHotKeyOrElseTheKeyTable) {
  static const LKeyToCommandMap kKeys[] = {{KeyOf(kF10), 1054}, {KeyOf(kF8), 1040}};
  struct Case {
    const char* enabled;
    uint32_t command;
    const char* expected;
  };
  // Command 1054 has both a stored hot key, F9, and a table key, F10: the hot key wins unless
  // Enabled is "0". Command 1059 has neither, so its label stays bare.
  const Case cases[] = {
      {"", 1054, "Label (F9)"},  {"1", 1054, "Label (F9)"}, {"0", 1054, "Label (F10)"},
      {"1", 1040, "Label (F8)"}, {"1", 1059, "Label"},
  };
  for (const Case& c : cases) {
    SettingsRegistry::SetUserString("Hotkey", "Enabled", c.enabled);
    std::string label = "Label";
    Dialog().AppendShortcutText(c.command, kKeys, 2, &label);
    EXPECT_EQ(c.expected, label) << c.enabled << " " << c.command;
  }
}

}  // namespace
