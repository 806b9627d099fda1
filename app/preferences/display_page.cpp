/*
 * Edits how times are shown and which two extra columns the file list has, as stored preferences.
 * OnInit turns stored numbers into a checked radio and selected list items, replacing values out
 * of range by defaults. CanOK goes the other way and saves each part as soon as it is accepted.
 * Formats travel as item data, so the number stored does not depend on an item's place in the
 * list.
 */
#include "app/preferences/display_page.h"

#include <cstdio>
#include <string>

#include "app/mainwindow/common/display_settings.h"
#include "core/settings/settings_registry.h"
#include "gui/byid/control_access.h"
#include "gui/byid/control_creation.h"
#include "gui/byid/text_operations.h"

namespace {

constexpr int kElapsedId = 22601;
constexpr int kRemainingId = 22602;
constexpr int kRecordingId = 22603;
constexpr int kPositionFormatId = 22606;
constexpr int kPrefixId = 22608;
constexpr int kSuffixId = 22610;
constexpr int kDurationFormatId = 22613;
// The tag and label inputs of the two extra columns.
constexpr int kTagIds[] = {22618, 22620};
// Each input's label takes the number just above it, so tag input 22618 goes with label 22619. A
// new control must keep clear of both.
constexpr int kLabelIds[] = {22624, 22626};

// The radios by time mode: elapsed 0, recording time 1, remaining 2.
constexpr int kModeRadios[] = {kElapsedId, kRecordingId, kRemainingId};

constexpr int kFormatCount = 8;
// The index is the stored format number: 0 is "m:ss" and 3 is "h:mm:ss.t". New formats belong at
// the end, with kFormatCount raised, so that saved numbers keep their meaning.
constexpr const char* kFormatTitles[kFormatCount] = {
    "m:ss",
    "m:ss.t",
    "h:mm:ss",
    "h:mm:ss.t",
    "mmm:ss (with leading zeros)",
    "mmm:ss.t (with leading zeros)",
    "hh:mm:ss (with leading zero)",
    "hh:mm:ss.t (with leading zero)",
};

// The stored format, or `fallback` when it is out of range.
int ReadFormat(const char* name, int fallback) {
  // A stored 8 or -1 would index past the titles, so both give the fallback.
  const int format = SettingsRegistry::GetUserInt(kPreferencesSection, name, fallback);
  return format >= 0 && format < kFormatCount ? format : fallback;
}

// Each item carries its format number as data, and the selection is found through that data. This
// is the counterpart of SelectedFormat.
void FillFormats(LWindow* window, int id, int selected) {
  for (int i = 0; i < kFormatCount; ++i)
    AddPullDownItem(window, id, kFormatTitles[i], static_cast<uint64_t>(i));
  SelectPullDownItem(window, id,
                     FindPullDownItemByData(window, id, static_cast<uint64_t>(selected)));
}

// The item data of the selected format; kFormatCount without a selection.
uint64_t SelectedFormat(LWindow* window, int id) {
  // One past the last format serves as the "nothing selected" answer, so callers need a single
  // range check to catch it.
  const int selection = GetPullDownSelection(window, id);
  return selection < 0 ? kFormatCount : GetPullDownItemData(window, id, selection);
}

// Builds numbered setting names and defaults, such as "OtherTag0" from "OtherTag" and 0. The
// result is a temporary string; its c_str() is good until the end of the calling statement.
std::string ColumnName(const char* stem, int column) {
  char name[32];
  std::snprintf(name, sizeof name, "%s%d", stem, column);
  return name;
}

}  // namespace

void DisplayPage::CreateControls(LWindow* window, intptr_t, intptr_t, intptr_t) {
  CreateGroupBox(window, 22600, "Time mode", 0, 18, 14, 648, 112);
  CreateRadioGroup(window);
  // The radios stand in the order elapsed, remaining, recording, which differs from the mode
  // numbers. Code that needs the mode goes through kModeRadios.
  CreateRadioButton(window, kElapsedId, "Time elapsed", 30, 40, 400, 21);
  CreateRadioButton(window, kRemainingId, "Time remaining", 30, 66, 400, 21);
  CreateRadioButton(window, kRecordingId, "Recording time", 30, 92, 400, 21);

  CreateGroupBox(window, 22604, "Time format", 0, 18, 136, 648, 165);
  CreateGroupBox(window, 22605, "Position", 0, 30, 160, 300, 127);
  AddPageLabel(window, 22607, "Format:", 42, 186, 74);
  CreatePullDownList(window, kPositionFormatId, 120, 184, 200, 24);
  AddPageLabel(window, 22609, "Prefix:", 42, 220, 74);
  CreateTextInput(window, kPrefixId, LEditFlags{}, 120, 218, 200);
  AddPageLabel(window, 22611, "Suffix:", 42, 254, 74);
  CreateTextInput(window, kSuffixId, LEditFlags{}, 120, 252, 200);
  CreateGroupBox(window, 22612, "Duration", 0, 342, 160, 312, 127);
  AddPageLabel(window, 22614, "Format:", 354, 186, 74);
  CreatePullDownList(window, kDurationFormatId, 432, 184, 210, 24);

  CreateGroupBox(window, 22615, "Additional Columns", 0, 18, 311, 648, 95);
  for (int column = 0; column < 2; ++column) {
    // Rows are 34 apart: the first column's labels sit at 337 and the second's at 371, with the
    // inputs 2 higher to line up with their text.
    const int y = 337 + column * 34;
    AddPageLabel(window, kTagIds[column] + 1, "XML Tag:", 30, y, 90);
    CreateTextInput(window, kTagIds[column], LEditFlags{}, 124, y - 2, 200);
    AddPageLabel(window, kLabelIds[column] + 1, "Column Label:", 340, y, 110);
    CreateTextInput(window, kLabelIds[column], LEditFlags{}, 454, y - 2, 200);
  }
}

