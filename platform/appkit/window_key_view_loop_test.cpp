#include <gtest/gtest.h>

#include <memory>
#include <string_view>
#include <vector>

#include "platform/appkit/application.h"
#include "platform/appkit/button.h"
#include "platform/appkit/event_injection.h"
#include "platform/appkit/key_codes.h"
#include "platform/appkit/slider.h"
#include "platform/appkit/tab_view.h"
#include "platform/appkit/window.h"
#include "platform/runloop/run_loop.h"
#include "tests/support/testing_views.h"

namespace appkit {
namespace {

// A window with four focusable fields placed out of tree order (flipped: y from the top):
//   a (10,10)   b (200,10)
//   c (10,60)   hidden d (200,60)
// plus a plain view that does not take the focus.
class KeyViewLoopTest : public ::testing::Test {
 protected:
  void SetUp() override {
    window_ = std::make_shared<Window>(gfx::Rect(100, 100, 400, 200), kWindowStyleTitled);
    auto content = std::make_shared<RecordingView>(gfx::Rect(0, 0, 400, 200));
    c_ = Field(content, 10, 60);
    b_ = Field(content, 200, 10);
    a_ = Field(content, 10, 10);
    d_ = Field(content, 200, 60);
    d_->SetHidden(true);
    content->AddSubview(std::make_shared<RecordingView>(gfx::Rect(300, 150, 20, 20)));
    window_->SetContentView(content);
    window_->MakeKeyAndOrderFront();
  }
  std::shared_ptr<RecordingView> Field(const std::shared_ptr<View>& parent, double x, double y) {
    auto field = std::make_shared<RecordingView>(gfx::Rect(x, y, 100, 20));
    field->acceptsFirstResponder = true;
    parent->AddSubview(field);
    return field;
  }
  Responder* Focus() const { return window_->FirstResponder(); }
  void Press(uint64_t flags) {
    PostKeyStroke(window_.get(), kKeyTab, flags);
    runloop::Main().RunUntilIdle();
  }

