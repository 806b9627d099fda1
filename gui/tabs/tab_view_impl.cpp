/*
 * Wraps a tab view with index-based methods to add, remove, rename and select tabs, and reports
 * selection changes to a window as commands. The view is its own delegate, so a selection comes
 * back through TabViewWillSelectItem before the change and TabViewDidSelectItem after it. A page
 * gets a link to its tab, through which other code can ask whether that page is the selected one.
 */
#include "gui/tabs/tab_view_impl.h"

#include <algorithm>

#include "gui/binding/association_keys.h"
#include "gui/commands/command_delivery.h"

namespace {

// The link from a page view to its tab, as the window visibility test reads it; it does not keep
// the tab alive.
class TabPageLink : public LTabPageState {
 public:
  explicit TabPageLink(std::weak_ptr<appkit::TabViewItem> item) : item_(std::move(item)) {}
  bool IsPageSelected() const override {
    std::shared_ptr<appkit::TabViewItem> item = item_.lock();
    return item && item->GetTabView() && item->GetTabView()->SelectedTabViewItem() == item.get();
  }

 private:
  // Weak because the tab holds the page and the page holds this link; a shared pointer would close
  // a cycle and keep all three alive.
  std::weak_ptr<appkit::TabViewItem> item_;
};

std::shared_ptr<LCocoaTabViewItemImpl> MakeItem(const char* label) {
  auto item = std::make_shared<LCocoaTabViewItemImpl>();
  if (label)
    item->SetLabel(label);
  return item;
}

}  // namespace

LCocoaTabViewImpl::LCocoaTabViewImpl() {
  SetDelegate(this);
}

LCocoaTabViewImpl::LCocoaTabViewImpl(const gfx::Rect& frame, int64_t controlId, LMacWindow* window)
    : appkit::TabView(frame), pWindow(window) {
  SetDelegate(this);
  SetTag(controlId);
}

void LCocoaTabViewImpl::addTab(const char* label) {
  insertTab(label, count());
}

void LCocoaTabViewImpl::insertTab(const char* label, int index) {
  InsertTabViewItem(MakeItem(label), index);
}

void LCocoaTabViewImpl::addTab(const char* label, std::shared_ptr<appkit::View> page) {
  insertTab(label, std::move(page), count());
}

void LCocoaTabViewImpl::insertTab(const char* label,
                                  std::shared_ptr<appkit::View> page,
                                  int index) {
  if (!page)
    return;
  page->RemoveFromSuperview();
  page->SetHidden(true);
  std::shared_ptr<LCocoaTabViewItemImpl> item = MakeItem(label);
  // The link goes on before the page is moved into the item, as page is empty after that.
  page->SetAssociatedObject(&kTabStateKey, std::make_shared<TabPageLink>(item));
  item->SetView(std::move(page));
  InsertTabViewItem(std::move(item), index);
}

void LCocoaTabViewImpl::removeTab(int index) {
  RemoveTabViewItem(TabViewItemAtIndex(index));
}

void LCocoaTabViewImpl::selectTab(int index) {
  if (count() == 0 || index < 0)
    return;
  // An index past the end picks the last tab: 7 with three tabs selects 2.
  SelectTabViewItemAtIndex(std::min(index, count() - 1));
}

int LCocoaTabViewImpl::getCurrentTab() const {
  return IndexOfTabViewItem(SelectedTabViewItem());
}

std::string LCocoaTabViewImpl::getTabLabel(int index) const {
  const appkit::TabViewItem* item = TabViewItemAtIndex(index);
  return item ? item->Label() : std::string();
}

void LCocoaTabViewImpl::setTab(int index, const char* label) {
  // A null label empties the text here, while MakeItem leaves a new tab's label as it was made.
  if (appkit::TabViewItem* item = TabViewItemAtIndex(index))
    item->SetLabel(label ? label : "");
}

int LCocoaTabViewImpl::getTabHeight() const {
  return static_cast<int>((Frame().Height() - ContentRect().Height()) / 2);
}

LCocoaTabViewItemImpl* LCocoaTabViewImpl::tabViewItemAtIndex(int index) const {
  // The cast relies on the tabs having come from MakeItem, which both insertTab methods use.
  return static_cast<LCocoaTabViewItemImpl*>(TabViewItemAtIndex(index));
}

void LCocoaTabViewImpl::TabViewWillSelectItem(appkit::TabView&, appkit::TabViewItem*) {
  // A negative command means that nothing is sent.
  if (iSelectingCmd >= 0)
    SendCommand(*this, static_cast<uint32_t>(iSelectingCmd), 0, pWindow);
}

void LCocoaTabViewImpl::TabViewDidSelectItem(appkit::TabView&, appkit::TabViewItem* item) {
  if (iSelectedCmd >= 0)
    SendCommand(*this, static_cast<uint32_t>(iSelectedCmd), 0, pWindow);
  // A tab added by label alone is given no page, so the view is tested too.
  if (item && item->GetView())
    item->GetView()->SetNeedsDisplay(true);
}
