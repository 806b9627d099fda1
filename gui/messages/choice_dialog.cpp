/*
 * Lays out and runs a modal window of command-link choices, working in device pixels. Run creates
 * the native window and blocks in DoModal; OnInit creates the controls, measures them and fits the
 * window around them, and BuildResizeLayout then turns the same arrangement into a table for later
 * resizes. The index of a choice ties the steps together: its button has the id
 * kChoiceFirstButtonId plus the index, and OnCommand goes back from that id to the record. The
 * options (cancelAllowed, showDismiss, showAgainBox, position) have to be set between construction
 * and Run, because OnInit decides from them what to create.
 */
#include "gui/messages/choice_dialog.h"

#include <algorithm>

#include "gui/byid/control_access.h"
#include "gui/byid/control_creation.h"
#include "gui/commandlink/command_link_button.h"
#include "gui/commands/command_ids.h"
#include "gui/controls/button_impl.h"
#include "gui/layout/button_row.h"
#include "gui/layout/control_geometry.h"
#include "gui/layout/layout_builders.h"
#include "gui/layout/text_measure.h"
#include "gui/window/window_content_view.h"
#include "platform/appkit/control.h"
#include "platform/appkit/main_thread.h"
#include "platform/appkit/window.h"
#include "platform/appkit/window_constants.h"

namespace {

// Adding a half and truncating rounds to nearest from 0 up: 9.44 gives 9 and 19.68 gives 20. The
// cast cuts towards zero, so the argument must not be negative.
int Round(double value) {
  return static_cast<int>(value + 0.5);
}

// The dismiss button has the cancel command's id, so OnCommand needs no case for it: the id lies
// outside the choices' range and goes on to LWindow.
constexpr int kDismissId = static_cast<int>(kCommandCancel);

}  // namespace

LChoiceDialog::LChoiceDialog(LWindow* ownerWindow,
                             const char* titleText,
                             const char* headingText,
                             const char* noteText,
                             const LChoiceRecord* choiceList,
                             unsigned defaultChoiceId,
                             bool isClosable)
    : owner(ownerWindow),
      title(titleText),
      heading(headingText),
      note(noteText),
      choices(choiceList),
      defaultId(defaultChoiceId),
      closable(isClosable) {
  // Counts up to the terminating record; a null list counts as empty. A list with the ids 7, 9, 0
  // gives 2.
  while (choices && choices[choiceCount].id > 0)
    ++choiceCount;
}

int LChoiceDialog::Run() {
  APPKIT_CHECK_MAIN_THREAD();
  if (!cancelAllowed)
    showDismiss = false;
  uint64_t style = appkit::kWindowStyleTitled;
  if (closable)
    style |= appkit::kWindowStyleClosable;
  // The 200 by 100 size is provisional, since the real one depends on controls that OnInit has yet
  // to measure.
  CreateNativeWindow(200, 100, style, /*isPanel=*/false, owner ? owner->GetView() : nullptr);
  // A position counts as given only when both coordinates are non-zero, so (0, 300) is treated as
  // unset. OnInit applies the same test before it moves the frame.
  const bool ok = DoModal(owner, position[0] != 0 && position[1] != 0 ? 0 : 2);
  return ok ? result : -1;
}

