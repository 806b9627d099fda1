#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/graphics/geometry.h"

namespace appkit {
class DraggingInfo;
class Pasteboard;
class View;
}  // namespace appkit
class LDragItemList;
class LWindow;

// What a drop hands to LDropTarget::OnDrop: the bytes of an ordinary flavour, or for the file
// flavour (kFlavorFiles) the file list, sorted case-insensitively when the files were promised.
struct LDropData {
  std::string_view bytes;
  const LDragItemList* files = nullptr;
};

// Results of LDropTarget::GetPromisedFiles.
constexpr int kPromisedFilesReceived = 0;
constexpr int kPromisedFilesCancelled = 1;
constexpr int kPromisedFilesFailed = 2;

// A window's taker of drops, consulted by a view (LCocoaViewBase::setDropTarget) while a drag
// passes over it. A subclass says which flavours it accepts (flavor_registry.h) and gets the
// pointer over it and the drop in the window view's device pixels. Its format is the flavour it
// takes from other applications: a view refuses their drags unless it is kFlavorFiles. The drag
// state (pasteboard, accepted flavour and item, promised paths) lives from CheckDrag to Reset.
// Main thread.
class LDropTarget {
 public:
  LDropTarget(LWindow* window, uint32_t format) : window_(window), format_(format) {}
  virtual ~LDropTarget() = default;
  LDropTarget(const LDropTarget&) = delete;
  LDropTarget& operator=(const LDropTarget&) = delete;

  virtual bool AcceptsFlavor(uint32_t /*flavor*/) { return false; }
  virtual void OnDragOver(gfx::Point /*point*/) {}
  virtual void OnDragLeave() {}
  virtual void OnDrop(uint32_t /*flavor*/, const LDropData& /*data*/, gfx::Point /*point*/) {}

  // Whether the drag is accepted: the first flavour (items in order, each item's flavours in
  // order) that AcceptsFlavor takes, else promised files as the file flavour; then OnDragOver at
  // the drop point. A refused drag keeps no paths.
  bool CheckDrag(appkit::DraggingInfo& info);
  // Hands the accepted flavour's data (nothing when it cannot be read) or the file list to
  // OnDrop; always true.
  bool PerformDrop(appkit::DraggingInfo& info, appkit::View* view);
  // The pointer in the window view's coordinates, in device pixels; (0, 0) without a window.
  gfx::Point GetDropPoint(appkit::DraggingInfo& info) const;
  // Forgets the drag: pasteboard, flavour, item and paths.
  void Reset();

  // Fetches the files that a drag from another application promises (only drags carrying the
  // "com.apple.UXCollectionView.draggingitem" flavour) into a new folder of the temporary folder,
  // after asking the user where they go; the same drag asks once while its files exist.
  // kPromisedFilesReceived with the paths in `out`, kPromisedFilesCancelled when the user
  // cancelled (for the rest of that drag), kPromisedFilesFailed otherwise. Without `fetch` only
  // the first promised file's path is read. `view` owns the questions.
  static int GetPromisedFiles(appkit::DraggingInfo& info,
                              appkit::View* view,
                              bool fetch,
                              std::vector<std::string>* out);

  LWindow* Window() const { return window_; }
  uint32_t Format() const { return format_; }
  uint32_t AcceptedFlavor() const { return flavor_; }
  // 1-based; 0 when none.
  size_t AcceptedItemIndex() const { return itemIndex_; }
  const std::vector<std::string>& PromisedPaths() const { return paths_; }

 private:
  LWindow* window_;
  uint32_t format_;
  appkit::Pasteboard* pasteboard_ = nullptr;
  uint32_t flavor_ = 0;
  size_t itemIndex_ = 0;
  std::vector<std::string> paths_;
};
