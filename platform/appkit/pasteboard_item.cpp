/*
 * Stores an item's types as a list of entries, each with data, a provider or both; stored data
 * wins over the provider. Reads take the lock to look up an entry and release it while a provider
 * runs, because the provider answers through SetData, which takes the same lock.
 */
#include "platform/appkit/pasteboard_item.h"

namespace appkit {

// The caller must hold the lock, and the pointer is good only until entries_ next grows.
PasteboardItem::Entry* PasteboardItem::Find(const std::string& type) {
  for (Entry& entry : entries_)
    if (entry.type == type)
      return &entry;
  return nullptr;
}

std::vector<std::string> PasteboardItem::Types() const {
  std::lock_guard<std::mutex> hold(mutex_);
  std::vector<std::string> types;
  for (const Entry& entry : entries_)
    types.push_back(entry.type);
  return types;
}

bool PasteboardItem::HasType(const std::string& type) const {
  std::lock_guard<std::mutex> hold(mutex_);
  return const_cast<PasteboardItem*>(this)->Find(type) != nullptr;
}

std::string PasteboardItem::AvailableType(const std::vector<std::string>& types) const {
  for (const std::string& type : types)
    if (HasType(type))
      return type;
  return std::string();
}

void PasteboardItem::SetData(const std::string& type, std::string bytes) {
  std::lock_guard<std::mutex> hold(mutex_);
  if (Entry* entry = Find(type))
    entry->data = std::move(bytes);
  else
    entries_.push_back(Entry{type, std::move(bytes), nullptr});
}

// A type that already has data keeps it, so its new provider is not asked. A new type is listed at
// once, with no data.
void PasteboardItem::SetDataProvider(std::shared_ptr<PasteboardItemDataProvider> provider,
                                     const std::vector<std::string>& types) {
  std::lock_guard<std::mutex> hold(mutex_);
  for (const std::string& type : types) {
    if (Entry* entry = Find(type))
      entry->provider = provider;
    else
      entries_.push_back(Entry{type, std::nullopt, provider});
  }
}

std::optional<std::string> PasteboardItem::DataForType(const std::string& type) {
  std::shared_ptr<PasteboardItemDataProvider> provider;
  Pasteboard* pasteboard;
  {
    std::lock_guard<std::mutex> hold(mutex_);
    Entry* entry = Find(type);
    if (!entry)
      return std::nullopt;
    if (entry->data || !entry->provider)
      return entry->data;
    provider = entry->provider;
    pasteboard = pasteboard_;
  }
  provider->ProvideDataForType(pasteboard, *this, type);
  std::lock_guard<std::mutex> hold(mutex_);
  // Looked up again because the provider may have added entries while the lock was free, which can
  // move the vector's storage. An unanswered promise still gives nullopt here.
  Entry* entry = Find(type);
  return entry ? entry->data : std::nullopt;
}

}  // namespace appkit
