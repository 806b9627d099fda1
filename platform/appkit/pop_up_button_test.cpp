#include "platform/appkit/pop_up_button.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "platform/appkit/responder.h"

namespace appkit {
namespace {

struct ActionCounter : Responder {
  bool RespondsToAction(std::string_view action) const override { return action == "choose:"; }
  void PerformAction(std::string_view, Responder*) override { ++performed; }
  int performed = 0;
};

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
    button.ChooseItemAtIndex(0);
    button.ChooseItemAtIndex(3);
    EXPECT_EQ(target.performed, pullsDown ? 1 : 2);
    EXPECT_EQ(button.IndexOfSelectedItem(), pullsDown ? 1 : 0);

    button.SelectItemAtIndex(9);
    EXPECT_EQ(button.IndexOfSelectedItem(), -1);
    EXPECT_EQ(button.TitleOfSelectedItem(), "");
  }
}

}  // namespace
}  // namespace appkit
