#pragma once

#include <cstdint>
#include <string>
#include <vector>

class Dictation;
class LMacWindow;
class MainDialog;

// The main window's dictation list (list view 1000) and notes pane (edit view 1015): control ids,
// the columns of a row and the row images.
inline constexpr int kDictationListId = 1000;
inline constexpr int kNotesPaneId = 1015;

inline constexpr int kNameColumn = 0;
inline constexpr int kSenderColumn = 1;
inline constexpr int kLoadDateColumn = 2;
inline constexpr int kLoadTimeColumn = 3;
inline constexpr int kDurationColumn = 4;
inline constexpr int kPriorityColumn = 5;
inline constexpr int kDeadlineColumn = 6;
inline constexpr int kFirstTagColumn = 7;  // and 8
inline constexpr int kNotesColumn = 9;
inline constexpr int kDurationMsColumn = 10;  // hidden; the sort key of the duration

// The list's background picture while it has no rows.
inline constexpr int kEmptyListImage = 390;

// The resources of the row images by index: plain, with attachments, video, video with
// attachments, load error.
inline constexpr int kDictationRowImages[] = {428, 429, 430, 431, 414};

// The selected rows of the window's dictation list, in row order.
std::vector<int> SelectedDictationRows(LMacWindow* window);
// The record a row of the list carries; null for none.
Dictation* DictationOfRow(LMacWindow* window, int row);
// The key files (record paths) of the selected rows, in row order.
std::vector<std::string> SelectedKeyFiles(LMacWindow* window);
// Selects exactly the rows whose records have these key files (none when none of them is listed);
// a selection that is already so stays untouched.
void SelectRowsOfKeyFiles(LMacWindow* window, const std::vector<std::string>& keyFiles);
// The list's background picture while it has no rows.
void UpdateEmptyListBackground(LMacWindow* window);
// The selection change of the list (305) and the bookmark commands (1095 to 1098); false for
// any other command.
bool HandleListAndBookmarkCommand(MainDialog& dialog, uint32_t command);
