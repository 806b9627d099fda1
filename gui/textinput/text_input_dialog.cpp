/*
 * Asks for one line of text in a modal dialog. GetTextDialog puts the caller's pointers into a
 * dialog on the stack and runs it from a template; CreateControls places the controls at fixed
 * offsets, OnInit then fills in the texts and replaces the layout, and CanOK writes the input
 * back. The strings are not copied into the dialog, so they must stay valid until the modal run
 * returns.
 */
#include "gui/textinput/text_input_dialog.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>

#include "gui/byid/control_access.h"
#include "gui/byid/control_creation.h"
#include "gui/byid/text_operations.h"
#include "gui/commands/command_ids.h"
#include "gui/layout/button_row.h"
#include "gui/layout/layout_builders.h"
#include "gui/layout/layout_cell.h"
#include "gui/window/dialog_gen_data.h"
#include "platform/appkit/main_thread.h"
#include "platform/appkit/window.h"

namespace {

// Stands only until OnInit sets the dialog's own title.
constexpr char kTemplateTitle[] = "Enter your text";
constexpr uint32_t kTemplateWidth = 480;
constexpr uint32_t kTemplateHeight = 125;
constexpr char kDefaultLabel[] = "Put your text here:";
constexpr int kControlWidth = 444;
constexpr int kControlHeight = 21;
constexpr int kButtonWidth = 100;

// Halves go away from zero: 2.5 becomes 3.
int Round(double value) {
  return static_cast<int>(std::lround(value));
}

}  // namespace

void LTextInputDialog::CreateControls(LWindow* window, intptr_t x, intptr_t y, intptr_t withHelp) {
  const int left = static_cast<int>(x), top = static_cast<int>(y);
  CreateStaticText(window, kTextInputLabelId, kDefaultLabel, LStaticTextFormat{}, left + 18,
                   top + 14, kControlWidth, kControlHeight);
  CreateTextInput(window, kTextInputFieldId, LEditFlags{}, left + 18, top + 40, kControlWidth);
  CreateSeparator(window, kStatusLineControlId, left + 18, top + 72, kControlWidth);
  if (withHelp)
    CreateHelpButton(window, left + 18, top + 88);
  // 362 + 100 = 462 = 18 + 444, so OK ends flush with the input's right edge; Cancel ends at 348,
  // 14 before OK.
  CreateOkButton(window, left + 362, top + 88, kButtonWidth, "OK");
  CreateCancelButton(window, left + 248, top + 88, kButtonWidth);
}

void LTextInputDialog::OnInit() {
  APPKIT_CHECK_MAIN_THREAD();
  SetTitle(title);
  char labelText[kTextInputBufferSize];
  // Either form is cut to 259 bytes and a terminator. With no label, the title "Name" gives
  // "Name:"; the title itself must not be null here.
  if (label)
    std::snprintf(labelText, sizeof labelText, "%s", label);
  else
    std::snprintf(labelText, sizeof labelText, "%s:", title);
  SetControlText(this, kTextInputLabelId, labelText);
  if (prompt)
    SetInputPrompt(this, kTextInputFieldId, prompt);
  SetInputText(this, kTextInputFieldId, text ? text : "");
  // Comes after the text is set, so that the selection covers it and typing replaces it.
  SelectAllText(this, kTextInputFieldId);
  if (okText)
    SetButtonText(this, static_cast<int>(kCommandOk), okText);

  // Label, then input, five character widths wide at least, inside the dialog's margins.
  const double cw = charWidthPixels, ch = charHeightPixels;
  auto table = std::make_unique<LGUILayoutTable>(this);
  table->BeginRow();
  table->AddCell(MakeControlCell(kTextInputLabelId,
                                 {.width = Round(5 * cw), .height = Round(ch), .vweight = 0}));
  table->EndRow();
  table->BeginRow();
  // With characters 8 wide and 16 high this asks for 40 by 20, as 1.23 * 16 = 19.68 is rounded.
  table->AddCell(MakeControlCell(
      kTextInputFieldId, {.width = Round(5 * cw), .height = Round(1.23 * ch), .vweight = 0}));
  table->EndRow();
  // Rows already in the layout have to go first, or the new table would be added after them.
  layout.ClearRows();
  layout.BeginRow();
  layout.AddCell(std::make_unique<LGUILayoutMarginCell>(
      std::move(table), Round(2 * cw), Round(0.94 * ch), Round(2 * cw), Round(0.94 * ch)));
  layout.EndRow();
  RelayoutControls();
  layout.MeasureFull();
  minWidth = static_cast<uint32_t>(layout.width);
  // The layout holds just the label and the input, so the height of the button row is added on
  // top.
  minHeight = static_cast<uint32_t>(layout.height + GetButtonRowHeight());
  if (window) {
    // The minimum is in pixels while the window takes points: at scale 2, 600 pixels become 300.
    // The frame size then adds what the window style needs around the content.
    const double scale = BackingScale();
    const gfx::Rect content(0, 0, minWidth / scale, minHeight / scale);
    window->SetMinSize(appkit::Window::FrameRectForContentRect(content, window->StyleMask()).size);
  }
  FitToVisibleFrame();
}

bool LTextInputDialog::CanOK() {
  if (text) {
    // The size includes the terminator: a maxLength of 10 gives 11, 0 or less gives 260, and 1000
    // is capped at 260. The addition is done in size_t, so the largest int does not overflow.
    const size_t size = maxLength > 0 ? std::min(kTextInputBufferSize, size_t(maxLength) + 1)
                                      : kTextInputBufferSize;
    GetControlText(this, kTextInputFieldId, text, size);
  }
  // No input is refused, not even an empty one; a null buffer just skips the copy.
  return true;
}

bool GetTextDialog(appkit::View* parentView,
                   const char* title,
                   const char* label,
                   const char* prompt,
                   char* text,
                   int maxLength,
                   const char* okText,
                   const char* helpTopic) {
  APPKIT_CHECK_MAIN_THREAD();
  LTextInputDialog dialog;
  // OnInit formats the title with %s, so null becomes an empty string here.
  dialog.title = title ? title : "";
  dialog.label = label;
  dialog.prompt = prompt;
  dialog.text = text;
  dialog.maxLength = maxLength;
  dialog.okText = okText;
  dialog.helpTopic = helpTopic;
  LDialogGenData data;
  data.Set(kTemplateTitle, kTemplateWidth, kTemplateHeight, &LTextInputDialog::CreateControls, 0);
  return dialog.DoModalFromTemplate(parentView, data);
}
