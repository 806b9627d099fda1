// The dictation list of the main window: one row per record, its columns and row marks.

#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "app/mainwindow/common/time_formats.h"
#include "app/mainwindow/dialog/dictation_list_view.h"
#include "app/mainwindow/dialog/main_dialog.h"
#include "core/files/file_system.h"
#include "core/settings/ini_file.h"
#include "core/settings/settings_registry.h"
#include "core/text/server_id.h"
#include "core/text/short_string.h"
#include "core/time/date_text.h"
#include "dictation/record/dictation.h"
#include "gui/byid/control_access.h"
#include "gui/byid/list_access.h"
#include "gui/byid/list_operations.h"
#include "gui/cursors/program_cursor.h"

namespace {

constexpr char kHideColsSection[] = "MainDialogLV100";
constexpr char kHideColsName[] = "HideCols";
// Bit n stands for column n: 384 is 128 + 256, that is bits 7 and 8.
constexpr int kDefaultHiddenColumns = 384;  // the two tag columns
constexpr int kNotesColumnBytes = 127;
constexpr int kTagValueBytes = 259;
constexpr LColour16 kNewRowColour = {0xD900, 0xEB00, 0xE700};

// Bits of the row image index.
constexpr int kImageHasAttachments = 1;
// The first two bits can combine, giving 3 for a video with attachments; the error value is used
// alone.
constexpr int kImageIsVideo = 2;
constexpr int kImageLoadError = 4;

const char* PriorityName(int priority) {
  // Only the low byte counts, so -1 becomes 255 and reads "High". The limits fall at 33 to 34 and
  // 74 to 75: 34 is already "Normal", 75 already "High".
  const uint8_t value = static_cast<uint8_t>(priority);
  if (value < 34)
    return "Low";
  return value < 75 ? "Normal" : "High";
}

// "yyyy-mm-dd hh:mm:ss"; empty for 0.
void FormatDateAndTime(time_t value, char (&out)[kPathSize]) {
  LShortString date;
  LShortString time;
  FormatDateTime(value, date, time);
  // The blank goes in only after a date, so a value without one leaves the cell empty and not
  // holding a lone space.
  if (snprintf(out, sizeof out, "%s%s%s", date.c_str(), date.IsEmpty() ? "" : " ", time.c_str()) <
      0)
    out[0] = 0;
}

// The text after the tag "<name...>" up to the next '<' or the end, at most 259 bytes; empty when
// the notes hold no such tag.
std::string TagValue(const char* notes, const char* name) {
  // The search text leaves out the '>', so a tag with attributes is found too: for Tag0, `<Tag0
  // id="1">abc</Tag0>` gives "abc". Only the first match is used, and one without a closing '>'
  // gives an empty text.
  std::string opening = std::string("<") + name;
  const char* tag = strstr(notes, opening.c_str());
  if (!tag)
    return {};
  const char* close = strchr(tag, '>');
  if (!close)
    return {};
  const char* value = close + 1;
  size_t length = strcspn(value, "<");
  return std::string(value, length < kTagValueBytes ? length : kTagValueBytes);
}

// The first bytes of the notes for column 9, control characters shown as blanks. The cut backs
// off to a character boundary so that the cell never holds half a character.
std::string NotesColumnText(const char* notes) {
  // Looking one byte past the limit tells notes of exactly 127 bytes from longer ones without
  // measuring long notes to their end.
  size_t length = strnlen(notes, kNotesColumnBytes + 1);
  if (length > kNotesColumnBytes) {
    length = kNotesColumnBytes;
    // In UTF-8 a byte of the form 10xxxxxx continues a character, and notes[length] is the first
    // byte left out. If a two-byte character sits at bytes 126 and 127, length drops from 127 to
    // 126 and the whole character goes.
    while (length > 0 && (static_cast<uint8_t>(notes[length]) & 0xC0) == 0x80)
      --length;
  }
  std::string text(notes, length);
  for (char& c : text) {
    // Bytes of multi-byte characters lie outside 1 to 31 whether char is signed or not, so they
    // pass unchanged.
    if (c >= 1 && c <= 31)
      c = ' ';
  }
  return text;
}

bool IsRecordVideo(const Dictation* record) {
  return record->GetInt(Dictation::kFileSection, "mediatype", 0) == 1;
}

// A record listed after a failed load keeps "loadcomplete" "false".
bool HasLoadError(const Dictation* record) {
  char value[kPathSize];
  record->GetString(Dictation::kFileSection, "loadcomplete", "", value);
  // A missing entry reads as empty and so does not count as an error; only the exact text "false"
  // does.
  return strcmp(value, "false") == 0;
}

}  // namespace

