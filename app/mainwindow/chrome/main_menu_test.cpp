/*
 * Builds the menu bar for a window that records the commands it gets, then reads titles,
 * shortcuts, check marks and targets back from the menu objects. The fixture makes the window and
 * the bar, and each test runs a rebuild before it looks for items. Menus are found by title and
 * items by command. The bar and the Help menu belong to the shared application object, so the
 * fixture takes them away again after each test.
 */
#include "app/mainwindow/chrome/main_menu.h"

#include <gtest/gtest.h>

#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "app/mainwindow/chrome/hot_key_index.h"
#include "app/mainwindow/chrome/main_menu_operations.h"
#include "app/preferences/hot_key_commands.h"
#include "controllers/keys/default_key_tables.h"
#include "core/settings/settings_registry.h"
#include "gui/keys/key.h"
#include "gui/keys/key_to_command_map.h"
#include "gui/menus/cocoa_menu_impl.h"
#include "platform/appkit/application.h"
#include "platform/appkit/key_codes.h"
#include "platform/appkit/keyboard_layout.h"
#include "platform/appkit/menu.h"
#include "platform/appkit/menu_item.h"
#include "platform/appkit/menu_layout.h"
#include "platform/appkit/screen.h"
#include "platform/appkit/window.h"
#include "platform/runloop/run_loop.h"
#include "tests/support/recording_window_for_testing.h"

namespace {

using appkit::Menu;
using appkit::MenuItem;

// A key code carries the virtual key in the bits from kKeyVirtualKeyShift up, with modifiers such
// as kKeyCommandBit or-ed in. Character keys use the character itself, as in 'P' | kKeyCommandBit.
constexpr uint32_t kMenuTestF9 = static_cast<uint32_t>(appkit::kKeyF9) << kKeyVirtualKeyShift;
constexpr uint32_t kMenuTestF8 = static_cast<uint32_t>(appkit::kKeyF8) << kKeyVirtualKeyShift;
constexpr uint32_t kMenuTestCommandHome =
    (static_cast<uint32_t>(appkit::kKeyHome) << kKeyVirtualKeyShift) | kKeyCommandBit;

// The main window's hot-key lookup as the main window answers it: the user's key for the command.
class MenuOwnerWindow : public tarvel::test::RecordingWindow {
 public:
  // Gives Rebuild the key that UserHotKeyOfCommand finds, so the tests cover the window's part in
  // choosing a shortcut. The second argument plays no part.
  int TranslateHotKey(uint32_t command, uint32_t) override {
    return static_cast<int>(UserHotKeyOfCommand(command));
  }
};

// The titles of a menu's items, "-" for a separator.
std::vector<std::string> MenuTitles(const Menu* menu) {
  std::vector<std::string> titles;
  // Separators keep their place in the list, so a position here is the position in the menu, which
  // the order checks rely on.
  for (const auto& item : menu->Items())
    titles.push_back(item->IsSeparatorItem() ? "-" : item->Title());
  return titles;
}

class MainMenuBarTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // When this fails, SetUp returns at once and GoogleTest skips the test body, but TearDown
    // still runs.
    ASSERT_TRUE(appkit::KeyboardLayout::Select("us"));
    appkit::Screen::SetScreens({{gfx::Rect(0, 0, 1920, 1080), {}, 1.0}});
    window_.CreateNativeWindow(400, 300, appkit::kWindowStyleTitled, false, nullptr);
    // Comes last because the bar takes the window as its owner. The bar has no window menus yet; a
    // test gets them by calling a rebuild.
    MainMenuBar::Create(&window_);
  }
  // Undoes what tests leave in the shared application object. The Help menu is a submenu of the
  // bar, so the application's pointer to it is cleared before the bar is dropped. The run loop is
  // drained last, while `window_` still exists as an object, so that work left on it does not run
  // during the next test.
  void TearDown() override {
    appkit::Application::Shared().Unhide();
    appkit::Application::Shared().SetHelpMenu(nullptr);
    appkit::Application::Shared().SetMainMenu(nullptr);
    window_.Destroy();
    runloop::Main().RunUntilIdle();
  }
  Menu* Bar() const { return appkit::Application::Shared().MainMenu(); }
  // Takes the title without its mnemonic mark: "Control" finds the menu the table calls
  // "&Control".
  Menu* Submenu(const char* title) const {
    return LCocoaMenuImpl::getSubmenuWithTitle(Bar(), title);
  }
  // Gives the first match only. For a command that stands in two menus, such as kCommandQuit, that
  // is the item of the application menu and not the one in File.
  MenuItem* ItemOf(uint32_t command) const {
    return LCocoaMenuImpl::findFirstItem(Bar(), static_cast<int>(command));
  }
  void Rebuild(bool toolbarVisible = true) {
    MainMenuBar::Rebuild(&window_, keys_, std::size(keys_), toolbarVisible);
  }
  // Whether the item's key equivalent is the one of the key code.
  static void ExpectShortcut(const MenuItem* item, uint32_t code) {
    ASSERT_NE(item, nullptr) << std::hex << code;
    std::string expected;
    uint64_t mask = 0;
    // Code 0 means that no shortcut is expected: the key must be empty, and the modifier mask is
    // not compared.
    if (code != 0) {
      LKey key;
      key.Set(code, false);
      // The expected key comes from LCocoaMenuImpl's own conversion. The check thus proves that
      // the item got the right code, not that the conversion is right; the test of the fixed menus
      // compares literal keys for that.
      ASSERT_TRUE(LCocoaMenuImpl::getKeyEquivalentForLKey(key, &expected, &mask));
    }
    EXPECT_EQ(item->KeyEquivalent(), expected) << item->Title();
    if (code != 0) {
      EXPECT_EQ(item->KeyEquivalentModifierMask(), mask) << item->Title();
    }
  }

  // A stand-in for the window's key map: Play on Command-P, Set Bookmark on Command-B, Go to
  // Start on Command-Home.
  const LKeyToCommandMap keys_[3] = {{{'P' | kKeyCommandBit}, 1054},
                                     {{'B' | kKeyCommandBit}, 1095},
                                     {{kMenuTestCommandHome}, 1060}};
  MenuOwnerWindow window_;
};

