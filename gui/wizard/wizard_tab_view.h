#pragma once

#include "gui/tabs/tab_view_impl.h"

class LWizard;
class LWizardPage;

// The wizard's page holder: a tab view without tabs or border whose items' views are the pages'
// view items. Selecting a page sets the wizard's buttons from the page's flags, creates the page
// the first time, activates it (and begins its modal wait), and moves on at once when the page
// asked for it. Pages are selected only while the wizard is shown. Main thread only.
class LWizardTabViewImpl : public LCocoaTabViewImpl {
 public:
  LWizardTabViewImpl();
  const char* ClassName() const override { return "LWizardTabViewImpl"; }

  LWizardPage* getCurrentWizardPage() const;
  LWizardPage* getPageOfIndex(int index) const;
  // False without pages.
  bool isFirstItemSelected() const;
  bool isLastItemSelected() const;
  void selectNextTab();
  void selectPreviousTab();
  LWizard* wizardDialog() const { return pWizard; }
  void setWizardDialog(LWizard* wizard) { pWizard = wizard; }

  bool TabViewShouldSelectItem(appkit::TabView& tabView, appkit::TabViewItem* item) override;
  void TabViewWillSelectItem(appkit::TabView& tabView, appkit::TabViewItem* item) override;
  void TabViewDidSelectItem(appkit::TabView& tabView, appkit::TabViewItem* item) override;

  LWizard* pWizard = nullptr;
};