std::vector<int> SelectedDictationRows(LMacWindow* window) {
  std::vector<int> rows;
  LOutlineIterator selected;
  // The iterator reports a negative row once the selection is used up, which is also how an empty
  // selection ends the loop at once.
  for (selected.Begin(GetListViewOfControl(window, kDictationListId)); selected.GetRow() >= 0;
       selected.Next())
    rows.push_back(selected.GetRow());
  return rows;
}

Dictation* DictationOfRow(LMacWindow* window, int row) {
  // The item data is the address AddDictationRow stored. It is good only while `dictations` holds
  // the record, so do not keep it across RefreshDictationList, which clears them.
  return reinterpret_cast<Dictation*>(ListGetItemData(window, kDictationListId, row));
}

// Paths outlive a rebuild of the list, while row numbers and record pointers do not. Pass the
// result to SelectRowsOfKeyFiles to bring a selection back.
std::vector<std::string> SelectedKeyFiles(LMacWindow* window) {
  std::vector<std::string> keyFiles;
  for (int row : SelectedDictationRows(window)) {
    if (const Dictation* record = DictationOfRow(window, row))
      keyFiles.emplace_back(record->path);
  }
  return keyFiles;
}

void SelectRowsOfKeyFiles(LMacWindow* window, const std::vector<std::string>& keyFiles) {
  std::vector<int> rows;
  const int count = ListGetRowCount(window, kDictationListId);
  for (int row = 0; row < count; ++row) {
    const Dictation* record = DictationOfRow(window, row);
    if (record && std::find(keyFiles.begin(), keyFiles.end(), record->path) != keyFiles.end())
      rows.push_back(row);
  }
  // When the wanted rows are already the selected ones, the selection is not touched.
  if (rows == SelectedDictationRows(window))
    return;
  // The first row replaces the old selection and the loop adds the others to it; -1 clears the
  // selection when none of the files is listed.
  ListSelectOnly(window, kDictationListId, rows.empty() ? -1 : rows.front());
  for (size_t i = 1; i < rows.size(); ++i)
    ListSelectRow(window, kDictationListId, rows[i], true);
}

// Rebuilds the rows from the folder and then picks one: the row of the "currentfile" setting if it
// is listed, otherwise preferredRow. A negative preferredRow means there is no second choice.
void MainDialog::RefreshDictationList(int preferredRow) {
  ListBeginUpdates(this, kDictationListId);
  // The rows hold addresses of records, so they go before dictations.Clear() drops those records.
  ListDeleteAllRows(this, kDictationListId);

  DictationList loaded;
  loaded.LoadFromFolder(0);
  dictations.Clear();
  dictations.head = loaded.head;
  // The chain now hangs on `dictations` alone; `loaded` lets go of it before it goes out of scope.
  loaded.head = nullptr;
  (void)dictations.LoadDetails(this);  // a cancel only shortens the details shown
  for (Dictation* record = dictations.head; record; record = record->next)
    AddDictationRow(record, false);
  // The old pointer referred to a record of the cleared list.
  selectedDictation = nullptr;
  CloseVideoPreview(true);

  // Sorting can move rows, so the row numbers AddDictationRow returned no longer hold and the
  // current file is looked up afterwards.
  ListSortRows(this, kDictationListId, this);
  ListEndUpdates(this, kDictationListId);
  RestoreArrowCursor();

  char currentFile[kPathSize];
  SettingsRegistry::GetUserString(kMainSettingsKey, "currentfile", "", currentFile);
  int row = -1;
  if (*currentFile) {
    // The lookup compares paths, so a temporary record with just its path filled in is enough.
    Dictation current;
    CopyBounded(current.path, currentFile, sizeof current.path);
    row = FindRowOfDictation(&current);
  }
  const int rows = ListGetRowCount(this, kDictationListId);
  // A preferred row past the end becomes the last one: with 3 rows, 5 gives 2. An empty list gives
  // -1 and takes the branch below.
  if (preferredRow >= 0 && row < 0)
    row = rows > preferredRow ? preferredRow : rows - 1;
  if (row < 0) {
    position = 0;
    RefreshPositionDisplay();
    WriteListPositionStatus();
    return;
  }
  ListSelectOnly(this, kDictationListId, row);
  ListScrollToRow(this, kDictationListId, row);
  LoadSelectedDictation(true);
  WriteListPositionStatus();
}

