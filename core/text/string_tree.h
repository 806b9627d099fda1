#pragma once

#include <cstdint>

#include "core/text/long_string.h"
#include "core/text/pointers.h"

// One node of the text-keyed red-black trees (StringMap, NameTree). The node owns the copy of its
// key and its value string; the tree that links it owns the node.
struct StringTreeNode {
  LLongString key;
  LPtr<LLongString> value;  // may be null
  uint8_t red = 1;
  StringTreeNode* left = nullptr;
  StringTreeNode* right = nullptr;
  StringTreeNode* parent = nullptr;

  // The key text; a key that never held text reads as "".
  const char* Key() const { return key.c_str(); }
  // The value text, or null when the node has no value.
  const char* Value() const { return value ? value->c_str() : nullptr; }
};

// The red-black machinery shared by StringMap (unique keys) and NameTree (ordered multi-map): the
// root pointer, which is the whole tree, the rotations, the fix-up after linking a new red node,
// the in-order walk and destruction. The tree owns every node under `root`. Not thread-safe: the
// owner guards it.
class StringTree {
 public:
  StringTreeNode* root = nullptr;

  StringTree(const StringTree&) = delete;
  StringTree& operator=(const StringTree&) = delete;

  // Frees a subtree: children first, then the node's value, its key and the node itself.
  static void DestroyTree(StringTreeNode* node);
  // Frees every node and leaves the tree empty.
  void Clear();

  // Standard rotations; parent links and `root` stay correct.
  void RotateLeft(StringTreeNode* node);
  void RotateRight(StringTreeNode* node);
  // Restores the red-black rules after `node` was linked as a red leaf; the root ends black with
  // no parent.
  void Rebalance(StringTreeNode* node);

  // In-order walk: the node with the smallest key, and the node after `node` (null at the end).
  StringTreeNode* First() const;
  static StringTreeNode* Next(const StringTreeNode* node);

 protected:
  StringTree() = default;
  StringTree(StringTree&& other) noexcept;
  StringTree& operator=(StringTree&& other) noexcept;
  ~StringTree() { DestroyTree(root); }

  // Makes a red, unlinked node holding a copy of `key` (exact size) and the given value.
  static StringTreeNode* NewNode(const char* key, LPtr<LLongString> value);
  // Links a red leaf under `parent` (or as the root when parent is null) and rebalances.
  void LinkAndRebalance(StringTreeNode* parent, bool asLeft, StringTreeNode* node);
};
