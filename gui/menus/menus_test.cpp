/*
 * Exercises the menu code from title filtering and key equivalents up to the point where a click
 * or key press becomes a window command. The fixture installs one menu tree as the application's
 * main menu, so calls that name no menu act on the same tree the test inspects. Input is scripted:
 * key events are posted and the run loop is drained, and a pop-up's answer has to be queued before
 * the call that opens the menu. Outcomes are read from the item tree and from the commands the
 * recording window collected.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "core/files/path.h"
#include "core/settings/hot_key_store.h"
#include "core/settings/settings_registry.h"
#include "gui/byid/control_access.h"
#include "gui/byid/control_creation.h"
#include "gui/byid/control_records.h"
#include "gui/commands/command_ids.h"
#include "gui/keys/key_handler.h"
#include "gui/keys/key_to_command_map.h"
#include "gui/menus/cocoa_menu_impl.h"
#include "gui/menus/main_menu.h"
#include "gui/menus/menu_holder.h"
#include "gui/menus/menu_title.h"
#include "gui/menus/popup_menu.h"
#include "gui/modal/modal_depth.h"
#include "gui/window/window_content_view.h"
#include "platform/appkit/application.h"
#include "platform/appkit/event_injection.h"
#include "platform/appkit/key_codes.h"
#include "platform/appkit/keyboard_layout.h"
#include "platform/appkit/menu.h"
#include "platform/appkit/menu_item.h"
#include "platform/appkit/screen.h"
#include "platform/appkit/scripted_answers.h"
#include "platform/appkit/text/field_editor.h"
#include "platform/appkit/utf8.h"
#include "platform/appkit/window.h"
#include "platform/runloop/run_loop.h"
#include "platform/system/bundle.h"
#include "platform/testing/scoped_restore.h"
#include "tests/support/recording_window_for_testing.h"
#include "tests/support/temp_home.h"

namespace {

using appkit::Menu;
using appkit::MenuItem;
using tarvel::test::RecordingWindow;

// Multiplying a key code by this moves it into the virtual-key field of a packed key. Since `*`
// binds tighter than `|`, modifier bits can be added behind it without parentheses.
constexpr uint32_t kVk = 1u << kKeyVirtualKeyShift;  // virtual key code 1

// A window whose hot-key lookup answers the user's hot key of hot-key command 7 for command 40.
class HotKeyWindow : public RecordingWindow {
 public:
  // Menu command and hot-key command are separate numbers: 40 is what the menu item carries, 7 is
  // what the settings entry names. With -1 for the rest, item 40 alone can pick up a user key when
  // a table is built.
  int TranslateHotKey(uint32_t command, uint32_t) override {
    return command == 40 ? static_cast<int>(HotKeyStore::FindByCommand(7)) : -1;
  }
};

class MenusTest : public ::testing::Test {
 protected:
  // The layout and the single 1920 by 1080 screen are fixed because later checks compare key
  // equivalents and pop-up corners as exact values. Old scripted answers are cleared so that a
  // test starts with an empty queue.
  void SetUp() override {
    ASSERT_TRUE(appkit::KeyboardLayout::Select("us"));
    appkit::Screen::SetScreens({{gfx::Rect(0, 0, 1920, 1080), {}, 1.0}});
    window_.CreateNativeWindow(400, 300, appkit::kWindowStyleTitled, false, nullptr);
    main_.Create(&window_, "");
    appkit::Application::Shared().SetMainMenu(main_.menu);
    appkit::ScriptedAnswers::Get().Clear();
  }
  // The application gives up the main menu before the fixture's members go away. The loop is
  // drained after the window is destroyed, so work still queued runs while the fixture exists. One
  // test destroys the window itself, so Destroy has to accept a second call here.
  void TearDown() override {
    appkit::Application::Shared().SetMainMenu(nullptr);
    window_.Destroy();
    runloop::Main().RunUntilIdle();
  }
  // Lists one level only, with "-" for a separator; a submenu appears as its item's title and
  // needs a call of its own.
  std::vector<std::string> Titles(Menu* menu) {
    std::vector<std::string> titles;
    for (const auto& item : menu->Items())
      titles.push_back(item->IsSeparatorItem() ? "-" : item->Title());
    return titles;
  }

  // Declared before the menu that is created for it, so it is destroyed after that menu.
  HotKeyWindow window_;
  LMenu main_;
};

TEST(MenuTitleTest, AmpersandsTabsAndLength) {
  struct Case {
    std::string in, out;
  };
  // In "A&&&B" the first two ampersands give one, and the third is then a mark before B and is
  // dropped. The last row is 260 bytes long; cutting at 259 would split its two-byte character, so
  // 258 bytes remain.
  const Case cases[] = {
      {"Save && Close", "Save & Close"},
      {"&File", "File"},
      {"Open...\tCtrl+O", "Open..."},
      {"A&&&B", "A&B"},
      {"\tall cut", ""},
      {std::string(300, 'x'), std::string(259, 'x')},
      {std::string(258, 'x') + "\xC3\xA9", std::string(258, 'x')},  // no half character
  };
  for (const Case& c : cases)
    EXPECT_EQ(FilterMenuTitle(c.in.c_str()), c.out) << c.in;
  EXPECT_EQ(FilterMenuTitle(nullptr), "");
}

// The index points at the marked letter of the filtered title, past any "&&" before it.
TEST(MenuTitleTest, MnemonicIndexIsTheMarkedLetterOfTheFilteredTitle) {
  struct Case {
    const char* in;
    int index;
  };
  // In "Save && &Close" the pair counts as one byte at index 5, the blank after it is 6, and C is
  // 7. A mark right before the end or a tab has no letter, and a mark behind the tab lies in the
  // part that is cut, so these give -1.
  const Case cases[] = {
      {"&File", 0},      {"S&ync", 1},  {"Save && &Close", 7}, {"Save && Close", -1},
      {"Trailing&", -1}, {"A&\tB", -1}, {"Open\t&Ctrl", -1},   {nullptr, -1},
  };
  for (const Case& c : cases)
    EXPECT_EQ(MenuTitleMnemonicIndex(c.in), c.index) << (c.in ? c.in : "null");
}

TEST_F(MenusTest, KeyEquivalentsOfKeys) {
  struct Case {
    uint32_t code;
    std::u32string key;  // empty: none
    uint64_t mask;
  };
  const uint64_t cmd = appkit::kCommandModifier, shift = appkit::kShiftModifier;
  // Keys without a printable character are named by AppKit's private-use code points: F1 is
  // U+F704, and F20, nineteen further on, is U+F717. Letters come out in lower case, with Shift
  // carried by the mask instead. The '?' and '/' rows together pin down when Shift survives.
  const Case cases[] = {
      {appkit::kKeyF1 * kVk | kKeyCommandBit, U"\uF704", cmd},
      {appkit::kKeyF20 * kVk, U"\uF717", 0},
      {appkit::kKeyReturn * kVk, U"\r", 0},
      {appkit::kKeyEscape * kVk | kKeyOptionBit, U"\x1B", appkit::kOptionModifier},
      {appkit::kKeyHome * kVk, U"\uF729", 0},
      {appkit::kKeyContextMenu * kVk, U"\uF735", 0},
      {'O' | kKeyCommandBit | kKeyShiftBit, U"o", cmd | shift},
      {'O' | kKeyCommandBit | kKeyControlBit, U"o", cmd | appkit::kControlModifier},
      {'?' | kKeyCommandBit | kKeyShiftBit, U"?", cmd},  // the shifted form itself: Shift dropped
      {'/' | kKeyCommandBit | kKeyShiftBit, U"/", cmd | shift},
      {appkit::kKeyVolumeUp * kVk, U"", 0},  // a virtual key without an equivalent
  };
  for (const Case& c : cases) {
    LKey key;
    key.Set(c.code, false);
    std::string text;
    uint64_t mask = 0;
    const bool found = LCocoaMenuImpl::getKeyEquivalentForLKey(key, &text, &mask);
    EXPECT_EQ(found, !c.key.empty()) << std::hex << c.code;
    // Without an equivalent, text and mask have no expected value, so the volume key's row ends
    // here.
    if (!found)
      continue;
    EXPECT_EQ(text, appkit::EncodeUtf8(c.key[0])) << std::hex << c.code;
    EXPECT_EQ(mask, c.mask) << std::hex << c.code;
  }
}

TEST_F(MenusTest, BuildFromTableRowsShortcutsHotKeysAndImages) {
  // An image resource 301 and a hot key for hot-key command 7.
  const std::string prefix = tarvel::test::TempPath("prefix");
  // Pictures are looked up relative to the executable: for prefix/bin/tarvel, image 301 is the
  // file 301.png in this directory. That is why the program's path is overridden below.
  const std::string png = prefix + "/share/tarvel/resources/png";
  ASSERT_EQ(0, std::system(("mkdir -p '" + png + "' '" + prefix + "/bin'").c_str()));
  ASSERT_TRUE(gfx::Image::Create(16, 16).WritePng(png + "/301.png"));
  ScopedRestore executable = sys::SetExecutablePathForTesting((prefix + "/bin/tarvel").c_str());
  // Entries 0 and 2 exist under a MaxID of 3 while entry 1 has no values, so finding command 7
  // means getting past the gap.
  SettingsRegistry::SetUserString("Hotkey", "MaxID", "3");
  SettingsRegistry::SetUserString("Hotkey/0", "Command", "5");
  SettingsRegistry::SetUserString("Hotkey/0", "Key", "1");
  SettingsRegistry::SetUserString("Hotkey/2", "Command", "7");  // entry 1 was deleted
  SettingsRegistry::SetUserString("Hotkey/2", "Key", std::to_string('K' | kKeyCommandBit).c_str());

  // Command 40 has H here and K in the user's settings, so the letter on the finished item shows
  // which source was used.
  const LKeyToCommandMap keys[] = {{{'S' | kKeyCommandBit}, 30}, {{'H' | kKeyCommandBit}, 40}};
  // A row is command, title, image. {-1, title} opens a submenu and {-1, nullptr} closes the
  // innermost one, so the two closing rows after "Deep" end More and then File. {0, nullptr} is a
  // separator, while a 0 with a title leaves no item at all.
  const LMenuTableRow rows[] = {
      {-1, "&File", 0}, {30, "&Save", 0},    {40, "Hidden", 0}, {0, nullptr, 0},
      {50, "Pic", 301}, {-60, "Plain", 301}, {-1, "More", 0},   {70, "Deep\tF2", 0},
      {-1, nullptr, 0}, {-1, nullptr, 0},    {-1, "Edit", 0},   {80, "Undo", 0},
      {-1, nullptr, 0}, {0, "skipped", 0},
  };
  main_.BuildFromTable(&window_, rows, std::size(rows), keys, std::size(keys));
  // The second build must replace the first: the top level still reads File and Edit, not each of
  // them twice.
  main_.BuildFromTable(&window_, rows, std::size(rows), keys, std::size(keys));
  EXPECT_EQ(Titles(main_.menu.get()), (std::vector<std::string>{"File", "Edit"}));
  Menu* file = LCocoaMenuImpl::getSubmenuWithTitle(main_.menu.get(), "File");
  ASSERT_NE(file, nullptr);
  EXPECT_EQ(Titles(file),
            (std::vector<std::string>{"Save", "Hidden", "-", "Pic", "Plain", "More"}));
  EXPECT_EQ(file->ItemAtIndex(0)->KeyEquivalent(), "s");  // accelerator table
  EXPECT_EQ(file->ItemAtIndex(1)->KeyEquivalent(), "k");  // the user's hot key wins
  EXPECT_NE(file->ItemAtIndex(3)->GetImage(), nullptr);
  // Row -60 names picture 301 just as row 50 does, but the negative number keeps the image off,
  // and the item is tagged with the positive 60.
  EXPECT_EQ(file->ItemAtIndex(4)->GetImage(), nullptr);
  EXPECT_EQ(file->ItemAtIndex(4)->Tag(), 60);
  EXPECT_EQ(file->ItemAtIndex(5)->Tag(), -1);
  EXPECT_EQ(Titles(file->ItemAtIndex(5)->GetSubmenu()), std::vector<std::string>{"Deep"});
  EXPECT_EQ(LCocoaMenuImpl::ownerWindow(file), &window_);

  // Hot keys switched off: the table's shortcut.
  SettingsRegistry::SetUserString("Hotkey", "Enabled", "0");
  // Shortcuts are decided while the menu is built, so the changed setting shows only after a
  // rebuild. The submenu is then looked up again, because the old pointer belongs to the previous
  // build.
  main_.BuildFromTable(&window_, rows, std::size(rows), keys, std::size(keys));
  file = LCocoaMenuImpl::getSubmenuWithTitle(main_.menu.get(), "File");
  EXPECT_EQ(file->ItemAtIndex(1)->KeyEquivalent(), "h");
  EXPECT_EQ(Titles(main_.menu.get()), (std::vector<std::string>{"File", "Edit"}));
  executable.Restore();
}

TEST_F(MenusTest, RemoveDeleteAndInsertByCommand) {
  // Command 7 occurs in A, in Sub inside A, and in B, so one removal has to reach each of these
  // menus. Command 8 occurs once and serves as the anchor for the insertions.
  const LMenuTableRow rows[] = {{-1, "A", 0},     {7, "Seven", 0}, {-1, "Sub", 0},
                                {7, "Again", 0},  {8, "Eight", 0}, {-1, nullptr, 0},
                                {-1, nullptr, 0}, {-1, "B", 0},    {7, "Third", 0}};
  main_.BuildFromTable(&window_, rows, std::size(rows), nullptr, 0);
  // These pointers are used again after the removals, which take items out of the menus but leave
  // the menus themselves in place.
  Menu* a = LCocoaMenuImpl::getSubmenuAtIndex(main_.menu.get(), 0);
  Menu* sub = LCocoaMenuImpl::getSubmenuWithTitle(a, "Sub");
  Menu* b = LCocoaMenuImpl::getSubmenuAtIndex(main_.menu.get(), 1);
  // The new command comes first and the command to find second. Sub goes from Again, Eight to
  // Again, Nine, Eight, and then Ten follows Eight.
  LCocoaMenuImpl::insertItemBeforeCommand(main_.menu.get(), 9, 8, "Nine");
  LCocoaMenuImpl::insertItemAfterCommand(main_.menu.get(), 10, 8, "Ten");
  // Here the order of the numbers is reversed: 9 is the command to find and 11 becomes the
  // separator's own tag.
  LCocoaMenuImpl::insertSeparatorBeforeCommand(main_.menu.get(), 9, 11);
  EXPECT_EQ(Titles(sub), (std::vector<std::string>{"Again", "-", "Nine", "Eight", "Ten"}));
  EXPECT_EQ(sub->ItemAtIndex(1)->Tag(), 11);
  // Items that hold submenus are tagged -1, as the table test shows. A search for -1 therefore has
  // to match nothing, or whole submenus would be removed.
  EXPECT_FALSE(LCocoaMenuImpl::removeItem(main_.menu.get(), -1));

  // One call removes all three items; the result says whether there was a match, so repeating the
  // call gives false.
  EXPECT_TRUE(LCocoaMenuImpl::removeItem(main_.menu.get(), 7));
  EXPECT_EQ(Titles(a), std::vector<std::string>{"Sub"});
  EXPECT_EQ(Titles(sub), (std::vector<std::string>{"-", "Nine", "Eight", "Ten"}));
  EXPECT_TRUE(Titles(b).empty());
  EXPECT_FALSE(LCocoaMenuImpl::removeItem(main_.menu.get(), 7));

  // deleteItem does not search below an item that matches.
  sub->ItemAtIndex(1)->SetTag(12);
  // The item that was Nine now has tag 12 and gets a submenu whose only item has tag 12 too.
  // Deleting 12 takes the outer item out together with everything below it.
  LCocoaMenuImpl::addSubmenuForCommand(main_.menu.get(), 12,
                                       LCocoaMenuImpl::createMenu("Kid", &window_));
  LCocoaMenuImpl::addItem(sub->ItemAtIndex(1)->GetSubmenu(), 12, "Inner");
  LCocoaMenuImpl::deleteItem(main_.menu.get(), 12);
  EXPECT_EQ(Titles(sub), (std::vector<std::string>{"-", "Eight", "Ten"}));
  char title[LCocoaMenuImpl::kTitleSize];
  // A failed lookup still writes the buffer, leaving an empty string and not the caller's old
  // contents.
  EXPECT_FALSE(LCocoaMenuImpl::getItemTitle(main_.menu.get(), 12, title));
  EXPECT_STREQ(title, "");
  EXPECT_TRUE(LCocoaMenuImpl::getItemTitle(main_.menu.get(), 10, title));
  EXPECT_STREQ(title, "Ten");
}

TEST_F(MenusTest, SubmenuReplacedWhileTheMainMenuIsDisabledEndsDisabled) {
  LCocoaMenuImpl::addItem(main_.menu.get(), 90, "Recent");
  // Depth 2 makes sure that the replacement copes with nested modal levels. Each increase is
  // paired with a decrease below, and the item may become enabled only after both are undone.
  ASSERT_TRUE(IncreaseModalDepth());
  ASSERT_TRUE(IncreaseModalDepth());
  LCocoaMenuImpl::addSubmenuForCommand(main_.menu.get(), 90,
                                       LCocoaMenuImpl::createMenu("Recent Files", &window_));
  // Whatever the replacement does to the enabled state, the depth has to come out unchanged, or
  // the two decreases would no longer balance it.
  EXPECT_EQ(ModalDepth(), 2);
  MenuItem* item = main_.menu->ItemAtIndex(0);
  ASSERT_NE(item->GetSubmenu(), nullptr);
  // The item takes the title of the menu attached to it, so "Recent" becomes "Recent Files".
  EXPECT_EQ(item->Title(), "Recent Files");
  EXPECT_FALSE(item->IsEnabled());
  DecreaseModalDepth();
  DecreaseModalDepth();
  EXPECT_TRUE(item->IsEnabled());
}

// While a dialog runs, no key equivalent of the main menu acts on the window behind it: Ctrl+A
// selects the text of the dialog's focused field and does nothing on its focused button; Ctrl+W
// still closes the dialog alone and Ctrl+Q still reaches Quit.
TEST_F(MenusTest, WhileADialogRunsOnlyCloseAndQuitAnswerTheirKeys) {
  constexpr int kSelectAll = 1039;
  constexpr int kField = 100;
  constexpr int kButton = 101;
  LMenu file;
  file.Create(&window_, "File");
  // The number of Select All must not turn up in `window_.commands`: the item belongs to the
  // window behind the dialog, and its key has to act on the dialog's field or on nothing.
  file.AddItemWithShortcut(kSelectAll, "Select All", 'A' | kKeyCommandBit);
  file.AddItemWithShortcut(static_cast<int>(kCommandClose), "Close Window", 'W' | kKeyCommandBit);
  file.AddItemWithShortcut(static_cast<int>(kCommandQuit), "Quit", 'Q' | kKeyCommandBit);
  main_.AddSubmenu(file, "File");
  window_.GetView()->GetWindow()->MakeKeyAndOrderFront();

  RecordingWindow dialog;
  dialog.CreateNativeWindow(300, 120, appkit::kWindowStyleTitled, false, nullptr);
  LEditFlags flags;
  flags.singleLine = true;
  CreateTextInput(&dialog, kField, flags, 10, 10, 200);
  SetControlText(&dialog, kField, "abc");
  CreatePushButton(&dialog, kButton, "Cancel", 10, 60, 100, 21);
  bool closedByCtrlW = false;
  // DoModal below does not return until the dialog closes, so the key presses are posted first and
  // run inside its loop. The lambda captures by reference, which holds because the locals outlive
  // that call.
  runloop::Main().Post([&] {
    appkit::Window* native = dialog.window.get();
    // Drains the loop after posting, so the key's effect is there for the check that follows.
    auto press = [&](uint16_t key) {
      appkit::PostKeyDown(native, key, appkit::kCommandModifier);
      runloop::Main().RunUntilIdle();
    };
    ASSERT_TRUE(native->MakeFirstResponderFromKeyboard(dialog.GetControlView(kButton)));
    press(appkit::kKeyA);
    EXPECT_TRUE(window_.commands.empty()) << "Ctrl+A on the dialog's button acted behind it";

    ASSERT_TRUE(native->MakeFirstResponderFromKeyboard(dialog.GetControlView(kField)));
    auto* editor = static_cast<appkit::FieldEditor*>(GetFieldEditorOfControl(&dialog, kField));
    ASSERT_NE(nullptr, editor);
    // An empty selection behind the "a" differs from the expected range in both start and length,
    // so the checks below pass only if the key press selected all of "abc".
    editor->SetSelectedRange({1, 0});
    press(appkit::kKeyA);
    EXPECT_EQ(0u, editor->SelectedRange().location);
    EXPECT_EQ(3u, editor->SelectedRange().length) << "Ctrl+A selects the field's text";
    EXPECT_TRUE(window_.commands.empty());

    // Quit goes to the window behind, which only records it, so the dialog is still up for the
    // next key. W has to come last because it ends the dialog.
    press(appkit::kKeyQ);
    EXPECT_EQ(std::vector<uint32_t>{kCommandQuit}, window_.commands) << "Quit answers its key";
    press(appkit::kKeyW);
    closedByCtrlW = dialog.closing;
    // If the key did not close the dialog, Cancel does, so DoModal returns and the check after it
    // reports the failure; otherwise the test would hang.
    if (!closedByCtrlW)
      dialog.OnCommand(kCommandCancel, 0);
  });
  EXPECT_FALSE(dialog.DoModal(nullptr, 2));
  EXPECT_TRUE(closedByCtrlW) << "Ctrl+W closes the dialog";
  EXPECT_EQ(std::vector<uint32_t>{kCommandQuit}, window_.commands)
      << "nothing else reached the window behind";
}

TEST_F(MenusTest, HolderChecksRadiosMergesAndFindsTheHelpMenu) {
  LMenu view;
  view.Create(&window_, "View");
  // Only command 2 gets a shortcut; the 0 passed for the others means none.
  for (int c = 1; c <= 4; ++c)
    view.AddItemWithShortcut(c, ("Zoom " + std::to_string(c)).c_str(),
                             c == 2 ? 'Z' | kKeyCommandBit : 0);
  view.CheckRadioRange(1, 3, 2);
  view.CheckItemOn(4);
  // The 0 ends the list, so 0 itself cannot be listed as a command. Commands 1 and 3 are switched
  // off; with 2 chosen in the radio range and 4 checked separately, both state and enabled read 0,
  // 1, 0, 1.
  const int off[] = {1, 3, 0};
  view.EnableCommands(off, false);
  std::vector<int> states, enabled;
  for (const auto& item : view.menu->Items()) {
    states.push_back(item->State());
    enabled.push_back(item->IsEnabled());
  }
  EXPECT_EQ(states, (std::vector<int>{0, 1, 0, 1}));
  EXPECT_EQ(enabled, (std::vector<int>{0, 1, 0, 1}));
  EXPECT_EQ(view.menu->ItemAtIndex(1)->KeyEquivalent(), "z");

  main_.AddSubmenu(view, "View");
  LMenu replacement;
  replacement.Create(&window_, "View");
  replacement.AddItem(9, "New");
  // The replacement's "New" comes first and the items of the old View follow it. The count of one
  // top-level item shows that the old View was replaced, not joined by a second one.
  main_.MergeSubmenu(replacement, "View", true);
  ASSERT_EQ(main_.menu->NumberOfItems(), 1);
  EXPECT_EQ(Titles(main_.menu->ItemAtIndex(0)->GetSubmenu()),
            (std::vector<std::string>{"New", "Zoom 1", "Zoom 2", "Zoom 3", "Zoom 4"}));

  auto help = Menu::Create("Help");
  appkit::Application::Shared().SetHelpMenu(help);
  // Help is found through the main menu's holder although it was not added to that menu's items.
  // "&View" matches "View", so the mark does not count. `replacement` finds its own menu by title,
  // but gives null for Help even though the application has one.
  EXPECT_EQ(main_.FindHelpMenu("Help"), help.get());
  EXPECT_EQ(main_.FindHelpMenu("&View"), main_.menu->ItemAtIndex(0)->GetSubmenu());
  EXPECT_EQ(replacement.FindHelpMenu("View"), replacement.menu.get());
  EXPECT_EQ(replacement.FindHelpMenu("Help"), nullptr);
  // Takes the test's menu off the shared application so that later tests do not find it.
  appkit::Application::Shared().SetHelpMenu(nullptr);
}

// Takes Command-O (as the window's keys would) when `consume` is set.
class ConsumingKeys : public LKeyHandler {
 public:
  // Notes the key before answering, so `seen` also counts keys that are let through. Returning
  // true claims the key, and the menu item then sends no command.
  bool OnKeyDown(const LKey& key) override {
    seen.push_back(key.code);
    return consume;
  }
  bool consume = true;
  std::vector<uint32_t> seen;
};

TEST_F(MenusTest, ClicksBecomeWindowCommandsUnlessTheKeysTookThemOrTheWindowIsGone) {
  LMenu file;
  file.Create(&window_, "File");
  file.AddItemWithShortcut(20, "Open", 'O' | kKeyCommandBit);
  main_.AddSubmenu(file, "File");
  Menu* placed = main_.menu->ItemAtIndex(0)->GetSubmenu();
  window_.GetView()->GetWindow()->MakeKeyAndOrderFront();

  ConsumingKeys keys;
  ASSERT_TRUE(keys.Attach(window_.GetView()));
  // The menu item matches Command-O, but the key is offered to the window's handlers before the
  // command is sent. A count of exactly one also shows that the handler does not get the same
  // press twice.
  appkit::PostKeyDown(window_.GetView()->GetWindow(), appkit::kKeyO, appkit::kCommandModifier);
  runloop::Main().RunUntilIdle();
  EXPECT_EQ(keys.seen.size(), 1u) << "the key reached the window's keys through the item";
  EXPECT_TRUE(window_.commands.empty());
  // The same press is now refused by the handler, so it goes on to become command 20.
  keys.consume = false;
  appkit::PostKeyDown(window_.GetView()->GetWindow(), appkit::kKeyO, appkit::kCommandModifier);
  runloop::Main().RunUntilIdle();
  EXPECT_EQ(window_.commands, std::vector<uint32_t>{20});
  keys.Detach();

  // A paint control's pop-up takes the command instead of the window.
  struct Control : LPaintControlCommandOperation {
    // Adding `extra` means that a nonzero value would show up as a number other than 20.
    void OnPaintControlCommand(uint32_t command, uint32_t extra) override {
      got.push_back(command + extra);
    }
    std::vector<uint32_t> got;
  } control;
  // While a paint control is set it takes the commands of clicked items, so the window's count
  // stays at 1. It is cleared right after the click because `control` is a local and later clicks
  // must reach the window again.
  LCocoaMenuImpl::setCurrentPopupMenuPaintControl(&control);
  placed->PerformActionForItemAtIndex(0);
  LCocoaMenuImpl::setCurrentPopupMenuPaintControl(nullptr);
  EXPECT_EQ(control.got, std::vector<uint32_t>{20});
  EXPECT_EQ(window_.commands.size(), 1u);

  window_.Destroy();
  // The submenu outlives its window because the main menu still holds it, so the click has to
  // notice that its target has gone.
  placed->PerformActionForItemAtIndex(0);
  EXPECT_EQ(window_.commands.size(), 1u) << "a click after the window closed does nothing";
}

TEST_F(MenusTest, PopUpAtTheMouseStaysTenPointsInsideTheScreenAndSendsTheChoice) {
  LPopupMenu popup;
  popup.Create(&window_, "Context");
  popup.AddItem(31, "Cut");
  popup.AddItem(32, "Paste");
  const gfx::Size size = popup.menu->Size();
  appkit::ScriptedAnswers& script = appkit::ScriptedAnswers::Get();
  struct Case {
    gfx::Point at;
    gfx::Point opened;  // the menu's top-left corner
  };
  // The allowed area runs from 10 to 1910 across and from 10 to 1070 upwards, and the menu hangs
  // down from its corner. Near the top right the corner moves to 1910 minus the width and 1070;
  // near the bottom left it rises to 10 plus the height so that the lower edge fits.
  const Case cases[] = {
      {{1915, 1075}, {1910 - size.width, 1070}},
      {{2, 3}, {10, 10 + size.height}},
      {{500, 600}, {500, 600}},
  };
  for (const Case& c : cases) {
    // The answer stands for the user picking Paste, and it must be queued first because the call
    // below returns only after the menu has closed.
    script.QueueMenuAnswer(appkit::MenuAnswer::Tag(32));
    ShowPopupMenuAtMouse(&popup, &window_, nullptr, true, c.at.x, c.at.y);
    ASSERT_FALSE(script.Menus().empty());
    EXPECT_EQ(script.Menus().back().screenLocation, c.opened) << c.at.x << "," << c.at.y;
  }
  EXPECT_EQ(window_.commands, (std::vector<uint32_t>{32, 32, 32}));
  // The current pop-up window is set only while a menu is open; left behind, it could still claim
  // the commands of later clicks.
  EXPECT_EQ(LCocoaMenuImpl::currentPopupMenuWindow(), nullptr);

  // At the mouse, right-aligned: the menu's width to the left of the pointer.
  appkit::Application::Shared().SetMouseLocation({800, 500});
  // Dismissing chooses nothing, so this part checks the position alone. The pointer is far enough
  // from the edges that 800 minus the width is not moved any further.
  script.QueueMenuAnswer(appkit::MenuAnswer::Dismiss());
  PopupMenuAtMouse(&popup, true);
  EXPECT_EQ(script.Menus().back().screenLocation, (gfx::Point{800 - size.width, 500}));
}

TEST_F(MenusTest, MainMenuDelegateAndOperations) {
  LMenu edit;
  edit.Create(&window_, "Edit");
  for (int c = 60; c <= 63; ++c)
    edit.AddItem(c, "x");
  main_.AddSubmenu(edit, "Edit");
  Menu* placed = main_.menu->ItemAtIndex(0)->GetSubmenu();
  LMainMenuDelegate delegate;
  delegate.llibWindow = &window_;
  delegate.menuOpeningCommand = 77;
  placed->SetDelegate(&delegate);
  // The menu is dismissed without a choice, so the 77 recorded below can only come from the
  // delegate, which sends its command when the menu opens.
  appkit::ScriptedAnswers::Get().QueueMenuAnswer(appkit::MenuAnswer::Dismiss());
  placed->PopUpMenuPositioningItem(nullptr, {100, 100}, nullptr);
  // The delegate is a local passed by address, so it is taken off before it goes out of scope.
  placed->SetDelegate(nullptr);
  EXPECT_EQ(window_.commands, std::vector<uint32_t>{77});

  // These calls work on the application's main menu, which SetUp made `main_.menu`. Both ends of a
  // range count: 60 to 62 are disabled and 63 stays enabled. Once 60 is removed and a separator
  // stands before 61, indexes 1 to 3 are commands 61 to 63.
  MainMenuEnableRange(60, 62, false);
  MainMenuCheckInRange(60, 63, 61);
  MainMenuSetItemTitle(63, "&Last\tX");
  const LKeyToCommandMap keys[] = {{{'L' | kKeyCommandBit}, 63}};
  MainMenuSetItemShortcut(63, keys, 1);
  // The table has no entry for 62, so that item ends without a key equivalent.
  MainMenuSetItemShortcut(62, keys, 1);
  MainMenuInsertSeparatorBefore(61);
  MainMenuRemoveItem(60);
  EXPECT_EQ(Titles(placed), (std::vector<std::string>{"-", "x", "x", "Last"}));
  EXPECT_EQ(placed->ItemAtIndex(1)->State(), appkit::kOnState);
  EXPECT_FALSE(placed->ItemAtIndex(2)->IsEnabled());
  EXPECT_TRUE(placed->ItemAtIndex(3)->IsEnabled());
  EXPECT_EQ(placed->ItemAtIndex(3)->KeyEquivalent(), "l");
  EXPECT_EQ(placed->ItemAtIndex(2)->KeyEquivalent(), "");
}

}  // namespace
