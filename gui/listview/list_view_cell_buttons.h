#pragma once

#include "gui/controls/button_impl.h"
#include "platform/appkit/button.h"

class LCocoaListViewManager;
class LCocoaOutlineViewRowModel;

// The check box of a list's check-box column: a click stores the new state in its row and tells
// the manager (handleCheckboxClick). Row and manager are not owned. Main thread only.
class LCocoaListViewCheckButton : public LCocoaButtonImpl {
 public:
  LCocoaListViewCheckButton(const gfx::Rect& frame, LMacWindow* llibWindow);
  const char* ClassName() const override { return "LCocoaListViewCheckButton"; }

  LCocoaOutlineViewRowModel* row() const { return _row; }
  void setRow(LCocoaOutlineViewRowModel* row) { _row = row; }
  LCocoaListViewManager* listViewManager() const { return _listViewManager; }
  void setListViewManager(LCocoaListViewManager* manager) { _listViewManager = manager; }

  void handleCheckboxClick();
  bool RespondsToAction(std::string_view action) const override;
  void PerformAction(std::string_view action, appkit::Responder* sender) override;

 private:
  LCocoaOutlineViewRowModel* _row = nullptr;
  LCocoaListViewManager* _listViewManager = nullptr;
};

// The button of a clickable list cell. It tracks a press itself: a release inside sends its
// action through the application; a drag out of it hands the press to the next responder (the
// list, which may then select or drag rows). With Shift or Command held the press goes to the
// next responder at once, so that extending the selection works over such cells. It never
// highlights (the manager makes it with highlight mask 0). Main thread only.
class LCocoaListViewClickableButton : public appkit::Button {
 public:
  using appkit::Button::Button;
  const char* ClassName() const override { return "LCocoaListViewClickableButton"; }

  void MouseDown(const appkit::Event& event) override;
  void MouseDragged(const appkit::Event& event) override;
  void MouseUp(const appkit::Event& event) override;

 private:
  // Hands the press to the next responder; its drags and release then follow it there.
  void passOn(const appkit::Event& press);

  bool passedOn_ = false;
};
