#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/appkit/pasteboard_item.h"

namespace appkit {

// Pasteboard types (uniform type identifiers).
constexpr char kPasteboardTypeString[] = "public.utf8-plain-text";
constexpr char kPasteboardTypeUtf16PlainText[] = "public.utf16-plain-text";
constexpr char kPasteboardTypeTraditionalMacPlainText[] = "com.apple.traditional-mac-plain-text";
constexpr char kPasteboardTypeFileUrl[] = "public.file-url";
// A file that the source writes into the paste location when the data is asked for (its URL).
constexpr char kPasteboardTypePromisedFileUrl[] = "com.apple.pasteboard.promised-file-url";
// The word of the source of a promised file once it is done with it: "S" the file is complete in
// the paste location, "E" it will not come. Absent while the source is still writing.
constexpr char kPasteboardTypePromisedFileAnswer[] = "org.tarvel.promised-file-answer";
// Marks an item of another application whose file that application only promises: it is written
// into the paste location when the promised file URL is asked for.
constexpr char kPasteboardTypeCollectionDraggingItem[] = "com.apple.UXCollectionView.draggingitem";

// Names of the process's pasteboards.
constexpr char kPasteboardNameGeneral[] = "general";
constexpr char kPasteboardNameDrag[] = "drag";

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

// A pasteboard of the process: items with data in several types and a change count that grows
// with every ClearContents. The general one is the clipboard; the drag pasteboard carries the
// items of a drag. Headless it lives in the process; with a bridge, the contents that another
// application put on the shared clipboard are read through the bridge. The single-item calls
// (SetData, DataForType, Types) work on the first item. Any thread (one lock).
class Pasteboard {
 public:
  explicit Pasteboard(std::string name = kPasteboardNameGeneral) : name_(std::move(name)) {}

  static Pasteboard& General();
  // The pasteboard of the name, made on first use; it lives as long as the process.
  static Pasteboard& WithName(const std::string& name);
  const std::string& Name() const { return name_; }

  // Connects the shared clipboard (once, before other threads use the pasteboard).
  void SetBridge(PasteboardBridge* bridge);
  // Another application took the shared clipboard: the local contents go, the change count grows
  // and reads go through the bridge until the program sets contents again.
  int64_t ForeignContentsChanged();
  bool HoldsForeignContents() const;

  int64_t ChangeCount() const;
  // Empties the pasteboard (items and paste location) for new contents; returns the new change
  // count.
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
  // The types of the first item, in the order they were first set.
  std::vector<std::string> Types() const;

  // Appends items after ClearContents (a drag of several files: one item each).
  void WriteObjects(const std::vector<std::shared_ptr<PasteboardItem>>& items);
  // The items written since the last ClearContents (none while another application's contents
  // are read through the bridge).
  std::vector<std::shared_ptr<PasteboardItem>> PasteboardItems() const;
  // The folder into which promised files are to be written; empty until set.
  void SetPasteLocation(std::string folder);
  std::string PasteLocation() const;

 private:
  // The first item, made when there is none (under the lock).
  PasteboardItem& FirstItem();
  // The first item that offers the type (under the lock).
  std::shared_ptr<PasteboardItem> ItemWithType(const std::string& type) const;

  const std::string name_;
  mutable std::mutex mutex_;
  PasteboardBridge* bridge_ = nullptr;
  bool foreign_ = false;
  int64_t changeCount_ = 0;
  std::vector<std::shared_ptr<PasteboardItem>> items_;
  std::string pasteLocation_;
};

}  // namespace appkit
