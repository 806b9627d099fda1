#pragma once

#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace appkit {

class Pasteboard;
class PasteboardItem;

// Supplies an item's data for a type when a reader first asks for it (a promise made with
// PasteboardItem::SetDataProvider): it answers with item.SetData. Until it does, the type is
// listed but reads give nothing; it is asked again on the next read.
class PasteboardItemDataProvider {
 public:
  virtual ~PasteboardItemDataProvider() = default;
  virtual void ProvideDataForType(Pasteboard* pasteboard,
                                  PasteboardItem& item,
                                  const std::string& type) = 0;
};

// One item of a pasteboard: data in several types (uniform type identifiers), in the order they
// were first set or promised. Any thread (one lock; a provider is called without it held).
class PasteboardItem {
 public:
  PasteboardItem() = default;
  PasteboardItem(const PasteboardItem&) = delete;
  PasteboardItem& operator=(const PasteboardItem&) = delete;

  std::vector<std::string> Types() const;
  bool HasType(const std::string& type) const;
  // The first of `types` that the item offers; empty when none.
  std::string AvailableType(const std::vector<std::string>& types) const;
  // Stores data of a type (replacing earlier data of that type).
  void SetData(const std::string& type, std::string bytes);
  void SetString(const std::string& type, const std::string& text) { SetData(type, text); }
  // Promises the types: their data comes from the provider when asked.
  void SetDataProvider(std::shared_ptr<PasteboardItemDataProvider> provider,
                       const std::vector<std::string>& types);
  // The data of the type (asking its provider when it has none yet); nullopt when absent.
  std::optional<std::string> DataForType(const std::string& type);
  std::optional<std::string> StringForType(const std::string& type) { return DataForType(type); }

 private:
  friend class Pasteboard;
  struct Entry {
    std::string type;
    std::optional<std::string> data;
    std::shared_ptr<PasteboardItemDataProvider> provider;
  };
  Entry* Find(const std::string& type);

  mutable std::mutex mutex_;
  std::vector<Entry> entries_;
  Pasteboard* pasteboard_ = nullptr;  // the pasteboard it was written to
};

}  // namespace appkit
