// The main window's search in the dictation list and its word counter.
#include <cstdio>
#include <cstring>
#include <string>

#include "app/mainwindow/dialog/dictation_list_view.h"
#include "app/mainwindow/dialog/main_dialog.h"
#include "app/mainwindow/dialogs/find_dialog.h"
#include "app/mainwindow/dialogs/word_line_counter_dialog.h"
#include "core/text/text_routines.h"
#include "dictation/record/dictation.h"
#include "gui/byid/list_access.h"
#include "gui/byid/list_operations.h"
#include "gui/messages/message_box.h"

namespace {

// Finds dictations by the text of one list column and opens the word counter on the selected
// dictation's notes. A first search shows the Find dialog and a repeat skips it; both then read
// column and text back through the same prefix, so the repeat reuses what the dialog left there.
// The search runs down from its start row to the last row and does not wrap round.
constexpr char kFindPrefix[] = "FindMain";

// The searchable columns of the dictation list, in the order the Find dialog offers them.
constexpr int kFindColumns[] = {kNameColumn,         kSenderColumn,   kLoadDateColumn,
                                kLoadTimeColumn,     kPriorityColumn, kFirstTagColumn,
                                kFirstTagColumn + 1, kNotesColumn};
constexpr size_t kFindColumnCount = sizeof kFindColumns / sizeof kFindColumns[0];

void FillFindColumns(MainDialog& dialog, FindColumn (&columns)[kFindColumnCount]) {
  // Runs parallel to kFindColumns, so a change of order there must be made here too. The two null
  // entries, 5 and 6, are the tag columns, which become tag indexes 0 and 1 below.
  const char* titles[kFindColumnCount] = {"Dictation Name", "Sender", "Date",  "Time",
                                          "Priority",       nullptr,  nullptr, "Notes"};
  for (size_t i = 0; i < kFindColumnCount; ++i) {
    FindColumn& entry = columns[i];
    entry.column = static_cast<uint32_t>(kFindColumns[i]);
    if (titles[i])
      std::snprintf(entry.title, sizeof entry.title, "%s", titles[i]);
    else  // the tag columns carry the titles the user gave them
      dialog.GetTagColumnTitle(kFindColumns[i] - kFirstTagColumn, entry.title);
    entry.shown = ListIsColumnHidden(&dialog, kDictationListId, kFindColumns[i]) ? 0 : 1;
  }
}

bool IsSearchableColumn(int column) {
  for (int searchable : kFindColumns) {
    if (column == searchable)
      return true;
  }
  return false;
}

}  // namespace

void MainDialog::FindDictation(bool findNext) {
  FindColumn columns[kFindColumnCount];
  FillFindColumns(*this, columns);
  int row = 0;
  if (!findNext) {
    if (!ShowFindDialog(this, kFindPrefix, columns, kFindColumnCount))
      return;
  } else {
    const uint32_t selected = ListGetFirstSelected(this, kDictationListId);
    // With row 4 selected the search starts at 5, so the same match is not found again; with no
    // selection it starts at 0.
    row = selected == 0xFFFFFFFFu ? 0 : static_cast<int>(selected) + 1;
  }
  const int column = ReadFindColumn(kFindPrefix);
  char wanted[260];
  ReadFindText(kFindPrefix, wanted);
  // Changes the selection, so the start row has to be read before this.
  ListSelectOnly(this, kDictationListId, -1);
  if (!IsSearchableColumn(column))
    return;

  const int rows = ListGetRowCount(this, kDictationListId);
  for (; row < rows; ++row) {
    std::string text;
    if (column == kNotesColumn) {
      const Dictation* record = DictationOfRow(this, row);
      LLongString notes;
      if (record && record->LoadNotes(notes))
        text.assign(notes.c_str(), notes.length);
    } else {
      ListGetItemTextAt(this, kDictationListId, row, column, &text);
    }
    // Also skips rows whose notes are missing or failed to load.
    if (text.empty())
      continue;
    // Only the row's text is lowered here; the comparison itself is case-sensitive.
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
  // With no dictation selected the counter still opens, on empty notes.
  if (selectedDictation)
    (void)selectedDictation->LoadNotes(notes);
  multiChannel.Close();
  ShowWordLineCounter(this, &notes);
  ApplyViewSettings(false);
}