int MainDialog::AddDictationRow(Dictation* record, bool highlight) {
  const time_t loaded = static_cast<time_t>(
      IniFile::GetInt64(record->path, Dictation::kFileSection, "loadfiledate", 0));
  char name[kPathSize];
  record->GetString(Dictation::kFileSection, "name", "", name);
  // A record without a name gets no row, though it stays in `dictations`.
  if (!*name)
    return 0;
  // The record's address becomes the row's item data, which DictationOfRow reads back, so the
  // record must live as long as its row.
  const int row = ListAddRow(this, kDictationListId, name, 0, reinterpret_cast<uint64_t>(record));

  char text[kPathSize];
  record->GetString(Dictation::kFileSection, "sendername", "Unknown", text);
  ListSetItemText(this, kDictationListId, row, kSenderColumn, text);
  LShortString date;
  LShortString time;
  FormatDateTime(loaded, date, time);
  ListSetItemText(this, kDictationListId, row, kLoadDateColumn, date.c_str());
  ListSetItemText(this, kDictationListId, row, kLoadTimeColumn, time.c_str());
  const int64_t durationMs = Dictation::GetDurationMs(record);
  char duration[kTimeTextSize];
  FormatTimePosition(duration, DurationTimeFormat(), durationMs, kTimePlain);
  ListSetItemText(this, kDictationListId, row, kDurationColumn, duration);
  // The exact milliseconds go into a hidden column as plain digits: the visible duration is
  // formatted text, and RefreshDurationColumn rebuilds it from this number.
  snprintf(text, sizeof text, "%" PRId64, durationMs);
  ListSetItemText(this, kDictationListId, row, kDurationMsColumn, text);

  LLongString notes;
  (void)record->LoadNotes(notes);  // a record without notes shows empty cells
  SetNotesColumns(row, notes.c_str());
  SetPriorityColumns(record, row);

  if (highlight)
    ListSetCellColour(this, kDictationListId, row, kNewRowColour);
  else
    ListResetCellColour(this, kDictationListId, row);
  // The list may have been empty until this row came, so the background is chosen again.
  UpdateEmptyListBackground(this);
  SetRowIcon(record, row);
  return row;
}

int MainDialog::FindRowOfDictation(const Dictation* record) {
  // A file that is gone from the disk is reported as -1 even if its row is still listed.
  if (!record || !*record->path || !FileExists(record->path))
    return -1;
  const int rows = ListGetRowCount(this, kDictationListId);
  for (int row = 0; row < rows; ++row) {
    const Dictation* listed = DictationOfRow(this, row);
    if (listed && strcmp(listed->path, record->path) == 0)
      return row;
  }
  return -1;
}

void MainDialog::SetNotesColumns(int row, const char* notes) {
  // Null notes count as empty, which blanks both tag cells and the notes cell instead of leaving
  // old text there.
  const char* text = notes ? notes : "";
  for (int tag = 0; tag < 2; ++tag) {
    char name[kPathSize];
    GetTagName(tag, name);
    ListSetItemText(this, kDictationListId, row, kFirstTagColumn + tag,
                    TagValue(text, name).c_str());
  }
  ListSetItemText(this, kDictationListId, row, kNotesColumn, NotesColumnText(text).c_str());
}

void MainDialog::SetPriorityColumns(Dictation* record, int row) {
  ListSetItemText(this, kDictationListId, row, kPriorityColumn,
                  PriorityName(record->GetInt(Dictation::kFileSection, "priority",
                                              Dictation::kDefaultPriority)));
  char deadline[kPathSize];
  // A record without a deadline reads as 0, which formats to an empty cell.
  FormatDateAndTime(
      static_cast<time_t>(IniFile::GetInt64(record->path, Dictation::kFileSection, "deadline", 0)),
      deadline);
  ListSetItemText(this, kDictationListId, row, kDeadlineColumn, deadline);
}

void MainDialog::SetRowIcon(Dictation* record, int row) {
  int image = 0;
  if (HasLoadError(record)) {
    // A failed load hides the other marks: attachments and video are not even looked at.
    image = kImageLoadError;
  } else {
    if (record->attachments.head())
      image |= kImageHasAttachments;
    if (IsRecordVideo(record))
      image |= kImageIsVideo;
  }
  ListSetItemImage(this, kDictationListId, row, image);
}

// Applies a changed time format to the rows in place, working from the hidden milliseconds and not
// from the key files.
void MainDialog::RefreshDurationColumn() {
  const int format = DurationTimeFormat();
  const int rows = ListGetRowCount(this, kDictationListId);
  for (int row = 0; row < rows; ++row) {
    std::string ms;
    ListGetItemTextAt(this, kDictationListId, row, kDurationMsColumn, &ms);
    char duration[kTimeTextSize];
    FormatTimePosition(duration, format, strtoll(ms.c_str(), nullptr, 10), kTimePlain);
    ListSetItemText(this, kDictationListId, row, kDurationColumn, duration);
  }
}

