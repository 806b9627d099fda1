#pragma once

#include <memory>

#include "platform/appkit/menu.h"

class LCocoaPullDownListImpl;
class LMacWindow;

// Watches a pull-down list's menu: tells the window when it opens and closes (the commands under
// the list's menu-open and menu-close keys) and, when the menu closed on another item, moves the
// check mark from the item selected at the opening to the newly selected one. Main thread only.
class LCocoaPullDownListMenuDelegate : public appkit::MenuDelegate {
 public:
  LCocoaPullDownListMenuDelegate(LCocoaPullDownListImpl* list, LMacWindow* window)
      : list_(list), window_(window) {}

  void MenuWillOpen(appkit::Menu& menu) override;
  void MenuDidClose(appkit::Menu& menu) override;
  bool isMenuOpen() const { return open_; }

 private:
  LCocoaPullDownListImpl* list_;
  LMacWindow* window_;
  std::weak_ptr<appkit::MenuItem> selectedAtOpening_;
  bool open_ = false;
};
