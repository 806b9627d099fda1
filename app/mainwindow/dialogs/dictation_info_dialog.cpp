/*
 * Shows the details of a list of dictation records in one modal dialog and lets a single record's
 * time offset be changed. ShowDictationInfoDialog hands CreateControls to the modal run as the
 * builder; OnInit then fills the controls by id, and CanOK checks and stores the offset. Read
 * turns each record into a row of texts, which OnInit merges into one row for display. The
 * position of a value in that row ties Read, kValueFields and kSenderRows together, so a new field
 * must be added to them in step.
 */
#include "app/mainwindow/dialogs/dictation_info_dialog.h"

#include <strings.h>

#include <cstdio>

#include "app/mainwindow/common/time_formats.h"
#include "app/mainwindow/common/time_text_filter.h"
#include "core/settings/ini_file.h"
#include "core/text/short_string.h"
#include "core/time/time_text.h"
#include "dictation/record/dictation.h"
#include "gui/byid/control_access.h"
#include "gui/byid/control_creation.h"
#include "gui/byid/text_operations.h"
#include "gui/commands/command_ids.h"
#include "gui/messages/bubble_tips.h"
#include "gui/window/dialog_gen_data.h"
#include "gui/window/window_content_view.h"
#include "platform/appkit/main_thread.h"

namespace {

constexpr int kCountFieldId = 101;
constexpr int kDurationFieldId = 103;
constexpr int kOffsetFieldId = 106;
constexpr int32_t kOpenTimer = 1;
constexpr char kVarious[] = "[Various]";

// The fields filled from each record, in the order Read fills them.
constexpr int kValueFields[] = {kOffsetFieldId, 110, 112, 114, 116, 118, 120, 123, 124, 125, 126};
constexpr size_t kValueCount = sizeof kValueFields / sizeof kValueFields[0];

// The sender rows of the "Sender" group: label id, label, field id ([file] key).
struct SenderRow {
  int labelId;
  const char* label;
  int fieldId;
  const char* key;
  // Shown when the record has no such key, so a record without "sendername" reads "Unknown".
  const char* defaultValue;
};
// Row i supplies value 1 + i, so the field ids must follow the order of kValueFields from its
// second entry: row 0 is 110, row 5 is 120.
constexpr SenderRow kSenderRows[] = {
    {111, "Name:", 110, "sendername", "Unknown"}, {113, "Email address:", 112, "senderemail", ""},
    {115, "Company:", 114, "company", ""},        {117, "Phone:", 116, "phone", ""},
    {119, "Cell / Pager:", 118, "cell", ""},      {121, "Fax:", 120, "fax", ""},
};

using Values = char[kValueCount][260];

// The offset, the six sender values and the four address lines of a record.
void Read(const Dictation& record, Values& out) {
  // A record without a stored offset counts as 0.
  const int64_t offsetMs =
      IniFile::GetInt64(record.path, Dictation::kTimeSection, Dictation::kOffsetKey, 0);
  // The offset is kept as formatted text, and OnInit compares that text. Offsets that differ by
  // less than the format shows therefore count as equal.
  char offset[kTimeTextSize];
  FormatTimePosition(offset, PositionTimeFormat(), offsetMs, kTimePlain);
  std::snprintf(out[0], sizeof out[0], "%s", offset);
  for (size_t i = 0; i < sizeof kSenderRows / sizeof kSenderRows[0]; ++i) {
    record.GetString(Dictation::kFileSection, kSenderRows[i].key, kSenderRows[i].defaultValue,
                     out[1 + i]);
  }
  // Values 7 to 10 land in fields 123 to 126.
  record.GetAddress(out[7], out[8], out[9], out[10]);
}

}  // namespace

