// The main window's commands on the selected dictations: delete, save as DCT, export notes,
// rename, attach files, forward, select all, and the special audio processes with their undo.

#include <fcntl.h>
#include <strings.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <string>
#include <vector>

#include "app/mainwindow/dialog/dictation_list_view.h"
#include "app/mainwindow/dialog/main_dialog.h"
#include "app/mainwindow/dialogs/attachments_dialog.h"
#include "app/mainwindow/seams/transfer_interfaces.h"
#include "core/files/app_folders.h"
#include "core/files/file_system.h"
#include "core/files/path.h"
#include "core/settings/settings_registry.h"
#include "core/text/short_string.h"
#include "core/threads/progress_task.h"
#include "dictation/load/special_audio_process.h"
#include "dictation/record/dictation.h"
#include "gui/byid/list_access.h"
#include "gui/byid/list_operations.h"
#include "gui/byid/text_operations.h"
#include "gui/messages/message_box.h"
#include "gui/panels/file_panels.h"
#include "gui/window/window_content_view.h"

namespace {

constexpr char kDeleteQuestion[] =
    "Are you sure you want to delete the selected file(s)?\n\nOnce you have deleted a file it "
    "cannot be recovered. Use the Done button if you want to be able to recover the file.";
constexpr char kDctFilter[] = "Dictation\0*.dct\0";
constexpr char kDctExtension[] = ".dct";
// Created files are readable and writable by all, narrowed by the program's umask.
constexpr mode_t kExportedFileMode = 0666;

// A folder setting of section "Settings"; the user's documents folder when it is empty.
void ReadFolderOrDocuments(const char* name, char (&folder)[kPathSize]) {
  SettingsRegistry::GetUserString("Settings", name, "", folder);
  if (folder[0] == '\0' && !GetDocumentsFolder(folder))
    folder[0] = '\0';
}

// Asks the question with the buttons `yes` and "Cancel" (the default); true for `yes`.
bool ConfirmCommand(MainDialog& window, const char* text, const char* caption, const char* yes) {
  return LMessageBox::ConfirmIrreversible(window.GetView(), text, caption, yes);
}

// The path proposed by Save as DCT: the folder and the record's name made safe, with ".dct"; only
// the folder when the name leaves nothing safe (the panel proposes "Untitled").
void ProposeDctPath(const Dictation& record, const char* folder, char (&path)[kPathSize]) {
  char name[kPathSize];
  char safe[kPathSize];
  record.GetString(Dictation::kFileSection, "name", "", name);
  if (!PathToSafeFileName(name, safe) || !PathJoin(path, folder, safe, kDctExtension))
    (void)PathJoin(path, folder, "", "");
}

// Writes the dictation as a DCT file through the transfer subsystem.
class DctCopyTask : public LProgressTask {
 public:
  DctCopyTask(Dictation* record, const char* path)
      : LProgressTask("Saving file..."), record_(record), path_(path) {}
  int Operation() override { return DictationSend::WriteDctCopy(this, record_, path_); }

 private:
  Dictation* record_;
  const char* path_;
};

// Writes `text` as the whole file at `path`. The file is opened without truncating it and locked
// exclusively first, so that a file another process holds locked keeps its contents; a refused
// lock counts as a failed open.
bool WriteExportedNotes(const char* path, const std::string& text) {
  const int fd = open(path, O_RDWR | O_CREAT | O_NONBLOCK | O_CLOEXEC, kExportedFileMode);
  if (fd < 0)
    return false;
  bool written = flock(fd, LOCK_EX | LOCK_NB) == 0 && ftruncate(fd, 0) == 0;
  for (size_t done = 0; written && done < text.size();) {
    const ssize_t n = write(fd, text.data() + done, text.size() - done);
    if (n > 0)
      done += static_cast<size_t>(n);
    else if (n < 0 && errno == EINTR)
      continue;
    else
      written = false;
  }
  close(fd);
  return written;
}

// One special audio process of one record.
class AudioProcessTask : public LProgressTask {
 public:
  AudioProcessTask(Dictation* record, int process)
      : LProgressTask("Applying audio process"), record_(record), process_(process) {}
  int Operation() override {
    return ApplySpecialAudioProcess(
        this, SpecialProcessRequest{record_, static_cast<uint32_t>(process_), 0});
  }

 private:
  Dictation* record_;
  int process_;
};

}  // namespace

void MainDialog::DeleteSelected(bool confirm) {
  const std::vector<int> rows = SelectedDictationRows(this);
  if (rows.empty())
    return;
  CloseVideoPreview(true);
  HotKeysPausedForModal hotKeysOff(this);
  playerGlue.Stop();
  if (confirm && !ConfirmCommand(*this, kDeleteQuestion, "Confirm Delete", "Delete"))
    return;
  playerGlue.Unload();
  for (int row : rows) {
    if (Dictation* record = DictationOfRow(this, row)) {
      record->Save();
      record->DeleteFiles();
    }
  }
  hotKeysOff.Resume();
  RefreshDictationList(rows.front());
  LoadSelectedDictation(true);
}

