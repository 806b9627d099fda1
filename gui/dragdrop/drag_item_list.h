#pragma once

#include <string>
#include <vector>

namespace appkit {
class DraggingInfo;
class View;
}  // namespace appkit

// The files of a drop, walked one by one: the current path and the ones after it. Main thread.
class LDragItemList {
 public:
  LDragItemList() { paths_.reserve(255); }
  explicit LDragItemList(std::vector<std::string> paths);

  // Collects the files of the dragged items: an item that promises files fetches them into a
  // folder (LDropTarget::GetPromisedFiles) and ends the walk, an item with a file URL adds its
  // path. The first path found becomes current.
  void Init(appkit::DraggingInfo& info, appkit::View* view);
  // Makes the next path current; false (and the current path kept) past the end.
  bool Next();

  // The current path; empty when there is none.
  const std::string& Current() const { return current_; }
  size_t Index() const { return index_; }
  size_t Count() const { return paths_.size(); }
  const std::vector<std::string>& Paths() const { return paths_; }

 private:
  void Start();

  std::string current_;
  size_t index_ = 0;
  std::vector<std::string> paths_;
};