// Works in the order of what depends on what: the choices and the bottom row settle the content
// width, the wrapped heading and note get their heights from that width, and the running y then
// gives the client height.
void LChoiceDialog::OnInit() {
  if (!cancelAllowed)
    showDismiss = false;
  SetTitle(title);
  const double scale = BackingScale();
  // The font is scaled because the layout here is in pixels: at a backing scale of 2 the heading
  // is 2.6 times kSystemFontSize.
  headingFont.font = gfx::Font::SystemFont(gfx::kSystemFontSize * 1.3 * scale);

  // The content width: at least 50 units, as wide as the widest choice and the bottom row.
  int contentWidth = DialogUnitsToPixelsX(50) + 2 * DialogUnitsToPixelsX(2);
  // The heights are kept until the buttons can be placed, which has to wait for the final width
  // and for the heading and note above them.
  std::vector<int> buttonHeights;
  for (int i = 0; i < choiceCount; ++i) {
    char noteText[kTextSize];
    snprintf(noteText, sizeof noteText, "%s", choices[i].note ? choices[i].note : "");
    CreateCommandLinkButton(this, kChoiceFirstButtonId + i, choices[i].title, noteText);
    int w, h;
    GetCommandLinkSize(this, kChoiceFirstButtonId + i, &w, &h);
    contentWidth = std::max(contentWidth, w);
    buttonHeights.push_back(h);
  }
  // Index 0 stays the default when no id matches, and the last match wins among equal ids. The
  // null test below covers an empty list, which has no first button.
  int defaultIndex = 0;
  for (int i = 0; i < choiceCount; ++i)
    if (static_cast<unsigned>(choices[i].id) == defaultId)
      defaultIndex = i;
  if (auto* link = static_cast<LCocoaCommandLinkButton*>(
          GetControlView(kChoiceFirstButtonId + defaultIndex)))
    link->isDefault = true;

  int bottomWidth = 0;
  // The check box's text asks for at most 300 pixels of width here, so a long text does not
  // stretch the window by itself.
  if (showAgainBox)
    bottomWidth =
        DialogUnitsToPixelsX(1.25) + std::min(MeasureTextWidth(this, 0, showAgainText), 300);
  int dismissWidth = 0;
  if (showDismiss) {
    CreatePushButton(this, kDismissId, closable ? "Close" : "Cancel", 0, 0, 0, 0);
    SetCancelButton(this, kDismissId);
    // The button is at least 96 units wide, 192 pixels at a scale of 2. It was created without a
    // size; LayoutButtonRow places it once the client size is known.
    dismissWidth = std::max(GetButtonWidth(this, kDismissId), static_cast<int>(96 * scale));
    bottomWidth += dismissWidth + DialogUnitsToPixelsX(1.25);
  }
  // The wider of the choices and the bottom row wins: choices of 240 and a row of 310 give 310.
  contentWidth = std::min(std::max(contentWidth, bottomWidth), 100000);

  const int x = DialogUnitsToPixelsX(2);
  const int gap = Round(0.59 * charHeightPixels);
  int y = Round(0.94 * charHeightPixels);
  CreateStaticText(this, kChoiceHeadingId, heading, LStaticTextFormat{}, 0, 0, 0, 0);
  SetControlFont(GetControlView(kChoiceHeadingId), headingFont);
  if (auto* label = GetControlView(kChoiceHeadingId)->AsControl())
    label->SetLineBreakMode(gfx::LineBreakMode::kWordWrap);
  const int headingHeight = MeasureControlTextHeight(this, kChoiceHeadingId, contentWidth);
  MoveControl(this, kChoiceHeadingId, x, y, contentWidth, headingHeight);
  y += headingHeight + 2 * gap;
  // An empty note gets no control at all, and BuildResizeLayout takes the missing control as the
  // sign to leave out the row.
  if (note && *note) {
    CreateStaticText(this, kChoiceNoteId, note, LStaticTextFormat{}, 0, 0, 0, 0);
    if (auto* label = GetControlView(kChoiceNoteId)->AsControl())
      label->SetLineBreakMode(gfx::LineBreakMode::kWordWrap);
    const int noteHeight = MeasureControlTextHeight(this, kChoiceNoteId, contentWidth);
    MoveControl(this, kChoiceNoteId, x, y, contentWidth, noteHeight);
    y += noteHeight + gap;
  }
  for (int i = 0; i < choiceCount; ++i) {
    MoveControl(this, kChoiceFirstButtonId + i, x, y, contentWidth, buttonHeights[i]);
    y += buttonHeights[i] + gap;
  }
  // The separator is created without a place, which its row in BuildResizeLayout gives it; here y
  // just makes room for its one pixel and the gap.
  if (showAgainBox || showDismiss) {
    CreateSeparator(this, kChoiceSeparatorId, 0, 0, 0);
    y += gap + 1;
  }

  // The check box is created even when it is not wanted and then hidden, so code that addresses it
  // by id finds it either way.
  CreateButton(this, kChoiceShowAgainId, showAgainText, LButtonStyle{}, 0, 0, 0, 0);
  if (LCocoaButtonImpl* box = AsButtonImpl(GetControlView(kChoiceShowAgainId)))
    box->setTypeCheckBox();
  SetButtonCheck(this, kChoiceShowAgainId, showAgain);
  ShowControl(this, kChoiceShowAgainId, showAgainBox);
  int bottomRow = 0;
  int checkBoxHeight = 0;
  if (showAgainBox) {
    checkBoxHeight = Round(
        GetControlView(kChoiceShowAgainId)->AsControl()->IntrinsicContentSize().height * scale);
    MoveControl(this, kChoiceShowAgainId, x, y, contentWidth - dismissWidth, checkBoxHeight);
    bottomRow = checkBoxHeight;
  }
  if (showDismiss)
    bottomRow = std::max(bottomRow, Round(1.23 * charHeightPixels));

  const int clientWidth = contentWidth + 2 * x;
  // y already includes the gap after the last row. With charHeightPixels 16 and only a dismiss
  // button, bottomRow is 20 and the margin 15, so 35 pixels and the button row's height are added.
  const int clientHeight = y + bottomRow + Round(0.94 * charHeightPixels) + GetButtonRowHeight();
  if (window) {
    // The window takes its content size in points, hence the division by the backing scale.
    window->SetContentSize(gfx::Size{clientWidth / scale, clientHeight / scale});
    uint64_t style = window->StyleMask() & ~appkit::kWindowStyleClosable;
    window->SetStyleMask(closable ? style | appkit::kWindowStyleClosable : style);
    if (position[0] != 0 && position[1] != 0)
      SetWindowFrame(static_cast<int>(position[0]), static_cast<int>(position[1]), clientWidth,
                     clientHeight);
  }
  LayoutButtonRow(this, 0, 0, 0, clientWidth, clientHeight);
  BuildResizeLayout(contentWidth, checkBoxHeight);
}

