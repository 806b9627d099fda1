/*
 * Asks for a time in the form the user sees and turns it into a position in the sound. OnInit
 * converts the current position and both ends of the recording to display times; CanOK converts
 * the typed time back and checks it against the length. The caller's variable serves as both input
 * and output: it supplies the time first shown and is overwritten when a time is accepted.
 */
#include "app/mainwindow/dialogs/jump_to_time_dialog.h"

#include <cstdio>

#include "app/mainwindow/common/time_formats.h"
#include "app/mainwindow/common/time_text_filter.h"
#include "core/settings/settings_registry.h"
#include "core/time/time_text.h"
#include "dictation/record/dictation.h"
#include "gui/byid/control_access.h"
#include "gui/byid/control_creation.h"
#include "gui/byid/text_operations.h"
#include "gui/layout/button_row.h"
#include "gui/messages/bubble_tips.h"
#include "gui/window/dialog_gen_data.h"
#include "gui/window/window_content_view.h"
#include "platform/appkit/main_thread.h"

namespace {

constexpr int kTimeInputId = 101;
constexpr int kTimeLabelId = 102;
constexpr int kLimitsTextId = 104;

// The label follows the same time mode setting the user chose for displayed times; an unset or
// unlisted value gives "Time (Elapsed):".
const char* TimeLabel() {
  switch (SettingsRegistry::GetUserInt(Dictation::kSettingsSection, Dictation::kTimeModeName, 0)) {
    case 1:
      return "Recording Time:";
    case 2:
      return "Time (Remaining):";
    default:
      return "Time (Elapsed):";
  }
}

}  // namespace

void JumpToTimeDlg::CreateControls(LWindow* window, intptr_t, intptr_t, intptr_t) {
  // The label and the limits line start empty, because their texts depend on the settings and the
  // record. OnInit fills them in.
  CreateStaticText(window, kTimeLabelId, "", LStaticTextFormat{}, 18, 16, 214, 21);
  CreateTextInput(window, kTimeInputId, LEditFlags{}, 240, 14, 222);
  CreateStaticText(window, kLimitsTextId, "", LStaticTextFormat{}, 18, 62, 444, 21);
  CreateSeparator(window, kStatusLineControlId, 18, 88, 444);
  CreateOkButton(window, 362, 104, 100, "Jump");
  CreateCancelButton(window, 248, 104, 100);
}

void JumpToTimeDlg::OnInit() {
  APPKIT_CHECK_MAIN_THREAD();
  SetStaticText(this, kTimeLabelId, TimeLabel());
  // One format serves the input and both limits, so the user can type a limit just as it is shown.
  const int format = PositionTimeFormat();
  char shown[kTimeTextSize];
  FormatTimePosition(shown, format, Dictation::ToDisplayTime(record_, *timeMs_, *lengthMs_),
                     kTimePlain);
  SetInputFilter(this, kTimeInputId, &TimeTextFilter);
  SetInputText(this, kTimeInputId, shown);
  // The sentence around the two times takes 27 characters and the terminator one more, so the
  // extra 40 leave room to spare.
  char start[kTimeTextSize], end[kTimeTextSize], limits[2 * kTimeTextSize + 40];
  // The limits are positions 0 and the full length converted like the current time, so they match
  // what the user has to type.
  FormatTimePosition(start, format, Dictation::ToDisplayTime(record_, 0, *lengthMs_), kTimePlain);
  FormatTimePosition(end, format, Dictation::ToDisplayTime(record_, *lengthMs_, *lengthMs_),
                     kTimePlain);
  std::snprintf(limits, sizeof limits, "Time must be between %s and %s.", start, end);
  SetStaticText(this, kLimitsTextId, limits);
  FitToVisibleFrame();
}

bool JumpToTimeDlg::CanOK() {
  char text[260];
  GetControlText(this, kTimeInputId, text, sizeof text);
  // The text is checked before it is parsed, so FromDisplayTime is not called for input that is no
  // time.
  if (IsTimeText(text)) {
    const int64_t position = Dictation::FromDisplayTime(record_, ParseTimeText(text), *lengthMs_);
    // The range is tested on the converted position, not on the typed time. Both ends count: for a
    // length of 90000 ms, 0 and 90000 pass and 90001 is refused.
    if (position >= 0 && position <= *lengthMs_) {
      *timeMs_ = position;
      return true;
    }
  }
  ::ShowBubbleTip(this, &bubbleTip, kTimeInputId, "Invalid time");
  // Reached for unreadable text and for a time out of range alike. The caller's time is still
  // unchanged and the dialog stays open.
  return false;
}

bool ShowJumpToTimeDialog(LWindow* owner,
                          int64_t* timeMs,
                          const Dictation* record,
                          int64_t lengthMs) {
  // The dialog gets the address of this function's own `lengthMs` parameter, which is valid
  // because the dialog ends before the function returns. `timeMs` and `record` must not be null,
  // and on Cancel `*timeMs` keeps its value.
  JumpToTimeDlg dialog(timeMs, record, &lengthMs);
  LDialogGenData data;
  data.Set("Jump to Time", 480, 141, &JumpToTimeDlg::CreateControls, 0);
  return dialog.DoModalFromTemplate(owner ? owner->GetView() : nullptr, data);
}
