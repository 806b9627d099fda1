/*
 * Stores and finds values in a tree ordered by strcmp. Insert and Find walk down by the same
 * comparison, and only a key not yet present gets a new node, which is then linked and rebalanced.
 */
#include "core/text/string_map.h"

#include <cstring>
#include <utility>

StringTreeNode* StringMap::Insert(const char* key, LPtr<LLongString> value) {
  if (!key)
    key = "";
  StringTreeNode* parent = nullptr;
  bool asLeft = false;
  for (StringTreeNode* node = root; node;) {
    int order = strcmp(node->Key(), key);
    if (order == 0) {
      node->value = std::move(value);  // frees the old value
      return node;
    }
    // Remembers where the walk fell off the tree; in an empty tree parent stays null and the new
    // node becomes the root.
    parent = node;
    asLeft = order > 0;
    node = asLeft ? node->left : node->right;
  }
  StringTreeNode* node = NewNode(key, std::move(value));
  LinkAndRebalance(parent, asLeft, node);
  return node;
}

StringTreeNode* StringMap::Find(const char* key) const {
  if (!key)
    key = "";
  StringTreeNode* node = root;
  while (node) {
    int order = strcmp(node->Key(), key);
    if (order == 0)
      return node;
    node = order < 0 ? node->right : node->left;
  }
  return nullptr;
}
