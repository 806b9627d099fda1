#pragma once

#include <cstddef>
#include <memory>
#include <vector>

#include "platform/appkit/sort_descriptor.h"

namespace appkit {

// The path from the root to a node: the child index at each level.
using IndexPath = std::vector<size_t>;

// A node of a tree of represented objects (the rows of an outline view): it owns its object and
// its children; the parent link is a plain pointer. A node has one parent: adding it to another
// node takes it from the first. Made with std::make_shared (children hold shared pointers). Main
// thread.
class TreeNode : public std::enable_shared_from_this<TreeNode> {
 public:
  explicit TreeNode(std::shared_ptr<KeyValueCoding> representedObject = nullptr);
  ~TreeNode();
  TreeNode(const TreeNode&) = delete;
  TreeNode& operator=(const TreeNode&) = delete;

  static std::shared_ptr<TreeNode> Make(std::shared_ptr<KeyValueCoding> representedObject);

  KeyValueCoding* RepresentedObject() const { return object_.get(); }
  const std::shared_ptr<KeyValueCoding>& SharedRepresentedObject() const { return object_; }
  TreeNode* ParentNode() const { return parent_; }
  const std::vector<std::shared_ptr<TreeNode>>& ChildNodes() const { return children_; }
  bool IsLeaf() const { return children_.empty(); }

  // --- The mutable children. Indexes out of range are a programming error (checked).
  void InsertChild(std::shared_ptr<TreeNode> child, size_t index);
  void AppendChild(std::shared_ptr<TreeNode> child);
  void RemoveChildAtIndex(size_t index);
  void RemoveAllChildren();
  // The index of a direct child; -1 when `child` is not one.
  int IndexOfChild(const TreeNode* child) const;

  // The path from the root of this node's tree (empty for the root itself).
  IndexPath GetIndexPath() const;
  // The node at the path below this one; null when the path leaves the tree.
  TreeNode* DescendantNodeAtIndexPath(const IndexPath& path);

  // Sorts the children by the descriptors (stable: equal children keep their order), and with
  // `recursively` every descendant's children too.
  void SortWithSortDescriptors(const SortDescriptors& descriptors, bool recursively);

 private:
  std::shared_ptr<KeyValueCoding> object_;
  TreeNode* parent_ = nullptr;
  std::vector<std::shared_ptr<TreeNode>> children_;
};

}  // namespace appkit
