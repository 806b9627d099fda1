// The main window's search in the dictation list and its word counter.
#include <cstdio>
#include <cstring>
#include <string>

#include "app/mainwindow/find_dialog.h"
#include "app/mainwindow/main_dialog.h"
#include "app/mainwindow/word_line_counter_dialog.h"
#include "core/settings/settings_registry.h"
#include "core/text/text_routines.h"
#include "dictation/record/dictation.h"
#include "gui/byid/list_access.h"
#include "gui/byid/list_operations.h"
#include "gui/messages/message_box.h"

namespace {

constexpr int kDictationListId = 1000;
constexpr char kFindPrefix[] = "FindMain";
constexpr uint32_t kNotesColumn = 9;

// The searchable columns of the dictation list, in the order the Find dialog offers them.
constexpr size_t kFindColumnCount = 8;

// Fills all the entries whether or not the column is visible, because the dialog is handed the
// full fixed-size array; a hidden column is only marked with shown 0. A null title sends columns 7
// and 8 to the settings lookup.
void FillFindColumns(LMacWindow* window, FindColumn (&columns)[kFindColumnCount]) {
  const uint32_t indexes[kFindColumnCount] = {0, 1, 2, 3, 5, 7, 8, kNotesColumn};
  const char* titles[kFindColumnCount] = {"Dictation Name", "Sender", "Date",  "Time",
                                          "Priority",       nullptr,  nullptr, "Notes"};
  for (size_t i = 0; i < kFindColumnCount; ++i) {
    FindColumn& entry = columns[i];
    entry.column = indexes[i];
    if (titles[i]) {
      std::snprintf(entry.title, sizeof entry.title, "%s", titles[i]);
    } else {
      // The tag columns carry the titles the user gave them.
      const unsigned long tag = entry.column - 7;
      // The tag number is zero-based in the setting's name and one-based in the fallback: column 7
      // gives tag 0, so it reads "OtherLabel0" and falls back to "XML Data 1".
      char name[32], fallback[32];
      std::snprintf(name, sizeof name, "OtherLabel%lu", tag);
      std::snprintf(fallback, sizeof fallback, "XML Data %lu", tag + 1);
      if (!SettingsRegistry::GetUserString("Settings", name, fallback, entry.title))
        std::snprintf(entry.title, sizeof entry.title, "%s", fallback);
    }
    entry.shown =
        ListIsColumnHidden(window, kDictationListId, static_cast<int>(entry.column)) ? 0 : 1;
  }
}

// Accepts the same columns that FillFindColumns offers; a column added to one must be added to the
// other, or a search on it ends without looking at a row.
bool IsSearchableColumn(int column) {
  switch (column) {
    case 0:
    case 1:
    case 2:
    case 3:
    case 5:
    case 7:
    case 8:
    case kNotesColumn:
      return true;
    default:
      return false;
  }
}

}  // namespace

// Both modes read the column and text back through kFindPrefix, so find next repeats the last
// stored search without showing the dialog.
void MainDialog::FindDictation(bool findNext) {
  FindColumn columns[kFindColumnCount];
  FillFindColumns(this, columns);
  int row = 0;
  if (!findNext) {
    if (!ShowFindDialog(this, kFindPrefix, columns, kFindColumnCount))
      return;
  } else {
    // The selection is read before ListSelectOnly changes it below. With row 4 selected the search
    // starts at row 5; with no selection it starts at row 0.
    const uint32_t selected = ListGetFirstSelected(this, kDictationListId);
    row = selected == 0xFFFFFFFFu ? 0 : static_cast<int>(selected) + 1;
  }
  const int column = ReadFindColumn(kFindPrefix);
  char wanted[260];
  ReadFindText(kFindPrefix, wanted);
  ListSelectOnly(this, kDictationListId, -1);
  if (!IsSearchableColumn(column))
    return;

  const int rows = ListGetRowCount(this, kDictationListId);
  // There is no wrap-around: find next from the last row runs no pass and goes straight to the
  // message.
  for (; row < rows; ++row) {
    std::string text;
    if (column == static_cast<int>(kNotesColumn)) {
      // Notes are searched in the record behind the row, not in the cell. A null record or a
      // failed load leaves the text empty, and the row is skipped.
      auto* record = reinterpret_cast<Dictation*>(ListGetItemData(this, kDictationListId, row));
      LLongString notes;
      if (record && record->LoadNotes(notes))
        text.assign(notes.c_str(), notes.length);
    } else {
      ListGetItemTextAt(this, kDictationListId, row, column, &text);
    }
    if (text.empty())
      continue;
    // Only the row's text is lowered here, so the comparison relies on the wanted text being in
    // lower case already.
    ToLowerInPlace(text.data());
    if (text.find(wanted) != std::string::npos) {
      ListSelectRow(this, kDictationListId, row, true);
      ListScrollToRow(this, kDictationListId, row);
      return;
    }
  }
  ShowMessage(this, "No match found.", "Find Dictation");
}

void MainDialog::WordCountCommand() {
  LLongString notes;
  // The counter opens even with no dictation selected or when the notes fail to load.
  if (selectedDictation)
    (void)selectedDictation->LoadNotes(notes);
  multiChannel.Close();
  ShowWordLineCounter(this, &notes);
}
