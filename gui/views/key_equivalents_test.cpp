/*
 * Exercises the shared key handling in two ways: strokes posted to the window and read by the run
 * loop, and direct calls with a made event. The fixture focuses a control that logs key-downs and
 * selectAll in one list, so their order can be compared. Real text controls join in where the
 * view's class decides the outcome, and a key handler on the content view records what reaches the
 * window's commands. The last test covers giving up the edit focus, whose once-per-pass mark is
 * cleared only when the run loop runs.
 */
#include "gui/views/key_equivalents.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "gui/combo/combo_box.h"
#include "gui/control_stubs/text_controls.h"
#include "gui/controls/text_input.h"
#include "gui/edit/edit_view.h"
#include "gui/keys/key.h"
#include "gui/keys/key_handler.h"
#include "gui/views/view_base.h"
#include "gui/window/window_content_view.h"
#include "platform/appkit/event_injection.h"
#include "platform/appkit/key_codes.h"
#include "platform/appkit/undo_manager.h"
#include "platform/appkit/window.h"
#include "platform/runloop/run_loop.h"
#include "tests/support/recording_window_for_testing.h"

namespace {

using tarvel::test::RecordingWindow;

// Where a selectAll stands among the key-downs a control recorded.
constexpr uint16_t kSelectAllMark = 0xFFFF;

// A focusable control that answers selectAll and goes through the shared key equivalents.
class SelectableControl : public LCocoaViewBase {
 public:
  explicit SelectableControl(LMacWindow* window)
      : LCocoaViewBase(gfx::Rect(10, 10, 80, 20), window) {}
  bool AcceptsFirstResponder() override { return true; }
  // Control views are in the key-view loop (the view base is not).
  bool CanBecomeKeyView() override { return true; }
  // Only selectAll is answered, so Command-X, -C and -V find no action here.
  bool RespondsToAction(std::string_view action) const override {
    return action == appkit::kActionSelectAll;
  }
  void PerformAction(std::string_view, appkit::Responder*) override {
    ++selectAll;
    // The mark goes into the same list as the key codes, which is what lets a test see whether
    // selectAll ran before or after a key-down.
    keys.push_back(kSelectAllMark);
  }
  bool PerformKeyEquivalent(const appkit::Event& event) override {
    return PerformKeyEquivalentCommon(*this, event);
  }
  void KeyDown(const appkit::Event& event) override { keys.push_back(event.KeyCode()); }
  int selectAll = 0;
  std::vector<uint16_t> keys;
};

// Members are destroyed in reverse order, so the fixture lets go of the control while the window
// object it was built with still exists.
class KeyEquivalentsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    window_.CreateNativeWindow(200, 100, appkit::kWindowStyleTitled, false, nullptr);
    control_ = std::make_shared<SelectableControl>(&window_);
    window_.GetView()->AddSubview(control_);
    window_.Show(2, true);
    runloop::Main().RunUntilIdle();
    // The tests rely on this focus: PerformKeyEquivalentCommon returns false for a view that is
    // not first responder, whatever the key.
    ASSERT_EQ(control_.get(), window_.window->FirstResponder());
  }
  void TearDown() override {
    window_.Destroy();
    // Runs what is still queued while the fixture's window object exists.
    runloop::Main().RunUntilIdle();
  }
  // Posts one stroke and runs the loop dry, so its effects can be checked on return. Tests that
  // need several keys in one batch post them directly instead.
  void Stroke(uint16_t key, uint64_t flags) {
    appkit::PostKeyStroke(window_.window.get(), key, flags);
    runloop::Main().RunUntilIdle();
  }

  RecordingWindow window_;
  std::shared_ptr<SelectableControl> control_;
};

TEST_F(KeyEquivalentsTest, CommandAInAFocusedViewThatAnswersSelectAllRunsIt) {
  Stroke(appkit::kKeyA, appkit::kCommandModifier);
  EXPECT_EQ(1, control_->selectAll);
  // Not first responder: nothing.
  window_.window->MakeFirstResponder(nullptr);
  // Called directly, because a posted stroke would go to whatever has the focus and not to this
  // control.
  appkit::Event event = appkit::MakeKeyEvent(appkit::EventType::kKeyDown, window_.window.get(),
                                             appkit::kKeyA, appkit::kCommandModifier);
  EXPECT_FALSE(PerformKeyEquivalentCommon(*control_, event));
  EXPECT_EQ(1, control_->selectAll);
}

TEST_F(KeyEquivalentsTest, CommandZAndCommandShiftZUndoAndRedoARegisteredChange) {
  appkit::UndoManager* undo = control_->GetUndoManager();
  ASSERT_NE(nullptr, undo);
  int value = 1;
  undo->RegisterUndo([&] {
    value = 0;
    // A change registered while an undo runs becomes the redo. The value therefore goes from 1 to
    // 0 on the undo and back to 1 on the redo.
    undo->RegisterUndo([&] { value = 1; });
  });
  Stroke(appkit::kKeyZ, appkit::kCommandModifier);
  EXPECT_EQ(0, value);
  // With Shift held the characters are a capital Z, which is what the handler compares against.
  Stroke(appkit::kKeyZ, appkit::kCommandModifier | appkit::kShiftModifier);
  EXPECT_EQ(1, value);
}