void MainDialog::SaveAsDct() {
  Dictation* record = selectedDictation;
  if (!record)
    return;
  CloseVideoPreview(true);
  playerGlue.Stop();
  HotKeysPausedForModal hotKeysOff(this);
  char folder[kPathSize];
  ReadFolderOrDocuments("filesavedir", folder);
  char path[kPathSize];
  ProposeDctPath(*record, folder, path);
  if (!SaveFilePanel(GetView(), path, "Save as DCT", folder,
                     std::string(kDctFilter, sizeof kDctFilter).c_str(), "dct", nullptr))
    return;
  char extension[kPathSize];
  if (!PathGetExtension(extension, path) || strcasecmp(extension, kDctExtension) != 0) {
    char withExtension[kPathSize];
    if (!PathJoin(withExtension, "", path, kDctExtension))
      return;  // no room for the extension: a cut path would name another file
    CopyBounded(path, withExtension, sizeof path);
  }
  SettingsRegistry::SetUserString("Settings", "filesavedir", folder);
  if (FileExists(path)) {
    char name[kPathSize];
    char question[kPathSize + 96];
    (void)PathGetFileName(name, path);
    snprintf(question, sizeof question,
             "A file with the name '%s' already exists.\n\nOverwrite existing file?", name);
    if (!ConfirmCommand(*this, question, "Overwrite File", "Overwrite"))
      return;
  }
  // The writer replaces the file only with a finished copy: a cancel leaves the old one whole.
  DctCopyTask task(record, path);
  (void)task.RunModal(this);
}

void MainDialog::ExportNotes() {
  if (SelectedDictationRows(this).empty())
    return;
  HotKeysPausedForModal hotKeysOff(this);
  char folder[kPathSize];
  ReadFolderOrDocuments("ExportNotesFolder", folder);
  char path[kPathSize];
  if (!PathJoin(path, folder, "notes.txt", "") ||
      !ChooseSavePath(GetView(), path, "Export Notes", "txt"))
    return;
  if (PathGetFolder(folder, path))
    SettingsRegistry::SetUserString("Settings", "ExportNotesFolder", folder);
  if (FileExists(path) && !ConfirmCommand(*this, "Overwrite file?", "Export Notes", "Overwrite"))
    return;
  std::string text;
  GetTextInputText(this, kNotesPaneId, &text);
  if (!WriteExportedNotes(path, text))
    ShowMessage(this, "Error exporting notes.", "Error");
}

void MainDialog::RenameSelected() {
  if (GetListSelectedCount(this, kDictationListId) == 1)
    ListEditSelectedRow(this, kDictationListId, kNameColumn);
}

void MainDialog::EditAttachments() {
  Dictation* record = selectedDictation;
  if (!record)
    return;
  HotKeysPausedForModal hotKeysOff(this);
  if (AttachFiles(this, record) == kAttachDone)
    SaveNotes();
  const std::vector<int> rows = SelectedDictationRows(this);
  if (rows.empty())
    return;
  if (Dictation* first = DictationOfRow(this, rows.front()))
    SetRowIcon(first, rows.front());
}

void MainDialog::ForwardSelected() {
  const std::vector<int> rows = SelectedDictationRows(this);
  if (rows.empty() || HasServerDictationSelected())
    return;
  HotKeysPausedForModal hotKeysOff(this);
  StopWithBackStep();
  std::vector<Dictation*> records;
  for (int row : rows) {
    if (Dictation* record = DictationOfRow(this, row))
      records.push_back(record);
  }
  if (records.empty())
    return;
  multiChannel.Close();
  (void)ForwardDialog::Run(this, records);
  ApplyViewSettings(false);
}

void MainDialog::SelectAll() {
  if (ControlHasFocus(this, kNotesPaneId))
    SelectAllText(this, kNotesPaneId);
  else
    ListSelectAll(this, kDictationListId);
  UpdateUI();
}

void MainDialog::ApplyAudioProcess(int process) {
  playerGlue.Unload();
  for (int row : SelectedDictationRows(this)) {
    Dictation* record = DictationOfRow(this, row);
    if (record && RunAudioProcessTask(record, process) == kResultCancelled)
      break;
  }
  LoadSelectedDictation(true);
}

int MainDialog::RunAudioProcessTask(Dictation* record, int process) {
  multiChannel.Close();
  busy = true;
  AudioProcessTask task(record, process);
  const int result = task.RunModal(this);
  busy = false;
  return result;
}

void MainDialog::UndoAudioProcess() {
  playerGlue.Unload();
  for (int row : SelectedDictationRows(this)) {
    if (Dictation* record = DictationOfRow(this, row))
      (void)record->RestoreOriginalAudio();
  }
  LoadSelectedDictation(true);
}
