/*
 * Exercises menus along two paths: shortcuts, where a posted key runs an item or goes on to the
 * first responder, and pop-ups, answered from a script or tracked with posted events. The base
 * fixture sets up a key window, a recording view and a main menu; the derived one adds a pop-up
 * with a submenu. Posted events are handled when the run loop runs, and tracked or modal runs
 * block their caller, so those tests queue their steps beforehand. The application, the run loop
 * and the script are shared, so the tests reset the parts they depend on.
 */
#include "platform/appkit/menu.h"

#include <gtest/gtest.h>

#include "platform/appkit/application.h"
#include "platform/appkit/button.h"
#include "platform/appkit/event_injection.h"
#include "platform/appkit/key_codes.h"
#include "platform/appkit/keyboard_layout.h"
#include "platform/appkit/menu_layout.h"
#include "platform/appkit/menu_tracker.h"
#include "platform/appkit/menu_view.h"
#include "platform/appkit/panel.h"
#include "platform/appkit/scripted_answers.h"
#include "platform/appkit/system_colors.h"
#include "platform/appkit/tool_tip_controller.h"
#include "platform/appkit/utf8.h"
#include "platform/appkit/window.h"
#include "platform/runloop/run_loop.h"
#include "platform/testing/scoped_restore.h"
#include "tests/support/testing_views.h"

namespace appkit {
namespace {

// Gives a test both possible receivers of a key: the File menu, whose recording items write to
// fired_, and a first responder that counts the events reaching it. Checking the two together
// shows where a key went, and that it did not go to both.
class MenuTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Matching works on characters, so the layout is fixed first: the tests count on Shift with
    // the slash key meaning "?", for example.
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
  // The application outlives the fixture, and the recording items' actions capture this, so the
  // menu is taken out before the fixture goes.
  void TearDown() override { Application::Shared().SetMainMenu(nullptr); }

