#pragma once

#include <cstdint>
#include <memory>

#include "gui/window/window.h"

namespace appkit {
class View;
}
struct LDialogGenData;
class LWizardPage;
class LWizardTabViewImpl;

// Separator lines above and below the pages.
constexpr int kWizardTopSeparatorId = 76;
constexpr int kWizardBottomSeparatorId = 77;

// A modal dialog leading through pages with Back, Next, Finish, Cancel and help: each page shows
// under its title and subtitle, one at a time. Construct it, add the pages in order, then Create
// runs it; true when it ended with Finish or with Next past the last enabled page. Pages are made
// the first time they are shown; disabled pages are skipped both ways. The caller owns and deletes
// the pages after Create. Main thread only.
class LWizard : public LWindow {
 public:
  // Makes the tab view and the native window at once.
  LWizard();
  ~LWizard() override;

  // A page of width x height dialog units, built on first show by its OnInit.
  void AddPage(LWizardPage* page,
               const char* title,
               const char* subtitle,
               int width,
               int height,
               bool showHelp);
  // A page built from its template on first show.
  void AddPageScaled(LWizardPage* page,
                     const LDialogGenData& data,
                     const char* title,
                     const char* subtitle,
                     bool showHelp);
  // Sizes the window for the largest page and runs it modally over the window of `ownerView`.
  bool Create(appkit::View* ownerView, const char* title);
  // Places help (far left), then from the right Next/Finish, Back and Cancel, in the pixel
  // rectangle's bottom row.
  void LayoutButtons(int x, int y, int w, int h);
  // Validates the current page and moves to the next enabled page, or ends with 'ok  '.
  void Next();
  // Moves to the nearest earlier enabled page without validating; stays when there is none.
  void Back();
  // Validates the current page and ends with 'ok  '.
  void Finish();

  LWizardPage* CurrentPage() const;
  LWizardTabViewImpl* tabView() const { return tabView_.get(); }
  // On screen and not closing: page-side operations and tab changes act only then.
  bool IsLive() const;

  void OnInit() override;
  void OnReady(uint32_t command) override;
  void OnDestroy() override;
  bool CanCancel(uint32_t command) override;
  void UpdateUI() override;
  void OnCommand(uint32_t command, uint64_t extraDetail) override;
  void OnHelp(uint32_t command) override;

  uint32_t totalHeight = 0, totalWidth = 0;
  int largestWidth = 0, largestHeight = 0;

 private:
  void AddPageTab(LWizardPage* page, const char* title, const char* subtitle);
  // Ends editing, then the current page's CanOK; deactivates the page and ends its modal wait
  // when it accepts. False when there is no page or it refused.
  bool LeaveCurrentPage(bool validate);

  std::shared_ptr<LWizardTabViewImpl> tabView_;
  char title_[260] = {};
};
