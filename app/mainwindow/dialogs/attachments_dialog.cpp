/*
 * Shows the files attached to one dictation record in a modal list and lets the user add, remove,
 * save and open them. Each list row carries a pointer to its attachment node as item data, and the
 * actions read the node back from there, so rows must not outlive their nodes. FillList rebuilds
 * the rows from the record, and list events and buttons arrive in OnCommand, which passes them to
 * the action for the selection. Adding runs as a progress task on the main thread, and the folders
 * used are kept in the settings.
 */
#include "app/mainwindow/dialogs/attachments_dialog.h"

#include <sys/stat.h>

#include <cstdio>
#include <string>
#include <vector>

#include "app/mainwindow/common/message_box_window_owner.h"
#include "core/files/app_folders.h"
#include "core/files/copy_or_replace_file.h"
#include "core/files/path.h"
#include "core/settings/settings_registry.h"
#include "core/system/open_url.h"
#include "core/threads/progress_task.h"
#include "dictation/record/dictation.h"
#include "gui/byid/control_access.h"
#include "gui/byid/control_creation.h"
#include "gui/byid/list_access.h"
#include "gui/byid/list_operations.h"
#include "gui/commands/command_ids.h"
#include "gui/listview/list_view_manager.h"
#include "gui/messages/message_box.h"
#include "gui/panels/file_panels.h"
#include "gui/window/dialog_gen_data.h"
#include "gui/window/window_content_view.h"

namespace {

constexpr uint32_t kAttachmentsWidth = 720;
constexpr uint32_t kAttachmentsHeight = 269;
constexpr int kAttachmentsGroupId = 101;
// Two null-ended strings, a label and its pattern. The zero byte between them would end a plain C
// string copy after "All Files", so the callers build theirs with sizeof.
constexpr char kAllFilesFilter[] = "All Files\0*.*\0";
constexpr char kAttachmentsCaption[] = "Tarvel Transcription";

appkit::View* AttachmentOwnerView(LWindow* window) {
  return window ? window->GetView() : nullptr;
}

// A folder setting of section "Settings", the user's documents folder when empty.
void ReadFolderSetting(const char* name, char (&folder)[kPathSize]) {
  SettingsRegistry::GetUserString("Settings", name, "", folder);
  // If the documents folder cannot be found either, the result is an empty string, never a
  // half-written path.
  if (folder[0] == '\0' && !GetDocumentsFolder(folder))
    folder[0] = '\0';
}

// Adds the chosen files one by one.
class AttachingTask : public LProgressTask {
 public:
  // The task keeps a reference to the path list and a bare pointer to the record, so both must
  // outlive it; AttachFiles holds the list until RunModal returns.
  AttachingTask(LWindow* owner, Dictation* record, const std::vector<std::string>& paths)
      : LProgressTask("Attaching files to the dictation"),
        questions_(owner),
        record_(record),
        paths_(paths) {
    // Adding a file may ask the user (a name taken, a file too large) in message boxes.
    SetOperationThread(OperationThread::kMain);
  }

  int Operation() override {
    for (size_t i = 0; i < paths_.size(); ++i) {
      // Cancelling is looked at between files only: those already added stay attached.
      if (IsCancelled())
        return kAttachCancelled;
      char name[kPathSize];
      char stored[kPathSize];
      // A file without a usable name, or one that Add turns down, is skipped and the loop goes on;
      // the record is marked modified only for a file that was added.
      if (PathGetFileName(name, paths_[i].c_str()) &&
          record_->attachments.Add(&questions_, name, paths_[i].c_str(), stored))
        record_->modified = 1;
      // Skipped files count too: with four files the bar goes 0.25, 0.5, 0.75, 1. An empty list
      // never gets to this division.
      SetProgress(static_cast<double>(i + 1) / static_cast<double>(paths_.size()));
    }
    SetProgress(1.0);
    return kAttachDone;
  }

 private:
  MessageBoxWindowOwner questions_;
  Dictation* record_;
  const std::vector<std::string>& paths_;
};

}  // namespace

int AttachFiles(LWindow* owner, Dictation* record) {
  char folder[kPathSize];
  ReadFolderSetting("AddAttachmentDir", folder);
  std::vector<std::string> paths;
  if (!OpenFilePanel(AttachmentOwnerView(owner), paths, "Attach Files", folder, nullptr,
                     std::string(kAllFilesFilter, sizeof kAllFilesFilter).c_str(), nullptr,
                     nullptr))
    return kAttachNothingChosen;
  // Reached only once files were chosen, so a cancelled panel leaves the stored folder as it was.
  SettingsRegistry::SetUserString("Settings", "AddAttachmentDir", folder);
  AttachingTask task(owner, record, paths);
  return task.RunModal(owner);
}