// `keys_` names only Play, Set Bookmark and Go to Start, so the shortcuts checked here do not come
// from that map.
TEST_F(MainMenuBarTest, FixedMenusCarryTheirItemsAndShortcuts) {
  Rebuild();
  EXPECT_EQ(MenuTitles(Bar()->ItemAtIndex(0)->GetSubmenu()),
            (std::vector<std::string>{"About Tarvel", "-", "Settings...", "-", "Hide Tarvel", "-",
                                      "Quit Tarvel"}));
  EXPECT_EQ(
      MenuTitles(Submenu("Window")),
      (std::vector<std::string>{"Maximize", "Minimize", "Minimize All", "-", "Bring All to Front",
                                "Arrange in Front", "-", "Hide Toolbar"}));
  EXPECT_EQ(MenuTitles(Submenu("Help")),
            (std::vector<std::string>{
                "Tarvel Transcription Help", "-", "Tarvel Home Page", "Technical Support Page",
                "Send Improvement Suggestion or Feedback", "Send Bug Report",
                "Sign up to Newsletter", "Like Orvanto on Facebook", "Follow Orvanto on Twitter",
                "Get Tarvel on Phone/Tablet", "-", "Orvanto Home Page", "Orvanto Privacy Policy",
                "-", "Check for New Version", "Optional Programs and Extras..."}));
  // Compares pointers: the application must hold the very menu that hangs in the bar, not one that
  // merely looks the same.
  EXPECT_EQ(Submenu("Help"), appkit::Application::Shared().HelpMenu());

  struct Case {
    uint32_t command;
    uint32_t code;    // 0: no shortcut
    const char* key;  // the key equivalent that code gives
    uint64_t modifiers;
  };
  const uint64_t cmd = appkit::kCommandModifier;
  // Each code is a character plus modifier bits. 65608 is 65536 (Command) + 72 ('H') and must give
  // "h". 589901 is 65536 + 524288 (Option) + 77 ('M'), and 0x3002F is Command, 0x20000 (Shift) and
  // 0x2F ('/').
  const Case cases[] = {
      {kCommandSettings, 65580, ",", cmd},
      {kCommandHide, 65608, "h", cmd},
      {kCommandQuit, 65617, "q", cmd},
      {kCommandMinimize, 65613, "m", cmd},
      {kCommandMinimizeAll, 589901, "m", cmd | appkit::kOptionModifier},
      {kCommandHelpContents, 0x3002F, "/", cmd | appkit::kShiftModifier},
      {kCommandClose, 65623, "w", cmd},
      {kCommandAbout, 0, "", 0},
      {kCommandMaximize, 0, "", 0},
      {9405, 0, "", 0},
  };
  for (const Case& c : cases) {
    // ItemOf would find the application menu's Quit, which has no shortcut, so the item that
    // carries it is taken from the end of File.
    const MenuItem* item =
        c.command == kCommandQuit ? Submenu("File")->Items().back().get() : ItemOf(c.command);
    ExpectShortcut(item, c.code);
    EXPECT_EQ(item->KeyEquivalent(), c.key) << item->Title();
    if (c.code != 0) {
      EXPECT_EQ(item->KeyEquivalentModifierMask(), c.modifiers) << item->Title();
    }
  }
}