void DisplayPage::OnInit() {
  const int mode = ReadInt("timemode", 0);
  // A mode outside 0 .. 2 checks "Time elapsed", so one radio is on whatever was stored.
  SetButtonCheck(this, kModeRadios[mode >= 0 && mode < 3 ? mode : 0], true);
  // Position defaults to "h:mm:ss.t" and duration to "m:ss".
  FillFormats(this, kPositionFormatId, ReadFormat("TimeFormatPosition", 3));
  FillFormats(this, kDurationFormatId, ReadFormat("TimeFormatDuration", 0));
  // One buffer serves all the text settings, so each value goes into its control before the next
  // is read.
  char text[SettingsRegistry::kValueSize];
  SettingsRegistry::GetUserString(kPreferencesSection, "TimeFormatPositionPrefix", "", text);
  SetControlText(this, kPrefixId, text);
  SettingsRegistry::GetUserString(kPreferencesSection, "TimeFormatPositionSuffix", "", text);
  SetControlText(this, kSuffixId, text);
  for (int column = 0; column < 2; ++column) {
    // Setting names count from 0 while the default label counts from 1: the first column reads
    // "OtherTag0" and "OtherLabel0" and falls back to "Tag0" and "XML Data 1".
    SettingsRegistry::GetUserString(kPreferencesSection, ColumnName("OtherTag", column).c_str(),
                                    ColumnName("Tag", column).c_str(), text);
    SetControlText(this, kTagIds[column], text);
    SettingsRegistry::GetUserString(kPreferencesSection, ColumnName("OtherLabel", column).c_str(),
                                    ColumnName("XML Data ", column + 1).c_str(), text);
    SetControlText(this, kLabelIds[column], text);
  }
}

// Saves step by step and stops at the first refusal. If the duration format is refused, the time
// mode, position format, prefix and suffix are already stored, but the columns are not.
bool DisplayPage::CanOK() {
  // Stays -1 when no radio is checked, which is refused before anything is written.
  int mode = -1;
  for (int m = 0; m < 3; ++m)
    if (IsButtonChecked(this, kModeRadios[m]))
      mode = m;
  if (mode < 0)
    return Refuse(kElapsedId, "Please select a time display mode");
  SetTimeModeSetting(mode);

  const uint64_t position = SelectedFormat(this, kPositionFormatId);
  // The range is tested first, so the setter is not called with the "nothing selected" value. A
  // setter that reports failure leads to the same refusal.
  if (position >= kFormatCount || !SetTimeFormatPositionSetting(static_cast<int>(position)))
    return Refuse(kPositionFormatId, "Please select a time display format");
  std::string text;
  GetTextInputText(this, kPrefixId, &text);
  WriteText("TimeFormatPositionPrefix", text.c_str());
  GetTextInputText(this, kSuffixId, &text);
  WriteText("TimeFormatPositionSuffix", text.c_str());

  const uint64_t duration = SelectedFormat(this, kDurationFormatId);
  if (duration >= kFormatCount || !SetTimeFormatDurationSetting(static_cast<int>(duration)))
    return Refuse(kDurationFormatId, "Please select a duration display format");

  // Empty texts are stored as they are; the defaults in OnInit are for settings that do not exist
  // yet.
  for (int column = 0; column < 2; ++column) {
    GetTextInputText(this, kLabelIds[column], &text);
    WriteText(ColumnName("OtherLabel", column).c_str(), text.c_str());
    GetTextInputText(this, kTagIds[column], &text);
    WriteText(ColumnName("OtherTag", column).c_str(), text.c_str());
  }
  return true;
}
