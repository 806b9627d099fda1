/*
 * Tests selection, title and action in both forms of the button, first through direct calls and
 * then by opening the menu with a scripted answer. Together they fix the difference between
 * selecting from code, which sends nothing, and choosing, which sends the action.
 */
#include "platform/appkit/pop_up_button.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "platform/appkit/menu.h"
#include "platform/appkit/responder.h"
#include "platform/appkit/scripted_answers.h"

namespace appkit {
namespace {

// Accepts only the action name the tests set, so the count covers the button's own action.
struct ActionCounter : Responder {
  bool RespondsToAction(std::string_view action) const override { return action == "choose:"; }
  void PerformAction(std::string_view, Responder*) override { ++performed; }
  int performed = 0;
};

// Both forms run the same steps, and the expectations differ only where the title item matters.
TEST(PopUpButtonTest, PopUpShowsTheSelectionAndPullDownKeepsItsTitleItem) {
  for (const bool pullsDown : {false, true}) {
    SCOPED_TRACE(pullsDown);
    PopUpButton button(gfx::Rect(0, 0, 120, 22), pullsDown);
    ActionCounter target;
    button.SetTarget(&target);
    button.SetAction("choose:");
    EXPECT_EQ(button.IndexOfSelectedItem(), -1);
    button.AddItemsWithTitles({"Actions", "Copy", "Paste"});
    EXPECT_EQ(button.IndexOfSelectedItem(), 0);
    EXPECT_EQ(button.Title(), "Actions");

    // Set from code: no action.
    EXPECT_TRUE(button.SelectItemWithTitle("Paste"));
    EXPECT_FALSE(button.SelectItemWithTitle("Cut"));
    EXPECT_EQ(button.IndexOfSelectedItem(), 2);
    EXPECT_EQ(button.Title(), pullsDown ? "Actions" : "Paste");
    EXPECT_EQ(target.performed, 0);

    // Chosen in the menu: the action; a pull-down's title item is never a choice.
    button.ChooseItemAtIndex(1);
    EXPECT_EQ(button.TitleOfSelectedItem(), "Copy");
    EXPECT_EQ(button.Title(), pullsDown ? "Actions" : "Copy");
    // Index 0 is a valid choice for a pop-up, giving two actions in all, but is ignored by a
    // pull-down, which stays at one. Index 3 lies just past the three items and is ignored by
    // both.
    button.ChooseItemAtIndex(0);
    button.ChooseItemAtIndex(3);
    EXPECT_EQ(target.performed, pullsDown ? 1 : 2);
    EXPECT_EQ(button.IndexOfSelectedItem(), pullsDown ? 1 : 0);

    button.SelectItemAtIndex(9);
    EXPECT_EQ(button.IndexOfSelectedItem(), -1);
    EXPECT_EQ(button.TitleOfSelectedItem(), "");
  }
}

// Records the opening and closing with the selection seen at each.
struct SelectionAtOpenAndClose : MenuDelegate {
  explicit SelectionAtOpenAndClose(PopUpButton& b) : button(b) {}
  void MenuWillOpen(Menu&) override { log += "open " + button.TitleOfSelectedItem() + ";"; }
  void MenuDidClose(Menu&) override { log += "close " + button.TitleOfSelectedItem() + ";"; }
  PopUpButton& button;
  std::string log;
};

TEST(PopUpButtonTest, SelectionFollowsItsItemAndAChoiceIsSelectedBeforeTheMenuCloses) {
  PopUpButton button(gfx::Rect(0, 0, 120, 22), true);
  button.AddItemsWithTitles({"Title", "A", "B"});
  button.SelectItemAtIndex(2);
  // The menu becomes Title, New, A, B, so the selected B moves from 2 to 3 without a new selection
  // call.
  button.GetMenu().InsertItem(MenuItem::Create("New"), 1);
  EXPECT_EQ(button.IndexOfSelectedItem(), 3);
  EXPECT_EQ(button.TitleOfSelectedItem(), "B");
  button.GetMenu().RemoveItemAtIndex(3);
  EXPECT_EQ(button.SelectedItem(), nullptr);

  ActionCounter target;
  button.SetTarget(&target);
  button.SetAction("choose:");
  SelectionAtOpenAndClose delegate(button);
  button.GetMenu().SetDelegate(&delegate);
  // The menu is now Title, New, A. Selecting New first makes the selection seen at opening differ
  // from the one seen at closing.
  button.SelectItemAtIndex(1);
  button.GetMenu().ItemAtIndex(2)->SetState(kOnState);
  ScriptedAnswers& script = ScriptedAnswers::Get();
  script.Clear();
  // The scripted choice is A, the second title offered but index 2 in the real menu, so the log
  // also checks that the copy's choice is mapped back correctly.
  script.QueueMenuAnswer(MenuAnswer::Title("A"));
  button.MouseDown(Event::MouseEvent(EventType::kLeftMouseDown, {5, 5}, 0, 0, nullptr, 1, 1));
  EXPECT_EQ(delegate.log, "open New;close A;");
  EXPECT_EQ(target.performed, 1);
  // The title item is never offered.
  ASSERT_EQ(script.Menus().size(), 1u);
  EXPECT_EQ(script.Menus()[0].titles, (std::vector<std::string>{"New", "A"}));
  script.Clear();
  // The delegate is declared after the button and so is destroyed before it; detaching it leaves
  // the menu no dangling pointer.
  button.GetMenu().SetDelegate(nullptr);
}

}  // namespace
}  // namespace appkit
