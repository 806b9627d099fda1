#include "platform/appkit/combo_box.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/appkit/event.h"
#include "platform/appkit/notification_center.h"
#include "platform/appkit/scripted_answers.h"

namespace appkit {
namespace {

// Three rows; records what the combo box tells.
struct ColourRows : ComboBoxDataSource, ComboBoxDelegate {
  int NumberOfItemsInComboBox(ComboBox&) override { return static_cast<int>(rows.size()); }
  std::string ObjectValueForItemAtIndex(ComboBox&, int index) override {
    return rows[static_cast<size_t>(index)];
  }
  void ComboBoxWillPopUp(ComboBox&) override { log += "pop;"; }
  void ComboBoxWillDismiss(ComboBox& box) override { log += "dismiss " + box.StringValue() + ";"; }
  void ComboBoxSelectionDidChange(ComboBox& box) override {
    log += "selected " + std::to_string(box.IndexOfSelectedItem()) + ";";
  }
  std::vector<std::string> rows{"Red", "Green", "Blue"};
  std::string log;
};

Event PressAt(double x) {
  return Event::MouseEvent(EventType::kLeftMouseDown, {x, 5}, 0, 0, nullptr, 1, 1);
}

TEST(ComboBoxTest, TheArrowOpensTheRowsAndAChosenRowBecomesTheSelectionAndTheText) {
  auto box = std::make_shared<ComboBox>(gfx::Rect(0, 0, 120, 24));
  ColourRows rows;
  box->SetUsesDataSource(true);
  box->SetDataSource(&rows);
  box->SetComboDelegate(&rows);
  int posted = 0;
  const ObserverId observer = NotificationCenter::Default().AddObserver(
      kComboBoxSelectionDidChangeNotification, box.get(), [&](const Notification&) { ++posted; });
  ScriptedAnswers& script = ScriptedAnswers::Get();
  script.Clear();

  script.QueueMenuAnswer(MenuAnswer::Title("Green"));
  box->MouseDown(PressAt(50));  // on the text: no list
  EXPECT_TRUE(script.Menus().empty());
  box->MouseDown(PressAt(110));
  EXPECT_EQ(rows.log, "pop;selected 1;dismiss Green;");
  EXPECT_EQ(box->StringValue(), "Green");
  EXPECT_EQ(posted, 1);
  ASSERT_EQ(script.Menus().size(), 1u);
  EXPECT_EQ(script.Menus()[0].titles, (std::vector<std::string>{"Red", "Green", "Blue"}));
  EXPECT_FALSE(box->IsPopUpOpen());

  rows.log.clear();
  script.QueueMenuAnswer(MenuAnswer::Dismiss());
  box->PopUp();
  EXPECT_EQ(rows.log, "pop;dismiss Green;");
  EXPECT_EQ(box->IndexOfSelectedItem(), 1);

  rows.rows.resize(1);
  box->ReloadData();
  EXPECT_EQ(box->IndexOfSelectedItem(), -1);
  EXPECT_EQ(box->ItemObjectValueAtIndex(3), "");
  EXPECT_LT(box->TextRect().MaxX(), 120 - ComboBox::kArrowWidth + 1);
  NotificationCenter::Default().RemoveObserver(observer);
  script.Clear();
}

}  // namespace
}  // namespace appkit