// The positions fit the 720 by 269 size given in ShowAttachmentsDialog: the group box spans 18 to
// 702, and the button row starts at 236 and ends at 257, 12 above the lower edge. A change to one
// needs the other checked.
void AttachmentsDlg::CreateControls(LWindow* window, intptr_t x, intptr_t y, intptr_t withHelp) {
  const int left = static_cast<int>(x), top = static_cast<int>(y);
  CreateGroupBox(window, kAttachmentsGroupId, "Attachment List", 0, left + 18, top + 14, 684, 210);
  LListFlags flags;
  CreateListView(window, kListId, flags, left + 30, top + 40, 660, 172);
  const int row = top + 236;
  if (withHelp)
    CreateHelpButton(window, left + 18, row);
  CreatePushButton(window, kAddId, "Add...", left + 150, row, 100, 21);
  CreatePushButton(window, kRemoveId, "Remove...", left + 258, row, 100, 21);
  CreatePushButton(window, kSaveAsId, "Save as...", left + 366, row, 100, 21);
  CreatePushButton(window, kOpenId, "Open", left + 474, row, 100, 21);
  CreateCancelButton(window, left + 602, row, 100);
  // The button keeps the cancel command and only reads "Close", since additions and removals have
  // already been made on the record.
  SetButtonText(window, static_cast<int>(kCommandCancel), "Close");
}

AttachmentsDlg::AttachmentsDlg(Dictation* record) : record_(record) {
  helpTopic = "attachment";
}

void AttachmentsDlg::OnInit() {
  char name[SettingsRegistry::kValueSize];
  record_->GetString(Dictation::kFileSection, "name", "", name);
  // The fixed words, quotes and ending zero take 18 bytes, so the extra 32 hold them even with the
  // longest name.
  char title[SettingsRegistry::kValueSize + 32];
  snprintf(title, sizeof title, "Attachments of \"%s\"", name);
  SetTitle(title);
  const LVColDynamicGlobal columns[] = {
      {"File Path", 50, 0, true}, {"Size", 12, 0, false}, {nullptr, -1, 2, false}};
  CreateListWithColumns(this, kListId, columns, nullptr, nullptr, nullptr);
  // Both list events come back as commands to OnCommand: a changed selection updates the buttons,
  // a double click opens the file.
  ListSetSelectionCommand(this, kListId, kSelectionCommand);
  ListSetDoubleClickCommand(this, kListId, kDoubleClickCommand);
  FillList();
}

void AttachmentsDlg::FillList() {
  ListDeleteAllRows(this, kListId);
  for (AttachmentNode* node = record_->attachments.head(); node; node = node->next) {
    const int row = ListAddRow(this, kListId, node->name, -1, reinterpret_cast<uint64_t>(node));
    struct stat info {};
    // A file that cannot be examined shows 0 KB. Otherwise the size rounds up: 1 byte gives 1 KB,
    // 1024 give 1 and 1025 give 2.
    const unsigned long bytes =
        stat(node->path, &info) == 0 ? static_cast<unsigned long>(info.st_size) : 0;
    char size[32];
    snprintf(size, sizeof size, "%lu KB", (bytes + 1023) / 1024);
    ListSetItemText(this, kListId, row, 1, size);
  }
  UpdateUI();
}

void AttachmentsDlg::UpdateUI() {
  const int selected = GetListSelectedCount(this, kListId);
  EnableControl(this, kRemoveId, selected >= 1);
  EnableControl(this, kSaveAsId, selected >= 1);
  EnableControl(this, kOpenId, selected == 1);
}

void AttachmentsDlg::OnCommand(uint32_t command, uint64_t extraDetail) {
  switch (command) {
    case kAddId:
      (void)AttachFiles(this, record_);
      // Refilled whatever the result, because a cancelled run may have attached some files first.
      FillList();
      break;
    case kRemoveId:
      RemoveSelected();
      break;
    case kSaveAsId:
      SaveSelected();
      break;
    case kOpenId:
    case kDoubleClickCommand:
      OpenSelected();
      break;
    case kSelectionCommand:
      UpdateUI();
      break;
    default:
      LTemplateDialogWindow::OnCommand(command, extraDetail);
      break;
  }
}

