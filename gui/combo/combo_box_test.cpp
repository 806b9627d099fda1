/*
 * Drives a real combo box in a shown window and checks the rows its manager keeps, the text in its
 * field editor and the commands the window receives. The fixture builds window and box afresh for
 * each test, then empties the command record so that only what the test causes is left. Key
 * presses are posted and the run loop is run until idle, while focus changes and presses on the
 * arrow are direct calls. An open list is handled by a task queued before the press that opens it.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "gui/byid/choice_operations.h"
#include "gui/byid/command_keys.h"
#include "gui/byid/control_creation.h"
#include "gui/combo/combo_box.h"
#include "gui/combo/combo_box_manager.h"
#include "gui/commands/command_delivery.h"
#include "gui/tooltip/tooltip_bubble_tips.h"
#include "platform/appkit/combo_box_list.h"
#include "platform/appkit/event.h"
#include "platform/appkit/event_injection.h"
#include "platform/appkit/key_codes.h"
#include "platform/appkit/keyboard_layout.h"
#include "platform/appkit/text/field_editor.h"
#include "platform/appkit/window.h"
#include "platform/runloop/run_loop.h"
#include "tests/support/recording_window_for_testing.h"
#include "tests/support/shown_bubble_tip_for_testing.h"

namespace {

using tarvel::test::RecordingWindow;

constexpr int kComboId = 20;
// The values run without a gap, since Commands() keeps everything from kTyped to kFocused; a new
// id has to lie in that range to be seen.
constexpr uint32_t kTyped = 900, kDropDown = 901, kChosen = 902, kEnded = 903, kFocused = 904;

// A shown window with one combo box made by id, its commands recorded.
class ComboBoxImplTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Type() turns characters into key codes through the current layout, so the layout is fixed
    // first and the tests do not depend on the machine's own.
    ASSERT_TRUE(appkit::KeyboardLayout::Select("us"));
    InstallTooltipBubbleTips();
    window_.CreateNativeWindow(400, 300, appkit::kWindowStyleTitled, false, nullptr);
    window_.onCommand = [](RecordingWindow&, uint32_t) { return true; };
    window_.Show(0, true);
    window_.window->MakeKeyAndOrderFront();
    CreateComboBox(&window_, kComboId, 20, 20, 200);
    combo_ = AsComboBoxImpl(window_.GetControlView(kComboId));
    ASSERT_NE(combo_, nullptr);
    manager_ = combo_->manager();
    ASSERT_NE(manager_, nullptr);
    // Work left over from showing the window runs now, so that commands it causes are cleared
    // below and not counted by a test.
    runloop::Main().RunUntilIdle();
    window_.commands.clear();
  }
  void TearDown() override {
    window_.Destroy();
    runloop::Main().RunUntilIdle();
    // The bubble tip services are set by a static call and not per window, so they are cleared
    // before the next test.
    LBubbleTipServices::Install(nullptr);
  }
  // Sends one key press per character without modifiers, so a text should hold only characters the
  // layout gives on a plain key.
  void Type(const std::string& text) {
    for (char c : text) {
      const int code = appkit::KeyboardLayout::Current().KeyCodeForCharacter(c);
      ASSERT_GE(code, 0) << c;
      Key(static_cast<uint16_t>(code));
    }
  }
  void Key(uint16_t code, uint64_t modifiers = 0) {
    // The press is only queued; running the loop delivers it, so callers can check the result at
    // once.
    appkit::PostKeyDown(window_.window.get(), code, modifiers);
    runloop::Main().RunUntilIdle();
  }
  void Focus() {
    ASSERT_TRUE(window_.window->MakeFirstResponder(combo_));
    ASSERT_NE(combo_->CurrentEditor(), nullptr);
  }
  // With no first responder the box loses the focus, which ends its edit.
  void EndEditing() { ASSERT_TRUE(window_.window->MakeFirstResponder(nullptr)); }
  std::string Text(uint32_t index, bool skipSeparators = true) {
    char buffer[LCocoaComboBoxManager::kTextSize];
    manager_->getItemText(buffer, index, skipSeparators);
    return buffer;
  }
  // The commands of this test's own ids, in order.
  std::vector<uint32_t> Commands() const {
    std::vector<uint32_t> ours;
    for (uint32_t c : window_.commands)
      if (c >= kTyped && c <= kFocused)
        ours.push_back(c);
    return ours;
  }
  // A press on the combo box's arrow; `whileOpen` runs once its list shows.
  void PressArrow(std::function<void(appkit::ComboBoxList&)> whileOpen) {
    // Queued before the press because MouseDown returns only after the list has closed. The task
    // runs in between, while the list is open, and has to choose a row or cancel.
    runloop::Main().Post([whileOpen] {
      ASSERT_NE(appkit::ComboBoxList::Current(), nullptr);
      whileOpen(*appkit::ComboBoxList::Current());
    });
    // Five units in from the right edge, on the arrow: for a frame 200 wide, x is 195.
    const gfx::Point arrow = combo_->ConvertPointToView({combo_->Frame().Width() - 5, 10}, nullptr);
    combo_->MouseDown(appkit::Event::MouseEvent(appkit::EventType::kLeftMouseDown, arrow, 0, 0,
                                                window_.window.get(), 1, 1));
  }

  RecordingWindow window_;
  LCocoaComboBoxImpl* combo_ = nullptr;
  LCocoaComboBoxManager* manager_ = nullptr;
};

TEST_F(ComboBoxImplTest, TextsAreAddedOnceAndSeparatorsAreCountedOnlyWhenAdded) {
  EXPECT_EQ(manager_->addItem("Red"), 0u);
  EXPECT_EQ(manager_->addItem("Green", 42), 1u);
  EXPECT_EQ(manager_->addItem("Red"), 0u) << "an existing text answers its row";
  EXPECT_EQ(manager_->addItem("Green", 7), 1u);
  EXPECT_EQ(manager_->getItemDataAtIndex(1), 42u) << "and keeps its data";
  EXPECT_EQ(manager_->addItem(nullptr), kComboBoxNoItem);
  manager_->addSeparator();
  manager_->addSeparator();  // refused as a duplicate, so not counted
  // The rows are now Red 0, Green 1, separator 2 and Blue 3, so Blue answers 3 though it is only
  // the third text.
  EXPECT_EQ(manager_->addItem("Blue"), 3u);
  EXPECT_EQ(combo_->NumberOfItems(), 4);
  EXPECT_EQ(manager_->separatorCount(), 1u);
  EXPECT_EQ(manager_->getItemCount(), 3u);

  // Indexes skip separators; rows count them.
  EXPECT_EQ(Text(2), "Blue");
  EXPECT_EQ(Text(2, false), kComboBoxSeparatorText);
  EXPECT_EQ(Text(9), "");
  EXPECT_EQ(manager_->getItemWithText("Blue"), 3u);
  EXPECT_EQ(manager_->getItemWithText("blue"), kComboBoxNoItem);
  // With four rows, 4 is one past the end; both it and -1 give an empty text.
  EXPECT_EQ(manager_->ObjectValueForItemAtIndex(*combo_, 4), "");
  EXPECT_EQ(manager_->ObjectValueForItemAtIndex(*combo_, -1), "");
  // The data comes first and the index second.
  manager_->setItemData(5, 2);
  EXPECT_EQ(manager_->getItemDataAtIndex(2), 5u);
  EXPECT_EQ(manager_->getItemDataAtIndex(3), 0u);
  const std::string longText(300, 'x');
  manager_->addItem(longText.c_str());
  // Index 3 is the fourth text, the separator being skipped; its 300 characters come back cut to
  // 259.
  EXPECT_EQ(Text(3).size(), 259u);

  manager_->deleteItemAtIndex(0);  // "Red"
  EXPECT_EQ(Text(0), "Green");
  manager_->deleteAllItems();
  EXPECT_EQ(manager_->getItemCount(), 0u);
  EXPECT_EQ(manager_->separatorCount(), 0u);
  // After everything is deleted a separator is accepted again, and the second in a row is refused
  // as before.
  manager_->addSeparator();
  manager_->addSeparator();
  manager_->addItem("One");
  EXPECT_EQ(manager_->getItemCount(), 1u);
  EXPECT_EQ(manager_->separatorCount(), 1u);
}

TEST_F(ComboBoxImplTest, InsertingAndSelectingByIndexAndText) {
  manager_->addItem("B");
  manager_->addItem("C");
  // A negative index is refused and does not mean append, unlike an index past the end.
  EXPECT_EQ(manager_->insertItem("A", -1), kComboBoxNoItem);
  EXPECT_EQ(manager_->insertItem("A", 0), 0u);
  EXPECT_EQ(manager_->getSelecteditem(), 0u) << "nothing was selected: the new row is";
  EXPECT_EQ(combo_->StringValue(), "A");
  EXPECT_EQ(manager_->insertItem("Z", 9), 3u) << "past the end: appended";
  // The rows are now A, A2, B, C, Z, which puts C at row 3 for the checks that follow.
  EXPECT_EQ(manager_->insertItem("A2", 1), 1u);
  EXPECT_EQ(manager_->getSelecteditem(), 0u) << "a selection stays";
  EXPECT_EQ(manager_->insertItem("C", 0), 3u) << "an existing text answers its row";

  // Set only now, so the selection made by inserting A is not among the commands checked below.
  manager_->setSelectionChangeCommand(kChosen);
  manager_->selectItemAtIndex(3);
  EXPECT_EQ(combo_->StringValue(), "C");
  EXPECT_EQ(manager_->getSelecteditem(), 3u);
  manager_->selectItemAtIndex(7);  // no such item
  manager_->selectItemWithText("none");
  EXPECT_EQ(manager_->getSelecteditem(), 3u);
  manager_->addSeparator();
  manager_->selectItemWithText(kComboBoxSeparatorText);
  EXPECT_EQ(manager_->getSelecteditem(), kComboBoxNoItem) << "a separator is no item";
  // One command comes from selecting C and one from the separator, which clears the selection; the
  // two selections that found nothing sent none.
  EXPECT_EQ(Commands(), (std::vector<uint32_t>{kChosen, kChosen}));

  // Images only on an extended box, taken from the image list by position.
  EXPECT_EQ(manager_->addItem("Pic", 0, 1, 0), kComboBoxNoItem);
  combo_->setIsExtended(true);
  const LGuiImage first =
      LGuiImage::FromCGImage(std::make_shared<const gfx::Image>(gfx::Image::Create(4, 4)));
  const LGuiImage second =
      LGuiImage::FromCGImage(std::make_shared<const gfx::Image>(gfx::Image::Create(8, 8)));
  manager_->setImageList({first, second});
  const uint32_t row = manager_->addItem("Pic", 0, 1, 5);
  // Five texts and one separator take rows 0 to 5.
  EXPECT_EQ(row, 6u);
  // Position 1 in the image list is the second image.
  EXPECT_EQ(manager_->ImageForItemAtIndex(*combo_, static_cast<int>(row), false), second.image);
  EXPECT_EQ(manager_->ImageForItemAtIndex(*combo_, 0, false), nullptr) << "a plain row";
}

TEST_F(ComboBoxImplTest, ANumberOnlyBoxRefusesALetterWithItsBubbleAndAcceptsDigitsOrNothing) {
  combo_->setIsNumeric(true);
  EXPECT_TRUE(combo_->isNumeric());
  Focus();
  Type("12a");
  // The refused letter leaves the earlier digits in place, so typing can go on from 12.
  EXPECT_EQ(combo_->CurrentEditor()->Text(), "12");
  EXPECT_EQ(tarvel::test::ShownBubbleTipText(window_), "You can only type a number here.");
  Type("3");  // a change hides the bubble
  EXPECT_EQ(tarvel::test::ShownBubbleTipText(window_), "");
  EXPECT_EQ(combo_->CurrentEditor()->Text(), "123");
  // Selecting everything first lets one Delete empty the field, a state the number-only box has to
  // accept.
  combo_->CurrentEditor()->SelectAll();
  Key(appkit::kKeyDelete);
  EXPECT_EQ(combo_->CurrentEditor()->Text(), "");
  EXPECT_EQ(tarvel::test::ShownBubbleTipText(window_), "");
}

TEST_F(ComboBoxImplTest, FocusTypingAndEndingAnEditReportAndATypedTextBecomesAnItem) {
  // Typing, the end of an edit and gaining the focus each get their own id under their own key, so
  // the record shows which happened and in what order.
  SetCommandId(*combo_, kTyped, &kCommandKey);
  SetCommandId(*combo_, kEnded, &kEndEditingKey);
  SetCommandId(*combo_, kFocused, &kComboBoxFocusKey);
  manager_->addItem("Red");
  Focus();
  Type("vi");
  EndEditing();
  // The typed command appears twice because each of the two key presses changes the text.
  EXPECT_EQ(Commands(), (std::vector<uint32_t>{kFocused, kTyped, kTyped, kEnded}));
  // Red holds row 0, so the typed text was appended as row 1 when the edit ended.
  EXPECT_EQ(manager_->getItemWithText("vi"), 1u);

  Focus();
  combo_->CurrentEditor()->SelectAll();
  Key(appkit::kKeyDelete);
  EndEditing();
  EXPECT_EQ(manager_->getItemCount(), 2u) << "an empty text is not added";
  EXPECT_EQ(combo_->StringValue(), "");
}

TEST_F(ComboBoxImplTest, OpeningSendsTheDropDownCommandAndChoosingARowTheSelectionChange) {
  for (const char* text : {"Red", "Green", "Blue"})
    manager_->addItem(text);
  manager_->setDropdownCommand(kDropDown);
  manager_->setSelectionChangeCommand(kChosen);
  SetCommandId(*combo_, kEnded, &kEndEditingKey);
  Focus();
  bool openDuring = false;
  PressArrow([&](appkit::ComboBoxList& list) {
    openDuring = manager_->isPopupMenuOpen();
    EndEditing();  // while the list is open the end of the edit sends nothing
    // The click is queued and then closes the list by choosing row 2, Blue.
    appkit::PostMouseClick(*list.GetWindow(), list.WindowPointOfRow(2));
  });
  EXPECT_TRUE(openDuring);
  EXPECT_FALSE(manager_->isPopupMenuOpen());
  EXPECT_EQ(Commands(), (std::vector<uint32_t>{kDropDown, kChosen}));
  EXPECT_EQ(combo_->StringValue(), "Blue");
  EXPECT_EQ(ComboGetSelection(&window_, kComboId), 2u);

  // Dismissed: the drop-down command only.
  window_.commands.clear();
  // Cancel closes the list without a choice, so Blue stays selected.
  PressArrow([](appkit::ComboBoxList& list) { list.Cancel(); });
  EXPECT_EQ(Commands(), std::vector<uint32_t>{kDropDown});
  EXPECT_EQ(ComboGetSelection(&window_, kComboId), 2u);
}

TEST_F(ComboBoxImplTest, TextSelectionByCharactersAndPastingOverIt) {
  CreateComboBox(&window_, kComboId + 1, 20, 80, 200);
  LCocoaComboBoxImpl* other = AsComboBoxImpl(window_.GetControlView(kComboId + 1));
  manager_->setCurrentText("h\xC3\xA9llo");  // "héllo"
  Focus();
  combo_->selectTextFromIndex(1, 3);
  // The range counts bytes, as start and length: é takes two bytes, so é, l and l are 4 bytes from
  // byte 1.
  EXPECT_EQ(combo_->CurrentEditor()->SelectedRange(), (gfx::TextRange{1, 4}));
  combo_->pasteTextOverSelection("ab");
  EXPECT_EQ(combo_->CurrentEditor()->Text(), "habo");
  // The pasted text is left selected: 2 bytes from byte 1.
  EXPECT_EQ(combo_->CurrentEditor()->SelectedRange(), (gfx::TextRange{1, 2}));

  // A box without the focus borrows it for the selection and gives it back.
  ASSERT_TRUE(window_.window->MakeFirstResponder(other));
  combo_->selectTextFromIndex(0, 1);
  EXPECT_EQ(window_.window->FirstResponder(), other);
}

}  // namespace
