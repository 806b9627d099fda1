#include "core/text/string_tree.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "core/text/name_tree.h"
#include "core/text/string_map.h"

#include "tests/support/long_text_for_testing.h"

namespace {

using tarvel::test::LongText;

// Walks a subtree checking parent links and that no red node has a red child. Returns the number
// of black nodes on every path down to a leaf, or -1 when two paths differ.
int BlackHeight(const StringTreeNode* node, const StringTreeNode* parent) {
  if (!node)
    return 1;
  EXPECT_EQ(node->parent, parent) << "key " << node->Key();
  if (node->red) {
    EXPECT_FALSE(node->left && node->left->red) << "red under red at " << node->Key();
    EXPECT_FALSE(node->right && node->right->red) << "red under red at " << node->Key();
  }
  int left = BlackHeight(node->left, node);
  int right = BlackHeight(node->right, node);
  EXPECT_EQ(left, right) << "black heights differ under " << node->Key();
  if (left < 0 || left != right)
    return -1;
  return left + (node->red ? 0 : 1);
}

// Checks every red-black rule and the key order of the in-order walk; returns the node count.
size_t CheckTree(const StringTree& tree, bool uniqueKeys) {
  if (!tree.root)
    return 0;
  EXPECT_FALSE(tree.root->red);
  EXPECT_GT(BlackHeight(tree.root, nullptr), 0);
  size_t count = 0;
  const StringTreeNode* previous = nullptr;
  for (const StringTreeNode* node = tree.First(); node; node = StringTree::Next(node)) {
    if (previous) {
      int order = strcmp(previous->Key(), node->Key());
      if (uniqueKeys) {
        EXPECT_LT(order, 0) << previous->Key() << " before " << node->Key();
      } else {
        EXPECT_LE(order, 0) << previous->Key() << " before " << node->Key();
      }
    }
    previous = node;
    ++count;
  }
  return count;
}

// Keys in a scrambled but repeatable order (multiplying by a unit modulo a prime).
std::string ScrambledKey(int i, int modulo) {
  char key[32];
  snprintf(key, sizeof key, "key%05d", (i * 7919) % modulo);
  return key;
}

TEST(StringTree, MapStaysBalancedUnderManyInserts) {
  constexpr int kCount = 1009;  // prime, so the scrambled keys are all distinct
  StringMap scrambled;
  StringMap ascending;
  for (int i = 0; i < kCount; ++i) {
    scrambled.Insert(ScrambledKey(i, kCount).c_str(), LongText("v"));
    char key[32];
    snprintf(key, sizeof key, "key%05d", i);
    ascending.Insert(key, LongText("v"));
    if (i % 50 == 0 || i == kCount - 1) {
      ASSERT_EQ(CheckTree(scrambled, true), static_cast<size_t>(i + 1));
      ASSERT_EQ(CheckTree(ascending, true), static_cast<size_t>(i + 1));
    }
  }
}

TEST(StringTree, NameTreeStaysBalancedAndKeepsEqualKeysInOrder) {
  constexpr int kCount = 1000;
  constexpr int kDistinctKeys = 23;
  NameTree tree;
  for (int i = 0; i < kCount; ++i) {
    tree.Add(ScrambledKey(i, kDistinctKeys).c_str(), LongText(std::to_string(i).c_str()));
    if (i % 50 == 0) {
      ASSERT_EQ(CheckTree(tree, false), static_cast<size_t>(i + 1));
    }
  }
  ASSERT_EQ(CheckTree(tree, false), static_cast<size_t>(kCount));
  // Within a run of equal keys, the values (insertion indices) rise.
  const StringTreeNode* previous = nullptr;
  for (const StringTreeNode* node = tree.First(); node; node = StringTree::Next(node)) {
    if (previous && strcmp(previous->Key(), node->Key()) == 0) {
      EXPECT_LT(atoi(previous->Value()), atoi(node->Value())) << node->Key();
    }
    previous = node;
  }
}

TEST(StringTree, ClearAndMoveLeaveNoNodesBehind) {
  StringMap map;
  for (int i = 0; i < 20; ++i)
    map.Insert(ScrambledKey(i, 23).c_str(), LongText("value"));
  StringMap moved(std::move(map));
  EXPECT_EQ(map.root, nullptr);
  EXPECT_EQ(CheckTree(moved, true), 20u);
  moved.Clear();
  EXPECT_EQ(moved.root, nullptr);
  EXPECT_EQ(moved.First(), nullptr);
}

}  // namespace
