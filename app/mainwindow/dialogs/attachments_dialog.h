#pragma once

#include <cstdint>

#include "gui/dialogs/template_dialog_window.h"

class Dictation;

// The "Attachment List" dialog of one record: its attached files with their sizes, and adding,
// removing, saving and opening them. Adding or removing marks the record modified, so that its
// next save writes the list. Made on the stack by ShowAttachmentsDialog; main thread only.
class AttachmentsDlg : public LTemplateDialogWindow {
 public:
  static constexpr int kListId = 102;
  static constexpr int kAddId = 104;
  static constexpr int kRemoveId = 105;
  static constexpr int kSaveAsId = 106;
  static constexpr int kOpenId = 107;
  static constexpr uint32_t kSelectionCommand = 1002;
  static constexpr uint32_t kDoubleClickCommand = 2000;

  // The template's control factory.
  static void CreateControls(LWindow* window, intptr_t x, intptr_t y, intptr_t withHelp);

  explicit AttachmentsDlg(Dictation* record);

  void OnInit() override;
  void UpdateUI() override;
  void OnCommand(uint32_t command, uint64_t extraDetail) override;
  // One row per attachment: its name and its size in whole kilobytes, rounded up.
  void FillList();

 private:
  void RemoveSelected();
  void SaveSelected();
  void SaveOne(int row);
  void SaveSeveral();
  void OpenSelected();

  Dictation* record_;
};

// Results of AttachFiles.
inline constexpr int kAttachDone = 0;
inline constexpr int kAttachCancelled = 1;
inline constexpr int kAttachNothingChosen = 2;

// Asks for files ("Attach Files") and attaches them to the record under a progress window.
int AttachFiles(LWindow* owner, Dictation* record);
// Runs the dialog modally over `owner`; its end code.
int ShowAttachmentsDialog(LWindow* owner, Dictation* record);
