#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/appkit/file_list_view.h"
#include "platform/appkit/scripted_answers.h"
#include "platform/appkit/view.h"

namespace appkit {

class Button;
class PopUpButton;
class SavePanel;
class TextField;

// The files of `folder` a file panel lists: its folders (to move into) and, when `withFiles`, its
// files whose extension is one of `types` (compared ignoring case; an empty list allows every
// file). Hidden names (starting with ".") are left out; sorted by name ignoring case.
std::vector<FileListEntry> ListFolderForPanel(const std::string& folder,
                                              const std::vector<std::string>& types,
                                              bool withFiles);
// The folder and each of its parents up to "/", innermost first.
std::vector<std::string> FolderChain(const std::string& folder);

// The content of an open or save panel that a user answers: a pop-up of the shown folder and its
// parents, the list of that folder (folders open with a double-click), the location field of an
// open panel or the name field of a save panel, the panel's accessory view, and the Cancel and
// default buttons (Escape and Return). The default button, or a double-click on a file of an open
// panel, chooses and ends the panel's modal run with OK; Cancel ends it with Cancel. A path typed
// into the location or name field (absolute, from "~", or relative to the shown folder) is what
// the default button takes: a folder is shown, a file chosen. Ctrl+L gives that field the
// keyboard with its text selected; "/" or "~" typed in the list starts a path there. The panel's
// settings come from `shown` (what the panel records of itself) and its allowed types are read when
// the folder is listed. Main thread.
class FilePanelView : public View {
 public:
  FilePanelView(SavePanel& panel, const FilePanelRecord& shown, gfx::Size size);
  const char* ClassName() const override { return "FilePanelView"; }
  bool IsFlipped() const override { return true; }

  // Lists `folder` (a folder that cannot be read shows empty) and makes it the pop-up's choice.
  void ShowFolder(const std::string& folder);
  const std::string& Folder() const { return folder_; }
  // Lists the folder again (after the allowed types changed).
  void Reload();
  // The paths chosen by the last OK; empty before.
  const std::vector<std::string>& ChosenPaths() const { return chosen_; }
  std::string NameFieldValue() const;

  FileListView& List() const { return *list_; }
  PopUpButton& FolderPopUp() const { return *folders_; }
  Button& DefaultButton() const { return *ok_; }
  Button& CancelButton() const { return *cancel_; }
  // Null for an open panel.
  TextField* NameField() const { return name_.get(); }
  // The field a path is typed into: the location field of an open panel, the name field of a save
  // panel.
  TextField& LocationField() const { return name_ ? *name_ : *location_; }
  // Gives the location field the keyboard with `start` as its text (its whole text selected when
  // `start` is empty).
  void StartLocation(const std::string& start);
  // Gives the name field (save panel) or the list the keyboard.
  void FocusFirstView();

  bool PerformKeyEquivalent(const Event& event) override;
  bool RespondsToAction(std::string_view action) const override;
  void PerformAction(std::string_view action, Responder* sender) override;

 private:
  void Layout(View* accessory);
  // The default button: a save panel takes the name in the folder; an open panel takes the
  // selected rows it may choose, or moves into a lone selected folder it may not choose.
  void Choose();
  void Open(int row);
  void Finish(int code);
  std::string PathOf(const std::string& name) const;
  // A typed location as a path: "~" is the home folder, a relative one is in the shown folder.
  std::string PathOfLocation(const std::string& typed) const;
  // Takes a typed location: shows a folder, chooses a file; false when nothing was typed or
  // nothing may be chosen there.
  bool ChooseLocation(const std::string& typed);

  SavePanel& panel_;
  FilePanelRecord shown_;
  std::string folder_;
  std::vector<std::string> chain_;
  std::vector<std::string> chosen_;
  std::shared_ptr<PopUpButton> folders_;
  std::shared_ptr<FileListView> list_;
  std::shared_ptr<TextField> nameLabel_;
  std::shared_ptr<TextField> name_;
  std::shared_ptr<TextField> locationLabel_;
  std::shared_ptr<TextField> location_;
  std::shared_ptr<Button> cancel_;
  std::shared_ptr<Button> ok_;
};

}  // namespace appkit
