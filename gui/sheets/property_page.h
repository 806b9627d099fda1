#pragma once

#include "gui/scroll/scroll_window.h"

// A settings page: a scroll window that lives inside an owner window (a property sheet or a
// wizard) as the view of one of its tabs (its scroll container when it scrolls: set the scroll
// flags in the constructor). The owner builds it with LWindow::CreateAsPage, tells it when its
// tab is selected and left, and validates it on OK once it was visited. Ending or closing a page
// ends its owner. The caller owns the page and deletes it after the owner's run. Main thread
// only.
class LPropertyPage : public LScrollWindow {
 public:
  // Nothing: a page built from a template gets its controls from the template's init function.
  void OnInit() override {}
  // Called after the page's tab was selected.
  virtual void OnPageActivate() {}
  // Called before the page is hidden (another tab is selected, or the wizard moves on).
  virtual void OnPageDeactivate() {}

  // With an owner: its EndDialog with the same code.
  void EndDialog(int code) override;
  // With an owner: its EndDialog with 'not!'.
  void Close() override;
  // Opens the help topic "index" for the page's view. (The owner asks its current page for help,
  // so handing 'ahlp' back to the owner would come round again without end.)
  void OnHelp(uint32_t command) override;

  // Makes the page's view inside the owner's view as a scroll window (LScrollWindow::Create)
  // and binds it to the page. False without an owner view.
  bool CreatePageView(LWindow* owner);

  // The owner window: the property sheet or wizard the page sits in; null until added.
  LWindow* sheet = nullptr;
  // Set the first time the page is shown in a sheet; only visited pages are validated.
  bool visited = false;
  // The page's size in points, computed by CreateAsPage.
  int pageWidth = 0;
  int pageHeight = 0;
};
