#pragma once

#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace appkit {

// Pasteboard types (uniform type identifiers).
constexpr char kPasteboardTypeString[] = "public.utf8-plain-text";
constexpr char kPasteboardTypeUtf16PlainText[] = "public.utf16-plain-text";
constexpr char kPasteboardTypeTraditionalMacPlainText[] = "com.apple.traditional-mac-plain-text";
constexpr char kPasteboardTypeFileUrl[] = "public.file-url";

// The general pasteboard of the process: one item with data in several types and a change count
// that grows with every ClearContents. Headless it lives in the process; the X11 back end
// connects it to the CLIPBOARD selection. Any thread (one lock).
class Pasteboard {
 public:
  static Pasteboard& General();

  int64_t ChangeCount() const;
  // Empties the pasteboard for new contents; returns the new change count.
  int64_t ClearContents();
  // Stores data of a type (replacing earlier data of that type).
  void SetData(const std::string& type, std::string bytes);
  void SetString(const std::string& text, const std::string& type = kPasteboardTypeString) {
    SetData(type, text);
  }
  std::optional<std::string> DataForType(const std::string& type) const;
  std::optional<std::string> StringForType(const std::string& type = kPasteboardTypeString) const {
    return DataForType(type);
  }
  // The types present, in the order they were first set.
  std::vector<std::string> Types() const;

 private:
  mutable std::mutex mutex_;
  int64_t changeCount_ = 0;
  std::vector<std::pair<std::string, std::string>> data_;
};

}  // namespace appkit
