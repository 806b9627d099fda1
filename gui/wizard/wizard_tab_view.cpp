/*
 * Switches wizard pages in two steps around the tab view's own selection change. Before the change
 * it hides the old page, sets the buttons from the new page's flags and has the page created.
 * After it, the page is activated, its modal wait begun, its controls arranged and the wizard
 * window shown if needed. Both steps stop early when the item holds no wizard page or no wizard is
 * set.
 */
#include "gui/wizard/wizard_tab_view.h"

#include <cstring>

#include "gui/byid/control_access.h"
#include "gui/commands/command_ids.h"
#include "gui/window/window_content_view.h"
#include "gui/wizard/wizard.h"
#include "gui/wizard/wizard_page.h"
#include "gui/wizard/wizard_page_view_item.h"

namespace {

// Null for a null item, an item without a view or a view of another class, so callers need a
// single test.
LWizardPageViewItemImpl* ViewItemOf(appkit::TabViewItem* item) {
  appkit::View* view = item ? item->GetView() : nullptr;
  return view && std::strcmp(view->ClassName(), "LWizardPageViewItemImpl") == 0
             ? static_cast<LWizardPageViewItemImpl*>(view)
             : nullptr;
}

LWizardPage* PageOf(appkit::TabViewItem* item) {
  LWizardPageViewItemImpl* view = ViewItemOf(item);
  return view ? view->getWizardPage() : nullptr;
}

}  // namespace

LWizardTabViewImpl::LWizardTabViewImpl() {
  SetTabViewType(appkit::TabViewType::kNoTabsNoBorder);
}

LWizardPage* LWizardTabViewImpl::getCurrentWizardPage() const {
  return PageOf(SelectedTabViewItem());
}

LWizardPage* LWizardTabViewImpl::getPageOfIndex(int index) const {
  return PageOf(TabViewItemAtIndex(index));
}

bool LWizardTabViewImpl::isFirstItemSelected() const {
  return count() > 0 && getCurrentTab() == 0;
}

bool LWizardTabViewImpl::isLastItemSelected() const {
  // Without the count test, an empty view that reports its current tab as -1 would match count() -
  // 1.
  return count() > 0 && getCurrentTab() == count() - 1;
}

void LWizardTabViewImpl::selectNextTab() {
  if (count() > 0)
    SelectNextTabViewItem();
}

void LWizardTabViewImpl::selectPreviousTab() {
  if (count() > 0)
    SelectPreviousTabViewItem();
}

bool LWizardTabViewImpl::TabViewShouldSelectItem(appkit::TabView&, appkit::TabViewItem*) {
  return pWizard && pWizard->shown;
}

void LWizardTabViewImpl::TabViewWillSelectItem(appkit::TabView&, appkit::TabViewItem* item) {
  // The selection has not changed yet, so this is still the page being left.
  if (SelectedTabViewItem() && SelectedTabViewItem()->GetView())
    SelectedTabViewItem()->GetView()->SetHidden(true);
  LWizardPageViewItemImpl* view = ViewItemOf(item);
  LWizardPage* page = view ? view->getWizardPage() : nullptr;
  if (!page || !pWizard)
    return;
  const struct {
    uint32_t id;
    bool on;
  } buttons[] = {{kCommandBack, page->showBack},
                 {kCommandOk, page->showNext},
                 {kCommandFinish, page->showFinish}};
  for (const auto& button : buttons) {
    ShowControl(pWizard, static_cast<int>(button.id), button.on);
    EnableControl(pWizard, static_cast<int>(button.id), button.on);
  }
  ShowControl(pWizard, static_cast<int>(kCommandHelp), page->showHelp);
  // The page is set up while its view is hidden, then revealed.
  view->initWizardPage();
  view->SetHidden(false);
}

void LWizardTabViewImpl::TabViewDidSelectItem(appkit::TabView&, appkit::TabViewItem* item) {
  LWizardPage* page = PageOf(item);
  if (!page || !pWizard)
    return;
  // Activation precedes the wait: a progress page clears its cancel flag here, before its session
  // begins.
  page->OnPageActivate();
  if (page->UsesModalWait())
    page->BeginModalWait();
  page->UpdateUI();
  appkit::View* back = pWizard->GetControlView(static_cast<int>(kCommandBack));
  // Checked after UpdateUI, which may have changed the button: beside Finish, a disabled Back is
  // hidden rather than greyed.
  if (page->showFinish && back && !back->IsEnabled())
    ShowControl(pWizard, static_cast<int>(kCommandBack), false);
  if (appkit::View* pageView = page->GetView()) {
    // Bounds are scaled to pixels, so a width of 200 at scale 2 is arranged as 400. A scrolling
    // page takes its content size instead.
    const double scale = pWizard->BackingScale();
    int w = static_cast<int>(pageView->Bounds().Width() * scale);
    int h = static_cast<int>(pageView->Bounds().Height() * scale);
    if (page->Scrolls()) {
      w = page->ScrollViewObject().GetContentWidth();
      h = page->ScrollViewObject().GetContentHeight();
    }
    if (w >= 1 || h >= 1)
      page->ArrangeControls(0, 0, w, h);
  }
  if (!pWizard->IsWindowVisible())
    pWizard->ShowWindow(true);
  const bool advance = page->advancePending && page->shown;
  // Cleared before Next, which can select another page and enter this method again; a later return
  // to this page then does not advance by itself.
  page->advancePending = false;
  if (advance)
    pWizard->Next();
}
