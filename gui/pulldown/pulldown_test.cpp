/*
 * Tests the pull-down list through its public operations, through simulated clicks on its menu and
 * through the window's operations by id. The base fixture puts one list in a native window that
 * records the commands it receives, and clicks are answered from a queue of scripted menu answers,
 * so no real menu waits for a user. A derived fixture adds virtual audio devices for the device
 * and channel fillers. Most checks compare the whole menu as text rows, which shows indexes,
 * order, separators and the check mark at once.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "audio/playback/sound_devices_fillers.h"
#include "gui/byid/control_creation.h"
#include "gui/commands/command_delivery.h"
#include "gui/keys/key.h"
#include "gui/pulldown/pull_down_list.h"
#include "gui/pulldown/pull_down_menu_delegate.h"
#include "platform/appkit/event_injection.h"
#include "platform/appkit/keyboard_layout.h"
#include "platform/appkit/menu.h"
#include "platform/appkit/scripted_answers.h"
#include "platform/appkit/window.h"
#include "platform/coreaudio/hardware_virtual.h"
#include "platform/runloop/run_loop.h"
#include "platform/testing/scoped_restore.h"
#include "tests/support/recording_window_for_testing.h"

namespace {

using tarvel::test::RecordingWindow;

constexpr int kList = 40;
constexpr int kOther = 41;
constexpr uint32_t kChanged = 700, kOpened = 701, kClosed = 702;

class PullDownListTest : public ::testing::Test {
 protected:
  // The order matters: the native window has to exist before the list is created in it, and the
  // list before its pointer is looked up by id. The scripted answers are shared by all tests, so
  // they are cleared before use and again in TearDown.
  void SetUp() override {
    ASSERT_TRUE(appkit::KeyboardLayout::Select("us"));
    appkit::ScriptedAnswers::Get().Clear();
    window_ = std::make_unique<RecordingWindow>();
    window_->CreateNativeWindow(400, 300, appkit::kWindowStyleTitled, false, nullptr);
    window_->window.get()->MakeKeyAndOrderFront();
    CreatePullDownList(window_.get(), kList, 10, 10, 150, 22);
    // A missing control stays null through the cast, so the assertion below still catches it.
    list_ = static_cast<LCocoaPullDownListImpl*>(window_->GetControlView(kList));
    ASSERT_NE(list_, nullptr);
  }
  void TearDown() override {
    // The window is destroyed first and the run loop drained after it, while window_ still holds
    // the object, so that work left in the queue does not run into the next test.
    window_->Destroy();
    runloop::Main().RunUntilIdle();
    appkit::ScriptedAnswers::Get().Clear();
  }
  void Fill(const std::vector<const char*>& titles) {
    for (const char* title : titles)
      list_->addItem(title);
  }
  // Index and title of every item after the title item, "-" for a separator.
  std::vector<std::string> Rows() const {
    // Starts at menu position 1 to leave out the title item. A selected item with index 2 and
    // title C gives "2:C*"; the star is read from the item's own check mark state, not from the
    // list's selection, so a wrong mark shows up as a difference.
    std::vector<std::string> rows;
    const appkit::Menu& menu = list_->GetMenu();
    for (int i = 1; i < menu.NumberOfItems(); ++i) {
      const appkit::MenuItem* item = menu.ItemAtIndex(i);
      rows.push_back(item->IsSeparatorItem() ? "-"
                                             : std::to_string(item->Tag()) + ":" + item->Title() +
                                                   (item->State() == appkit::kOnState ? "*" : ""));
    }
    return rows;
  }
  // A click on the list, its menu answered by `answer`.
  void ClickWith(appkit::MenuAnswer answer) {
    // The answer has to be queued before the click is handled, since the menu takes it when it
    // opens. The click at 30, 20 from the top left falls inside the list, whose frame covers 10 to
    // 160 across and 10 to 32 down. Nothing has happened until the run loop has drained.
    appkit::ScriptedAnswers::Get().QueueMenuAnswer(std::move(answer));
    appkit::PostMouseClick(*window_->window,
                           appkit::WindowPointFromTopLeft(*window_->window, {30, 20}));
    runloop::Main().RunUntilIdle();
  }

  std::unique_ptr<RecordingWindow> window_;
  LCocoaPullDownListImpl* list_ = nullptr;
};

TEST_F(PullDownListTest, FirstItemMakesTheTitleItemAndEmptyTextsAreRefused) {
  EXPECT_EQ(list_->getItemCount(), 0u);
  EXPECT_EQ(list_->addItem(""), kPullDownNoItem);
  EXPECT_EQ(list_->addItem(nullptr), kPullDownNoItem);
  // Refused texts must not create the title item either, so the menu is still empty here.
  EXPECT_EQ(list_->GetMenu().NumberOfItems(), 0);
  EXPECT_EQ(list_->addItemWithData("First", 77), 0u);
  EXPECT_EQ(list_->getItemCount(), 1u);
  ASSERT_EQ(list_->GetMenu().NumberOfItems(), 2);
  EXPECT_EQ(list_->GetMenu().ItemAtIndex(0)->Tag(), -1);
  EXPECT_EQ(list_->GetMenu().ItemAtIndex(0)->Title(), "");
  EXPECT_EQ(list_->getSelectedItem(), kPullDownNoItem);
  EXPECT_EQ(list_->getItemDataAtIndex(0), 77u);
  EXPECT_EQ(list_->findItemWithData(77), 0u);
  // The title item's datum must not be found: a search for 0 finds nothing although the only real
  // item carries 77. The same goes for the empty title in the next check.
  EXPECT_EQ(list_->findItemWithData(0), kPullDownNoItem);
  EXPECT_EQ(list_->findItem(""), kPullDownNoItem);

  list_->deleteAllItems();
  EXPECT_EQ(list_->GetMenu().NumberOfItems(), 0);
  // Deleting everything takes the title item away as well, so the next addItem has to make it
  // again and numbering restarts at 0.
  EXPECT_EQ(list_->addItem("Again"), 0u);
  EXPECT_EQ(list_->GetMenu().ItemAtIndex(0)->Tag(), -1);
}

// Each case starts from A, B, C with indexes 0, 1, 2. With C selected and A deleted, C keeps its
// check mark while its index drops from 2 to 1. Index 9 names no item, so that deletion changes
// nothing.
TEST_F(PullDownListTest, DeletingTheSelectedItemSelectsTheOneBeforeOrTheNewFirst) {
  struct Case {
    uint32_t selected, deleted;
    std::vector<std::string> rows;
  };
  const Case cases[] = {
      {1, 1, {"0:A*", "1:C"}},  // the one before
      {0, 0, {"0:B*", "1:C"}},  // the new first
      {2, 0, {"0:B", "1:C*"}},  // another selection stays
      {2, 9, {"0:A", "1:B", "2:C*"}},
  };
  for (const Case& c : cases) {
    list_->deleteAllItems();
    Fill({"A", "B", "C"});
    list_->selectAtIndex(static_cast<int32_t>(c.selected));
    list_->deleteItemAtIndex(c.deleted);
    EXPECT_EQ(Rows(), c.rows) << c.selected << " " << c.deleted;
    // The button's own title has to follow the selection that the deletion left behind.
    EXPECT_EQ(list_->Title(), list_->TitleOfSelectedItem());
  }
  // The last real item: only the title item stays, nothing selected.
  list_->deleteAllItems();
  Fill({"A"});
  list_->selectAtIndex(0);
  list_->deleteItemAtIndex(0);
  EXPECT_EQ(list_->getSelectedItem(), kPullDownNoItem);
  EXPECT_EQ(list_->getItemCount(), 0u);
}

TEST_F(PullDownListTest, InsertingRenumbersLaterItemsAndSeparatorsHaveNoIndex) {
  Fill({"A", "B", "C", "D"});
  list_->insertItemSeparatorAtIndex(1);
  list_->selectAtIndex(3);
  // New takes the menu position of C, which lies after the separator. C moves from 2 to 3 and the
  // selected D from 3 to 4, so the selection stays with the item and not with the number.
  EXPECT_EQ(list_->insertItem("New", 2), 2u);
  EXPECT_EQ(Rows(), (std::vector<std::string>{"0:A", "1:B", "-", "2:New", "3:C", "4:D*"}));
  EXPECT_EQ(list_->getItemCount(), 5u);
  EXPECT_EQ(list_->getSelectedItem(), 4u);
  EXPECT_EQ(list_->getItemTitleAtIndex(3), "C");
  EXPECT_EQ(list_->insertItem("Last", 9), 5u);  // no such index: appended

  // Deleting New undoes the shift: C returns to 2, D to 3, and Last drops from 5 to 4.
  list_->deleteItemAtIndex(2);
  EXPECT_EQ(Rows(), (std::vector<std::string>{"0:A", "1:B", "-", "2:C", "3:D*", "4:Last"}));
  list_->addItemSeparator();
  // One separator stands in the middle and one at the end. Removing both leaves the indexes alone,
  // because separators were never counted.
  list_->clearSeparators();
  EXPECT_EQ(Rows(), (std::vector<std::string>{"0:A", "1:B", "2:C", "3:D*", "4:Last"}));

  list_->selectWithTitle("None such");
  EXPECT_EQ(list_->getSelectedItem(), 0u);
  list_->selectWithTitle("C");
  EXPECT_EQ(Rows(), (std::vector<std::string>{"0:A", "1:B", "2:C*", "3:D", "4:Last"}));
  list_->selectAtIndex(-1);
  EXPECT_EQ(list_->getSelectedItem(), kPullDownNoItem);
  EXPECT_EQ(list_->Title(), "");
}

TEST_F(PullDownListTest, ATitleTooWideForTheButtonIsShortenedWithDots) {
  // The room is the frame's width less 30 points.
  const std::string wide = "A rather long device name that cannot fit";
  // Each of these characters takes two bytes in UTF-8, so byte length and character count differ
  // for this title.
  const std::string accented =
      "\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9"
      "\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9\u00e9";
  Fill({"Short", wide.c_str(), accented.c_str()});
  struct Case {
    uint32_t index;
    double width;
    std::string expected;  // "*..." : shortened
  };
  // The widths leave 120, 70, 1 and 0 points of room. The last two sit on either side of the
  // limit: 1 point still shortens, down to the bare dots, while 0 turns shortening off.
  const Case cases[] = {
      {0, 150, "Short"}, {1, 150, "*..."},
      {2, 100, "*..."},  {1, 31, "..."},  // even "..." does not fit: an empty copy and the dots
      {1, 30, wide},                      // no room at all: the whole title
  };
  for (const Case& c : cases) {
    list_->SetFrame(gfx::Rect(10, 10, c.width, 22));
    list_->selectAtIndex(static_cast<int32_t>(c.index));
    const std::string title = list_->getSelectedItemTitle();
    // Where the cut falls depends on the font's widths, so only the form is checked: three dots at
    // the end, preceded by a non-empty beginning of the full title that is shorter than it.
    if (c.expected == "*...") {
      const std::string full = list_->getItemTitleAtIndex(c.index);
      ASSERT_GT(title.size(), 3u);
      EXPECT_EQ(title.substr(title.size() - 3), "...");
      const std::string kept = title.substr(0, title.size() - 3);
      EXPECT_EQ(full.compare(0, kept.size(), kept), 0) << title;  // whole characters only
      EXPECT_LT(kept.size(), full.size());
    } else {
      EXPECT_EQ(title, c.expected) << c.width;
    }
  }
  list_->selectAtIndex(-1);
  EXPECT_EQ(list_->getSelectedItemTitle(), "");
}

TEST_F(PullDownListTest, TheMenuMovesCheckMarksOnlyWhenAnotherItemIsChosen) {
  Fill({"A", "B", "C"});
  // The opening and closing commands are stored on the list under separate keys, while the
  // selection-change command is a field of the list. Three different ids let the recorded order
  // tell them apart.
  SetCommandId(*list_, kOpened, &kPullDownMenuOpenKey);
  SetCommandId(*list_, kClosed, &kPullDownMenuCloseKey);
  list_->setSelectionChangeCommand(kChanged);
  list_->selectAtIndex(0);

  // Dismissing the menu still sends the opening and closing commands, but no selection change, and
  // the check mark stays on A.
  ClickWith(appkit::MenuAnswer::Dismiss());
  EXPECT_EQ(Rows(), (std::vector<std::string>{"0:A*", "1:B", "2:C"}));
  EXPECT_EQ(window_->commands, (std::vector<uint32_t>{kOpened, kClosed}));
  ASSERT_EQ(appkit::ScriptedAnswers::Get().Menus().size(), 1u);
  // The title item is never offered.
  EXPECT_EQ(appkit::ScriptedAnswers::Get().Menus()[0].titles,
            (std::vector<std::string>{"A", "B", "C"}));

  window_->commands.clear();
  // The expected order shows that the choice is handled after the menu has closed: opened, closed,
  // then changed.
  ClickWith(appkit::MenuAnswer::Title("C"));
  EXPECT_EQ(Rows(), (std::vector<std::string>{"0:A", "1:B", "2:C*"}));
  EXPECT_EQ(window_->commands, (std::vector<uint32_t>{kOpened, kClosed, kChanged}));
  EXPECT_EQ(list_->getSelectedItem(), 2u);
  EXPECT_EQ(list_->Title(), "C");
  EXPECT_FALSE(list_->menuDelegate()->isMenuOpen());

  // A disabled item cannot be chosen.
  list_->enableItemAtIndex(1, false);
  EXPECT_FALSE(list_->isItemAtIndexEnabled(1));
  EXPECT_FALSE(list_->isItemAtIndexEnabled(7));
  // The scripted answer asks for B, which is disabled, so C with index 2 stays selected.
  ClickWith(appkit::MenuAnswer::Title("B"));
  EXPECT_EQ(list_->getSelectedItem(), 2u);
  list_->enableAllItems(true);
  EXPECT_TRUE(list_->isItemAtIndexEnabled(1));
}

// Code 0x61 is the character "a". Shift with Option gives 0x20000 | 0x80000 = 0xA0000, and the key
// equivalent stays a small "a" with Shift held. Caps Lock adds nothing to the mask, so with
// Command it is still 0x100000.
TEST_F(PullDownListTest, ItemKeysMapTheKeysModifiers) {
  Fill({"A"});
  struct Case {
    uint32_t code;
    std::string key;
    uint64_t mask;
  };
  const Case cases[] = {
      {0x00000061 | kKeyCommandBit, "a", 0x100000},
      {0x00000061 | kKeyControlBit, "a", 0x40000},
      {0x00000061 | kKeyShiftBit | kKeyOptionBit, "a", 0x20000 | 0x80000},
      {0x00000061 | kKeyCapsLockBit | kKeyCommandBit, "a", 0x100000},
  };
  for (const Case& c : cases) {
    LKey key;
    key.Set(c.code, false);
    list_->setItemKey(key, 0);
    // Item index 0 stands at menu position 1, behind the title item.
    const appkit::MenuItem* item = list_->GetMenu().ItemAtIndex(1);
    EXPECT_EQ(item->KeyEquivalent(), c.key) << std::hex << c.code;
    EXPECT_EQ(item->KeyEquivalentModifierMask(), c.mask) << std::hex << c.code;
  }
}

// The item is added in each case, whatever becomes of its font. A null title font means the
// standard one, which stays for a missing first character and for an unknown font name alike.
TEST_F(PullDownListTest, AFontThatLacksTheFirstCharacterLeavesTheStandardFont) {
  EXPECT_EQ(list_->addItemWithFont("Mono", "DejaVu Sans Mono"), 0u);
  EXPECT_EQ(list_->addItemWithFont("\u4e2d Mono", "DejaVu Sans Mono"), 1u);
  EXPECT_EQ(list_->addItemWithFont("Unknown", "No Such Font"), 2u);
  const appkit::Menu& menu = list_->GetMenu();
  ASSERT_NE(menu.ItemAtIndex(1)->TitleFont(), nullptr);
  EXPECT_EQ(menu.ItemAtIndex(1)->TitleFont()->Family(), "DejaVu Sans Mono");
  EXPECT_EQ(menu.ItemAtIndex(1)->TitleFont()->PointSize(), gfx::kSystemFontSize);
  // Its capitals stand below its ascender: no baseline offset.
  EXPECT_EQ(menu.ItemAtIndex(1)->TitleBaselineOffset(), 0);
  EXPECT_EQ(menu.ItemAtIndex(2)->TitleFont(), nullptr);
  EXPECT_EQ(menu.ItemAtIndex(3)->TitleFont(), nullptr);
  EXPECT_EQ(menu.ItemAtIndex(2)->Title(), "\u4e2d Mono");
}

// Adds a device with one input channel and one with two, in that order, so they get the list
// indexes 0 and 1. The hardware is declared before the restorer and therefore outlives it on
// destruction.
class PullDownWindowTest : public PullDownListTest {
 protected:
  void SetUp() override {
    PullDownListTest::SetUp();
    installed_ = coreaudio::InstallHardwareForTesting(&hardware_);
    coreaudio::VirtualDeviceConfig mono;
    mono.uid = "mono";
    mono.name = "Mono Mic";
    mono.inputStreams = {1};
    coreaudio::VirtualDeviceConfig stereo = mono;
    stereo.uid = "stereo";
    stereo.name = "Stereo Mic";
    stereo.inputStreams = {2};
    hardware_.AddDevice(mono);
    hardware_.AddDevice(stereo);
  }
  void TearDown() override {
    // The hardware is put back before the base class destroys the window, the reverse of the order
    // in SetUp.
    installed_.Restore();
    PullDownListTest::TearDown();
  }
  coreaudio::VirtualHardware hardware_;
  ScopedRestore installed_;
};

TEST_F(PullDownWindowTest, FillInputDeviceListFillsAndSelectsTheWindowsPullDown) {
  // The old item has to disappear: filling replaces the list's content and does not append to it.
  Fill({"stale"});
  FillInputDeviceList(*window_, kList, 1);
  EXPECT_EQ(Rows(), (std::vector<std::string>{"0:Mono Mic", "1:Stereo Mic*"}));
  EXPECT_EQ(window_->GetPullDownSelection(kList), 1);

  CreatePullDownList(window_.get(), kOther, 10, 40, 150, 22);
  FillInputChannelList(*window_, kList, kOther);
  EXPECT_EQ(window_->GetPullDownSelection(kOther), 0);
  LTwoSelections two;
  // Index 1 is the stereo device, so 2 > 1 sets multiChannel. After index 0 is selected below, the
  // mono device gives 1 > 1 and the flag is false.
  window_->GetTwoSelections(kList, kOther, &two);
  EXPECT_EQ(two.first, 1);
  EXPECT_EQ(two.second, 0);
  EXPECT_TRUE(two.multiChannel);
  window_->SelectPullDownItem(kList, 0);
  window_->GetTwoSelections(kList, kOther, &two);
  EXPECT_FALSE(two.multiChannel);

  // Ids that name no pull-down list.
  CreatePushButton(window_.get(), 50, "Push", 0, 100, 50, 20);
  // Id 50 is a push button and 99 has no control at all. Both are refused the same way, and
  // deleting on 50 does nothing.
  EXPECT_EQ(window_->PullDownAddItem(50, "x"), kPullDownNoItem);
  EXPECT_EQ(window_->PullDownAddItem(99, "x"), kPullDownNoItem);
  window_->PullDownDeleteAllItems(50);
  EXPECT_EQ(window_->GetPullDownSelection(50), -1);
  window_->PullDownDeleteAllItems(kList);
  EXPECT_EQ(list_->getItemCount(), 0u);
}

}  // namespace
