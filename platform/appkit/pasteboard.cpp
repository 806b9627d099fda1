/*
 * Serves reads from local items or, while another application's contents are current, through the
 * bridge. The calls with which the program writes or clears change the state under the lock, copy
 * out the bridge and the count, and notify the bridge only after unlocking, so a bridge may call
 * back into the pasteboard without deadlock. An item's own lock is taken inside the pasteboard's
 * in places, so code that holds an item's lock must not call the pasteboard.
 */
#include "platform/appkit/pasteboard.h"

#include <map>

namespace appkit {

Pasteboard& Pasteboard::General() {
  static Pasteboard* const general = new Pasteboard();
  return *general;
}

// The general name leads to the same object as General(), not to a second pasteboard in the map.
// The map is never destroyed and its entries are never erased, so a returned reference stays valid
// even during process exit.
Pasteboard& Pasteboard::WithName(const std::string& name) {
  if (name == kPasteboardNameGeneral)
    return General();
  static std::mutex mutex;
  static auto* const named = new std::map<std::string, std::unique_ptr<Pasteboard>>();
  std::lock_guard<std::mutex> hold(mutex);
  std::unique_ptr<Pasteboard>& slot = (*named)[name];
  if (!slot)
    slot = std::make_unique<Pasteboard>(name);
  return *slot;
}

PasteboardItem& Pasteboard::FirstItem() {
  if (items_.empty()) {
    items_.push_back(std::make_shared<PasteboardItem>());
    items_.back()->pasteboard_ = this;
  }
  return *items_.front();
}

// Searches past the first item, so a type that only the second item offers is still found.
std::shared_ptr<PasteboardItem> Pasteboard::ItemWithType(const std::string& type) const {
  for (const auto& item : items_)
    if (item->HasType(type))
      return item;
  return nullptr;
}

int64_t Pasteboard::ChangeCount() const {
  std::lock_guard<std::mutex> hold(mutex_);
  return changeCount_;
}

void Pasteboard::SetBridge(PasteboardBridge* bridge) {
  std::lock_guard<std::mutex> hold(mutex_);
  bridge_ = bridge;
}

// Tells the bridge nothing: a notification would ask it to own the clipboard that the other
// application has just taken.
int64_t Pasteboard::ForeignContentsChanged() {
  std::lock_guard<std::mutex> hold(mutex_);
  items_.clear();
  foreign_ = true;
  return ++changeCount_;
}

bool Pasteboard::HoldsForeignContents() const {
  std::lock_guard<std::mutex> hold(mutex_);
  return foreign_;
}

int64_t Pasteboard::ClearContents() {
  PasteboardBridge* bridge;
  int64_t count;
  {
    std::lock_guard<std::mutex> hold(mutex_);
    items_.clear();
    pasteLocation_.clear();
    foreign_ = false;
    count = ++changeCount_;
    bridge = bridge_;
  }
  if (bridge)
    bridge->ContentsChanged(count);
  return count;
}

void Pasteboard::SetData(const std::string& type, std::string bytes) {
  PasteboardBridge* bridge;
  int64_t count;
  {
    std::lock_guard<std::mutex> hold(mutex_);
    // Writing makes the contents local again but leaves the count alone; only clearing or a
    // foreign change raises it.
    foreign_ = false;
    count = changeCount_;
    bridge = bridge_;
    FirstItem().SetData(type, std::move(bytes));
  }
  if (bridge)
    bridge->ContentsChanged(count);
}

std::optional<std::string> Pasteboard::DataForType(const std::string& type) const {
  PasteboardBridge* bridge;
  std::shared_ptr<PasteboardItem> item;
  {
    std::lock_guard<std::mutex> hold(mutex_);
    // Without a bridge the foreign flag is ignored and the local items answer. The item is held by
    // shared pointer and asked for its data after the lock is gone, because its provider may use
    // this pasteboard.
    bridge = foreign_ ? bridge_ : nullptr;
    if (!bridge)
      item = ItemWithType(type);
  }
  if (bridge)
    return bridge->ReadForeign(type);
  return item ? item->DataForType(type) : std::nullopt;
}

std::vector<std::string> Pasteboard::Types() const {
  PasteboardBridge* bridge = nullptr;
  {
    std::lock_guard<std::mutex> hold(mutex_);
    if (foreign_ && bridge_)
      bridge = bridge_;
  }
  if (bridge)
    return bridge->ForeignTypes();
  std::lock_guard<std::mutex> hold(mutex_);
  return items_.empty() ? std::vector<std::string>() : items_.front()->Types();
}

void Pasteboard::WriteObjects(const std::vector<std::shared_ptr<PasteboardItem>>& items) {
  PasteboardBridge* bridge;
  int64_t count;
  {
    std::lock_guard<std::mutex> hold(mutex_);
    foreign_ = false;
    count = changeCount_;
    bridge = bridge_;
    for (const auto& item : items) {
      // Recorded so that the item can name this pasteboard to its data provider later.
      item->pasteboard_ = this;
      items_.push_back(item);
    }
  }
  if (bridge)
    bridge->ContentsChanged(count);
}

std::vector<std::shared_ptr<PasteboardItem>> Pasteboard::PasteboardItems() const {
  std::lock_guard<std::mutex> hold(mutex_);
  return items_;
}

void Pasteboard::SetPasteLocation(std::string folder) {
  std::lock_guard<std::mutex> hold(mutex_);
  pasteLocation_ = std::move(folder);
}

std::string Pasteboard::PasteLocation() const {
  std::lock_guard<std::mutex> hold(mutex_);
  return pasteLocation_;
}

}  // namespace appkit
