/*
 * Finds a property page through the window bound to a tab's view, and hands over from one page to
 * the next when the tab changes. The will-select step runs while the old tab is still the selected
 * one, so the current page there is the page being left. The did-select step looks it up again and
 * gets the new page.
 */
#include "gui/sheets/property_tab_view.h"

#include "gui/binding/view_binding.h"
#include "gui/controls/custom_scroll_view.h"
#include "gui/sheets/property_page.h"
#include "gui/sheets/property_sheet.h"
#include "gui/window/window_content_view.h"

LPropertyPage* PageOfView(appkit::View* view) {
  // A scrolling page's tab holds its scroll container, whose document is the page's view.
  if (LCustomCocoaScrollView* container = AsCustomScrollView(view))
    view = container->DocumentView();
  return view ? static_cast<LPropertyPage*>(WindowOfView(view)) : nullptr;
}

LPropertyTabViewImpl::LPropertyTabViewImpl(LPropertySheet* sheet) : pSheet(sheet) {}

appkit::View* LPropertyTabViewImpl::getWindowHandleForCurrentPage() const {
  return SelectedTabViewItem() ? SelectedTabViewItem()->GetView() : nullptr;
}

appkit::View* LPropertyTabViewImpl::getWindowHandleForPageAtIndex(int index) const {
  return TabViewItemAtIndex(index) ? TabViewItemAtIndex(index)->GetView() : nullptr;
}

LPropertyPage* LPropertyTabViewImpl::CurrentPage() const {
  return PageOfView(getWindowHandleForCurrentPage());
}

LPropertyPage* LPropertyTabViewImpl::PageAtIndex(int index) const {
  return PageOfView(getWindowHandleForPageAtIndex(index));
}

bool LPropertyTabViewImpl::TabViewShouldSelectItem(appkit::TabView&, appkit::TabViewItem*) {
  // The order matters: the sheet and its view are tested before they are used. A null sheet, a
  // missing or detached view and a closing sheet all refuse the change.
  return pSheet && pSheet->GetView() && IsViewAttached(pSheet->GetView()) && !pSheet->closing;
}

void LPropertyTabViewImpl::TabViewWillSelectItem(appkit::TabView&, appkit::TabViewItem* item) {
  if (LPropertyPage* page = CurrentPage()) {
    page->OnPageDeactivate();
    page->OuterView()->SetHidden(true);
  }
  if (item && item->GetView())
    item->GetView()->SetHidden(false);
}

void LPropertyTabViewImpl::TabViewDidSelectItem(appkit::TabView&, appkit::TabViewItem*) {
  LPropertyPage* page = CurrentPage();
  if (!page)
    return;
  page->OnPageActivate();
  page->visited = true;
  page->UpdateUI();
  if (pSheet)
    pSheet->FitToPage(page);
}
