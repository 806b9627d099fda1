/*
 * Runs the real modal dialog and works on it from inside. GetTextDialog blocks until the dialog
 * closes, so a test first posts an action, which the modal run picks up; the action reads the
 * controls, makes its change and closes the dialog with a command. What it saw is kept in the
 * test's locals and checked after the call returns.
 */
#include "gui/textinput/text_input_dialog.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "gui/binding/view_binding.h"
#include "gui/byid/text_operations.h"
#include "gui/commands/command_delivery.h"
#include "gui/commands/command_ids.h"
#include "gui/controls/text_input.h"
#include "gui/window/window_content_view.h"
#include "platform/appkit/application.h"
#include "platform/appkit/text/field_editor.h"
#include "platform/appkit/text_field.h"
#include "platform/appkit/window.h"
#include "platform/runloop/run_loop.h"
#include "platform/system/workspace.h"
#include "platform/testing/scoped_restore.h"

namespace {

class TextInputDialogTest : public ::testing::Test {
 protected:
  void TearDown() override { runloop::Main().RunUntilIdle(); }
  // Runs `action` with the dialog inside the next modal run.
  static void DuringModal(std::function<void(LMacWindow&)> action) {
    // Only queues the action, so this must be called before the dialog is opened. What the action
    // captures by reference has to live until the modal run is over.
    runloop::Main().Post([action = std::move(action)] {
      appkit::Window* modal = appkit::Application::Shared().ModalWindow();
      ASSERT_NE(modal, nullptr);
      action(*WindowOfView(modal->ContentView()));
    });
  }
  static std::string Text(LMacWindow& window, int id) {
    char buffer[260];
    GetControlText(&window, id, buffer, sizeof buffer);
    return buffer;
  }
};

TEST_F(TextInputDialogTest, ShowsLabelPromptAndTextAndOkCopiesTheEditBack) {
  // A null label shows the title and a colon. The last case edits the input like the others but
  // cancels, so the caller's buffer must keep "Minutes".
  struct Case {
    const char* label;
    std::string shownLabel;
    bool ok;
    std::string after;
  } cases[] = {
      {nullptr, "Name:", true, "Minutes 2"},
      {"New name for the file:", "New name for the file:", true, "Minutes 2"},
      {nullptr, "Name:", false, "Minutes"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.shownLabel + (c.ok ? " ok" : " cancel"));
    char text[kTextInputBufferSize] = "Minutes";
    std::string title, label, input, placeholder;
    // With no editor in the field these stay -1 and fail the checks below.
    int selectionStart = -1, selectionEnd = -1;
    DuringModal([&](LMacWindow& dialog) {
      title = dialog.window->Title();
      label = Text(dialog, kTextInputLabelId);
      input = Text(dialog, kTextInputFieldId);
      // The input is being edited, its whole text selected.
      auto* field = static_cast<appkit::TextField*>(dialog.GetControlView(kTextInputFieldId));
      placeholder = AsPlainTextInput(field)->prompt();
      if (appkit::FieldEditor* editor = field->CurrentEditor()) {
        selectionStart = static_cast<int>(editor->SelectedRange().location);
        selectionEnd = static_cast<int>(editor->SelectedRange().End());
      }
      // Done after the reads above, because it replaces the text they look at.
      SetInputText(&dialog, kTextInputFieldId, "Minutes 2");
      SendCommandToWindow(&dialog, c.ok ? kCommandOk : kCommandCancel);
    });
    EXPECT_EQ(GetTextDialog(nullptr, "Name", c.label, "a name", text, 0, nullptr, nullptr), c.ok);
    EXPECT_EQ(title, "Name");
    EXPECT_EQ(label, c.shownLabel);
    EXPECT_EQ(input, "Minutes");
    EXPECT_EQ(placeholder, "a name");
    EXPECT_EQ(selectionStart, 0);
    // "Minutes" is 7 characters long, so a full selection runs from 0 to 7.
    EXPECT_EQ(selectionEnd, 7);
    EXPECT_STREQ(text, c.after.c_str());
  }
}

TEST_F(TextInputDialogTest, TheHelpButtonShowsOnlyWithATopicAndOpensIt) {
  std::vector<std::string> opened;
  // Catches the address instead of opening it. The list is declared first, so it outlives the
  // opener that writes to it.
  ScopedRestore opener = sys::SetUrlOpenerForTesting([&](const char* url) {
    opened.emplace_back(url);
    return true;
  });
  // The cast gives both entries one type; a bare nullptr beside a string would not compile in this
  // list.
  for (const char* topic : {static_cast<const char*>(nullptr), "renaming"}) {
    SCOPED_TRACE(topic ? topic : "no topic");
    opened.clear();
    char text[kTextInputBufferSize] = "";
    bool hidden = false;
    DuringModal([&](LMacWindow& dialog) {
      // The button exists without a topic as well; it is hidden, not left out.
      appkit::View* help = dialog.GetControlView(static_cast<int32_t>(kCommandHelp));
      ASSERT_NE(help, nullptr);
      hidden = help->IsHidden();
      // Sent straight to the window, so it works while the button is hidden and then opens the
      // index page.
      SendCommandToWindow(&dialog, kCommandHelp);
      // Help leaves the dialog open, so a cancel is needed to end the modal run.
      SendCommandToWindow(&dialog, kCommandCancel);
    });
    EXPECT_FALSE(GetTextDialog(nullptr, "Rename", nullptr, nullptr, text, 0, "Rename", topic));
    EXPECT_EQ(hidden, topic == nullptr);
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_NE(opened[0].find(topic ? "/renaming.html" : "/index.html"), std::string::npos);
  }
}

}  // namespace
