/*
 * Runs the hot-key dialog modally and compares its texts, bubble tips and return value, and the
 * hot-key store afterwards, with the expected ones. RunHotKeyDialog blocks until the dialog ends,
 * so the tests queue their actions with DuringNextModal first; the queued callback then reads the
 * controls, presses buttons and ends the dialog with OK or Cancel. The fixture's two stored
 * entries are the state the expectations start from. Cases within one test share that store, so a
 * case that writes changes what later cases meet.
 */
#include "app/controllers/hot_key_dialog.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/controllers/hot_key_page.h"
#include "app/mainwindow/chrome/main_menu.h"
#include "controllers/keys/default_key_tables.h"
#include "core/settings/hot_key_store.h"
#include "core/settings/settings_registry.h"
#include "gui/byid/choice_operations.h"
#include "gui/byid/control_access.h"
#include "gui/commands/command_delivery.h"
#include "gui/commands/command_ids.h"
#include "platform/appkit/event.h"
#include "platform/appkit/event_injection.h"
#include "platform/appkit/key_codes.h"
#include "platform/appkit/keyboard_layout.h"
#include "platform/appkit/scripted_answers.h"
#include "platform/appkit/window.h"
#include "tests/support/modal_dialog_for_testing.h"
#include "tests/support/recording_window_for_testing.h"
#include "tests/support/shown_bubble_tip_for_testing.h"

namespace {

using tarvel::test::DuringNextModal;

// "Ctrl" in the key names and texts is the command bit of a key value; posted key events use
// kCommandModifier for it instead.
constexpr uint32_t kCtrl = kKeyCommandBit;
constexpr uint32_t kF2 = 0x78000000;
constexpr uint32_t kF3 = 0x63000000;
constexpr uint32_t kF9 = 0x65000000;
// The empty name at index 3 makes list position and command index differ: "Go to start" is item 3
// but carries command 4 as its data.
const char* const kNames[] = {"Open", "Minimize", "Play", "", "Go to start"};
const uint32_t kReserved[] = {kCtrl | 'K', 0};

// What the dialog showed when it opened and how OK ended.
struct DialogRun {
  std::string title;
  std::string keyText;
  std::vector<std::string> items;
  std::vector<uint64_t> itemData;
  // No command has this value, so a callback that did not run can't pass for a selection of
  // command 0.
  uint64_t selectedData = ~uint64_t{0};
  bool accepted = false;
  std::string bubble;
  int bubbleControl = 0;
};

class HotKeyDialogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(appkit::KeyboardLayout::Select("us"));
    // Entry 0: F9 plays; entry 1 has a command but no key; entry 3 is free below MaxID.
    SettingsRegistry::SetUserString("Hotkey", "MaxID", "3");
    HotKeyStore::Write(0, 2, kF9);
    HotKeyStore::Write(1, 4, 0);
  }
  void TearDown() override { appkit::ScriptedAnswers::Get().Clear(); }

  // Opens the dialog for `entry`, takes `key` (0: the one it shows) and the command `command`
  // (-1: the one it selects), then presses OK; a refused OK is followed by Cancel.
  static DialogRun RunDialog(int entry, uint32_t key, int command) {
    DialogRun run;
    DuringNextModal([&](LMacWindow& window) {
      // The cast is unchecked: the next modal window must be the hot-key dialog.
      auto& dialog = static_cast<HotKeyDialog&>(static_cast<LWindow&>(window));
      run.title = dialog.window->Title();
      run.keyText = dialog.GetControlView(HotKeyDialog::kKeyTextId)->InspectionText();
      const int count = GetPullDownItemCount(&dialog, HotKeyDialog::kCommandListId);
      for (int item = 0; item < count; ++item) {
        char title[260];
        GetPullDownItemTitle(&dialog, HotKeyDialog::kCommandListId, item, title);
        run.items.push_back(title);
        run.itemData.push_back(GetPullDownItemData(&dialog, HotKeyDialog::kCommandListId, item));
      }
      run.selectedData =
          GetPullDownItemData(&dialog, HotKeyDialog::kCommandListId,
                              GetPullDownSelection(&dialog, HotKeyDialog::kCommandListId));
      if (key)
        dialog.SetKey(LKey{key});
      if (command >= 0)
        SelectPullDownItem(&dialog, HotKeyDialog::kCommandListId,
                           FindPullDownItemByData(&dialog, HotKeyDialog::kCommandListId,
                                                  static_cast<uint64_t>(command)));
      SendCommandToWindow(&dialog, kCommandOk);
      // An accepted OK marks the dialog as closing while this callback still runs; a refused one
      // leaves it open. Returning here keeps Cancel from reaching a dialog that has already ended
      // with OK.
      run.accepted = dialog.closing;
      if (run.accepted)
        return;
      run.bubble = tarvel::test::ShownBubbleTipText(dialog);
      if (dialog.bubbleTip.ownerView)
        run.bubbleControl = static_cast<int>(dialog.bubbleTip.ownerView->Tag());
      // After a refusal the dialog is still open, and RunHotKeyDialog would not return without
      // this.
      SendCommandToWindow(&dialog, kCommandCancel);
    });
    const bool ok = RunHotKeyDialog(nullptr, entry, kNames, 5, kReserved);
    EXPECT_EQ(ok, run.accepted);
    return run;
  }

  tarvel::test::ScopedBubbleTipsForTesting bubbleTips_;
};

