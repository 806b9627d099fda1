#pragma once

#include <memory>
#include <string_view>

#include "platform/appkit/menu.h"
#include "platform/appkit/responder.h"

class LCocoaListViewManager;

// The target of a list's cell controls and the delegate of its pull-down cells' menus, standing in
// for the list's manager (which is not a responder): pull-down choices ("handlePDLItemSelection:")
// and button cell clicks ("handleCellClick:") and the menus' opening and closing go on to the
// manager while it lives. Owned by the manager; main thread only.
class LListViewCellTarget : public appkit::Responder, public appkit::MenuDelegate {
 public:
  static constexpr std::string_view kPullDownAction = "handlePDLItemSelection:";
  static constexpr std::string_view kCellClickAction = "handleCellClick:";

  explicit LListViewCellTarget(std::weak_ptr<LCocoaListViewManager> manager)
      : manager_(std::move(manager)) {}

  bool RespondsToAction(std::string_view action) const override;
  void PerformAction(std::string_view action, appkit::Responder* sender) override;
  void MenuWillOpen(appkit::Menu& menu) override;
  void MenuDidClose(appkit::Menu& menu) override;

 private:
  std::weak_ptr<LCocoaListViewManager> manager_;
};
