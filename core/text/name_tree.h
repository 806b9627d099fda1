#pragma once

#include "core/text/long_string.h"
#include "core/text/pointers.h"
#include "core/text/string_tree.h"

// An ordered multi-map from names to text: a red-black tree like StringMap, but equal names are
// allowed and an in-order walk returns them in the order they were added. The tree owns its nodes.
// Not thread-safe: the owner guards it.
class NameTree : public StringTree {
 public:
  NameTree() = default;
  NameTree(NameTree&&) noexcept = default;
  NameTree& operator=(NameTree&&) noexcept = default;

  // Makes a node holding a copy of `name` (null reads as "") and `value`, and inserts it.
  StringTreeNode* Add(const char* name, LPtr<LLongString> value);
  // Links `node` after every node whose key is equal or smaller, then rebalances. Returns the
  // node, now owned by the tree.
  StringTreeNode* Insert(LPtr<StringTreeNode> node);
};