  // An item whose action records the current event's key code.
  std::shared_ptr<MenuItem> AddRecordingItem(const std::string& title, const std::string& key) {
    auto item = MenuItem::Create(
        title,
        [this](MenuItem& i) {
          // Read while the action runs, so the recorded text tells whether the key down was still
          // the current event at that moment.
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
  // Still the single entry from the first key; the two later ones show up in the view's count
  // instead.
  EXPECT_EQ(fired_.size(), 1u);
  EXPECT_EQ(view_->Count(EventType::kKeyDown), 2);
}

// A function key bound without a modifier fires its item with no modifier held; a plain letter
// still goes to the first responder.
TEST_F(MenuTest, AFunctionKeyWithoutAModifierRunsItsItem) {
  auto play = AddRecordingItem("Play", std::string(EncodeUtf8(0xF70C)));  // F9
  // Without this the item would ask for Command, the mask that the other tests rely on without
  // setting it, and a bare F9 would not match.
  play->SetKeyEquivalentModifierMask(0);
  auto letter = AddRecordingItem("Letter", "p");
  letter->SetKeyEquivalentModifierMask(0);
  PostKeyDown(window_.get(), kKeyF9, 0);
  PostKeyDown(window_.get(), kKeyP, 0);
  runloop::Main().RunUntilIdle();
  EXPECT_EQ(fired_, std::vector<std::string>{"Play key " + std::to_string(kKeyF9)});
  // The one key the view saw is P, although "Letter" has the same empty mask as "Play": a bare
  // letter must stay available for typing.
  EXPECT_EQ(view_->Count(EventType::kKeyDown), 1);
}

// Shortcuts are written as Linux desktops write them.
TEST_F(MenuTest, KeyEquivalentsShowTheDesktopsNames) {
  struct Case {
    std::string key;
    uint64_t mask;
    const char* shown;
  };
  // "Z" has no Shift in its mask, so the "Shift+" comes from the capital alone. The comma checks
  // that a character without an upper case is shown unchanged, and the 0xF70C case that an empty
  // mask adds no prefix.
  const Case cases[] = {
      {"q", kCommandModifier, "Ctrl+Q"},
      {",", kCommandModifier, "Ctrl+,"},
      {"Z", kCommandModifier, "Ctrl+Shift+Z"},
      {"h", kCommandModifier | kOptionModifier, "Ctrl+Alt+H"},
      {EncodeUtf8(0xF70C), 0, "F9"},
      {EncodeUtf8(0xF729), kCommandModifier, "Ctrl+Home"},
      {"\x08", kCommandModifier, "Ctrl+Backspace"},
      {"k", kControlModifier, "Super+K"},
  };
  for (const Case& c : cases) {
    auto item = MenuItem::Create("Item", nullptr, c.key);
    item->SetKeyEquivalentModifierMask(c.mask);
    EXPECT_EQ(c.shown, KeyEquivalentGlyphs(*item)) << c.shown;
  }
}

TEST_F(MenuTest, ViewsGetKeyEquivalentsFirstAndDisabledItemsDoNotFire) {
  auto item = AddRecordingItem("Copy", "c");
  // The view claims Command-C as its own key equivalent, so the item stays silent and the view
  // does not count an ordinary key down either.
  view_->keyEquivalent = [](const Event& e) { return e.CharactersIgnoringModifiers() == "c"; };
  PostKeyDown(window_.get(), kKeyC, kCommandModifier);
  runloop::Main().RunUntilIdle();
  EXPECT_TRUE(fired_.empty());
  EXPECT_EQ(view_->Count(EventType::kKeyDown), 0);

  view_->keyEquivalent = nullptr;
  // With the view's claim gone and the item disabled, nobody takes the shortcut, and it arrives at
  // the first responder as a plain key down.
  item->SetEnabled(false);
  PostKeyDown(window_.get(), kKeyC, kCommandModifier);
  runloop::Main().RunUntilIdle();
  EXPECT_TRUE(fired_.empty());
  EXPECT_EQ(view_->Count(EventType::kKeyDown), 1);
}

TEST_F(MenuTest, AMenuItemTakesACheckBoxStateAsItIs) {
  Button box;
  box.SetButtonType(ButtonType::kSwitch);
  box.SetAllowsMixedState(true);
  auto item = MenuItem::Create("Loop", nullptr, "");
  for (const int state : {kOnState, kMixedState, kOffState}) {
    box.SetState(state);
    // The item gets what the button reports, not the loop's value, so the check fails if either of
    // them alters the state.
    item->SetState(box.State());
    EXPECT_EQ(state, item->State());
  }
}

TEST_F(MenuTest, KeyEquivalentMatchingRules) {
  struct Case {
    std::string key;
    uint64_t mask;
    uint16_t keyCode;
    uint64_t flags;
    bool matches;
  };
  // Shift has to agree with the item's character: "?" already needs Shift on this layout, so its
  // mask leaves it out, while "/" with Shift held fails because the key then types "?". An extra
  // Option breaks the match, Caps Lock is ignored, and an item without a key matches nothing.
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
    // The event is handed straight to the item, without the run loop, so neither the views nor the
    // main menu can affect the result.
    Event e = MakeKeyEvent(EventType::kKeyDown, window_.get(), c.keyCode, c.flags);
    EXPECT_EQ(item->MatchesKeyEquivalent(e), c.matches) << "'" << c.key << "' " << c.keyCode;
  }
}

TEST_F(MenuTest, WhileModalOnlyItemsThatWorkWhenModalFire) {
  AddRecordingItem("Quit", "q");
  auto copy = AddRecordingItem("Copy", "c");
  copy->SetWorksWhenModal(true);
  auto dialog = std::make_shared<Window>(gfx::Rect(0, 0, 100, 100), kWindowStyleTitled);
  // RunModalForWindow does not return until the run is stopped, so the keys have to be posted from
  // a task that runs inside it. The stop is queued after both keys, which lets them be handled
  // first.
  runloop::Main().Post([&] {
    PostKeyDown(dialog.get(), kKeyQ, kCommandModifier);
    PostKeyDown(dialog.get(), kKeyC, kCommandModifier);
    runloop::Main().Post([] { Application::Shared().StopModal(); });
  });
  Application::Shared().RunModalForWindow(dialog.get());
  // Quit is enabled and its shortcut matches, yet it does not fire, because it was never marked as
  // working when modal.
  EXPECT_EQ(fired_, std::vector<std::string>{"Copy key " + std::to_string(kKeyC)});
}

TEST_F(MenuTest, PopUpIsAnsweredFromTheScriptAndRecorded) {
  auto menu = Menu::Create("Context");
  int chosen = 0;
  auto cut = MenuItem::Create("Cut", [&](MenuItem&) { chosen = 1; });
  auto paste = MenuItem::Create("Paste", [&](MenuItem&) { chosen = 2; });
  // The scripted answer below finds the item by this tag, not by its title or position.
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
  // An answer is queued before the pop-up that uses it. Of the three pop-ups in this test the last
  // has none queued and so counts as dismissed.
  script.QueueMenuAnswer(MenuAnswer::Tag(77));
  Event click = Event::MouseEvent(EventType::kRightMouseDown, {30, 40}, 0, 0, window_.get(), 1, 1);
  EXPECT_TRUE(Menu::PopUpContextMenu(*menu, click, view_.get()));
  EXPECT_EQ(chosen, 2);
  EXPECT_EQ(delegate.updates, 1);
  ASSERT_EQ(script.Menus().size(), 1u);
  EXPECT_EQ(script.Menus()[0].titles, (std::vector<std::string>{"Cut", "-", "Paste"}));
  // The click at (30, 40) in a window whose origin is (100, 100) lies at (130, 140) on the screen.
  EXPECT_EQ(script.Menus()[0].screenLocation, (gfx::Point{130, 140}));
  EXPECT_EQ(script.Menus()[0].chosenTitle, "Paste");

  chosen = 0;
  cut->SetEnabled(false);
  script.QueueMenuAnswer(MenuAnswer::Title("Cut"));  // a disabled item cannot be chosen
  EXPECT_FALSE(menu->PopUpMenuPositioningItem(nullptr, {5, 5}, view_.get()));
  EXPECT_FALSE(menu->PopUpMenuPositioningItem(nullptr, {5, 5}, nullptr));  // no answer: dismissed
  EXPECT_EQ(chosen, 0);
  // The records add up over the test: the chosen Paste, the refused Cut, which had an answer but
  // no choice, and the pop-up without an answer.
  ASSERT_EQ(script.Menus().size(), 3u);
  EXPECT_TRUE(script.Menus()[1].scripted);
  EXPECT_FALSE(script.Menus()[1].chose);
  EXPECT_FALSE(script.Menus()[2].scripted);
  EXPECT_GT(menu->Size().width, 0);
  // The padding of 5 above and below, two items of 22 and a separator of 12 make 66. Disabling Cut
  // does not change this, since disabled items keep their row.
  EXPECT_EQ(menu->Size().height, 10 + 22 * 2 + 12);
  // The delegate is declared after the menu and so destroyed before it; clearing the link keeps
  // the menu from holding a dangling pointer.
  menu->SetDelegate(nullptr);
}

// Records the delegate calls of the menus it is set on.
struct OrderDelegate : MenuDelegate {
  // One list for every menu the delegate is set on, so it shows the order between a menu and its
  // submenu; the title in front tells them apart.
  std::vector<std::string> calls;
  void MenuNeedsUpdate(Menu& m) override { calls.push_back(m.Title() + " update"); }
  void MenuWillOpen(Menu& m) override { calls.push_back(m.Title() + " will-open"); }
  void MenuDidClose(Menu& m) override { calls.push_back(m.Title() + " did-close"); }
};

// Runs the real tracker instead of a scripted choice. The pop-up call blocks until something is
// chosen or the menu is dismissed, so a test passes its steps to PopUp as a function and checks
// the results it stored once PopUp has returned.
class MenuTrackingTest : public MenuTest {
 protected:
  // Pop-up: Off (disabled), Bold (checked, Command-B), -, Italic, More > {Deep}.
  void SetUp() override {
    MenuTest::SetUp();
    popup_ = Menu::Create("Pop");
    // No item is hidden, so these positions are also the layout's row numbers: 1 is "Bold", 3
    // "Italic" and 4 "More".
    for (const char* title : {"Off", "Bold", "-", "Italic", "More"}) {
      auto item =
          std::string(title) == "-"
              ? MenuItem::Separator()
              : MenuItem::Create(title, [this](MenuItem& i) { chosen_.push_back(i.Title()); });
      popup_->AddItem(item);
    }
    popup_->ItemAtIndex(0)->SetEnabled(false);
    popup_->ItemAtIndex(1)->SetState(kOnState);
    popup_->ItemAtIndex(1)->SetKeyEquivalent("b");
    sub_ = Menu::Create("Sub");
    sub_->AddItem(MenuItem::Create("Deep", [this](MenuItem& i) { chosen_.push_back(i.Title()); }));
    popup_->ItemAtIndex(4)->SetSubmenu(sub_);
    popup_->SetDelegate(&delegate_);
    sub_->SetDelegate(&delegate_);
    ScriptedAnswers::Get().Clear();
  }
  void TearDown() override {
    // delegate_ is declared after the menus and is therefore destroyed first, so both links are
    // cut while it still exists.
    popup_->SetDelegate(nullptr);
    sub_->SetDelegate(nullptr);
    MenuTest::TearDown();
  }
  // Runs `during` inside the tracking, once the menu's window is shown, then opens the menu.
  bool PopUp(std::function<void()> during) {
    // Posted before the pop-up call, because that call returns only when the tracking is over; the
    // task waits in the queue until the tracker runs the loop.
    runloop::Main().Post([during] { during(); });
    // This answer makes the pop-up start the tracker; with nothing queued it would count as
    // dismissed at once.
    ScriptedAnswers::Get().QueueMenuAnswer(MenuAnswer::Track());
    return popup_->PopUpMenuPositioningItem(nullptr, {400, 600}, nullptr);
  }
  // The centre of a row of the menu at `level`, in its window's base coordinates.
  gfx::Point RowCentre(int level, int row) {
    MenuTracker* tracker = MenuTracker::Current();
    // Needs a running tracker with that level open. Layout rectangles count downwards from the
    // menu's top-left corner, so the centre is converted for the event: "Italic" starts at 5 + 22
    // + 22 + 12 = 61, which puts its centre at 72.
    const gfx::Rect r = tracker->ViewOfLevel(level)->Layout().Rows()[row].rect;
    return WindowPointFromTopLeft(*tracker->Windows()[level], {r.MidX(), r.MidY()});
  }

  std::shared_ptr<Menu> popup_, sub_;
  OrderDelegate delegate_;
  std::vector<std::string> chosen_;
};

TEST_F(MenuTrackingTest, KeysMoveAmongEnabledItemsReturnChoosesAndEscapeDismisses) {
  // A value that Highlighted() does not give, since -1 already means no row, so a step that never
  // ran cannot pass for a result.
  int highlighted = -2;
  gfx::Image drawn;
  Panel* shown = nullptr;
  EXPECT_TRUE(PopUp([&] {
    // The first Down goes from no row past the disabled row 0 to row 1, the second past the
    // separator in row 2 to row 3.
    PostKeyDown(window_.get(), kKeyDownArrow);
    PostKeyDown(window_.get(), kKeyDownArrow);
    // Queued behind the two arrow keys, so the highlight is read after they were handled. The
    // window is drawn before Return is posted, because the choice closes it.
    runloop::Main().Post([&] {
      MenuTracker* tracker = MenuTracker::Current();
      ASSERT_NE(tracker, nullptr);
      shown = tracker->Windows()[0];
      highlighted = tracker->ViewOfLevel(0)->Highlighted();
      drawn = shown->RenderContent();
      PostKeyDown(window_.get(), kKeyReturn);
    });
  }));
  EXPECT_EQ(highlighted, 3) << "Down, Down skips the disabled item and the separator";
  EXPECT_EQ(chosen_, std::vector<std::string>{"Italic"});
  EXPECT_EQ(delegate_.calls,
            (std::vector<std::string>{"Pop update", "Pop will-open", "Pop did-close"}));
  EXPECT_EQ(view_->Count(EventType::kKeyDown), 0) << "the tracking took the keys";
  EXPECT_EQ(MenuTracker::Current(), nullptr);
  // The window was at the pop-up level, the size of the menu, the highlight drawn in the accent
  // colour and the check mark in the state column of "Bold".
  ASSERT_FALSE(drawn.IsEmpty());
  EXPECT_EQ(drawn.Width(), static_cast<int>(popup_->Size().width));
  // The tracker's own layout is gone by now; a new one of the unchanged menu gives the same rows.
  const MenuLayout layout(*popup_);
  const gfx::Rect italic = layout.Rows()[3].rect;
  const gfx::Color accent = GetSystemColor(SystemColor::kControlAccent);
  // Four points in from the right edge lies within the 12-point margin, clear of the title, so the
  // pixel shows the highlight's fill. The tolerance of 2 allows for rounding of the colour.
  const gfx::Rgba8 at =
      drawn.PixelAt(static_cast<int>(italic.MaxX() - 4), static_cast<int>(italic.MidY()));
  EXPECT_NEAR(at.r, accent.red * 255, 2);
  EXPECT_NEAR(at.b, accent.blue * 255, 2);
  const gfx::Rect bold = layout.Rows()[1].rect;
  bool mark = false;
  // One dark pixel in the state column is enough, so the check does not depend on the exact shape
  // of the mark.
  for (int x = 2; x < kMenuStateColumnPt; ++x)
    for (int y = static_cast<int>(bold.Y()); y < bold.MaxY(); ++y)
      mark = mark || drawn.PixelAt(x, y).r < 128;
  EXPECT_TRUE(mark);

  delegate_.calls.clear();
  chosen_.clear();
  EXPECT_FALSE(PopUp([&] {
    PostKeyDown(window_.get(), kKeyDownArrow);
    PostKeyDown(window_.get(), kKeyEscape);
  }));
  EXPECT_TRUE(chosen_.empty());
  EXPECT_EQ(delegate_.calls,
            (std::vector<std::string>{"Pop update", "Pop will-open", "Pop did-close"}));
  // The script still holds the record of the first pop-up, so the dismissed one is at index 1.
  ASSERT_EQ(ScriptedAnswers::Get().Menus().size(), 2u);
  EXPECT_FALSE(ScriptedAnswers::Get().Menus()[1].chose);
}

// A report that comes while a menu is tracked: its modal run starts only once the menu is closed,
// and the keys then reach the modal window (the tracking takes them no more); the menu returns no
// choice.
TEST_F(MenuTrackingTest, AModalRunClosesTheMenuBeingTrackedFirst) {
  auto dialog = std::make_shared<Window>(gfx::Rect(500, 100, 200, 100), kWindowStyleTitled);
  auto dialogView = std::make_shared<RecordingView>(gfx::Rect(0, 0, 200, 100));
  dialogView->acceptsFirstResponder = true;
  dialog->ContentView()->AddSubview(dialogView);
  dialog->MakeFirstResponder(dialogView.get());
  std::vector<Panel*> menusInTheRun;
  bool tracking = false;
  EXPECT_FALSE(PopUp([&] {
    tracking = MenuTracker::Current() != nullptr;
    // Queued before the modal call below, which blocks this function, so it runs inside the modal
    // run.
    runloop::Main().Post([&] {
      // The tracker is still current here because its Track call has not returned yet; what must
      // be gone already is its list of windows.
      menusInTheRun = MenuTracker::Current()->Windows();
      PostKeyDown(dialog.get(), kKeyDownArrow);
      // Stopping is queued behind the key, so the dialog gets the key while its run is still
      // going.
      runloop::Main().Post([&] { Application::Shared().StopModalWithCode(1); });
    });
    EXPECT_EQ(1, Application::Shared().RunModalForWindow(dialog.get()));
  }));
  EXPECT_TRUE(tracking);
  EXPECT_TRUE(menusInTheRun.empty()) << "the menu stood during the modal run";
  EXPECT_EQ(dialogView->Count(EventType::kKeyDown), 1) << "the tracking took the modal run's key";
  EXPECT_TRUE(chosen_.empty());
  EXPECT_EQ(MenuTracker::Current(), nullptr);
}

TEST_F(MenuTrackingTest, PointerOpensSubmenusChoosesOnReleaseAndAPressOutsideDismisses) {
  size_t levels = 0;
  EXPECT_TRUE(PopUp([&] {
    Panel& top = *MenuTracker::Current()->Windows()[0];
    PostMouseMove(top, RowCentre(0, 4));  // over "More": its submenu opens
    // The submenu's window exists only after the move has been handled, so the click on it has to
    // come from a later task.
    runloop::Main().Post([&] {
      levels = MenuTracker::Current()->Windows().size();
      // A failing ASSERT leaves just this lambda, not the test, and skips the click on a missing
      // window; the level count is checked again after PopUp.
      ASSERT_EQ(levels, 2u);
      PostMouseClick(*MenuTracker::Current()->Windows()[1], RowCentre(1, 0));
    });
  }));
  EXPECT_EQ(levels, 2u);
  EXPECT_EQ(chosen_, std::vector<std::string>{"Deep"});
  // The submenu's calls lie inside those of its parent: it opens after "Pop" and is told of its
  // closing before it.
  EXPECT_EQ(delegate_.calls,
            (std::vector<std::string>{"Pop update", "Pop will-open", "Sub update", "Sub will-open",
                                      "Sub did-close", "Pop did-close"}));

  // A release without a press in the menu chooses nothing; a press outside closes it.
  chosen_.clear();
  EXPECT_FALSE(PopUp([&] {
    Panel& top = *MenuTracker::Current()->Windows()[0];
    // The tracker acts on a release only once it has seen a press in the menu or a drag into it.
    // This keeps the release of the click that opened a menu from choosing the item that happens
    // to be under the pointer.
    PostMouseUp(top, RowCentre(0, 1));
    PostMouseDown(*window_, {10, 10});
  }));
  EXPECT_TRUE(chosen_.empty());
  // The press that closes the menu is taken by the tracking, so it does not also click the view
  // below.
  EXPECT_EQ(view_->Count(EventType::kLeftMouseDown), 0);
}

// The pointer came to rest over a view with a tip just before a menu opened (a press on the menu
// strip, or the key that opens a menu, reaches nothing that ends the rest): no tip shows over the
// open menu, nor after it closed, where nothing would take it away before the pointer moves.
TEST_F(MenuTrackingTest, ARestBegunBeforeTheMenuOpenedShowsNoTip) {
  // With a virtual clock the tip's delay passes when the test says so, without real waiting.
  ScopedRestore clock = runloop::Main().UseVirtualClockForTesting();
  view_->SetToolTip("Notes");
  PostMouseMove(*window_, WindowPointFromTopLeft(*window_, {20, 20}));
  runloop::Main().RunUntilIdle();
  bool tipOverTheMenu = false;
  EXPECT_FALSE(PopUp([&] {
    // The full delay passes while the menu is open, which is when a rest left running would show
    // its tip.
    runloop::Main().AdvanceClockForTesting(ToolTipController::kToolTipDelayMs);
    // After the pass that fires the rest's timer.
    runloop::Main().Post([&] {
      runloop::Main().Post(
          [&] { tipOverTheMenu = ToolTipController::Shared().ShownPanel() != nullptr; });
    });
  }));
  EXPECT_FALSE(tipOverTheMenu) << "a tip showed over the open menu";
  // The delay passes once more without a pointer move, so a rest that was merely put off by the
  // menu would show its tip now.
  runloop::Main().AdvanceClockForTesting(ToolTipController::kToolTipDelayMs);
  runloop::Main().RunUntilIdle();
  EXPECT_EQ(ToolTipController::Shared().ShownPanel(), nullptr) << "a tip showed after the menu";
  ToolTipController::Shared().Hide();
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
  // An item belongs to one menu at a time, so adding it to another takes it out of "Edit", which
  // the count below confirms.
  file_->AddItem(undo);  // moves
  EXPECT_EQ(edit->NumberOfItems(), 0);
  EXPECT_EQ(file_->ItemWithTag(5), undo.get());
  // A negative index inserts at the front, which pushes "Undo" from 0 to 1.
  file_->InsertItem(MenuItem::Create("First"), -3);
  EXPECT_EQ(file_->ItemAtIndex(0)->Title(), "First");
  EXPECT_EQ(file_->IndexOfItemWithTitle("Undo"), 1);

  std::shared_ptr<Menu> copy = mainMenu_->Copy();
  ASSERT_EQ(copy->NumberOfItems(), 2);
  // The copy goes all the way down: the submenu is a new object whose supermenu is the copied
  // menu, and its items keep tag and key.
  Menu* fileCopy = copy->ItemAtIndex(0)->GetSubmenu();
  ASSERT_NE(fileCopy, nullptr);
  EXPECT_NE(fileCopy, file_.get());
  EXPECT_EQ(fileCopy->Supermenu(), copy.get());
  EXPECT_EQ(fileCopy->ItemWithTag(5)->KeyEquivalent(), "z");

  // The test still holds "Edit", so the menu survives the removal of its item and has to report
  // that it has no supermenu any more.
  mainMenu_->RemoveItem(editItem.get());
  EXPECT_EQ(edit->Supermenu(), nullptr);
  EXPECT_EQ(mainMenu_->IndexOfItemWithSubmenu(file_.get()), 0);
  file_->RemoveAllItems();
  // undo is kept alive by the local pointer, so its link back to the menu must be cleared, not
  // left pointing at the old one.
  EXPECT_EQ(undo->GetMenu(), nullptr);
}

TEST_F(MenuTest, AnAttributedTitleIsMeasuredInItsFontAndSurvivesACopy) {
  auto plain = Menu::Create();
  plain->AddItem(MenuItem::Create("Wide title"));
  auto styled = Menu::Create();
  auto item = MenuItem::Create("x");
  gfx::Font large;
  // An ASSERT, because without this font installed the width comparison below would mean nothing.
  ASSERT_TRUE(gfx::Font::FromFamily("DejaVu Sans Mono", 30, 0, 0, &large));
  // Replaces the "x" with the same words the plain item has, so a difference in width can come
  // only from the font.
  item->SetAttributedTitle("Wide title", large, 1.5);
  styled->AddItem(item);
  EXPECT_GT(styled->Size().width, plain->Size().width);

  std::shared_ptr<MenuItem> copy = item->Copy();
  ASSERT_NE(copy->TitleFont(), nullptr);
  EXPECT_EQ(copy->TitleFont()->Family(), "DejaVu Sans Mono");
  EXPECT_EQ(copy->TitleBaselineOffset(), 1.5);
  // A plain title drops the whole styling, both the font and the baseline offset, so old styling
  // cannot stick to new text.
  copy->SetTitle("Plain again");
  EXPECT_EQ(copy->TitleFont(), nullptr);
  EXPECT_EQ(copy->TitleBaselineOffset(), 0);
}

}  // namespace
}  // namespace appkit