void AttachmentsDlg::RemoveSelected() {
  if (!LMessageBox::ConfirmIrreversible(
          GetView(), "Are you sure you want to remove the selected attachment(s)?",
          "Remove Attachment(s)", "Remove"))
    return;
  // Deleting a row moves the later ones up, so the search starts afresh each time: with rows 1 and
  // 3 selected, row 1 goes and the old row 3 is then found as row 2.
  for (int row; (row = GetListFirstSelectedRow(this, kListId)) >= 0;) {
    auto* node = reinterpret_cast<AttachmentNode*>(ListGetItemData(this, kListId, row));
    if (node)
      record_->attachments.Remove(node);  // deletes the file and marks the record modified
    // Done even for a row without a node, or the loop would find the same row forever.
    ListDeleteRow(this, kListId, row);
  }
  UpdateUI();
}

void AttachmentsDlg::SaveSelected() {
  const int selected = GetListSelectedCount(this, kListId);
  if (selected == 1)
    SaveOne(GetListFirstSelectedRow(this, kListId));
  else if (selected > 1)
    SaveSeveral();
}

void AttachmentsDlg::SaveOne(int row) {
  auto* node = reinterpret_cast<AttachmentNode*>(ListGetItemData(this, kListId, row));
  if (!node)
    return;
  char folder[kPathSize];
  ReadFolderSetting("SaveAttachmentDir", folder);
  char target[kPathSize];
  if (!PathJoin(target, folder, node->name, ""))
    return;
  if (!SaveFilePanel(GetView(), target, "Save Attachment As", folder,
                     std::string(kAllFilesFilter, sizeof kAllFilesFilter).c_str(), nullptr,
                     nullptr))
    return;
  SettingsRegistry::SetUserString("Settings", "SaveAttachmentDir", folder);
  struct stat info {};
  if (stat(target, &info) == 0 &&
      !LMessageBox::ConfirmIrreversible(
          GetView(), "Another file with the same name already exists. Do you want to replace it?",
          kAttachmentsCaption, "Overwrite"))
    return;
  (void)CopyOrReplaceFile(node->path, target);  // a failed copy is not reported
}

void AttachmentsDlg::SaveSeveral() {
  char folder[kPathSize];
  ReadFolderSetting("SaveAsAttachmentDir", folder);
  if (!ChooseFolderPanel(GetView(), folder, "Save Dictation Attachments to", true, "Select",
                         nullptr))
    return;
  SettingsRegistry::SetUserString("Settings", "SaveAsAttachmentDir", folder);
  for (int row; (row = GetListFirstSelectedRow(this, kListId)) >= 0;) {
    auto* node = reinterpret_cast<AttachmentNode*>(ListGetItemData(this, kListId, row));
    // The name came from the sender: it must stay a file name inside the chosen folder.
    char name[kPathSize];
    char target[kPathSize];
    // An attachment whose name gives no usable file name or path is passed over without a message.
    if (node && PathToSafeFileName(node->name, name) && PathJoin(target, folder, name, "")) {
      struct stat info {};
      // Two selected attachments with the same name meet here as well: the second finds the first
      // one's copy and asks.
      if (stat(target, &info) == 0) {
        char question[kPathSize + 64];
        snprintf(question, sizeof question, "%s file already exists. Do you want to replace it?",
                 name);
        // Declining ends the whole save, not just this file: earlier copies stay, and this row and
        // the later ones remain selected.
        if (!LMessageBox::ConfirmIrreversible(GetView(), question, kAttachmentsCaption,
                                              "Overwrite"))
          return;
      }
      (void)CopyOrReplaceFile(node->path, target);
    }
    // Clearing the selection is what moves the loop on, so every path that does not return must
    // reach it.
    ListSelectRow(this, kListId, row, false);
  }
}

void AttachmentsDlg::OpenSelected() {
  // Checked again here because a double click does not pass through the Open button, which is
  // enabled for a single row only.
  if (GetListSelectedCount(this, kListId) != 1)
    return;
  auto* node = reinterpret_cast<AttachmentNode*>(
      ListGetItemData(this, kListId, GetListFirstSelectedRow(this, kListId)));
  if (node)
    (void)OpenUrlOrPath(node->path);
}

int ShowAttachmentsDialog(LWindow* owner, Dictation* record) {
  // The dialog holds only a pointer to the record, which must stay alive until the modal run ends.
  AttachmentsDlg dialog(record);
  LDialogGenData data;
  // This title is a placeholder: OnInit replaces it with one that quotes the record's name.
  data.Set("Attachments of", kAttachmentsWidth, kAttachmentsHeight, &AttachmentsDlg::CreateControls,
           0);
  return dialog.DoModalFromTemplate(AttachmentOwnerView(owner), data);
}