  std::shared_ptr<Window> window_;
  std::shared_ptr<RecordingView> a_, b_, c_, d_;
};

TEST_F(KeyViewLoopTest, RecalculationLinksViewsInReadingOrderAndSkipsHiddenOnes) {
  window_->RecalculateKeyViewLoop();
  EXPECT_EQ(b_.get(), a_->NextKeyView());
  EXPECT_EQ(c_.get(), b_->NextKeyView());
  EXPECT_EQ(a_.get(), c_->NextKeyView());  // the loop closes
  EXPECT_EQ(c_.get(), a_->PreviousKeyView());
  EXPECT_EQ(nullptr, d_->NextKeyView());
}

TEST_F(KeyViewLoopTest, SelectNextFromNoFocusTakesTheFirstAndTabWalksTheLoop) {
  ASSERT_TRUE(window_->SelectNextKeyView());
  EXPECT_EQ(a_.get(), Focus());
  Press(0);
  EXPECT_EQ(b_.get(), Focus());
  Press(0);
  EXPECT_EQ(c_.get(), Focus());
  Press(0);
  EXPECT_EQ(a_.get(), Focus());
  Press(kShiftModifier);
  EXPECT_EQ(c_.get(), Focus());
  Press(kShiftModifier);
  EXPECT_EQ(b_.get(), Focus());
}

TEST_F(KeyViewLoopTest, DisabledViewsAreSkippedAndAWindowWithoutKeyViewsSelectsNothing) {
  window_->SelectNextKeyView();
  b_->SetEnabled(false);
  Press(0);
  EXPECT_EQ(c_.get(), Focus());
  // A field that takes Tab itself keeps it from the loop.
  c_->takesKeys = true;
  Press(0);
  EXPECT_EQ(c_.get(), Focus());

  auto empty = std::make_shared<Window>(gfx::Rect(0, 0, 50, 50), kWindowStyleTitled);
  empty->SetContentView(std::make_shared<RecordingView>(gfx::Rect(0, 0, 50, 50)));
  EXPECT_FALSE(empty->SelectNextKeyView());
  EXPECT_FALSE(empty->SelectPreviousKeyView());
}

TEST_F(KeyViewLoopTest, AViewShownAfterTheLoopWasMadeTakesItsPlaceInTheReadingOrder) {
  ASSERT_TRUE(window_->SelectNextKeyView());
  d_->SetHidden(false);
  std::vector<Responder*> visited;
  for (int i = 0; i < 4; ++i) {
    Press(0);
    visited.push_back(Focus());
  }
  EXPECT_EQ((std::vector<Responder*>{b_.get(), c_.get(), d_.get(), a_.get()}), visited);
  Press(kShiftModifier);
  EXPECT_EQ(d_.get(), Focus());
}

// Rows of a dialog (flipped, y from the top) where a button stands a little taller and two points
// higher than the field at its left, as "Folder: [field] [Browse...]" does, a list as tall as two
// rows of fields at its left, a view round everything (a radio group's) that takes the focus but
// is no stop, with a field at its very middle, and a view round the list (a tab view round its
// page, a little taller than the page).
TEST(KeyViewReadingOrderTest, TabReadsEachLineLeftToRightAndATallViewSharesNoLine) {
  auto window = std::make_shared<Window>(gfx::Rect(100, 100, 640, 480), kWindowStyleTitled);
  auto content = std::make_shared<RecordingView>(gfx::Rect(0, 0, 640, 480));
  window->SetContentView(content);
  auto add = [&content](double x, double y, double width, double height) {
    auto view = std::make_shared<RecordingView>(gfx::Rect(x, y, width, height));
    view->acceptsFirstResponder = true;
    content->AddSubview(view);
    return view;
  };
  // Added in an order of their own, so that the tree's order shows nowhere.
  auto browse = add(470, 116, 130, 24);
  auto settings = add(470, 56, 130, 24);
  auto folder = add(190, 118, 270, 22);
  auto address = add(190, 58, 270, 22);
  auto list = add(300, 160, 300, 200);
  auto lower = add(30, 210, 200, 22);
  auto upper = add(30, 170, 200, 22);
  auto group = add(0, 0, 640, 480);
  group->SetEnabled(false);
  auto middle = add(30, 229, 200, 22);
  auto around = add(290, 110, 320, 230);
  around->SetEnabled(false);
  window->MakeKeyAndOrderFront();
  std::vector<Responder*> visited;
  for (int i = 0; i < 9; ++i) {
    ASSERT_TRUE(window->SelectNextKeyView());
    visited.push_back(window->FirstResponder());
  }
  EXPECT_EQ(
      (std::vector<Responder*>{address.get(), settings.get(), folder.get(), browse.get(),
                               list.get(), upper.get(), lower.get(), middle.get(), address.get()}),
      visited);
}

// A window opens with one view focused and its focus shown: the first that a click focuses too (a
// field; a slider is passed over), else the first control above the row of the default button,
// else the default button; a view the window's opening code focused keeps the focus.
TEST(InitialKeyViewTest, AWindowOpensOnAFieldElseAControlAboveItsButtonsElseItsDefaultButton) {
  struct Case {
    const char* name;
    bool withField;
    bool withChange;
    bool cancelChosen;  // the opening code focused Cancel
    bool withSlider;    // above the field, whose value no arrow may change before a look
    const char* expected;
  };
  const Case cases[] = {
      {"a field", true, true, false, false, "field"},
      {"the control above the buttons", false, true, false, false, "Change..."},
      {"the default button", false, false, false, false, "OK"},
      {"what the opening code chose", true, true, true, false, "Cancel"},
      {"a field below a slider", true, false, false, true, "field"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto window = std::make_shared<Window>(gfx::Rect(100, 100, 520, 200), kWindowStyleTitled);
    auto content = std::make_shared<RecordingView>(gfx::Rect(0, 0, 520, 200));
    window->SetContentView(content);
    auto button = [&content](const char* title, double x, double y) {
      auto made = std::make_shared<Button>(gfx::Rect(x, y, 100, 21));
      made->SetTitle(title);
      content->AddSubview(made);
      return made;
    };
    auto help = button("?", 18, 156);
    auto cancel = button("Cancel", 288, 156);
    auto ok = button("OK", 402, 156);
    ok->SetKeyEquivalent("\r");
    std::shared_ptr<RecordingView> field;
    if (c.withField) {
      field = std::make_shared<RecordingView>(gfx::Rect(30, 100, 200, 22));
      field->acceptsFirstResponder = true;
      field->text = "field";
      content->AddSubview(field);
    }
    if (c.withSlider)
      content->AddSubview(std::make_shared<Slider>(gfx::Rect(30, 20, 200, 21)));
    std::shared_ptr<Button> change;
    if (c.withChange)
      change = button("Change...", 356, 40);
    if (c.cancelChosen) {
      ASSERT_TRUE(window->MakeFirstResponder(cancel.get()));
    }
    ASSERT_TRUE(window->SelectInitialKeyView());
    ASSERT_NE(window->FirstResponder(), window.get());
    auto* focused = static_cast<View*>(window->FirstResponder());
    const Control* control = focused->AsControl();
    EXPECT_EQ(c.expected, control ? control->Title() : focused->InspectionText());
    EXPECT_TRUE(window->IsFocusFromKeyboard()) << "its ring shows";
  }

  // A window with neither a field nor a default button (a player's buttons) focuses nothing, so
  // that its own key table keeps Space and the arrows.
  auto player = std::make_shared<Window>(gfx::Rect(100, 100, 520, 200), kWindowStyleTitled);
  auto content = std::make_shared<RecordingView>(gfx::Rect(0, 0, 520, 200));
  player->SetContentView(content);
  auto play = std::make_shared<Button>(gfx::Rect(18, 156, 100, 21));
  play->SetTitle("Play");
  content->AddSubview(play);
  EXPECT_FALSE(player->SelectInitialKeyView());
  EXPECT_NE(play.get(), player->FirstResponder()) << "no control holds the keys";
}

// Counts the actions that reach it.
class ActionCounter : public Responder {
 public:
  bool RespondsToAction(std::string_view) const override { return true; }
  void PerformAction(std::string_view, Responder*) override { ++count; }
  int count = 0;
};

// A window of buttons (flipped, y from the top): push button "Go" at the top, a check box below
// it, a group of three radio buttons (the second on) in a view of their own, and a tab view of two
// pages with a field on each.
class KeyboardControlsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    window_ = std::make_shared<Window>(gfx::Rect(100, 100, 400, 400), kWindowStyleTitled);
    auto content = std::make_shared<RecordingView>(gfx::Rect(0, 0, 400, 400));
    push_ = AddButton(content, ButtonType::kMomentaryPushIn, 10);
    check_ = AddButton(content, ButtonType::kSwitch, 40);
    auto group = std::make_shared<RecordingView>(gfx::Rect(0, 70, 200, 80));
    content->AddSubview(group);
    for (int i = 0; i < 3; ++i)
      radios_.push_back(AddButton(group, ButtonType::kRadio, 20.0 * i));
    radios_[1]->SetState(kOnState);
    tabs_ = std::make_shared<TabView>(gfx::Rect(0, 160, 400, 200));
    content->AddSubview(tabs_);
    for (int i = 0; i < 2; ++i) {
      auto item = std::make_shared<TabViewItem>();
      item->SetLabel(i == 0 ? "One" : "Two");
      auto page = std::make_shared<RecordingView>(gfx::Rect());
      auto field = std::make_shared<RecordingView>(gfx::Rect(10, 10, 100, 20));
      field->acceptsFirstResponder = true;
      page->AddSubview(field);
      pageFields_.push_back(field);
      item->SetView(page);
      tabs_->AddTabViewItem(item);
    }
    window_->SetContentView(content);
    window_->MakeKeyAndOrderFront();
  }
  std::shared_ptr<Button> AddButton(const std::shared_ptr<View>& parent,
                                    ButtonType type,
                                    double y) {
    auto button = std::make_shared<Button>(gfx::Rect(10, y, 120, 18));
    button->SetButtonType(type);
    button->SetTarget(&counter_);
    button->SetAction("pressed:");
    parent->AddSubview(button);
    return button;
  }
  Responder* Focus() const { return window_->FirstResponder(); }
  void Press(uint16_t key, uint64_t flags = 0) {
    PostKeyStroke(window_.get(), key, flags);
    runloop::Main().RunUntilIdle();
  }
  int SelectedTab() const { return tabs_->IndexOfTabViewItem(tabs_->SelectedTabViewItem()); }

