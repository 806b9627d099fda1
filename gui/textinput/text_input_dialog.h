#pragma once

#include <cstddef>
#include <cstdint>

#include "gui/dialogs/template_dialog_window.h"

namespace appkit {
class View;
}

// Control ids of the text-input dialog.
constexpr int kTextInputLabelId = 101;
constexpr int kTextInputFieldId = 102;
// Bytes of the text buffer.
constexpr size_t kTextInputBufferSize = 260;

// The ready-made dialog that asks for one line of text: a label, the text input and OK / Cancel
// (and help when it has a topic). Main thread only.
class LTextInputDialog : public LTemplateDialogWindow {
 public:
  // The template's control factory (offsets from x, y; the help button when `withHelp`).
  static void CreateControls(LWindow* window, intptr_t x, intptr_t y, intptr_t withHelp);

  // Title, label (the title and ":" when null), prompt, text selected in the input, OK text, the
  // layout and its minimum size; the window is kept inside its screen.
  void OnInit() override;
  // Copies the input's text back into the buffer.
  bool CanOK() override;

  const char* title = "";
  const char* label = nullptr;
  const char* prompt = nullptr;  // the input's placeholder; null: none
  char* text = nullptr;          // kTextInputBufferSize bytes, in and out
  int maxLength = 0;             // bytes kept on OK; 0: the buffer's
  const char* okText = nullptr;  // null: "OK"
};

// Runs the text-input dialog over the window of `parentView` (template "Enter your text",
// 480 x 125, no close box); true when the user chose OK, with the text in `text`.
bool GetTextDialog(appkit::View* parentView,
                   const char* title,
                   const char* label,
                   const char* prompt,
                   char* text,
                   int maxLength,
                   const char* okText,
                   const char* helpTopic);
