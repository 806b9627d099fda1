#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/appkit/responder.h"

namespace appkit {
class SavePanel;
class TextField;
class PopUpButton;
class View;
}  // namespace appkit

// The accessory of a file panel that narrows the allowed file types by group: a label ("Format:"
// on a save panel, "Enable:" on an open panel) and a pop-up of the group titles. A group whose
// start is -1 lifts the type limit. Main thread only.
class LSavePanelFileTypesControl : public appkit::Responder {
 public:
  // Nothing is made (null) when titles, types or starts are empty. Otherwise the panel gets the
  // accessory view, the initial group (at least 1) is selected and its types are allowed.
  static std::shared_ptr<LSavePanelFileTypesControl> InitWithSavePanel(
      appkit::SavePanel& panel,
      std::vector<std::string> fileGroups,
      std::vector<std::string> fileTypes,
      std::vector<int> fileTypeIndices,
      int defaultGroupIndex,
      float maxGroupNameWidth,
      bool isSavePanel);

  // 1-based.
  int GetSelectedGroup() const { return selectedGroup_; }
  // The pop-up's action: the allowed types become the selected group's.
  void HandleSelection();

  appkit::PopUpButton* PopUp() const { return popUp_.get(); }
  appkit::TextField* Label() const { return label_.get(); }
  appkit::View* AccessoryView() const { return accessory_.get(); }

  // Answers the pop-up's action "handleSelection:".
  bool RespondsToAction(std::string_view action) const override;
  void PerformAction(std::string_view action, appkit::Responder* sender) override;

 private:
  appkit::SavePanel* panel_ = nullptr;
  std::vector<std::string> groups_;
  std::vector<std::string> types_;
  std::vector<int> starts_;
  int initialGroup_ = 1;
  int selectedGroup_ = 1;
  float widest_ = 0;
  bool isSavePanel_ = true;
  std::shared_ptr<appkit::View> accessory_;
  std::shared_ptr<appkit::TextField> label_;
  std::shared_ptr<appkit::PopUpButton> popUp_;
};