TEST_F(KeyEquivalentsTest, PlainKeysComeBackAsKeyDownsAndEscapeIsLeftToTheWindow) {
  const appkit::Event plain =
      appkit::MakeKeyEvent(appkit::EventType::kKeyDown, window_.window.get(), appkit::kKeyA, 0);
  EXPECT_TRUE(PerformKeyEquivalentCommon(*control_, plain));
  // The key is already in the list although the run loop has not run: the key-down is delivered
  // inside the call.
  EXPECT_EQ(std::vector<uint16_t>{appkit::kKeyA}, control_->keys);
  const appkit::Event escape = appkit::MakeKeyEvent(appkit::EventType::kKeyDown,
                                                    window_.window.get(), appkit::kKeyEscape, 0);
  EXPECT_FALSE(PerformKeyEquivalentCommon(*control_, escape));
}

// Keys typed faster than they are read arrive in one batch: a plain key and a command key in it
// reach the control in the order they were typed.
TEST_F(KeyEquivalentsTest, KeysQueuedTogetherReachTheControlInTheOrderTyped) {
  // The three strokes are posted before the loop runs, so they are read together. If the plain End
  // were put off until later, the selectAll mark would come ahead of it in the list.
  appkit::PostKeyStroke(window_.window.get(), appkit::kKeyEnd, 0);
  appkit::PostKeyStroke(window_.window.get(), appkit::kKeyA, appkit::kCommandModifier);
  appkit::PostKeyStroke(window_.window.get(), appkit::kKeyB, 0);
  runloop::Main().RunUntilIdle();
  EXPECT_EQ((std::vector<uint16_t>{appkit::kKeyEnd, kSelectAllMark, appkit::kKeyB}),
            control_->keys);
}

// The window's key commands, taken by its content view's key handler.
class WindowKeys : public LKeyHandler {
 public:
  // Returning true marks the key as taken, and that result comes back through the content view as
  // the result of PerformKeyEquivalentCommon.
  bool OnKeyDown(const LKey& key) override {
    keys.push_back(key.code);
    return true;
  }
  std::vector<uint32_t> keys;
};

TEST_F(KeyEquivalentsTest, CommandOptionKeysInATextFieldOrComboBoxReachTheWindowsKeyCommands) {
  WindowKeys windowKeys;
  // Attached to the content view because that is where PerformKeyEquivalentCommon sends such keys.
  // The handler is a local, so it is detached before the test ends.
  ASSERT_TRUE(windowKeys.Attach(ViewBaseOf(window_.GetView())));
  auto input = std::make_shared<LCocoaTextInputImpl>(gfx::Rect(10, 40, 80, 20), &window_);
  auto combo = std::make_shared<LCocoaComboBoxImpl>(gfx::Rect(10, 70, 80, 24), &window_);
  window_.GetView()->AddSubview(input);
  window_.GetView()->AddSubview(combo);
  // Command with Option matches neither the edit actions nor the word and end keys, and it is not
  // a plain key, so only the last step, which asks for the view's class, decides.
  const uint64_t flags = appkit::kCommandModifier | appkit::kOptionModifier;
  const appkit::Event event =
      appkit::MakeKeyEvent(appkit::EventType::kKeyDown, window_.window.get(), appkit::kKeyA, flags);
  // One flag gives both expectations: the call returns true exactly when the window's handler has
  // recorded the key.
  const struct {
    appkit::View* view;
    bool reaches;
  } cases[] = {{input.get(), true}, {combo.get(), true}, {control_.get(), false}};
  for (const auto& c : cases) {
    windowKeys.keys.clear();
    // The focus has to move first; otherwise the call would return false for lack of focus and the
    // view's class would not be tested.
    ASSERT_TRUE(window_.window->MakeFirstResponder(c.view)) << c.view->ClassName();
    EXPECT_EQ(c.reaches, PerformKeyEquivalentCommon(*c.view, event)) << c.view->ClassName();
    EXPECT_EQ(c.reaches, !windowKeys.keys.empty()) << c.view->ClassName();
  }
  windowKeys.Detach();
}

