#include "gui/control_stubs/choice_controls.h"

#include <algorithm>

#include "gui/commands/command_delivery.h"

namespace {
// The arrows take this much of the field's width, in points.
constexpr double kArrowsWidthPoints = 15;
}  // namespace

LCocoaInputUpDownImpl::LCocoaInputUpDownImpl(const gfx::Rect& frame, LMacWindow* window)
    : LCocoaViewBase(frame, window),
      text_(std::make_shared<LCocoaViewBase>(
          gfx::Rect(0, 0, std::max(0.0, frame.Width() - kArrowsWidthPoints), frame.Height()),
          window)) {
  AddSubview(text_);
}

void LCocoaInputUpDownImpl::setID(int id) {
  SetTag(id);
  text_->SetTag(id + 1);
}

bool LCocoaTabViewItemImpl::IsPageSelected() const {
  return tabView_ && tabView_->getCurrentTab() >= 0 &&
         tabView_->tabViewItemAtIndex(tabView_->getCurrentTab()) == this;
}

LCocoaTabViewImpl::LCocoaTabViewImpl(const gfx::Rect& frame, int controlId, LMacWindow* window)
    : LCocoaViewBase(frame, window) {
  SetTag(controlId);
}

void LCocoaTabViewImpl::addTab(const char* label, std::shared_ptr<appkit::View> page) {
  page->RemoveFromSuperview();
  auto item = std::make_shared<LCocoaTabViewItemImpl>(this, page.get());
  if (label)
    item->label = label;
  page->SetAssociatedObject(&kTabStateKey, item);
  page->SetHidden(true);
  AddSubview(page);
  items_.push_back(item);
  if (current_ < 0)
    selectTab(0);
}

void LCocoaTabViewImpl::selectTab(int index) {
  if (items_.empty())
    return;
  current_ = std::clamp(index, 0, count() - 1);
  for (int i = 0; i < count(); ++i)
    items_[static_cast<size_t>(i)]->view()->SetHidden(i != current_);
}

LCocoaTabViewItemImpl* LCocoaTabViewImpl::tabViewItemAtIndex(int index) const {
  return index >= 0 && index < count() ? items_[static_cast<size_t>(index)].get() : nullptr;
}

void LCocoaTrackBarImpl::setRange(double minimum, double maximum) {
  minimum_ = std::min(minimum, maximum);
  maximum_ = std::max(minimum, maximum);
  setValue(value_);
}

void LCocoaTrackBarImpl::setValue(double value) {
  value_ = std::clamp(value, minimum_, maximum_);
}

std::string LCocoaPullDownListImpl::InspectionText() const {
  return getItemTitleAtIndex(selected_);
}

int LCocoaPullDownListImpl::addItem(const std::string& title, uint64_t data) {
  items_.push_back(Item{title, data});
  if (selected_ < 0)
    selected_ = 0;
  return static_cast<int>(items_.size()) - 1;
}

void LCocoaPullDownListImpl::selectAtIndex(int index) {
  if (index >= 0 && index < getItemCount())
    selected_ = index;
}

int LCocoaPullDownListImpl::findItemWithData(uint64_t data) {
  for (int i = 0; i < getItemCount(); ++i) {
    if (items_[static_cast<size_t>(i)].data == data) {
      selected_ = i;
      return i;
    }
  }
  return -1;
}

uint64_t LCocoaPullDownListImpl::getItemDataAtIndex(int index) const {
  return index >= 0 && index < getItemCount() ? items_[static_cast<size_t>(index)].data : 0;
}

std::string LCocoaPullDownListImpl::getItemTitleAtIndex(int index) const {
  return index >= 0 && index < getItemCount() ? items_[static_cast<size_t>(index)].title
                                              : std::string();
}

void LCocoaTabViewImpl::insertTab(const char* label, int index) {
  auto page = std::make_shared<appkit::View>(Bounds());
  addTab(label, page);
  const int to = std::clamp(index, 0, count() - 1);
  std::rotate(items_.begin() + to, items_.end() - 1, items_.end());
  if (current_ >= 0)
    selectTab(current_);
}

void LCocoaTabViewImpl::removeTab(int index) {
  LCocoaTabViewItemImpl* item = tabViewItemAtIndex(index);
  if (!item)
    return;
  std::shared_ptr<appkit::View> keep = item->view()->shared_from_this();
  keep->RemoveFromSuperview();
  items_.erase(items_.begin() + index);
  if (items_.empty())
    current_ = -1;
  else
    selectTab(std::min(current_, count() - 1));
}

void LCocoaComboBoxManager::selectItemAtIndex(int index) {
  if (index < -1 || index >= static_cast<int>(items.size()))
    return;
  selected_ = index;
  if (index >= 0)
    text_ = items[static_cast<size_t>(index)];
  SendCommandWithKey(*box_, &kCommandKey, box_->llibWindow());
}
