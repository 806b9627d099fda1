// The selected dictation of the main window: loading it into the notes pane and the player, and
// saving its notes back.

#include <fcntl.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <string>

#include "app/mainwindow/chrome/main_window_shell.h"
#include "app/mainwindow/common/message_box_window_owner.h"
#include "app/mainwindow/dialog/dictation_list_view.h"
#include "app/mainwindow/dialog/main_dialog.h"
#include "audio/open/open_sound_file_temp_folder.h"
#include "core/files/app_folders.h"
#include "core/files/fd_io.h"
#include "core/files/file_system.h"
#include "core/files/path.h"
#include "core/files/replacement_file.h"
#include "core/log/log.h"
#include "core/settings/ini_file.h"
#include "core/settings/settings_registry.h"
#include "dictation/record/dictation.h"
#include "dictation/record/dictation_window_owner.h"
#include "dictation/record/record_files.h"
#include "gui/byid/control_access.h"
#include "gui/byid/list_access.h"
#include "gui/byid/list_operations.h"
#include "gui/byid/text_operations.h"
#include "gui/listview/list_view.h"
#include "gui/messages/message_box.h"
#include "gui/window/window_content_view.h"
#include "platform/appkit/presenter.h"
#include "platform/appkit/window.h"

namespace {

constexpr char kCurrentFileName[] = "currentfile";
constexpr char kPositionName[] = "PlaybackPosition";
// 100 KB, counted in bytes. Notes of exactly this length already go to an attachment, while 102399
// bytes are still shown.
constexpr uint64_t kLongNotesBytes = 102400;
constexpr int kSelectionTimerId = 13;
constexpr uint32_t kSelectionTimerMs = 100;
constexpr char kLoadCaption[] = "Dictation Load";
constexpr char kMovedText[] =
    "The notes for this dictation are too long to display in the notes window. They have been "
    "moved to an attachment called \"%s\".";
constexpr char kNotMovedText[] =
    "The notes for this dictation are too long to display in the notes window, and they could not "
    "be moved to an attachment. They are left unchanged in the file \"%s\".";
constexpr char kWelcomeTip[] =
    "View or Print the Tarvel Manual at any time by pressing the Ctrl+? key";

// Whether the program's command line names something to open (options begin with '-').
bool StartedOnFiles() {
  LMainWindowShell* shell = LMainWindowShell::Installed();
  if (!shell)
    return false;
  const char* const* arguments = shell->ProcessArguments();
  // Argument 0 is the program itself, so the search starts at 1. With "-x" and "a.dat" after it,
  // the second of them gives true.
  for (int i = 1; i < shell->ProcessArgumentCount(); ++i) {
    if (arguments[i] && arguments[i][0] != '-')
      return true;
  }
  return false;
}

std::string TemporaryFolder() {
  // The error_code form reports a failure instead of throwing; then, or when the path is empty,
  // /tmp is used.
  std::error_code error;
  std::string folder = std::filesystem::temp_directory_path(error).string();
  return error || folder.empty() ? std::string("/tmp") : folder;
}

// Writes the notes into a new private temporary file ("0XXXXXX", mode 0600); true with its path.
bool WriteNotesToTempFile(const LLongString& notes, char (&path)[kPathSize]) {
  if (!CreateUniqueFileIn(TemporaryFolder().c_str(), "", path))
    return false;
  // Opened without O_CREAT, because CreateUniqueFileIn has already made the file.
  int fd = open(path, O_WRONLY | O_CLOEXEC);
  bool written = fd != -1 && WriteFully(fd, notes.c_str(), notes.Length());
  if (fd != -1)
    close(fd);
  // A partly written file is removed, so a failure leaves no piece of the notes behind.
  if (!written)
    unlink(path);
  return written;
}

// Writes the notes file whole or not at all.
bool WriteNotesFile(const char* path, const std::string& text) {
  ReplacementFile file;
  // The steps stop at the first failure, so Commit is reached only once every byte is written.
  return file.Create(path, 0600) && WriteFully(file.Fd(), text.data(), text.size()) &&
         file.Commit();
}

}  // namespace

