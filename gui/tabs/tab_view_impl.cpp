#include "gui/tabs/tab_view_impl.h"

#include <algorithm>

#include "gui/binding/association_keys.h"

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
  std::weak_ptr<appkit::TabViewItem> item_;
};

}  // namespace

LCocoaTabViewImpl::LCocoaTabViewImpl() {
  SetDelegate(this);
}

LCocoaTabViewImpl::LCocoaTabViewImpl(const gfx::Rect& frame, int controlId, LMacWindow* window)
    : appkit::TabView(frame), pWindow(window) {
  SetDelegate(this);
  SetTag(controlId);
}

void LCocoaTabViewImpl::AddPageItem(const char* label,
                                    std::shared_ptr<appkit::View> page,
                                    int index) {
  page->RemoveFromSuperview();
  page->SetHidden(true);
  auto item = std::make_shared<LCocoaTabViewItemImpl>();
  page->SetAssociatedObject(&kTabStateKey, std::make_shared<TabPageLink>(item));
  if (label)
    item->SetLabel(label);
  item->SetView(std::move(page));
  InsertTabViewItem(std::move(item), index);
}

void LCocoaTabViewImpl::addTab(const char* label, std::shared_ptr<appkit::View> page) {
  if (page)
    AddPageItem(label, std::move(page), count());
}

void LCocoaTabViewImpl::insertTab(const char* label, int index) {
  AddPageItem(label, std::make_shared<appkit::View>(ContentRect()), index);
}

void LCocoaTabViewImpl::removeTab(int index) {
  RemoveTabViewItem(TabViewItemAtIndex(index));
}

void LCocoaTabViewImpl::selectTab(int index) {
  if (count() == 0 || index < 0)
    return;
  SelectTabViewItemAtIndex(std::min(index, count() - 1));
}

int LCocoaTabViewImpl::getCurrentTab() const {
  return IndexOfTabViewItem(SelectedTabViewItem());
}

LCocoaTabViewItemImpl* LCocoaTabViewImpl::tabViewItemAtIndex(int index) const {
  return static_cast<LCocoaTabViewItemImpl*>(TabViewItemAtIndex(index));
}
