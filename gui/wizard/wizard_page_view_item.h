#pragma once

#include <memory>

#include "platform/appkit/view.h"

class LCocoaTextStaticImpl;
class LWizardPage;
class LWizardTabViewImpl;

// The view of one wizard tab: the page's bold title and smaller subtitle above the page's own
// view, which it makes (from the page's template, or at the page's size) the first time the page
// is selected. Flipped. Main thread only.
class LWizardPageViewItemImpl : public appkit::View {
 public:
  // initWithWizardPage:
  explicit LWizardPageViewItemImpl(LWizardPage* page);
  const char* ClassName() const override { return "LWizardPageViewItemImpl"; }

  // Creates and places the page unless its view is already in place.
  void initWizardPage();
  void setTitle(const char* utf8);
  void setSubtitle(const char* utf8);
  LWizardPage* getWizardPage() const { return pWizardPage; }
  LWizardTabViewImpl* tabView() const { return tabView_; }
  void setTabView(LWizardTabViewImpl* tabView) { tabView_ = tabView; }
  LCocoaTextStaticImpl* titleLabel() const { return title_.get(); }
  LCocoaTextStaticImpl* subtitleLabel() const { return subtitle_.get(); }

  LWizardPage* pWizardPage;

 private:
  std::shared_ptr<LCocoaTextStaticImpl> title_;
  std::shared_ptr<LCocoaTextStaticImpl> subtitle_;
  LWizardTabViewImpl* tabView_ = nullptr;
};