TEST_F(MainMenuBarTest, RebuildingTwiceLeavesEachMenuOnce) {
  // The two runs differ in `toolbarVisible`, so the toolbar item's title at the end shows that the
  // second run took effect.
  Rebuild(true);
  Rebuild(false);
  const std::vector<std::string> bar{"Tarvel",   "File",     "Control", "View",   "Notes",
                                     "Bookmark", "Settings", "Tools",   "Window", "Help"};
  EXPECT_EQ(MenuTitles(Bar()), bar);
  std::vector<MenuItem*> closeItems;
  // A File menu left over from the first run would bring a second Close Window item into this
  // list.
  LCocoaMenuImpl::findItems(Bar(), static_cast<int>(kCommandClose), &closeItems);
  ASSERT_EQ(closeItems.size(), 1u);
  const Menu* file = Submenu("File");
  EXPECT_EQ(closeItems[0]->GetMenu(), file);
  // It ends with Close Window and Quit, Quit also in the application menu without its shortcut.
  const std::vector<std::string> fileTitles = MenuTitles(file);
  // Looks at the last four titles only, as the rows before them come from the table.
  EXPECT_EQ((std::vector<std::string>(fileTitles.end() - 4, fileTitles.end())),
            (std::vector<std::string>{"-", "Close Window", "-", "Quit"}));
  std::vector<MenuItem*> quitItems;
  LCocoaMenuImpl::findItems(Bar(), static_cast<int>(kCommandQuit), &quitItems);
  ASSERT_EQ(quitItems.size(), 2u);
  // Matches come in bar order, the application menu before File. Only one of the two may show the
  // shortcut, so the first one's key is empty.
  EXPECT_EQ(quitItems[0]->GetMenu(), Bar()->ItemAtIndex(0)->GetSubmenu());
  EXPECT_EQ(quitItems[0]->KeyEquivalent(), "");
  EXPECT_EQ(quitItems[1]->GetMenu(), file);
  EXPECT_EQ(Submenu("Help"), appkit::Application::Shared().HelpMenu());
  EXPECT_EQ(ItemOf(kCommandToggleToolbar)->Title(), "Show Toolbar");
}