// The builder is static and gets the dialog as a plain window; the downcast below holds because
// ShowDictationInfoDialog passes it for a DictationInfoDlg. The constructor has set count_ by
// then.
void DictationInfoDlg::CreateControls(LWindow* window, intptr_t, intptr_t, intptr_t) {
  const LEditFlags readOnly = LEditFlags::TextInput(false, false, true);
  CreateStaticText(window, 102, "Number of dictations selected:", LStaticTextFormat{}, 18, 16, 214,
                   21);
  CreateTextInput(window, kCountFieldId, readOnly, 240, 14, 222);
  CreateStaticText(window, 104, "Total duration:", LStaticTextFormat{}, 18, 48, 214, 21);
  CreateTextInput(window, kDurationFieldId, readOnly, 240, 46, 222);
  CreateStaticText(window, 107, "Time offset:", LStaticTextFormat{}, 18, 96, 214, 21);
  // More than one record: the offset is shown, never changed.
  const auto* dialog = static_cast<const DictationInfoDlg*>(window);
  CreateTextInput(window, kOffsetFieldId, dialog->count_ >= 2 ? readOnly : LEditFlags{}, 240, 94,
                  222);
  CreateGroupBox(window, 109, "Sender", 0, 18, 142, 444, 390);
  // Six rows of 32 start at 168, so the last one is at 328 and clears the "Address" box at 360. A
  // seventh row would run into it.
  int y = 168;
  for (const SenderRow& row : kSenderRows) {
    CreateStaticText(window, row.labelId, row.label, LStaticTextFormat{}, 30, y + 2, 202, 21);
    CreateTextInput(window, row.fieldId, readOnly, 242, y, 208);
    y += 32;
  }
  CreateGroupBox(window, 122, "Address", 0, 30, 360, 418, 158);
  for (int id = 123; id <= 126; ++id)
    CreateTextInput(window, id, readOnly, 42, 386 + (id - 123) * 32, 392);
  CreateHelpButton(window, 18, 542);
  CreateOkButton(window, 362, 542, 100, "OK");
  CreateCancelButton(window, 248, 542, 100);
}

void DictationInfoDlg::OnInit() {
  APPKIT_CHECK_MAIN_THREAD();
  int64_t totalMs = 0;
  // Starts as empty texts, so with no records the value fields are blank.
  Values shown = {};
  for (size_t i = 0; i < count_; ++i) {
    const Dictation& record = *records_[i];
    totalMs += Dictation::GetDurationMs(&record);
    Values values;
    Read(record, values);
    for (size_t field = 0; field < kValueCount; ++field) {
      if (i == 0) {
        // The first record sets the text. Later ones that differ merely in case leave its spelling
        // in place.
        CopyBounded(shown[field], values[field], sizeof shown[field]);
      } else if (strcasecmp(shown[field], values[field]) != 0) {
        // The mark replaces the value for good: later records are compared with "[Various]" and
        // nothing restores the old text. Fax values "1", "2", "1" still end as "[Various]".
        CopyBounded(shown[field], kVarious, sizeof shown[field]);
        EnableControl(this, kValueFields[field], false);
      }
    }
  }
  char text[kTimeTextSize];
  std::snprintf(text, sizeof text, "%lu", static_cast<unsigned long>(count_));
  SetControlText(this, kCountFieldId, text);
  FormatTimePosition(text, DurationTimeFormat(), totalMs, kTimePlain);
  SetControlText(this, kDurationFieldId, text);
  SetInputFilter(this, kOffsetFieldId, &TimeTextFilter);
  for (size_t field = 0; field < kValueCount; ++field)
    SetControlText(this, kValueFields[field], shown[field]);
  // CanOK writes one offset to all listed records, so OK is enabled for exactly one and stays off
  // for none or several.
  EnableControl(this, static_cast<int>(kCommandOk), count_ == 1);
  SetTimer(kOpenTimer, 0);
  FitToVisibleFrame();
}

bool DictationInfoDlg::CanOK() {
  char text[260];
  GetControlText(this, kOffsetFieldId, text, sizeof text);
  const int64_t offsetMs = ParseTimeText(text);
  // Empty text is refused on its own, whatever the parser returns for it. A result of 0 is valid
  // and sets the offset back to none.
  if (!text[0] || offsetMs < 0) {
    ::ShowBubbleTip(this, &bubbleTip, kOffsetFieldId, "Invalid offset");
    // Returning false keeps the dialog open for another try, and no record has been written yet.
    return false;
  }
  // The offset is stored in milliseconds: "1:00" is written as 60000.
  for (size_t i = 0; i < count_; ++i)
    IniFile::WriteInt64(records_[i]->path, Dictation::kTimeSection, Dictation::kOffsetKey,
                        offsetMs);
  return true;
}

void DictationInfoDlg::OnTimer(int32_t id) {
  // Window timers are one-shot: the handler ends the one that fired.
  KillTimer(id);
}

// The dialog keeps the `records` pointer without copying the array, so the array and its records
// must stay alive until this returns. A null `owner` runs the dialog without a parent view.
bool ShowDictationInfoDialog(LWindow* owner, Dictation* const* records, size_t count) {
  DictationInfoDlg dialog(records, count);
  dialog.helpTopic = "dictation_info";
  LDialogGenData data;
  data.Set("Dictation Information", 480, 579, &DictationInfoDlg::CreateControls, 0);
  return dialog.DoModalFromTemplate(owner ? owner->GetView() : nullptr, data);
}
