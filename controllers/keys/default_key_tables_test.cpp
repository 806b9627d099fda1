/*
 * Sends synthetic key presses through the whole path from key code to command: the keyboard
 * layout, the conversion of the event to a key, and the table lookup. A recording window collects
 * what was sent, so a case fails on a wrong command, on none, and on more than one.
 */
#include "controllers/keys/default_key_tables.h"

#include <gtest/gtest.h>

#include <vector>

#include "gui/commands/command_ids.h"
#include "platform/appkit/event.h"
#include "platform/appkit/event_injection.h"
#include "platform/appkit/key_codes.h"
#include "platform/appkit/keyboard_layout.h"
#include "platform/appkit/window_constants.h"
#include "platform/runloop/run_loop.h"
#include "tests/support/recording_window_for_testing.h"

namespace {

using TableOf = const LKeyToCommandMap* (*)(size_t*);

// Keys pressed on a Linux keyboard (Ctrl is the Command modifier) reach their table's command.
TEST(DefaultKeyTablesTest, PressedKeysGiveTheirWindowsCommands) {
  // The cases give physical key codes, and which character a key yields depends on the layout, so
  // it is fixed first.
  ASSERT_TRUE(appkit::KeyboardLayout::Select("us"));
  const uint64_t ctrl = appkit::kCommandModifier;
  struct Case {
    const char* what;
    TableOf table;
    uint16_t keyCode;
    uint64_t flags;
    uint32_t command;
  };
  // The Backspace case presses the key without Ctrl, yet expects the command of a row that has the
  // Command bit. A change to the lookup must keep this.
  const Case cases[] = {
      {"Ctrl+Y: Sync", &DefaultKeyTables::MainWindow, appkit::kKeyY, ctrl, 1021},
      {"Ctrl+Shift+Z: Redo", &DefaultKeyTables::MainWindow, appkit::kKeyZ,
       ctrl | appkit::kShiftModifier, 1147},
      {"Ctrl+L", &DefaultKeyTables::MainWindow, appkit::kKeyL, ctrl, 1019},
      {"Ctrl+Shift+L", &DefaultKeyTables::MainWindow, appkit::kKeyL, ctrl | appkit::kShiftModifier,
       1020},
      {"Ctrl+Home", &DefaultKeyTables::MainWindow, appkit::kKeyHome, ctrl, 1060},
      {"Ctrl+,", &DefaultKeyTables::MainWindow, appkit::kKeyComma, ctrl, kCommandSettings},
      {"Backspace through the Ctrl+Backspace row", &DefaultKeyTables::MainWindow,
       appkit::kKeyDelete, 0, 1031},
      {"Escape", &DefaultKeyTables::RecoverWindow, appkit::kKeyEscape, 0, 8001},
      {"Return", &DefaultKeyTables::RecoverWindow, appkit::kKeyReturn, 0, 1002},
      {"Ctrl+P", &DefaultKeyTables::RecoverWindow, appkit::kKeyP, ctrl, 1001},
      {"F2", &DefaultKeyTables::BookmarkList, appkit::kKeyF2, 0, 1600},
      {"Ctrl+A", &DefaultKeyTables::BookmarkList, appkit::kKeyA, ctrl, 2000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    tarvel::test::RecordingWindow window;
    // Answers true for any command, so the window reports it as handled.
    window.onCommand = [](tarvel::test::RecordingWindow&, uint32_t) { return true; };
    window.CreateNativeWindow(200, 100, appkit::kWindowStyleTitled, false, nullptr);
    size_t count = 0;
    const LKeyToCommandMap* table = c.table(&count);
    // The key is built from an event, not by hand, so that its packed form is tested against the
    // tables too.
    const LKey key =
        KeyOfEvent(appkit::MakeKeyEvent(appkit::EventType::kKeyDown, nullptr, c.keyCode, c.flags));
    EXPECT_TRUE(LKeyToCommandMap::Translate(&window, key, table, count));
    // Comparing the whole list also catches a command that was sent twice.
    EXPECT_EQ(std::vector<uint32_t>{c.command}, window.commands);
    window.Destroy();
    // Lets work still queued after the destruction run while the window object exists, before the
    // next case makes its own.
    runloop::Main().RunUntilIdle();
  }
}

}  // namespace
