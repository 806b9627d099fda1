/*
 * Drives a text field's editor with posted key events and checks the text, the selection and the
 * pasteboard afterwards. The fixture gives each test a window whose first responder is a field
 * holding "150 one two". Keys go through the window and the main run loop, not straight to the
 * editor, so expectations come after the loop has run idle.
 */
#include "platform/appkit/text/field_editor.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/appkit/event.h"
#include "platform/appkit/event_injection.h"
#include "platform/appkit/key_codes.h"
#include "platform/appkit/keyboard_layout.h"
#include "platform/appkit/pasteboard.h"
#include "platform/appkit/text_field.h"
#include "platform/appkit/window.h"
#include "platform/runloop/run_loop.h"

namespace appkit {
namespace {

// The editing keys of a single-line field as a Linux desktop has them (Ctrl is the Command flag).
class FieldEditorKeysTest : public ::testing::Test {
 protected:
  // The field joins the window before it becomes first responder, and the editor is checked last
  // because Editor() dereferences it without a test. A failed ASSERT here keeps GoogleTest from
  // running the test body.
  void SetUp() override {
    ASSERT_TRUE(KeyboardLayout::Select("us"));
    window_->ContentView()->AddSubview(field_);
    window_->MakeKeyAndOrderFront();
    field_->SetStringValue("150 one two");
    ASSERT_TRUE(window_->MakeFirstResponder(field_.get()));
    ASSERT_NE(nullptr, field_->CurrentEditor());
  }
  void TearDown() override { window_->Close(); }
  void Keys(std::initializer_list<std::pair<uint16_t, uint64_t>> keys) {
    for (const auto& [code, flags] : keys)
      PostKeyDown(window_.get(), code, flags);
    runloop::Main().RunUntilIdle();
  }
  FieldEditor& Editor() { return *field_->CurrentEditor(); }

  std::shared_ptr<Window> window_ =
      std::make_shared<Window>(gfx::Rect(0, 0, 300, 100), kWindowStyleTitled);
  std::shared_ptr<TextField> field_ = std::make_shared<TextField>(gfx::Rect(10, 10, 200, 21));
};

TEST_F(FieldEditorKeysTest, CtrlASelectsAllSoTypingReplacesTheText) {
  // End comes first so that the digits would land after "two" if Ctrl+A selected nothing; "175"
  // alone proves the whole text was replaced.
  Keys({{kKeyEnd, 0}, {kKeyA, kCommandModifier}, {kKey1, 0}, {kKey7, 0}, {kKey5, 0}});
  EXPECT_EQ("175", Editor().Text());
}

TEST_F(FieldEditorKeysTest, CtrlMovesAndDeletesByWord) {
  const uint64_t ctrl = kCommandModifier, shift = kShiftModifier;
  struct Step {
    std::vector<std::pair<uint16_t, uint64_t>> keys;
    size_t location, length;  // the selection after them
  };
  // The steps build on one another: each starts from the selection the previous one left. From 7,
  // Ctrl+Left goes to 4, the start of "one", and Ctrl+Shift+Right then selects 4 to 7.
  const Step steps[] = {
      {{{kKeyHome, 0}, {kKeyRightArrow, ctrl}}, 3, 0},
      {{{kKeyRightArrow, ctrl}}, 7, 0},
      {{{kKeyLeftArrow, ctrl}}, 4, 0},
      {{{kKeyRightArrow, ctrl | shift}}, 4, 3},
      {{{kKeyEnd, ctrl}}, 11, 0},
      {{{kKeyHome, ctrl}}, 0, 0},
  };
  for (const Step& step : steps) {
    for (const auto& [code, flags] : step.keys)
      PostKeyDown(window_.get(), code, flags);
    runloop::Main().RunUntilIdle();
    EXPECT_EQ(step.location, Editor().SelectedRange().location);
    EXPECT_EQ(step.length, Editor().SelectedRange().length);
  }
  Keys({{kKeyEnd, 0}, {kKeyDelete, ctrl}});
  EXPECT_EQ("150 one ", Editor().Text());
  // The space after "150" stays, as a forward word delete stops at the word's end.
  Keys({{kKeyHome, 0}, {kKeyForwardDelete, ctrl}});
  EXPECT_EQ(" one ", Editor().Text());
}

TEST_F(FieldEditorKeysTest, ShiftDeleteCutsCtrlInsertCopiesShiftInsertPastes) {
  Keys({{kKeyHome, 0}, {kKeyRightArrow, kCommandModifier | kShiftModifier}});
  Keys({{kKeyForwardDelete, kShiftModifier}});
  EXPECT_EQ(" one two", Editor().Text());
  EXPECT_EQ("150", Pasteboard::General().StringForType().value_or(""));
  // The paste relies on the "150" that the cut above left on the pasteboard.
  Keys({{kKeyEnd, 0}, {kKeyHelp, kShiftModifier}});
  EXPECT_EQ(" one two150", Editor().Text());
  Keys({{kKeyLeftArrow, kCommandModifier | kShiftModifier}, {kKeyHelp, kCommandModifier}});
  EXPECT_EQ(" one two150", Editor().Text());
  EXPECT_EQ("two150", Pasteboard::General().StringForType().value_or(""));
}

}  // namespace
}  // namespace appkit
