#include "platform/appkit/pasteboard.h"

namespace appkit {

Pasteboard& Pasteboard::General() {
  static Pasteboard* const general = new Pasteboard();
  return *general;
}

int64_t Pasteboard::ChangeCount() const {
  std::lock_guard<std::mutex> hold(mutex_);
  return changeCount_;
}

void Pasteboard::SetBridge(PasteboardBridge* bridge) {
  std::lock_guard<std::mutex> hold(mutex_);
  bridge_ = bridge;
}

int64_t Pasteboard::ForeignContentsChanged() {
  std::lock_guard<std::mutex> hold(mutex_);
  data_.clear();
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
    data_.clear();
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
    foreign_ = false;
    count = changeCount_;
    bridge = bridge_;
    auto it = data_.begin();
    while (it != data_.end() && it->first != type)
      ++it;
    if (it != data_.end())
      it->second = std::move(bytes);
    else
      data_.emplace_back(type, std::move(bytes));
  }
  if (bridge)
    bridge->ContentsChanged(count);
}

std::optional<std::string> Pasteboard::DataForType(const std::string& type) const {
  PasteboardBridge* bridge;
  {
    std::lock_guard<std::mutex> hold(mutex_);
    if (!foreign_ || !bridge_) {
      for (const auto& entry : data_)
        if (entry.first == type)
          return entry.second;
      return std::nullopt;
    }
    bridge = bridge_;
  }
  return bridge->ReadForeign(type);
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
  std::vector<std::string> types;
  for (const auto& entry : data_)
    types.push_back(entry.first);
  return types;
}

}  // namespace appkit
