#include "platform/appkit/menu.h"

#include <gtest/gtest.h>

#include "platform/appkit/application.h"
#include "platform/appkit/event_injection.h"
#include "platform/appkit/key_codes.h"
#include "platform/appkit/keyboard_layout.h"
#include "platform/appkit/scripted_answers.h"
#include "platform/appkit/testing_views.h"
#include "platform/appkit/window.h"
#include "platform/runloop/run_loop.h"

namespace appkit {
namespace {

class MenuTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(KeyboardLayout::Select("us"));
    window_ = std::make_shared<Window>(gfx::Rect(100, 100, 300, 200), kWindowStyleTitled);
    view_ = std::make_shared<RecordingView>(gfx::Rect(0, 0, 300, 200));
    view_->acceptsFirstResponder = true;
    window_->ContentView()->AddSubview(view_);
    window_->MakeKeyAndOrderFront();
    window_->MakeFirstResponder(view_.get());
    mainMenu_ = Menu::Create();
    auto fileItem = MenuItem::Create("File");
    file_ = Menu::Create("File");
    fileItem->SetSubmenu(file_);
    mainMenu_->AddItem(fileItem);
    Application::Shared().SetMainMenu(mainMenu_);
  }
  void TearDown() override { Application::Shared().SetMainMenu(nullptr); }

  // An item whose action records the current event's key code.
  std::shared_ptr<MenuItem> AddRecordingItem(const std::string& title, const std::string& key) {
    auto item = MenuItem::Create(
        title,
        [this](MenuItem& i) {
          const Event* e = Application::Shared().CurrentEvent();
          fired_.push_back(i.Title() + (e && e->Type() == EventType::kKeyDown
                                            ? " key " + std::to_string(e->KeyCode())
                                            : std::string(" no key")));
        },
        key);
    file_->AddItem(item);
    return item;
  }

  std::shared_ptr<Window> window_;
  std::shared_ptr<RecordingView> view_;
  std::shared_ptr<Menu> mainMenu_;
  std::shared_ptr<Menu> file_;
  std::vector<std::string> fired_;
};

TEST_F(MenuTest, UnhandledCommandKeyRunsTheMenuItemWithTheKeyDownAsCurrentEvent) {
  AddRecordingItem("Open", "o");
  PostKeyDown(window_.get(), kKeyO, kCommandModifier);
  runloop::Main().RunUntilIdle();
  EXPECT_EQ(fired_, std::vector<std::string>{"Open key " + std::to_string(kKeyO)});
  EXPECT_EQ(view_->Count(EventType::kKeyDown), 0);  // the menu took it

  // A key without Command, or one no item has, goes to the first responder instead.
  PostKeyDown(window_.get(), kKeyO, 0);
  PostKeyDown(window_.get(), kKeyJ, kCommandModifier);
  runloop::Main().RunUntilIdle();
  EXPECT_EQ(fired_.size(), 1u);
  EXPECT_EQ(view_->Count(EventType::kKeyDown), 2);
}

TEST_F(MenuTest, ViewsGetKeyEquivalentsFirstAndDisabledItemsDoNotFire) {
  auto item = AddRecordingItem("Copy", "c");
  view_->keyEquivalent = [](const Event& e) { return e.CharactersIgnoringModifiers() == "c"; };
  PostKeyDown(window_.get(), kKeyC, kCommandModifier);
  runloop::Main().RunUntilIdle();
  EXPECT_TRUE(fired_.empty());
  EXPECT_EQ(view_->Count(EventType::kKeyDown), 0);

  view_->keyEquivalent = nullptr;
  item->SetEnabled(false);
  PostKeyDown(window_.get(), kKeyC, kCommandModifier);
  runloop::Main().RunUntilIdle();
  EXPECT_TRUE(fired_.empty());
  EXPECT_EQ(view_->Count(EventType::kKeyDown), 1);
}

TEST_F(MenuTest, KeyEquivalentMatchingRules) {
  struct Case {
    std::string key;
    uint64_t mask;
    uint16_t keyCode;
    uint64_t flags;
    bool matches;
  };
  const Case cases[] = {
      {"a", kCommandModifier, kKeyA, kCommandModifier, true},
      {"a", kCommandModifier, kKeyA, kCommandModifier | kShiftModifier, false},
      {"A", kCommandModifier, kKeyA, kCommandModifier | kShiftModifier, true},  // capital: Shift
      {"a", kCommandModifier | kShiftModifier, kKeyA, kCommandModifier | kShiftModifier, true},
      {"?", kCommandModifier, kKeySlash, kCommandModifier | kShiftModifier, true},
      {"/", kCommandModifier, kKeySlash, kCommandModifier | kShiftModifier, false},
      {"h", kCommandModifier | kOptionModifier, kKeyH, kCommandModifier | kOptionModifier, true},
      {"h", kCommandModifier, kKeyH, kCommandModifier | kOptionModifier, false},
      {"\x08", kCommandModifier, kKeyDelete, kCommandModifier, true},
      {"\x7f", kCommandModifier, kKeyForwardDelete, kCommandModifier, true},
      {",", kCommandModifier, kKeyComma, kCommandModifier | kCapsLockModifier, true},
      {"", kCommandModifier, kKeyA, kCommandModifier, false},
  };
  for (const Case& c : cases) {
    auto item = MenuItem::Create("x", nullptr, c.key);
    item->SetKeyEquivalentModifierMask(c.mask);
    Event e = MakeKeyEvent(EventType::kKeyDown, window_.get(), c.keyCode, c.flags);
    EXPECT_EQ(item->MatchesKeyEquivalent(e), c.matches) << "'" << c.key << "' " << c.keyCode;
  }
}

