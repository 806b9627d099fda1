#pragma once

#include <memory>

#include "gui/sheets/property_page.h"
#include "gui/window/dialog_gen_data.h"

class LWizard;
class LWizardPageViewItemImpl;

// One page of a wizard: a settings page shown inside a view item that carries its title and
// subtitle. Its flags say which of Back, Next, Finish and help show while it is selected; the
// wizard sets those of the first and last page itself. The page-side button operations act only
// while the wizard is on screen and not closing. Main thread only.
class LWizardPage : public LPropertyPage {
 public:
  LWizardPage();
  ~LWizardPage() override;

  // A page that answers false is skipped by Next and Back.
  virtual bool IsPageEnabled() { return true; }
  // {0, 0, width, height}: the page's client size in pixels, or the frame size of its scroll
  // container when it scrolls.
  virtual void GetPageRect(int rect[4]);
  // True makes the wizard begin the page's modal wait while the page is shown.
  virtual bool UsesModalWait() { return false; }
  // The page's modal wait (pages that use one implement these).
  virtual void BeginModalWait() {}
  virtual void EndModalWait() {}

  // Posts 'not!' to the wizard while it is on screen and not closing.
  void Close() override;
  // Opens the help topic "index" for the page's view.
  void OnHelp(uint32_t command) override;

  void EnableBack(bool on);
  void EnableBackAndNext(bool on);
  void ShowNext(bool on);
  void ShowFinish(bool on);
  void ShowCancel(bool on);
  void ShowFinishOnly();
  // Shows Back, Next and Finish as the page's flags say, each disabled.
  void ShowButtonsDisabled();
  // Next when the page's Next flag is on, else Finish when its Finish flag is on.
  void OnDefaultButton();

  // Takes a copy of the template, its size and the help flag, and makes the view item.
  void CreateViewItem(const LDialogGenData& data, bool showHelp);
  LWizardPageViewItemImpl* viewItem() const { return viewItem_.get(); }
  std::shared_ptr<LWizardPageViewItemImpl> viewItemShared() const { return viewItem_; }
  // Makes the view item (its title and subtitle labels) for this page.
  void MakeViewItem();

  LWizard* wizard = nullptr;
  // Set: the wizard moves on as soon as the page is selected and shown.
  bool advancePending = false;
  bool showBack = true, showNext = true, showFinish = false, showHelp = false;
  // Pixels when added with a size, template units when added from a template.
  int width = 0, height = 0;
  // The page's template; null for pages added with a size.
  std::unique_ptr<LDialogGenData> templateCopy;

 private:
  // Whether the page-side operations may act: the wizard is on screen and not closing.
  bool WizardLive() const;
  void Relayout();

  std::shared_ptr<LWizardPageViewItemImpl> viewItem_;
};
