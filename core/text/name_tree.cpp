/*
 * Finds a free child place by walking down from the root in strcmp order, then has
 * LinkAndRebalance attach the node there.
 */
#include "core/text/name_tree.h"

#include <cstring>
#include <utility>

StringTreeNode* NameTree::Add(const char* name, LPtr<LLongString> value) {
  return Insert(LPtr<StringTreeNode>(NewNode(name, std::move(value))));
}

StringTreeNode* NameTree::Insert(LPtr<StringTreeNode> owned) {
  StringTreeNode* node = owned.Detach();
  const char* key = node->Key();
  StringTreeNode* parent = nullptr;
  bool asLeft = false;
  for (StringTreeNode* walk = root; walk;) {
    // When the walk ends, parent and asLeft name the free place; an empty tree leaves parent null.
    parent = walk;
    asLeft = strcmp(walk->Key(), key) > 0;  // equal keys go right: after the existing ones
    walk = asLeft ? walk->left : walk->right;
  }
  LinkAndRebalance(parent, asLeft, node);
  return node;
}