  ActionCounter counter_;
  std::shared_ptr<Window> window_;
  std::shared_ptr<Button> push_, check_;
  std::vector<std::shared_ptr<Button>> radios_;
  std::shared_ptr<TabView> tabs_;
  std::vector<std::shared_ptr<RecordingView>> pageFields_;
};

TEST_F(KeyboardControlsTest, TabReachesEveryButtonARadioGroupOnceAndTheTabsInReadingOrder) {
  std::vector<Responder*> visited;
  for (int i = 0; i < 6; ++i) {
    Press(kKeyTab);
    visited.push_back(Focus());
  }
  EXPECT_EQ((std::vector<Responder*>{push_.get(), check_.get(), radios_[1].get(), tabs_.get(),
                                     pageFields_[0].get(), push_.get()}),
            visited);
  // With no radio button on, the group is entered at its first.
  radios_[1]->SetState(kOffState);
  Press(kKeyTab);
  Press(kKeyTab);
  EXPECT_EQ(radios_[0].get(), Focus());
  // A click presses a button without taking the focus from where it is.
  PostMouseClick(*window_, WindowPointFromTopLeft(*window_, gfx::Point{70, 19}));
  runloop::Main().RunUntilIdle();
  EXPECT_EQ(radios_[0].get(), Focus());
  EXPECT_EQ(1, counter_.count);
}

TEST_F(KeyboardControlsTest, SpacePressesAndTheArrowsMoveThroughTheRadioGroup) {
  struct Step {
    Responder* focusBefore;  // made first responder by Tab from the push button's place
    uint16_t key;
    Responder* focusAfter;
    int radioOn;  // the radio button on afterwards
    int checkState;
    int actions;  // actions sent so far
  };
  Button* push = push_.get();
  Button* check = check_.get();
  Button* r0 = radios_[0].get();
  Button* r1 = radios_[1].get();
  Button* r2 = radios_[2].get();
  const Step steps[] = {
      {push, kKeySpace, push, 1, kOffState, 1},   {check, kKeySpace, check, 1, kOnState, 2},
      {check, kKeySpace, check, 1, kOffState, 3}, {r1, kKeyDownArrow, r2, 2, kOffState, 4},
      {r2, kKeyRightArrow, r0, 0, kOffState, 5},  {r0, kKeyUpArrow, r2, 2, kOffState, 6},
      {r2, kKeyLeftArrow, r1, 1, kOffState, 7},
  };
  for (const Step& step : steps) {
    ASSERT_TRUE(window_->MakeFirstResponderFromKeyboard(static_cast<View*>(step.focusBefore)));
    Press(step.key);
    EXPECT_EQ(step.focusAfter, Focus()) << step.actions;
    for (int i = 0; i < 3; ++i)
      EXPECT_EQ(i == step.radioOn ? kOnState : kOffState, radios_[i]->State()) << step.actions;
    EXPECT_EQ(step.checkState, check_->State()) << step.actions;
    EXPECT_EQ(step.actions, counter_.count);
  }
}

TEST_F(KeyboardControlsTest, CtrlTabAndCtrlPageKeysTurnThePagesAndTheArrowsTheFocusedTabs) {
  ASSERT_TRUE(window_->MakeFirstResponder(pageFields_[0].get()));
  struct Step {
    uint16_t key;
    uint64_t flags;
    int tab;  // selected afterwards
  };
  const Step steps[] = {
      {kKeyTab, kCommandModifier, 1},
      {kKeyTab, kCommandModifier, 0},  // round at the end
      {kKeyTab, kCommandModifier | kShiftModifier, 1},
      {kKeyPageUp, kCommandModifier, 0},
      {kKeyPageDown, kCommandModifier, 1},
      {kKeyLeftArrow, 0, 0},  // the tab view has the focus now
      {kKeyLeftArrow, 0, 0},  // and stops at the ends
      {kKeyRightArrow, 0, 1},
  };
  for (const Step& step : steps) {
    Press(step.key, step.flags);
    EXPECT_EQ(step.tab, SelectedTab()) << step.key << " " << step.flags;
    // The field of the page left is hidden: the focus came to the tabs.
    EXPECT_EQ(tabs_.get(), Focus());
  }
  // Tab goes on into the page shown.
  Press(kKeyTab);
  EXPECT_EQ(pageFields_[1].get(), Focus());
}

TEST_F(KeyboardControlsTest, AFocusTheKeyboardMovedShowsItsRingAndOneAClickGaveDoesNot) {
  // Left of the push button (10, 10 in the content, y down), where a ring round it lies, against
  // the window's background below everything.
  auto ringShows = [this] {
    const double scale = window_->BackingScaleFactor();
    const gfx::Image picture = window_->RenderContent();
    return !(picture.PixelAt(static_cast<int>(8 * scale), static_cast<int>(19 * scale)) ==
             picture.PixelAt(static_cast<int>(390 * scale), static_cast<int>(390 * scale)));
  };
  ASSERT_TRUE(window_->MakeFirstResponder(push_.get()));
  EXPECT_FALSE(ringShows()) << "given by the program";
  ASSERT_TRUE(window_->MakeFirstResponder(nullptr));
  Press(kKeyTab);
  ASSERT_EQ(push_.get(), Focus());
  EXPECT_TRUE(ringShows()) << "moved by Tab";
}

// The focus ring is drawn where the keys go as the window draws itself, though moving the focus
// from one button to another changes nothing the buttons draw.
TEST_F(KeyboardControlsTest, TheRingFollowsTheKeyboardFromButtonToButton) {
  // Left of a button (x 10 in the content, y down), where its ring lies, against the window's
  // background below everything; read from what the window last drew, without drawing.
  auto ringLeftOf = [this](const Button& button) {
    const double scale = window_->BackingScaleFactor();
    const gfx::Image& picture = window_->DisplayedContent();
    const double y = button.Frame().MidY();
    return !(picture.PixelAt(static_cast<int>(8 * scale), static_cast<int>(y * scale)) ==
             picture.PixelAt(static_cast<int>(390 * scale), static_cast<int>(390 * scale)));
  };
  (void)window_->RenderContent();
  Press(kKeyTab);
  ASSERT_EQ(push_.get(), Focus());
  EXPECT_TRUE(ringLeftOf(*push_));
  EXPECT_FALSE(ringLeftOf(*check_));
  Press(kKeyTab);
  ASSERT_EQ(check_.get(), Focus());
  EXPECT_FALSE(ringLeftOf(*push_));
  EXPECT_TRUE(ringLeftOf(*check_));
  Press(kKeyTab, kShiftModifier);
  ASSERT_EQ(push_.get(), Focus());
  EXPECT_TRUE(ringLeftOf(*push_));
  EXPECT_FALSE(ringLeftOf(*check_));
}

}  // namespace
}  // namespace appkit
