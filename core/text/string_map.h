#pragma once

#include "core/text/long_string.h"
#include "core/text/pointers.h"
#include "core/text/string_tree.h"

// A map from text to text, kept sorted by strcmp of the keys as a red-black tree; keys are unique.
// The map is only its root pointer and owns every node, key copy and value string. Used for
// parameter and attribute maps. Not thread-safe: the owner guards it.
class StringMap : public StringTree {
 public:
  StringMap() = default;
  StringMap(StringMap&&) noexcept = default;
  StringMap& operator=(StringMap&&) noexcept = default;

  // Stores `value` under `key` (null reads as ""). An existing key keeps its node: its old value
  // is freed and replaced, and the tree is not touched. Returns the node that holds the key.
  StringTreeNode* Insert(const char* key, LPtr<LLongString> value);
  // The node whose key equals `key`, or null.
  StringTreeNode* Find(const char* key) const;
};