// Ctrl (Shift or not) with the word and end keys edits the focused text: the key goes to the
// control's own key-down, never to the window's key commands, which bind the same keys to
// deleting the dictation, the jumps and the bookmarks.
TEST_F(KeyEquivalentsTest, CtrlWordAndEndKeysInATextControlStayWithIt) {
  WindowKeys windowKeys;
  ASSERT_TRUE(windowKeys.Attach(ViewBaseOf(window_.GetView())));
  auto edit =
      std::make_shared<LCocoaEditViewImpl>(gfx::Rect(0, 40, 100, 40), &window_, LEditFlags{});
  window_.GetView()->AddSubview(edit);
  ASSERT_TRUE(window_.window->MakeFirstResponder(edit.get()));
  edit->SetString("alpha beta");
  // The caret starts behind the last of the 10 characters.
  edit->SetSelectedRange({10, 0});
  const uint64_t ctrl = appkit::kCommandModifier;
  const uint64_t ctrlShift = ctrl | appkit::kShiftModifier;
  // The cases build on one another, each starting from the text and selection the one before it
  // left, so their order matters. For example, Ctrl+Left from 10 stops at 6, before "beta";
  // Ctrl+Shift+Home then selects the 6 characters from 0; and after Ctrl+End, Ctrl+Backspace
  // removes "beta" and leaves "alpha " with the caret at 6.
  const struct {
    uint16_t key;
    uint64_t flags;
    const char* text;  // the text after the key
    size_t start;      // and its selection
    size_t length;
  } cases[] = {
      {appkit::kKeyHome, ctrl, "alpha beta", 0, 0},
      {appkit::kKeyRightArrow, ctrl, "alpha beta", 5, 0},
      {appkit::kKeyEnd, ctrlShift, "alpha beta", 5, 5},
      {appkit::kKeyEnd, ctrl, "alpha beta", 10, 0},
      {appkit::kKeyLeftArrow, ctrl, "alpha beta", 6, 0},
      {appkit::kKeyHome, ctrlShift, "alpha beta", 0, 6},
      {appkit::kKeyEnd, ctrl, "alpha beta", 10, 0},
      {appkit::kKeyDelete, ctrl, "alpha ", 6, 0},
      {appkit::kKeyHome, ctrl, "alpha ", 0, 0},
      {appkit::kKeyForwardDelete, ctrl, " ", 0, 0},
  };
  for (const auto& c : cases) {
    const appkit::Event event =
        appkit::MakeKeyEvent(appkit::EventType::kKeyDown, window_.window.get(), c.key, c.flags);
    EXPECT_TRUE(IsTextEditingKey(event)) << c.key;
    EXPECT_TRUE(PerformKeyEquivalentCommon(*edit, event)) << c.key;
    EXPECT_EQ(c.text, edit->String()) << c.key;
    EXPECT_EQ(c.start, edit->SelectedRange().location) << c.key;
    EXPECT_EQ(c.length, edit->SelectedRange().length) << c.key;
  }
  EXPECT_TRUE(windowKeys.keys.empty()) << "a key reached the window's key commands";
  // The same keys with Option, or in a control that is no text, are no text keys.
  const appkit::Event option =
      appkit::MakeKeyEvent(appkit::EventType::kKeyDown, window_.window.get(), appkit::kKeyHome,
                           ctrl | appkit::kOptionModifier);
  // Only Shift is disregarded when the flags are compared with Command alone, so Option rules the
  // key out.
  EXPECT_FALSE(IsTextEditingKey(option));
  // The control needs the focus here, so that the false below comes from its class and not from
  // the focus check.
  ASSERT_TRUE(window_.window->MakeFirstResponder(control_.get()));
  const appkit::Event home = appkit::MakeKeyEvent(appkit::EventType::kKeyDown, window_.window.get(),
                                                  appkit::kKeyHome, ctrl);
  EXPECT_FALSE(PerformKeyEquivalentCommon(*control_, home));
  // The key was not handed to the control either: with Command held it does not count as a plain
  // key.
  EXPECT_TRUE(control_->keys.empty());
  windowKeys.Detach();
}

TEST_F(KeyEquivalentsTest, TheEditFocusIsGivenUpOncePerPass) {
  auto edit =
      std::make_shared<LCocoaEditViewImpl>(gfx::Rect(0, 40, 100, 40), &window_, LEditFlags{});
  window_.GetView()->AddSubview(edit);
  ASSERT_TRUE(window_.window->MakeFirstResponder(edit.get()));
  // The control only leads to the window; what loses the focus is the window's first responder,
  // here the multi-line edit.
  LoseEditControlFocus(*control_);
  EXPECT_EQ(window_.window.get(), window_.window->FirstResponder());
  ASSERT_TRUE(window_.window->MakeFirstResponder(edit.get()));
  LoseEditControlFocus(*control_);  // the same pass: nothing
  EXPECT_EQ(edit.get(), window_.window->FirstResponder());
  // Runs the task that the first call posted, which clears the mark on the window, so the next
  // call acts again.
  runloop::Main().RunUntilIdle();
  LoseEditControlFocus(*control_);
  EXPECT_EQ(window_.window.get(), window_.window->FirstResponder());
}

}  // namespace