// Reads the heights back from the controls, so it has to run after OnInit has placed them. The
// margin, top and gaps repeat OnInit's values; if the two differed, the controls would shift at
// the first resize.
void LChoiceDialog::BuildResizeLayout(int contentWidth, int checkBoxHeight) {
  const int margin = DialogUnitsToPixelsX(2);
  const int top = Round(0.94 * charHeightPixels);
  const int gap = Round(0.59 * charHeightPixels);
  auto table = std::make_unique<LGUILayoutTable>(this);
  // One full-width row for the control, then a gap row.
  auto fullRow = [&](int id, int width, int height, int gapAfter) {
    table->BeginRow();
    LGUILayoutCell* cell = table->AddCell(MakeControlCell(
        id, LGUILayoutGeometry{.width = width, .height = height, .vweight = 0, .valign = 0}));
    table->EndRow();
    table->BeginRow();
    LGUILayoutCell* spacer = AddSpacer(table.get(), 0, 0);
    spacer->height = gapAfter;
    table->EndRow();
    return cell;
  };
  int x, y, w, h;
  GetControlRect(this, kChoiceHeadingId, &x, &y, &w, &h);
  fullRow(kChoiceHeadingId, contentWidth, h, 2 * gap);
  if (GetControlView(kChoiceNoteId)) {
    GetControlRect(this, kChoiceNoteId, &x, &y, &w, &h);
    noteCell = fullRow(kChoiceNoteId, contentWidth, h, gap);
  }
  for (int i = 0; i < choiceCount; ++i) {
    GetControlRect(this, kChoiceFirstButtonId + i, &x, &y, &w, &h);
    fullRow(kChoiceFirstButtonId + i, contentWidth, h, gap);
  }
  if (showAgainBox || showDismiss) {
    fullRow(kChoiceSeparatorId, contentWidth, 1, gap);
    // The check box beside the dismiss button, which the bottom button row places.
    const int dismissWidth = showDismiss ? GetButtonWidth(this, kDismissId) : 0;
    // This row is needed even when the check box is hidden, because it keeps the height for the
    // dismiss button: with charHeightPixels 16 and no check box it is 20 high.
    fullRow(kChoiceShowAgainId, contentWidth - dismissWidth,
            std::max(checkBoxHeight, showDismiss ? Round(1.23 * charHeightPixels) : 0), 0);
  }
  table->BeginRow();
  AddSpacer(table.get(), 0, 100);  // the bottom button row's band takes what is left
  table->EndRow();
  layout.ClearRows();
  layout.BeginRow();
  // noteCell points into the table. Moving the unique_ptr hands over ownership but leaves the
  // table where it is, so the pointer stays valid.
  layout.AddCell(std::make_unique<LGUILayoutMarginCell>(std::move(table), margin, top, margin, 0));
  layout.EndRow();
}

// The note wraps differently at a new width, so its cell gets the new height before
// LWindow::ArrangeControls lays out the rows. The measuring width leaves out both margins: 640
// with margins of 20 gives 600.
void LChoiceDialog::ArrangeControls(int x, int y, int width, int height) {
  ShowControl(this, kChoiceShowAgainId, showAgainBox);
  if (noteCell && note)
    noteCell->height =
        MeasureControlTextHeight(this, kChoiceNoteId, width - 2 * DialogUnitsToPixelsX(2));
  // The dismiss button in the bottom row; the separator then goes back above the check box.
  LayoutButtonRow(this, 0, x, y, width, height);
  LWindow::ArrangeControls(x, y, width, height);
}

// Without a check box on show, showAgain keeps the value the caller gave it.
void LChoiceDialog::ReadShowAgain() {
  if (showAgainBox)
    showAgain = IsButtonChecked(this, kChoiceShowAgainId);
}

bool LChoiceDialog::CanOK() {
  ReadShowAgain();
  return true;
}

// A refused cancel returns before the check box is read, since the dialog goes on.
bool LChoiceDialog::CanCancel(uint32_t) {
  if (!cancelAllowed)
    return false;
  ReadShowAgain();
  return true;
}

void LChoiceDialog::OnCommand(uint32_t command, uint64_t extraDetail) {
  const int index = static_cast<int>(command) - kChoiceFirstButtonId;
  // The first comparison keeps out commands below the range: command 2 gives index -198, which
  // would pass the test against choiceCount. With two choices, 201 gives index 1 and 202 falls
  // through to LWindow.
  if (command >= static_cast<uint32_t>(kChoiceFirstButtonId) && index < choiceCount) {
    // The result is stored before EndDialog, as Run returns this field once the modal run is over.
    result = choices[index].id;
    ReadShowAgain();
    EndDialog(static_cast<int>(kCommandOk));
    return;
  }
  LWindow::OnCommand(command, extraDetail);
  ReadShowAgain();
}