TEST_F(MainMenuBarTest, WindowMenusFollowTheTable) {
  Rebuild();
  EXPECT_EQ(
      MenuTitles(Submenu("Control")),
      (std::vector<std::string>{"Play", "Play Real Speed", "Play Slow Speed", "Play (With Pausing)",
                                "Play Fast Speed", "-", "Stop", "-", "Go to Start", "Rewind",
                                "Fast Forward", "Go to End", "-", "Jump to time..."}));
  const Menu* notes = Submenu("Notes");
  // The cast is needed because the lookup takes a non-const menu; nothing is changed through it.
  EXPECT_EQ(MenuTitles(LCocoaMenuImpl::getSubmenuWithTitle(const_cast<Menu*>(notes), "Insert")),
            (std::vector<std::string>{"Time", "Duration", "Sender's Name", "Sender's Email",
                                      "Sender's Details"}));
  // Items by command: the titles without their mnemonic marks, the View menu's check items under
  // their positive commands, each in its menu.
  struct Case {
    uint32_t command;
    const char* title;
    const char* menu;
  };
  // The menu's title is checked with the item's because titles repeat: "Duration" is 1107 in
  // "Insert" and 1112 in "Copy to Clipboard". 1087, 1089, 1092 and 1066 are written negated in the
  // table and must be found under the positive number.
  const Case cases[] = {
      {1021, "Sync", "File"},
      {1026, "Audio Cable Method...", "Transfer from Portable (Dock)"},
      {1046, "Undo (Restore Original Audio)", "Special Audio Processes"},
      {1087, "Always", "Show Video"},
      {1089, "Never", "Show Video"},
      {1092, "Float Above Other Windows", "View"},
      {1066, "Show Tarvel Mini Control", "View"},
      {1112, "Duration", "Copy to Clipboard"},
      {1098, "Open Bookmark List", "Bookmark"},
      {1121, "Other...", "Settings"},
      {1122, "Word / Line Counter...", "Tools"},
      {9033, "Get on Android device", "Get Tarvel on Phone/Tablet"},
  };
  for (const Case& c : cases) {
    const MenuItem* item = ItemOf(c.command);
    ASSERT_NE(item, nullptr) << c.command;
    EXPECT_EQ(item->Title(), c.title);
    EXPECT_EQ(item->GetMenu()->Title(), c.menu) << c.title;
  }

  // A chosen item sends its command to the main window.
  Menu* view = LCocoaMenuImpl::getSubmenuWithTitle(Submenu("View"), "Show Video");
  // Index 1 of "Show Video" is "When available" (1088) and index 0 of "Control" is "Play" (1054),
  // so the window must have recorded 1088 and then 1054.
  view->PerformActionForItemAtIndex(1);
  Submenu("Control")->PerformActionForItemAtIndex(0);
  EXPECT_EQ(window_.commands, (std::vector<uint32_t>{1088, 1054}));
}

TEST_F(MainMenuBarTest, ShortcutIsTheUserHotKeyWhenEnabledElseTheKeyMapsKey) {
  // Two entries are stored, Hotkey/0 and Hotkey/1. Their "Command" is a hot-key index and not a
  // menu command: 2 belongs to Play (1054) and 16 to Set Bookmark (1095).
  SettingsRegistry::SetUserString("Hotkey", "MaxID", "2");
  SettingsRegistry::SetUserString("Hotkey/0", "Command", "2");  // Play
  SettingsRegistry::SetUserString("Hotkey/0", "Key", std::to_string(kMenuTestF9).c_str());
  SettingsRegistry::SetUserString("Hotkey/1", "Command", "16");  // Set Bookmark
  SettingsRegistry::SetUserString("Hotkey/1", "Key", std::to_string(kMenuTestF8).c_str());
  struct Case {
    const char* enabled;  // "Hotkey"/"Enabled"; null: missing
    uint32_t command;
    uint32_t shortcut;
  };
  // The row with the missing setting has to stay first: "Enabled" is only ever written in the
  // loop, so after the first "1" the missing state cannot come back.
  const Case cases[] = {
      {nullptr, 1054, kMenuTestF9},
      {"1", 1054, kMenuTestF9},
      {"1", 1095, kMenuTestF8},
      {"1", 1060, kMenuTestCommandHome},  // no hot key: the key map
      {"1", 1059, 0},                     // neither
      {"1", 1099, 0},                     // no hot-key index at all
      {"0", 1054, 'P' | kKeyCommandBit},
      {"0", 1095, 'B' | kKeyCommandBit},
      {"0", 1060, kMenuTestCommandHome},
      {"0", 1059, 0},
  };
  for (const Case& c : cases) {
    if (c.enabled)
      SettingsRegistry::SetUserString("Hotkey", "Enabled", c.enabled);
    // Shortcuts are chosen during a rebuild, so a changed setting shows only after this call. With
    // "1" Play gets F9 from the hot keys; with "0" the same item falls back to Command-P from
    // `keys_`.
    Rebuild();
    SCOPED_TRACE(c.command);
    ExpectShortcut(ItemOf(c.command), c.shortcut);
  }
}