// The tip's place tells the kind of refusal: a missing or used key points at the "Change..."
// button, a key that may not serve as a hot-key at the key text, a used command at the list.
TEST_F(HotKeyDialogTest, ChecksRefuseWithTheirTextAtTheirControlAndWriteNothing) {
  constexpr char kInUse[] =
      "Sorry, the key you have chosen is already in use as a hot-key. Please choose another key.";
  constexpr char kNoModifier[] =
      "Please add one or more modifier keys (Ctrl, Alt, Shift, and Super) or you can use "
      "function keys e.g. F3, F4, F5 etc.";
  constexpr char kProgramKey[] =
      "Sorry, the key you have chosen can't be used as a hot-key. Please choose another key.";
  constexpr char kCommandTaken[] =
      "Sorry, the command you have chosen already has a hot-key associated with it. Please choose "
      "another command.";
  struct Case {
    const char* what;
    int entry;
    uint32_t key;
    int command;
    const char* refusal;  // null: accepted
    int control;
  };
  // Command 1 belongs to no stored entry, so the key cases can fail by their key alone. The last
  // case turns this round: F3 is free and usable, but command 2 is entry 0's.
  const Case cases[] = {
      {"no key", -1, 0, 1, "Please click here to assign the hot-key.", HotKeyDialog::kChangeKeyId},
      {"F9 is entry 0's", -1, kF9, 1, kInUse, HotKeyDialog::kChangeKeyId},
      {"reserved by the caller", -1, kCtrl | 'K', 1, kInUse, HotKeyDialog::kChangeKeyId},
      {"Space alone", -1, ' ', 1, kNoModifier, HotKeyDialog::kKeyTextId},
      {"F2 alone", -1, kF2, 1, kProgramKey, HotKeyDialog::kKeyTextId},
      {"Ctrl+Q", -1, kCtrl | 'Q', 1, kProgramKey, HotKeyDialog::kKeyTextId},
      {"Ctrl+Backspace", -1, kKeyCommandDelete, 1, kProgramKey, HotKeyDialog::kKeyTextId},
      {"Ctrl+Shift+/", -1, kCtrl | kKeyShiftBit | '/', 1, kProgramKey, HotKeyDialog::kKeyTextId},
      {"Play has F9", -1, kF3, 2, kCommandTaken, HotKeyDialog::kCommandListId},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const DialogRun run = RunDialog(c.entry, c.key, c.command);
    EXPECT_FALSE(run.accepted);
    EXPECT_EQ(c.refusal, run.bubble);
    EXPECT_EQ(c.control, run.bubbleControl);
    // MaxId alone would not show a stray entry: the free index 2 already lies below 3, so the
    // section "Hotkey/2" is looked for as well.
    EXPECT_EQ(3, HotKeyStore::MaxId()) << "nothing written";
    EXPECT_EQ(kF9, HotKeyStore::ReadKey(0));
    EXPECT_FALSE(SettingsRegistry::KeyExists(kSettingsCurrentUser, "Hotkey/2"));
  }
}

