#pragma once

#include <memory>

#include "gui/window/window.h"

namespace appkit {
class View;
}
struct LDialogGenData;
class LPropertyPage;
class LPropertyTabViewImpl;

// A modal dialog showing settings pages as tabs above one OK / Cancel / help row. Construct it,
// add the pages (built from their templates, in tab order), then Create runs it; OK validates
// the pages that were shown. The sheet sizes itself to the selected page (and to its tab labels)
// whenever another tab is selected. The caller owns and deletes the pages after Create. Main
// thread only.
class LPropertySheet : public LWindow {
 public:
  // Makes the native window at once.
  LPropertySheet();
  ~LPropertySheet() override;

  // Builds the page inside the sheet and appends its tab, labelled `label` or, when null, the
  // template's title.
  void AddPage(LPropertyPage* page, const LDialogGenData& data, const char* label);
  // Runs the sheet modally over the window of `ownerView` (may be null) with `startTab` selected
  // (past the last: the last); true when it ended with OK.
  bool Create(appkit::View* ownerView, const char* title, int startTab);
  // Sizes the sheet (pixels) to the page and the width of the tab labels, and places the tab
  // view and the button row.
  void FitToPage(LPropertyPage* page);

  LPropertyTabViewImpl* tabView() const { return tabView_.get(); }
  // The page of the selected tab; null when none.
  LPropertyPage* CurrentPage() const;

  void OnInit() override;
  void OnReady(uint32_t command) override;
  void OnDestroy() override;
  // Each visited page must accept; a refusing one is selected.
  bool CanOK() override;
  void UpdateUI() override;
  void OnHelp(uint32_t command) override;

 private:
  std::shared_ptr<LPropertyTabViewImpl> tabView_;
  char title_[260] = {};
};
