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

int64_t Pasteboard::ClearContents() {
  std::lock_guard<std::mutex> hold(mutex_);
  data_.clear();
  return ++changeCount_;
}

void Pasteboard::SetData(const std::string& type, std::string bytes) {
  std::lock_guard<std::mutex> hold(mutex_);
  for (auto& entry : data_) {
    if (entry.first == type) {
      entry.second = std::move(bytes);
      return;
    }
  }
  data_.emplace_back(type, std::move(bytes));
}

std::optional<std::string> Pasteboard::DataForType(const std::string& type) const {
  std::lock_guard<std::mutex> hold(mutex_);
  for (const auto& entry : data_)
    if (entry.first == type)
      return entry.second;
  return std::nullopt;
}

std::vector<std::string> Pasteboard::Types() const {
  std::lock_guard<std::mutex> hold(mutex_);
  std::vector<std::string> types;
  for (const auto& entry : data_)
    types.push_back(entry.first);
  return types;
}

}  // namespace appkit
