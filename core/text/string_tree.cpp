/*
 * Keeps text-keyed nodes in a balanced binary tree. LinkAndRebalance attaches a red leaf where the
 * caller's search ended, and Rebalance then recolours and rotates upwards until no red node has a
 * red parent. Rotations keep the in-order sequence, on which First and Next rely. All of them work
 * through the parent links and the shared root.
 */
#include "core/text/string_tree.h"

#include <utility>

StringTree::StringTree(StringTree&& other) noexcept : root(std::exchange(other.root, nullptr)) {}

StringTree& StringTree::operator=(StringTree&& other) noexcept {
  // Without this test, self-assignment would free the nodes it is about to keep.
  if (this != &other) {
    DestroyTree(root);
    root = std::exchange(other.root, nullptr);
  }
  return *this;
}

// Recursive, but only as deep as the tree is high, which balancing keeps small.
void StringTree::DestroyTree(StringTreeNode* node) {
  if (!node)
    return;
  DestroyTree(node->left);
  DestroyTree(node->right);
  delete node;  // the value string goes first, then the key
}

void StringTree::Clear() {
  DestroyTree(root);
  // The destructor frees from root again, so it must not keep pointing at deleted nodes.
  root = nullptr;
}

void StringTree::RotateLeft(StringTreeNode* node) {
  // The right child must exist. It takes the place of node, and its left subtree, whose keys lie
  // between the two, moves under node.
  StringTreeNode* pivot = node->right;
  node->right = pivot->left;
  if (pivot->left)
    pivot->left->parent = node;
  pivot->parent = node->parent;
  if (!node->parent)
    root = pivot;
  else if (node == node->parent->left)
    node->parent->left = pivot;
  else
    node->parent->right = pivot;
  pivot->left = node;
  node->parent = pivot;
}

void StringTree::RotateRight(StringTreeNode* node) {
  StringTreeNode* pivot = node->left;
  node->left = pivot->right;
  if (pivot->right)
    pivot->right->parent = node;
  pivot->parent = node->parent;
  if (!node->parent)
    root = pivot;
  else if (node == node->parent->right)
    node->parent->right = pivot;
  else
    node->parent->left = pivot;
  pivot->right = node;
  node->parent = pivot;
}

void StringTree::Rebalance(StringTreeNode* node) {
  // On each pass node is red, and a red parent is the only rule that can be broken.
  while (node != root && node->parent->red) {
    StringTreeNode* parent = node->parent;
    StringTreeNode* grand = parent->parent;
    if (!grand)
      break;  // a red root: colouring it black below is all that is needed
    if (parent == grand->left) {
      StringTreeNode* uncle = grand->right;
      // Recolouring keeps the black count of every path, but grand is now red and may clash with
      // its own parent, so the check moves up two levels.
      if (uncle && uncle->red) {
        parent->red = 0;
        uncle->red = 0;
        grand->red = 1;
        node = grand;
        continue;
      }
      // For c, a, b added in that order, b is inner: rotating a left puts b above it, then
      // rotating c right makes b the top, with a and c below.
      if (node == parent->right) {  // inner grandchild: turn it into the outer one
        node = parent;
        RotateLeft(node);
        parent = node->parent;
      }
      parent->red = 0;
      grand->red = 1;
      RotateRight(grand);
    } else {
      // The mirror image of the branch above.
      StringTreeNode* uncle = grand->left;
      if (uncle && uncle->red) {
        parent->red = 0;
        uncle->red = 0;
        grand->red = 1;
        node = grand;
        continue;
      }
      if (node == parent->left) {
        node = parent;
        RotateRight(node);
        parent = node->parent;
      }
      parent->red = 0;
      grand->red = 1;
      RotateLeft(grand);
    }
  }
  // A first node arrives red and skips the loop, so it turns black here.
  root->red = 0;
  root->parent = nullptr;
}

StringTreeNode* StringTree::First() const {
  StringTreeNode* node = root;
  if (!node)
    return nullptr;
  while (node->left)
    node = node->left;
  return node;
}

StringTreeNode* StringTree::Next(const StringTreeNode* node) {
  if (node->right) {
    StringTreeNode* next = node->right;
    while (next->left)
      next = next->left;
    return next;
  }
  // Coming up from a right child means that the parent was already visited; from the last node the
  // climb ends at null.
  while (node->parent && node == node->parent->right)
    node = node->parent;
  return node->parent;
}

StringTreeNode* StringTree::NewNode(const char* key, LPtr<LLongString> value) {
  StringTreeNode* node = new StringTreeNode;
  node->key = LLongString(key ? key : "");  // exact size: capacity = length + 1
  node->value = std::move(value);
  return node;
}

void StringTree::LinkAndRebalance(StringTreeNode* parent, bool asLeft, StringTreeNode* node) {
  node->red = 1;
  node->left = nullptr;
  node->right = nullptr;
  // The node must be fully linked, root included, before Rebalance, which reads both.
  node->parent = parent;
  if (!parent)
    root = node;
  else if (asLeft)
    parent->left = node;
  else
    parent->right = node;
  Rebalance(node);
}