// Follows a change of the list's selection. The old dictation is stopped and saved first, then the
// new one fills the details and the player, or everything is cleared when there is no single
// selected row.
void MainDialog::LoadSelectedDictation(bool restorePosition) {
  SetTimer(kSelectionTimerId, kSelectionTimerMs);
  playerGlue.Stop();
  // Must run before selectedDictation and position change: it stores the pane's text and the
  // position under the dictation being left.
  SaveNotes();

  for (int row : SelectedDictationRows(this))
    ListResetCellColour(this, kDictationListId, row);

  Dictation* record = nullptr;
  // No selected row and several selected rows are treated alike: record stays null and the pane is
  // emptied.
  if (GetListSelectedCount(this, kDictationListId) == 1)
    record = DictationOfRow(this, GetListFirstSelectedRow(this, kDictationListId));
  if (record) {
    selectedDictation = record;
    CloseVideoPreview(true);
    // Sets length and, when asked, position from the record; the player takes that position
    // further down, once its sound is loaded.
    LoadSelectedDetails(restorePosition);
    SettingsRegistry::SetUserString(kMainSettingsKey, kCurrentFileName, record->path);
    if (IniFile::GetBool(record->path, Dictation::kFileSection, "loadcomplete", false)) {
      (void)playerGlue.Load(this, record);  // a failed open leaves silence to play
      // The chain is built on the loaded sound, so it comes after Load and before the position is
      // set.
      BuildPlaybackChain(false);
      playerGlue.SetPosition(position);
    } else {
      // A dictation whose load failed or goes on has no sound yet: the one before leaves too.
      playerGlue.Unload();
    }
  } else {
    selectedDictation = nullptr;
    CloseVideoPreview(true);
    position = 0;
    length = 0;
    RefreshPositionDisplay();
    SetControlText(this, kNotesPaneId, "");
    // With no dictation shown, the empty pane must not count as notes to save.
    notesLoaded_ = false;
  }
  UpdateEmptyListBackground(this);
  UpdatePanes();
  // A video dictation may change the mini view's height; the list keeps the keyboard.
  if (miniView)
    SizeWindowToMiniLayout();
  FitWindowOnScreen();
  if (appkit::Window* native = window.get())
    if (LCocoaListViewImpl* list = GetListViewOfControl(this, kDictationListId))
      (void)native->MakeFirstResponder(list);
}

// Fills the window from selectedDictation, which the caller must have set; with none it does
// nothing. Attachments are loaded before the notes, since notes that are too long are added to
// them.
void MainDialog::LoadSelectedDetails(bool restorePosition) {
  Dictation* record = selectedDictation;
  if (!record)
    return;
  record->attachments.Load();
  record->bookmarks.Load();
  // A dictation starts out unmodified each time it is selected; moving its notes to an attachment
  // below sets the mark again.
  record->modified = 0;
  length = Dictation::GetDurationMs(record);

  LLongString notes;
  (void)record->LoadNotes(notes);  // none: an empty pane
  // Set even when the record has no notes, so that text typed into the empty pane is saved.
  notesLoaded_ = true;
  if (notes.Length() >= kLongNotesBytes) {
    char name[kPathSize];
    record->GetString(Dictation::kFileSection, "name", "", name);
    std::string attachmentName = std::string(name) + kNotesSuffix;
    char tempPath[kPathSize];
    char attachedPath[kPathSize];
    MessageBoxWindowOwner owner(this);
    // Add runs only when the temporary file was written in full, and moved is true only when both
    // succeed.
    const bool moved =
        WriteNotesToTempFile(notes, tempPath) &&
        record->attachments.Add(&owner, attachmentName.c_str(), tempPath, attachedPath);
    if (*tempPath)
      unlink(tempPath);
    char message[LMessageBox::kTextSize * 2];
    if (moved) {
      // notesLoaded_ stays true here, so the next SaveNotes writes the emptied pane over the notes
      // file, whose text now lives in the attachment.
      record->modified = 1;
      snprintf(message, sizeof message, kMovedText, attachmentName.c_str());
    } else {
      // The pane cannot show the notes: it stays empty, read-only and is never saved, so the
      // notes file keeps them.
      notesLoaded_ = false;
      char notesPath[kPathSize];
      if (!RecordSiblingPath(record->path, kNotesSuffix, notesPath))
        notesPath[0] = 0;
      snprintf(message, sizeof message, kNotMovedText, notesPath);
    }
    TellTypist(message, kLoadCaption);
    SetRowIcon(record, FindRowOfDictation(record));
    // Emptied in both cases, so neither the pane nor the list's notes columns receive the long
    // text.
    notes.Empty();
  }
  SetControlText(this, kNotesPaneId, notes.c_str());
  // Read-only exactly when SaveNotes would refuse to store the pane, so nothing can be typed that
  // would be lost.
  SetEditReadOnly(this, kNotesPaneId, !notesLoaded_);
  ShowSpeechToTextText(record);
  if (int row = FindRowOfDictation(record); row >= 0)
    SetNotesColumns(row, notes.c_str());

  if (restorePosition && FileExists(record->path)) {
    const int64_t stored =
        IniFile::GetInt64(record->path, Dictation::kFileSection, kPositionName, 0);
    // A missing or negative position becomes 0, the start: -5 gives 0, while 1500 stays 1500.
    position = stored > 0 ? stored : 0;
    RefreshPositionDisplay();
  }
}

