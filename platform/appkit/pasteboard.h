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

// The window system's shared clipboard behind the general pasteboard (the X11 back end's
// CLIPBOARD selection). Called on any thread, never under the pasteboard's lock.
class PasteboardBridge {
 public:
  virtual ~PasteboardBridge() = default;
  // The program changed the pasteboard: it should own the shared clipboard now.
  virtual void ContentsChanged(int64_t changeCount) = 0;
  // Data that another application holds on the shared clipboard, fetched now.
  virtual std::optional<std::string> ReadForeign(const std::string& type) = 0;
  virtual std::vector<std::string> ForeignTypes() = 0;
};

// The general pasteboard of the process: one item with data in several types and a change count
// that grows with every ClearContents. Headless it lives in the process; with a bridge, the
// contents that another application put on the shared clipboard are read through the bridge.
// Any thread (one lock).
class Pasteboard {
 public:
  static Pasteboard& General();

  // Connects the shared clipboard (once, before other threads use the pasteboard).
  void SetBridge(PasteboardBridge* bridge);
  // Another application took the shared clipboard: the local contents go, the change count grows
  // and reads go through the bridge until the program sets contents again.
  int64_t ForeignContentsChanged();
  bool HoldsForeignContents() const;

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
  PasteboardBridge* bridge_ = nullptr;
  bool foreign_ = false;
  int64_t changeCount_ = 0;
  std::vector<std::pair<std::string, std::string>> data_;
};

}  // namespace appkit