TEST_F(MainMenuBarTest, TheProgramsKeyTableShowsItsKeysAsOnLinux) {
  size_t count = 0;
  const LKeyToCommandMap* keys = DefaultKeyTables::MainWindow(&count);
  // Calls the class directly, since the fixture's Rebuild would pass `keys_` instead of the
  // program's table.
  MainMenuBar::Rebuild(&window_, keys, count, true);
  const struct {
    uint32_t command;
    const char* shown;
  } cases[] = {{1019, "Ctrl+L"}, {1020, "Ctrl+Shift+L"}, {1060, "Ctrl+Home"}, {1030, "F2"}};
  for (const auto& c : cases) {
    const MenuItem* item = ItemOf(c.command);
    ASSERT_NE(nullptr, item) << c.command;
    // Compares the text shown to the user, in which the Command modifier reads "Ctrl".
    EXPECT_EQ(c.shown, appkit::KeyEquivalentGlyphs(*item)) << item->Title();
  }
  EXPECT_EQ("Load Dictation File(s)...", ItemOf(1019)->Title());
}

// Every item of the bar and its submenus, depth first.
void CollectMenuItems(const Menu* menu, std::vector<const MenuItem*>* items) {
  // An item comes before the contents of its submenu. The pointers belong to the menus and last
  // only until the next rebuild, which is why the test below starts a new list in each round.
  for (const auto& item : menu->Items()) {
    items->push_back(item.get());
    if (const Menu* submenu = item->GetSubmenu())
      CollectMenuItems(submenu, items);
  }
}

TEST_F(MainMenuBarTest, NoTwoItemsShareAShortcutWithTheProgramsKeysAndDefaultHotKeys) {
  WriteDefaultHotKeys();
  size_t count = 0;
  const LKeyToCommandMap* keys = DefaultKeyTables::MainWindow(&count);
  // Both sources of shortcuts are tried: the default hot keys over the key map, then the key map
  // alone.
  for (const char* enabled : {"1", "0"}) {
    SCOPED_TRACE(testing::Message() << "hot keys enabled " << enabled);
    SettingsRegistry::SetUserString("Hotkey", "Enabled", enabled);
    MainMenuBar::Rebuild(&window_, keys, count, true);
    std::vector<const MenuItem*> items;
    CollectMenuItems(Bar(), &items);
    // Guards against a hollow success: with few or no items collected, the search for duplicates
    // would find nothing and pass.
    ASSERT_GT(items.size(), 100u);
    std::map<std::string, std::string> owners;  // shortcut -> the first item's title
    for (const MenuItem* item : items) {
      // Items without a shortcut would otherwise all count as sharing the empty one.
      if (item->KeyEquivalent().empty())
        continue;
      const std::string shown = appkit::KeyEquivalentGlyphs(*item);
      // emplace keeps an entry that is already there, so on a clash `added` is false and `at`
      // still names the first owner for the message.
      const auto [at, added] = owners.emplace(shown, item->Title());
      EXPECT_TRUE(added) << shown << " is the shortcut of both \"" << at->second << "\" and \""
                         << item->Title() << "\"";
    }
    EXPECT_EQ("Ctrl+Y", appkit::KeyEquivalentGlyphs(*ItemOf(1021))) << "Sync";
    EXPECT_EQ("Ctrl+Shift+Z", appkit::KeyEquivalentGlyphs(*ItemOf(1147))) << "Redo";
  }
}