// Stores the pane's text and the playback position of selectedDictation. It does nothing without a
// selection, when the pane does not hold the record's notes, or when the key file is gone, so a
// removed dictation is not written again.
void MainDialog::SaveNotes() {
  Dictation* record = selectedDictation;
  if (!record || !notesLoaded_ || !FileExists(record->path))
    return;
  std::string text;
  GetTextInputText(this, kNotesPaneId, &text);
  char notesPath[kPathSize];
  // The notes go to a file beside the key file, with the same base path and the notes suffix.
  if (!RecordSiblingPath(record->path, kNotesSuffix, notesPath) ||
      !WriteNotesFile(notesPath, text)) {
    Log::Printf("The notes of %s could not be saved", record->path);
    TellTypist("The notes could not be saved.", "Error");
  }
  if (int row = FindRowOfDictation(record); row >= 0)
    SetNotesColumns(row, text.c_str());
  // LoadSelectedDetails reads this value back when it is asked to restore the position.
  IniFile::WriteInt64(record->path, Dictation::kFileSection, kPositionName, position);
  record->modified = 1;
  record->Save();
}

// Selects and loads the welcome dictation of the current folder. It leaves early when the command
// line names something to open, when no folder can be found or when the dictation is not listed.
void MainDialog::SelectWelcomeDictation() {
  if (StartedOnFiles())
    return;
  char root[kPathSize];
  // The configured data folder comes first; a missing or empty setting falls back to the
  // application support folder.
  if (!SettingsRegistry::GetUserString(kMainSettingsKey, "DataFolderCurrent", "", root) || !*root) {
    if (!GetAppSupportFolder(root))
      return;
  }
  char folder[kPathSize];
  char welcome[kPathSize];
  if (!PathJoin(folder, root, "Current", "") || !PathJoin(welcome, folder, kWelcomeKeyFileName, ""))
    return;
  SettingsRegistry::SetUserString(kMainSettingsKey, kCurrentFileName, welcome);
  // Only the path is filled in, as this record serves just to find the row; the listed record is
  // then taken from that row.
  Dictation key;
  CopyBounded(key.path, welcome, sizeof key.path);
  const int row = FindRowOfDictation(&key);
  if (row < 0)
    return;
  ListSelectOnly(this, kDictationListId, row);
  selectedDictation = DictationOfRow(this, row);
  CloseVideoPreview(true);
  (void)playerGlue.Load(this, selectedDictation);  // a failed open leaves silence to play
  // The stored position is not restored, because the welcome dictation starts from the beginning.
  LoadSelectedDetails(false);
  JumpToStart();
  // Played only where somebody sees the program start: headless (no window system) it waits in
  // the list instead of sounding from a machine without a screen.
  if (appkit::Presenter::Current())
    Play(false);
  if (!miniView)
    infoBar.Show(kWelcomeTip, nullptr, -1, nullptr, -1, nullptr, -1, 0, 0);
}
