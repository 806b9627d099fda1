/*
 * Keeps the two directions of a tree in step: a parent owns its children through shared pointers,
 * and each child points back with a plain pointer. Whatever changes children_ must also set or
 * clear parent_, because index paths are found by climbing those back links. Sorting only reorders
 * a list, so the links stay valid but index paths taken earlier may lead to other nodes.
 */
#include "platform/appkit/tree_node.h"

#include <algorithm>

#include "platform/check/check.h"

namespace appkit {

TreeNode::TreeNode(std::shared_ptr<KeyValueCoding> representedObject)
    : object_(std::move(representedObject)) {}

TreeNode::~TreeNode() {
  // Children can outlive this node when someone else shares them; their back links would then
  // dangle.
  for (const auto& child : children_)
    child->parent_ = nullptr;
}

std::shared_ptr<TreeNode> TreeNode::Make(std::shared_ptr<KeyValueCoding> representedObject) {
  return std::make_shared<TreeNode>(std::move(representedObject));
}

void TreeNode::InsertChild(std::shared_ptr<TreeNode> child, size_t index) {
  TARVEL_CHECK(child != nullptr && child.get() != this);
  // The by-value `child` keeps the node alive while the old parent's list lets go of it.
  if (TreeNode* old = child->parent_) {
    const int at = old->IndexOfChild(child.get());
    old->children_.erase(old->children_.begin() + at);
    if (old == this && static_cast<size_t>(at) < index)
      --index;
  }
  TARVEL_CHECK(index <= children_.size());
  child->parent_ = this;
  children_.insert(children_.begin() + static_cast<std::ptrdiff_t>(index), std::move(child));
}

void TreeNode::AppendChild(std::shared_ptr<TreeNode> child) {
  const size_t end = children_.size() - (child && child->parent_ == this ? 1 : 0);
  InsertChild(std::move(child), end);
}

void TreeNode::RemoveChildAtIndex(size_t index) {
  TARVEL_CHECK(index < children_.size());
  // The link is cleared first, as erasing may destroy the child.
  children_[index]->parent_ = nullptr;
  children_.erase(children_.begin() + static_cast<std::ptrdiff_t>(index));
}

void TreeNode::RemoveAllChildren() {
  for (const auto& child : children_)
    child->parent_ = nullptr;
  children_.clear();
}

int TreeNode::IndexOfChild(const TreeNode* child) const {
  for (size_t i = 0; i < children_.size(); ++i) {
    if (children_[i].get() == child)
      return static_cast<int>(i);
  }
  return -1;
}

IndexPath TreeNode::GetIndexPath() const {
  IndexPath path;
  // Climbs to the root, so the indexes come deepest first and are reversed below: 0, then 1
  // becomes {1, 0}. Each level costs a search through the siblings.
  for (const TreeNode* node = this; node->parent_; node = node->parent_)
    path.push_back(static_cast<size_t>(node->parent_->IndexOfChild(node)));
  std::reverse(path.begin(), path.end());
  return path;
}

TreeNode* TreeNode::DescendantNodeAtIndexPath(const IndexPath& path) {
  TreeNode* node = this;
  for (size_t index : path) {
    if (index >= node->children_.size())
      return nullptr;
    node = node->children_[index].get();
  }
  return node;
}

void TreeNode::SortWithSortDescriptors(const SortDescriptors& descriptors, bool recursively) {
  // Two nodes without an object compare as equal, which keeps the ordering consistent and their
  // order unchanged.
  std::stable_sort(
      children_.begin(), children_.end(),
      [&descriptors](const std::shared_ptr<TreeNode>& a, const std::shared_ptr<TreeNode>& b) {
        // Nodes without an object sort first.
        if (!a->object_ || !b->object_)
          return !a->object_ && b->object_;
        return CompareObjects(descriptors, *a->object_, *b->object_) < 0;
      });
  if (recursively) {
    for (const auto& child : children_)
      child->SortWithSortDescriptors(descriptors, true);
  }
}

}  // namespace appkit