// The order of the cases matters, as they find the entries the earlier ones wrote. Index 2 is free
// at first; once the first case fills it, the second has to go to index 3, which raises MaxId from
// 3 to 4. The last case replaces entry 0's F9, which the third still expects.
TEST_F(HotKeyDialogTest, AcceptedKeysAreWrittenToTheirEntry) {
  struct Case {
    const char* what;
    int entry;
    uint32_t key;
    int command;
    int writtenEntry;
  };
  // Entry 0 may keep F9 and "Play" although both are in the store: the checks must not count the
  // edited entry against itself. F3 passes without a modifier, where Space alone is refused.
  const Case cases[] = {
      {"Ctrl+Space into the free index 2", -1, kCtrl | ' ', 1, 2},
      {"F3 alone into a new index 3", -1, kF3, 0, 3},
      {"entry 0 keeps its own key and command", 0, 0, -1, 0},
      {"Play moves to Ctrl+Shift+P on entry 0", 0, kCtrl | kKeyShiftBit | 'P', 2, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const DialogRun run = RunDialog(c.entry, c.key, c.command);
    EXPECT_TRUE(run.accepted) << run.bubble;
    // Key 0 and command -1 leave the dialog's own values alone, so the fixture's F9 and command 2
    // are expected then.
    EXPECT_EQ(c.key ? c.key : kF9, HotKeyStore::ReadKey(c.writtenEntry));
    EXPECT_EQ(c.command >= 0 ? c.command : 2, HotKeyStore::ReadCommand(c.writtenEntry));
  }
  EXPECT_EQ(4, HotKeyStore::MaxId());
}

TEST_F(HotKeyDialogTest, OpensWithTheEntrysKeyAndCommandOrAsANewKey) {
  const DialogRun stored = RunDialog(0, 0, -1);
  EXPECT_EQ("Change Hot-Key Command", stored.title);
  EXPECT_EQ("F9", stored.keyText);
  EXPECT_EQ((std::vector<std::string>{"Open", "Minimize", "Play", "Go to start"}), stored.items)
      << "names that are empty are left out";
  EXPECT_EQ((std::vector<uint64_t>{0, 1, 2, 4}), stored.itemData);
  EXPECT_EQ(2u, stored.selectedData);
  for (int entry : {-1, 1}) {  // a new entry, and one whose key is 0
    SCOPED_TRACE(entry);
    const DialogRun added = RunDialog(entry, 0, -1);
    EXPECT_EQ("Add New Hot-Key", added.title);
    EXPECT_EQ("Click \"Change...\" to assign key", added.keyText);
    // Entry 1 has command 4 stored, yet with key 0 the dialog opens as for a new one, on command
    // 0.
    EXPECT_EQ(0u, added.selectedData);
  }
}

// A refused capture must leave the prompt in the key text. Cancel ends the runs, so the store
// stays as the fixture left it.
TEST_F(HotKeyDialogTest, ACapturedKeyThatIsTakenIsToldAtOnceAndNotTaken) {
  constexpr char kInUse[] =
      "Sorry, the key you have chosen is already in use as a hot-key. Please choose another key.";
  constexpr char kNoKey[] = "Click \"Change...\" to assign key";
  struct Case {
    const char* what;
    uint16_t virtualKey;
    uint64_t flags;
    const char* bubble;  // empty: the key is taken
    const char* keyText;
  };
  const Case cases[] = {
      {"F9 is entry 0's", appkit::kKeyF9, 0, kInUse, kNoKey},
      {"Ctrl+K is reserved by the caller", appkit::kKeyK, appkit::kCommandModifier, kInUse, kNoKey},
      {"F3 is free", appkit::kKeyF3, 0, "", "F3"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::string bubble, keyText;
    // The second callback is queued from inside the first, because the Press Key dialog is the
    // next modal only once the hot-key dialog is running.
    DuringNextModal([&](LMacWindow& window) {
      auto& dialog = static_cast<HotKeyDialog&>(static_cast<LWindow&>(window));
      // "Change..." runs the Press Key dialog, which the key ends.
      DuringNextModal([&](LMacWindow& pressKey) {
        EXPECT_EQ("Press Key", pressKey.window->Title());
        appkit::PostKeyStroke(pressKey.window.get(), c.virtualKey, c.flags);
      });
      // Returns after the Press Key dialog has ended, so the tip and text read next show the
      // outcome of the capture.
      SendCommandToWindow(&dialog, HotKeyDialog::kChangeKeyId);
      bubble = tarvel::test::ShownBubbleTipText(dialog);
      keyText = dialog.GetControlView(HotKeyDialog::kKeyTextId)->InspectionText();
      SendCommandToWindow(&dialog, kCommandCancel);
    });
    EXPECT_FALSE(RunHotKeyDialog(nullptr, -1, kNames, 5, kReserved));
    EXPECT_EQ(c.bubble, bubble);
    EXPECT_EQ(c.keyText, keyText);
  }
}

// The page hands the dialog every key equivalent of the program's menus as reserved, in the form
// the Press Key capture reads a key: Jump to Time's Ctrl+J, Set Bookmark's Ctrl+B, Go to End's
// Ctrl+End and the help's Ctrl+Shift+/ are refused as in use, as F10 is. A hot key stored on such a
// key before stays: its entry keeps it on OK.
TEST_F(HotKeyDialogTest, EveryKeyOfTheMenusIsReservedByThePage) {
  constexpr char kInUse[] =
      "Sorry, the key you have chosen is already in use as a hot-key. Please choose another key.";
  tarvel::test::RecordingWindow owner;
  owner.CreateNativeWindow(400, 300, appkit::kWindowStyleTitled, false, nullptr);
  // The menus must be in place before ReservedKeys runs, as it reads the application's current
  // main menu.
  MainMenuBar::Create(&owner);
  size_t keyCount = 0;
  const LKeyToCommandMap* keys = DefaultKeyTables::MainWindow(&keyCount);
  MainMenuBar::Rebuild(&owner, keys, keyCount, true);
  const std::vector<uint32_t> reserved = HotKeyPage::ReservedKeys();
  ASSERT_EQ(0u, reserved.back()) << "ended by 0";

  struct Case {
    const char* what;
    uint16_t virtualKey;
    uint64_t flags;
    const char* bubble;  // empty: the key is taken
  };
  const uint64_t ctrl = appkit::kCommandModifier;
  // F10 is among the page's fixed keys. The last case shows that modifiers count in the
  // comparison: Ctrl+J is refused while Ctrl+Alt+J is taken.
  const Case cases[] = {
      {"Ctrl+J: Jump to Time", appkit::kKeyJ, ctrl, kInUse},
      {"Ctrl+B: Set Bookmark", appkit::kKeyB, ctrl, kInUse},
      {"Ctrl+End: Go to End", appkit::kKeyEnd, ctrl, kInUse},
      {"Ctrl+Shift+/: Help", appkit::kKeySlash, ctrl | appkit::kShiftModifier, kInUse},
      {"F10: the menu strip", appkit::kKeyF10, 0, kInUse},
      {"Ctrl+Alt+J: no menu's", appkit::kKeyJ, ctrl | appkit::kOptionModifier, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::string bubble;
    DuringNextModal([&](LMacWindow& window) {
      auto& dialog = static_cast<HotKeyDialog&>(static_cast<LWindow&>(window));
      DuringNextModal([&](LMacWindow& pressKey) {
        appkit::PostKeyStroke(pressKey.window.get(), c.virtualKey, c.flags);
      });
      SendCommandToWindow(&dialog, HotKeyDialog::kChangeKeyId);
      bubble = tarvel::test::ShownBubbleTipText(dialog);
      SendCommandToWindow(&dialog, kCommandCancel);
    });
    EXPECT_FALSE(RunHotKeyDialog(nullptr, -1, kNames, 5, reserved.data()));
    EXPECT_EQ(c.bubble, bubble);
  }

  // Entry 2 holds Ctrl+J from before: OK keeps it.
  HotKeyStore::Write(2, 1, kCtrl | 'J');
  bool accepted = false;
  // OK is pressed with nothing changed, so the key checked is the stored one, which is in the
  // reserved list too.
  DuringNextModal([&](LMacWindow& window) {
    SendCommandToWindow(&window, kCommandOk);
    accepted = window.closing;
    if (!accepted)
      SendCommandToWindow(&window, kCommandCancel);
  });
  EXPECT_TRUE(RunHotKeyDialog(nullptr, 2, kNames, 5, reserved.data()));
  EXPECT_TRUE(accepted);
  EXPECT_EQ(kCtrl | 'J', HotKeyStore::ReadKey(2));
  // The application object is shared, so a menu left on it would add its keys to later
  // ReservedKeys calls.
  appkit::Application::Shared().SetMainMenu(nullptr);
}

}  // namespace