TEST_F(MenuTest, WhileModalOnlyItemsThatWorkWhenModalFire) {
  AddRecordingItem("Quit", "q");
  auto copy = AddRecordingItem("Copy", "c");
  copy->SetWorksWhenModal(true);
  auto dialog = std::make_shared<Window>(gfx::Rect(0, 0, 100, 100), kWindowStyleTitled);
  runloop::Main().Post([&] {
    PostKeyDown(dialog.get(), kKeyQ, kCommandModifier);
    PostKeyDown(dialog.get(), kKeyC, kCommandModifier);
    runloop::Main().Post([] { Application::Shared().StopModal(); });
  });
  Application::Shared().RunModalForWindow(dialog.get());
  EXPECT_EQ(fired_, std::vector<std::string>{"Copy key " + std::to_string(kKeyC)});
}

TEST_F(MenuTest, PopUpIsAnsweredFromTheScriptAndRecorded) {
  auto menu = Menu::Create("Context");
  int chosen = 0;
  auto cut = MenuItem::Create("Cut", [&](MenuItem&) { chosen = 1; });
  auto paste = MenuItem::Create("Paste", [&](MenuItem&) { chosen = 2; });
  paste->SetTag(77);
  menu->AddItem(cut);
  menu->AddItem(MenuItem::Separator());
  menu->AddItem(paste);
  struct Delegate : MenuDelegate {
    int updates = 0;
    void MenuNeedsUpdate(Menu&) override { ++updates; }
  } delegate;
  menu->SetDelegate(&delegate);

  ScriptedAnswers& script = ScriptedAnswers::Get();
  script.Clear();
  script.QueueMenuAnswer(MenuAnswer::Tag(77));
  Event click = Event::MouseEvent(EventType::kRightMouseDown, {30, 40}, 0, 0, window_.get(), 1, 1);
  EXPECT_TRUE(Menu::PopUpContextMenu(*menu, click, view_.get()));
  EXPECT_EQ(chosen, 2);
  EXPECT_EQ(delegate.updates, 1);
  ASSERT_EQ(script.Menus().size(), 1u);
  EXPECT_EQ(script.Menus()[0].titles, (std::vector<std::string>{"Cut", "-", "Paste"}));
  EXPECT_EQ(script.Menus()[0].screenLocation, (gfx::Point{130, 140}));
  EXPECT_EQ(script.Menus()[0].chosenTitle, "Paste");

  chosen = 0;
  cut->SetEnabled(false);
  script.QueueMenuAnswer(MenuAnswer::Title("Cut"));  // a disabled item cannot be chosen
  EXPECT_FALSE(menu->PopUpMenuPositioningItem(nullptr, {5, 5}, view_.get()));
  EXPECT_FALSE(menu->PopUpMenuPositioningItem(nullptr, {5, 5}, nullptr));  // no answer: dismissed
  EXPECT_EQ(chosen, 0);
  ASSERT_EQ(script.Menus().size(), 3u);
  EXPECT_TRUE(script.Menus()[1].scripted);
  EXPECT_FALSE(script.Menus()[1].chose);
  EXPECT_FALSE(script.Menus()[2].scripted);
  EXPECT_GT(menu->Size().width, 0);
  EXPECT_EQ(menu->Size().height, 10 + 22 * 2 + 12);
  menu->SetDelegate(nullptr);
}

TEST_F(MenuTest, ItemsAndSubmenusKeepTheirLinks) {
  auto edit = Menu::Create("Edit");
  auto editItem = MenuItem::Create("Edit");
  editItem->SetSubmenu(edit);
  mainMenu_->AddItem(editItem);
  EXPECT_EQ(edit->Supermenu(), mainMenu_.get());
  auto undo = MenuItem::Create("Undo", nullptr, "z");
  undo->SetTag(5);
  edit->AddItem(undo);
  EXPECT_EQ(undo->GetMenu(), edit.get());
  file_->AddItem(undo);  // moves
  EXPECT_EQ(edit->NumberOfItems(), 0);
  EXPECT_EQ(file_->ItemWithTag(5), undo.get());
  file_->InsertItem(MenuItem::Create("First"), -3);
  EXPECT_EQ(file_->ItemAtIndex(0)->Title(), "First");
  EXPECT_EQ(file_->IndexOfItemWithTitle("Undo"), 1);

  std::shared_ptr<Menu> copy = mainMenu_->Copy();
  ASSERT_EQ(copy->NumberOfItems(), 2);
  Menu* fileCopy = copy->ItemAtIndex(0)->GetSubmenu();
  ASSERT_NE(fileCopy, nullptr);
  EXPECT_NE(fileCopy, file_.get());
  EXPECT_EQ(fileCopy->Supermenu(), copy.get());
  EXPECT_EQ(fileCopy->ItemWithTag(5)->KeyEquivalent(), "z");

  mainMenu_->RemoveItem(editItem.get());
  EXPECT_EQ(edit->Supermenu(), nullptr);
  EXPECT_EQ(mainMenu_->IndexOfItemWithSubmenu(file_.get()), 0);
  file_->RemoveAllItems();
  EXPECT_EQ(undo->GetMenu(), nullptr);
}

}  // namespace
}  // namespace appkit
