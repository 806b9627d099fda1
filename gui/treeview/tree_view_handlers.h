#pragma once

namespace appkit {
class TreeNode;
}

// The caller's object told of finished label edits in a tree view (main thread). The manager
// does not keep the new text: the handler decides what becomes of it.
class LTreeViewLabelEditHandler {
 public:
  virtual ~LTreeViewLabelEditHandler() = default;
  // The label of `item` was edited to `text` (UTF-8) in the tree view with this control id.
  virtual void OnLabelEdited(int controlId, appkit::TreeNode* item, const char* text) = 0;
};

// The caller's object for dragging tree items: while one is set on the manager, items can be
// dragged out of the view. The manager asks nothing of it.
class LTreeViewDragHandler {
 public:
  virtual ~LTreeViewDragHandler() = default;
};
