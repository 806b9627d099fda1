/*
 * Edits a text input through its window's field editor and checks the digit filter, the commands
 * for focus and blocked pastes, and the drawing of the prompt. Each test first sets up what the
 * editor depends on, such as a delegate, command ids or a prompt, and then calls Edit(), which
 * moves the focus into the field and returns the editor. The general pasteboard is shared, so a
 * test sets its content before pasting.
 */
#include <gtest/gtest.h>

#include <string>

#include "gui/byid/control_access.h"
#include "gui/byid/control_creation.h"
#include "gui/commands/command_delivery.h"
#include "gui/controls/text_input.h"
#include "gui/text_editing/text_input_field_editor.h"
#include "gui/text_editing/text_view_delegate.h"
#include "platform/appkit/pasteboard.h"
#include "platform/appkit/window.h"
#include "platform/runloop/run_loop.h"
#include "tests/support/recording_window_for_testing.h"

namespace {

using tarvel::test::RecordingWindow;

constexpr int kField = 12;

class TextEditingTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Has to come before the field is first edited, or the window would not hand out the editor
    // class that Edit() casts to.
    InstallTextInputFieldEditorMaker();
    window_.CreateNativeWindow(300, 100, appkit::kWindowStyleTitled, false, nullptr);
    window_.onCommand = [](RecordingWindow&, uint32_t) { return true; };
    window_.Show(0, true);
    window_.window->MakeKeyAndOrderFront();
    CreateTextInput(&window_, kField, LEditFlags{}, 20, 20, 200);
    // Pending window work runs first, so that commands it sends are cleared below and do not show
    // up in a test.
    Run();
    window_.commands.clear();
  }
  void TearDown() override {
    window_.Destroy();
    Run();
  }
  void Run() { runloop::Main().RunUntilIdle(); }
  LCocoaTextInputImpl* Field() { return AsPlainTextInput(window_.GetControlView(kField)); }
  // Focuses the field and answers its editor.
  LCocoaTextInputFieldEditor* Edit() {
    EXPECT_TRUE(window_.window->MakeFirstResponder(Field()));
    appkit::View* editor = GetFieldEditorOfControl(&window_, kField);
    EXPECT_NE(nullptr, editor);
    // The static_cast below checks nothing, so the class name is compared first.
    EXPECT_STREQ("LCocoaTextInputFieldEditor", editor->ClassName());
    return static_cast<LCocoaTextInputFieldEditor*>(editor);
  }

  RecordingWindow window_;
};

TEST_F(TextEditingTest, DigitsOnlyRefusesOtherCharactersButAcceptsDeletion) {
  LCocoaTextViewDelegate delegate;
  delegate.setAllowsPositiveIntegersOnly(true);
  Field()->SetDelegate(&delegate);
  LCocoaTextInputFieldEditor* editor = Edit();
  // The two digits do not get in either: a replacement is accepted or refused whole, not stripped
  // of its bad characters.
  appkit::Pasteboard::General().SetString("12a");
  editor->Paste();
  EXPECT_EQ("", editor->Text());
  appkit::Pasteboard::General().SetString("450");
  editor->Paste();
  EXPECT_EQ("450", editor->Text());
  // Location 1, length 1 is the "5" of "450".
  EXPECT_TRUE(editor->ReplaceCharacters(gfx::TextRange{1, 1}, ""));
  EXPECT_EQ("40", editor->Text());
  delegate.setAllowsPositiveIntegersOnly(false);
  EXPECT_TRUE(editor->InsertText("x"));
  // The field does not own the delegate, which is a local here, so it is detached before it goes
  // out of scope.
  Field()->SetDelegate(nullptr);
}

TEST_F(TextEditingTest, FocusAndBlockedPasteReachTheWindowAsKeyedCommands) {
  // Both ids are stored before Edit(), because taking the focus sends the first and the second
  // decides how the editor is made.
  SetCommandId(*Field(), 301, &kFieldEditorFocusCommandKey);
  // An input with a paste command gets an editor whose paste sends it.
  SetCommandId(*Field(), 302, &kPasteCommandKey);
  LCocoaTextInputFieldEditor* editor = Edit();
  EXPECT_EQ(std::vector<uint32_t>{301}, window_.commands);
  EXPECT_TRUE(editor->readFromPasteboardDisabled());
  appkit::Pasteboard::General().SetString("pasted");
  editor->Paste();
  EXPECT_EQ((std::vector<uint32_t>{301, 302}), window_.commands);
  EXPECT_EQ("", editor->Text());
  // Paste() reads the guard on each call, so the editor in use changes at once.
  editor->setReadFromPasteboardDisabled(false);
  editor->Paste();
  EXPECT_EQ("pasted", editor->Text());
  // Leaving the field clears the selection.
  editor->SelectAll();
  EXPECT_TRUE(window_.window->MakeFirstResponder(nullptr));
  EXPECT_EQ(0u, editor->SelectedRange().length);
}

// Pixels of the prompt's light grey inside the field.
int PromptPixels(const gfx::Image& content, const gfx::Rect& field) {
  int count = 0;
  for (int y = int(field.MinY()); y < int(field.MaxY()); ++y) {
    for (int x = int(field.MinX()); x < int(field.MaxX()); ++x) {
      const gfx::Rgba8 p = content.PixelAt(x, y);
      // Equal channels leave out coloured pixels, and the bounds leave out black text and a white
      // background: 170, 170, 170 counts, 255, 255, 255 does not.
      if (p.r > 140 && p.r < 215 && p.r == p.g && p.g == p.b)
        ++count;
    }
  }
  return count;
}

TEST_F(TextEditingTest, AnEmptyInputShowsItsPromptWhileEdited) {
  Field()->setPrompt("Your name");
  LCocoaTextInputFieldEditor* editor = Edit();
  const gfx::Rect area = editor->ConvertRectToView(editor->Bounds(), nullptr);
  // Window base coordinates count y upwards; the picture counts from the top.
  const double contentHeight = window_.window->ContentRect().Height();
  // With a content height of 100, an area from y 59 to y 80 starts at 100 - 80 = 20 in the
  // picture.
  const gfx::Rect inPicture(area.X(), contentHeight - area.MaxY(), area.Width(), area.Height());
  EXPECT_GT(PromptPixels(window_.window->RenderContent(), inPicture), 20);
  EXPECT_TRUE(editor->InsertText("J"));
  Run();
  // Not zero, since the smoothed edges of the typed letter can be light grey too.
  EXPECT_LT(PromptPixels(window_.window->RenderContent(), inPicture), 5);
}

}  // namespace
