#pragma once

#include <cstdint>
#include <memory>

#include "gui/dialogs/template_dialog_window.h"

class Dictation;
struct BookmarkNode;

// The Bookmarks dialog: the bookmarks of one record with their shown time, creation date and
// description (editable in place), removing them, and choosing one to go to. The choice travels
// through Settings "bookmark" "time" and "Description". Made on the stack by ShowBookmarksDialog;
// main thread only.
class BookmarksDlg : public LTemplateDialogWindow {
 public:
  static constexpr char kChoiceSection[] = "bookmark";
  static constexpr int kListId = 102;
  static constexpr int kPromptCheckId = 103;
  static constexpr int kRemoveId = 104;
  // Starts editing the selected row's description.
  static constexpr uint32_t kEditDescriptionCommand = 1600;
  // Selects every row.
  static constexpr uint32_t kSelectAllCommand = 2000;
  static constexpr int kDescriptionColumn = 2;

  // Whether setting a bookmark asks for a description: "Bookmark" "PromptDescription" neither
  // empty nor beginning with '0'.
  static bool PromptsForDescription();
  // The template's control factory.
  static void CreateControls(LWindow* window, intptr_t x, intptr_t y, intptr_t withHelp);

  explicit BookmarksDlg(Dictation* record);
  ~BookmarksDlg() override;

  void OnInit() override;
  void UpdateUI() override;
  void OnDestroy() override;
  void OnCommand(uint32_t command, uint64_t extraDetail) override;
  // "Go To": the chosen bookmark into the settings; only with exactly one selected row.
  bool CanOK() override;
  // One row per bookmark of the record.
  void FillList();
  // A description edited in place: into the row and its bookmark; the record is marked modified
  // so that the next save writes it.
  void OnDescriptionEdited(int row, const char* text);

 private:
  class EditHandler;
  class Keys;

  BookmarkNode* BookmarkOfRow(int row);
  void RemoveSelected();

  Dictation* record_;
  std::unique_ptr<EditHandler> editHandler_;
  std::unique_ptr<Keys> keys_;  // the installed key table's keys
  int editedRow_ = -1;
};

// Runs the Bookmarks dialog of the record over `owner`; true when a bookmark was chosen.
bool ShowBookmarksDialog(LWindow* owner, Dictation* record);