TEST_F(MainMenuBarTest, OperationsChangeItemsByCommand) {
  Rebuild();
  // The list ends with 0, as EnableCommands requires.
  const int inControl[] = {1059, 1060, 0};
  MainMenuOperations::EnableCommand(1054, false);
  MainMenuOperations::EnableCommands(inControl, false);
  MainMenuOperations::EnableRange(1061, 1063, false);
  // A range of one command, which takes back part of the range before it. Disabled in the end are
  // 1054, 1059, 1060, 1061 and 1063, so the loop expects 1055 to 1058, 1062 and 1064 to be
  // enabled.
  MainMenuOperations::EnableRange(1062, 1062, true);
  for (int command = 1054; command <= 1064; ++command)
    EXPECT_EQ(MainMenuOperations::IsEnabled(command), command == 1055 || command == 1056 ||
                                                          command == 1057 || command == 1058 ||
                                                          command == 1062 || command == 1064)
        << command;
  // No item has this command, and the answer is then false.
  EXPECT_FALSE(MainMenuOperations::IsEnabled(4321));

  MainMenuOperations::CheckInRange(1087, 1089, 1088);
  MainMenuOperations::CheckCommand(1090, true);
  EXPECT_EQ(ItemOf(1087)->State(), appkit::kOffState);
  EXPECT_EQ(ItemOf(1088)->State(), appkit::kOnState);
  EXPECT_EQ(ItemOf(1090)->State(), appkit::kOnState);

  // One command in two menus: the single check reaches the first, the submenu check both.
  MainMenuOperations::InsertAfter(1200, 1054, "Extra");
  // The first item with 1122 is in Tools, so the second 1200 goes to the front of that menu, while
  // the first one follows Play in Control.
  MainMenuOperations::InsertBefore(1200, 1122, "Extra Too");
  std::vector<MenuItem*> extras;
  LCocoaMenuImpl::findItems(Bar(), 1200, &extras);
  ASSERT_EQ(extras.size(), 2u);
  EXPECT_EQ(MenuTitles(Submenu("Control"))[1], "Extra");
  EXPECT_EQ(MenuTitles(Submenu("Tools")).front(), "Extra Too");
  MainMenuOperations::CheckCommandInSubmenus(1200, true);
  EXPECT_EQ(extras[0]->State(), appkit::kOnState);
  EXPECT_EQ(extras[1]->State(), appkit::kOnState);
  // Clears the mark of the first match only, so the item in Tools keeps the mark set just before.
  MainMenuOperations::CheckCommand(1200, false);
  EXPECT_EQ(extras[0]->State(), appkit::kOffState);
  EXPECT_EQ(extras[1]->State(), appkit::kOnState);
  MainMenuOperations::Remove(1200);
  // The pointers still refer to the items just removed, so the list is emptied before the new
  // search.
  extras.clear();
  LCocoaMenuImpl::findItems(Bar(), 1200, &extras);
  EXPECT_TRUE(extras.empty());

  MainMenuOperations::InsertSeparatorBefore(1064, 1201);
  // Inserted further up, this separator moves the one with command 1201 from index 13 to 14, where
  // its tag is read below.
  MainMenuOperations::InsertSeparatorBefore(1063);
  EXPECT_EQ(
      MenuTitles(Submenu("Control")),
      (std::vector<std::string>{"Play", "Play Real Speed", "Play Slow Speed", "Play (With Pausing)",
                                "Play Fast Speed", "-", "Stop", "-", "Go to Start", "Rewind",
                                "Fast Forward", "-", "Go to End", "-", "-", "Jump to time..."}));
  EXPECT_EQ(Submenu("Control")->ItemAtIndex(14)->Tag(), 1201);

  MainMenuOperations::SetTitle(1044, "Normalize");
  // 1090 has no entry in `keys_`, so only its title changes; 1095 has one and gets Command-B as
  // well. The "&" marks do not appear in the resulting titles.
  MainMenuOperations::SetTitleAndShortcut(1090, "&Notes Window", keys_, std::size(keys_));
  MainMenuOperations::SetTitleAndShortcut(1095, "Bookmark &Here", keys_, std::size(keys_));
  MainMenuOperations::SetToolTip(1095, "Marks the position");
  EXPECT_EQ(ItemOf(1044)->Title(), "Normalize");
  EXPECT_EQ(ItemOf(1090)->Title(), "Notes Window");
  ExpectShortcut(ItemOf(1090), 0);  // not in the key map: no shortcut
  EXPECT_EQ(ItemOf(1095)->Title(), "Bookmark Here");
  ExpectShortcut(ItemOf(1095), 'B' | kKeyCommandBit);
  EXPECT_EQ(ItemOf(1095)->ToolTip(), "Marks the position");
}

}  // namespace