// Despite the name, true for `shown` brings the column into view and false hides it. The choice is
// saved, so ShowColumnsBySettings can repeat it.
void MainDialog::SetColumnHidden(int column, bool shown) {
  if (column <= 0 || column >= kDurationMsColumn)
    return;  // the name is always shown, the sort key always hidden
  int hidden = SettingsRegistry::GetUserInt(kHideColsSection, kHideColsName, kDefaultHiddenColumns);
  // From 384, showing column 7 clears bit 128 and leaves 256; hiding column 3 sets bit 8 and gives
  // 392.
  hidden = shown ? hidden & ~(1 << column) : hidden | (1 << column);
  SettingsRegistry::SetUserInt(kHideColsSection, kHideColsName, hidden);
  ListShowColumn(this, kDictationListId, column, shown);
}

void MainDialog::ShowColumnsBySettings() {
  const int hidden =
      SettingsRegistry::GetUserInt(kHideColsSection, kHideColsName, kDefaultHiddenColumns);
  for (int column = 1; column < kDurationMsColumn; ++column)
    ListShowColumn(this, kDictationListId, column, !(hidden & (1 << column)));
  // The milliseconds column stays hidden whatever the stored mask says.
  ListShowColumn(this, kDictationListId, kDurationMsColumn, false);
}

void MainDialog::SetTagColumnTitles() {
  for (int tag = 0; tag < 2; ++tag) {
    char title[kPathSize];
    GetTagColumnTitle(tag, title);
    ListSetColumnTitle(this, kDictationListId, kFirstTagColumn + tag, title);
    // A tag column without a title is hidden, and that is saved in the mask; giving it a title
    // later does not show it again from here.
    if (!*title)
      SetColumnHidden(kFirstTagColumn + tag, false);
  }
}

void MainDialog::GetTagColumnTitle(int tagColumn, char* out) {
  char name[32];
  char fallback[32];
  // The setting counts from 0 but the fallback title from 1: column 0 reads "OtherLabel0" and
  // falls back to "XML Data 1".
  snprintf(name, sizeof name, "OtherLabel%d", tagColumn);
  snprintf(fallback, sizeof fallback, "XML Data %d", tagColumn + 1);
  SettingsRegistry::GetUserString(kMainSettingsKey, name, fallback, out);
}

void MainDialog::GetTagName(int tagColumn, char* out) {
  char name[32];
  char fallback[32];
  // The name read here is what TagValue looks for in the notes: tag 0 uses "OtherTag0" or else
  // "Tag0".
  snprintf(name, sizeof name, "OtherTag%d", tagColumn);
  snprintf(fallback, sizeof fallback, "Tag%d", tagColumn);
  SettingsRegistry::GetUserString(kMainSettingsKey, name, fallback, out);
}

// Writes each record's place, such as "List 3 of 10", into its key file. A new row count changes
// the text of every record, so adding or removing one row rewrites them all; after a sort only the
// moved ones are.
void MainDialog::WriteListPositionStatus() {
  const int rows = ListGetRowCount(this, kDictationListId);
  for (int row = 0; row < rows; ++row) {
    Dictation* record = DictationOfRow(this, row);
    if (!record)
      continue;
    char status[64];
    snprintf(status, sizeof status, "List %d of %lu", row + 1, static_cast<unsigned long>(rows));
    // A record that already says so and has nothing unsaved is not rewritten: every write of a
    // key file is a whole new file, which a folder of thousands of records makes costly.
    char stored[kPathSize];
    record->GetString(Dictation::kFileSection, "status", "", stored);
    if (!record->modified && strcmp(stored, status) == 0)
      continue;
    record->WriteString(Dictation::kFileSection, "status", status);
    record->modified = 1;
    record->Save();
  }
  // Woken once after the loop, when the files are written, and also when none needed writing.
  WakeStatusThread();
}

bool MainDialog::HasServerDictationSelected() {
  bool found = false;
  for (int row : SelectedDictationRows(this)) {
    const Dictation* record = DictationOfRow(this, row);
    if (!record)
      continue;
    char text[kPathSize];
    record->GetString("Velmora", "RecordingID", "", text);
    ServerId id;
    id.Assign(text);
    // One valid id among the selected rows is enough; with nothing selected the result stays
    // false.
    found = found || id.IsValid();
  }
  return found;
}

bool MainDialog::IsSpeechToTextBusy() {
  bool busyRecord = false;
  for (int row : SelectedDictationRows(this)) {
    const Dictation* record = DictationOfRow(this, row);
    busyRecord = busyRecord || (record && !record->speech);
  }
  return busyRecord;
}

void UpdateEmptyListBackground(LMacWindow* window) {
  // The picture depends on the row count at the moment of the call, so call this after rows were
  // added or removed.
  ListSetBackgroundImage(window, kDictationListId,
                         ListGetRowCount(window, kDictationListId) == 0 ? kEmptyListImage : 0);
}
