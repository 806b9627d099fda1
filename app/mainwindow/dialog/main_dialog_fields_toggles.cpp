// The main window's dictation fields (copied to the clipboard or inserted into the notes) and the
// toggles of hot keys, typing pad, topmost, list columns and the video pane.

#include <cstdio>
#include <cstring>
#include <string>

#include "app/mainwindow/common/time_formats.h"
#include "app/mainwindow/dialog/dictation_list_view.h"
#include "app/mainwindow/dialog/main_dialog.h"
#include "core/settings/settings_registry.h"
#include "dictation/record/dictation.h"
#include "gui/byid/control_access.h"
#include "gui/byid/text_operations.h"
#include "gui/clipboard/clipboard.h"
#include "gui/edit/edit_view.h"
#include "gui/hotkeys/hot_key_registration.h"
#include "gui/menus/menu_holder.h"
#include "gui/menus/popup_menu.h"
#include "platform/appkit/window.h"

namespace {

constexpr char kToggleSettings[] = "Settings";
// The sender name falls back to this both on its own and as the first line of the sender details.
constexpr char kUnknownSender[] = "Unknown";
// Callers pass these values as plain numbers, so renumbering them changes what an existing command
// copies or inserts.
constexpr int kPositionField = 0;
constexpr int kSenderNameField = 1;
constexpr int kSenderEmailField = 2;
constexpr int kSenderDetailsField = 3;
constexpr int kDurationField = 4;
constexpr int kExternalVideoCommand = 1140;
// Video pane modes 0 to 2 are stored; a higher one only lays the window out again.
constexpr int kStoredVideoModes = 3;

// Returns a string of its own, so the result stays valid after the local buffer is gone.
std::string RecordValue(const Dictation& record, const char* key, const char* defaultValue) {
  char value[kPathSize] = {};
  record.GetString(Dictation::kFileSection, key, defaultValue, value);
  return value;
}

// The sender name, then each non-empty detail on a line of its own; telephone numbers carry
// their kind.
std::string SenderDetails(const Dictation& record) {
  std::string text = RecordValue(record, "sendername", kUnknownSender);
  // Puts the line break before the line, so a skipped value leaves neither a blank line nor a
  // trailing break. With only phone "1" and fax "2" the text becomes "Unknown\n[phone] 1\n[fax]
  // 2".
  const auto addLine = [&text](const char* label, const std::string& value) {
    if (!value.empty())
      text += "\n" + std::string(label) + value;
  };
  addLine("", RecordValue(record, "company", ""));
  addLine("", RecordValue(record, "senderemail", ""));
  addLine("[phone] ", RecordValue(record, "phone", ""));
  addLine("[cell-pager] ", RecordValue(record, "cell", ""));
  addLine("[fax] ", RecordValue(record, "fax", ""));
  // The four address lines are filtered one by one, so a record with just the second still adds a
  // single line.
  char address[4][kPathSize] = {};
  record.GetAddress(address[0], address[1], address[2], address[3]);
  for (const char* line : address)
    addLine("", line);
  return text;
}

// A setting of section "Settings" as text; empty when unset.
std::string ToggleSetting(const char* name) {
  char value[SettingsRegistry::kValueSize] = {};
  SettingsRegistry::GetUserString(kToggleSettings, name, "", value);
  return value;
}

}  // namespace

// Gives an empty string when nothing is selected or the number is outside 0 to 4, so callers need
// no check of their own.
std::string MainDialog::GetDictationField(int field) {
  const Dictation* record = selectedDictation;
  if (!record)
    return "";
  switch (field) {
    case kPositionField: {
      // The position comes from the window, not from the record's keys.
      char position[260];
      FormatPosition(position, false);
      return position;
    }
    case kSenderNameField:
      return RecordValue(*record, "sendername", kUnknownSender);
    case kSenderEmailField:
      return RecordValue(*record, "senderemail", "");
    case kSenderDetailsField:
      return SenderDetails(*record);
    case kDurationField: {
      char duration[kTimeTextSize];
      FormatTimePosition(duration, DurationTimeFormat(), Dictation::GetDurationMs(record),
                         kTimePlain);
      return duration;
    }
    default:
      return "";
  }
}

void MainDialog::CopyDictationField(int field) {
  LClipboard::PutText(GetDictationField(field));
}

void MainDialog::InsertDictationField(int field) {
  // The text goes in by control id, so the outcome of moving the focus can be ignored and the
  // replacement runs even without a native window.
  const std::string text = GetDictationField(field);
  if (LCocoaEditViewImpl* notes = GetEditViewOfControl(this, kNotesPaneId))
    if (appkit::Window* native = window.get())
      (void)native->MakeFirstResponder(notes);
  ReplaceSelectedText(this, kNotesPaneId, text.c_str());
}

void MainDialog::ToggleHotKeys() {
  char enabled[SettingsRegistry::kValueSize] = {};
  SettingsRegistry::GetUserString("Hotkey", "Enabled", "", enabled);
  // Any value not starting with "0" counts as on, including an unset one, so the first toggle of a
  // fresh profile writes "0".
  const bool turningOff = enabled[0] != '0';
  SettingsRegistry::SetUserString("Hotkey", "Enabled", turningOff ? "0" : "1");
  if (turningOff)
    LHotKeys::Unregister(this);
  else
    LHotKeys::Register(this);
  RefitWindow();
}

// An unset value counts as shown: only "0" turns into "1", everything else into "0".
void MainDialog::ToggleTypingPad() {
  SettingsRegistry::SetUserString(kToggleSettings, "showtypepad",
                                  ToggleSetting("showtypepad") == "0" ? "1" : "0");
  RefitWindow();
}

// Here, unlike for the typing pad, an unset value counts as off, so the first toggle writes "1".
void MainDialog::ToggleTopmost() {
  const std::string topmost = ToggleSetting("topmost");
  SettingsRegistry::SetUserString(kToggleSettings, "topmost",
                                  topmost.empty() || topmost == "0" ? "1" : "0");
  ApplyViewSettings(false);
}

// The column number is a bit position in the stored "HideCols" mask and must be a valid shift
// count, so never negative.
void MainDialog::ToggleColumn(int column) {
  // 384 is 128 + 256, so columns 7 and 8 are hidden while nothing is stored.
  constexpr int kDefaultHiddenColumns = 384;
  const int hidden =
      SettingsRegistry::GetUserInt("MainDialogLV100", "HideCols", kDefaultHiddenColumns);
  // The flag is true for a column hidden now and asks for it to be shown. From 384, column 7 gives
  // true and leaves 256; column 1 gives false and leaves 386.
  SetColumnHidden(column, (hidden & (1 << column)) != 0);
  ApplyViewSettings(false);
}

void MainDialog::SetVideoPaneMode(int mode) {
  if (mode >= 0 && mode < kStoredVideoModes) {
    char value[16];
    std::snprintf(value, sizeof value, "%d", mode);
    SettingsRegistry::SetUserString(kToggleSettings, "showvideo", value);
  }
  // The layout is redone for an unstored mode too, then with the earlier "showvideo" value still
  // in place.
  RefitWindow();
}

void MainDialog::ShowExternalVideoMenu() {
  LPopupMenu menu;
  menu.Create(this, "");
  menu.AddItem(kExternalVideoCommand, "Open External Video Player");
  PopupMenuAtMouse(&menu, false);
  // Released only after the popup call has returned, as that call still uses the menu.
  menu.Release();
}
