/*
 * Checks lookup and replacement in the map. The replacement test records the whole tree before and
 * after, because storing under an existing key must change the value and nothing else.
 */
#include "core/text/string_map.h"

#include <gtest/gtest.h>

#include <vector>

#include "tests/support/long_text_for_testing.h"

namespace {

using tarvel::test::LongText;

// One node's address, links and colour, so that comparing two lists reveals a rotation, a
// recolouring or a reallocated node.
struct Shape {
  const StringTreeNode* node;
  const StringTreeNode* left;
  const StringTreeNode* right;
  const StringTreeNode* parent;
  uint8_t red;
  bool operator==(const Shape&) const = default;
};

std::vector<Shape> ShapeOf(const StringMap& map) {
  std::vector<Shape> shape;
  for (const StringTreeNode* n = map.First(); n; n = StringTree::Next(n))
    shape.push_back({n, n->left, n->right, n->parent, n->red});
  return shape;
}

TEST(StringMap, FindsEveryKeyAndOnlyThose) {
  StringMap map;
  EXPECT_EQ(map.Find("a"), nullptr);
  const char* keys[] = {"delta", "alpha", "echo", "bravo", "charlie", ""};
  for (const char* key : keys)
    map.Insert(key, LongText(key));
  for (const char* key : keys) {
    const StringTreeNode* node = map.Find(key);
    ASSERT_NE(node, nullptr) << key;
    EXPECT_STREQ(node->Key(), key);
    EXPECT_STREQ(node->Value(), key);
  }
  // A prefix of a stored key must not match it.
  EXPECT_EQ(map.Find("alph"), nullptr);
  EXPECT_EQ(map.Find("zulu"), nullptr);
  // A null key is the empty key.
  EXPECT_EQ(map.Find(nullptr), map.Find(""));
  const StringTreeNode* alpha = map.Find("alpha");
  EXPECT_EQ(alpha->key.capacity, alpha->key.length + 1);  // exact-size key copy
}

TEST(StringMap, InsertingAnExistingKeyReplacesTheValueAndKeepsTheNode) {
  StringMap map;
  // Enough keys to mix the colours: adding "a" last finds "c" and "h" red, turns both black and
  // makes "f" red.
  const char* keys[] = {"m", "f", "t", "c", "h", "p", "w", "a"};
  for (const char* key : keys)
    map.Insert(key, LongText("old"));
  StringTreeNode* node = map.Find("h");
  std::vector<Shape> before = ShapeOf(map);

  EXPECT_EQ(map.Insert("h", LongText("new")), node);
  EXPECT_EQ(map.Find("h"), node);
  EXPECT_STREQ(node->Value(), "new");
  EXPECT_EQ(ShapeOf(map), before);

  // A null value is allowed, and is replaced like any other.
  map.Insert("h", LPtr<LLongString>());
  // The pointer taken before the replacements is still good, since the node itself stays.
  EXPECT_EQ(node->Value(), nullptr);
  map.Insert("h", LongText("again"));
  EXPECT_STREQ(node->Value(), "again");
  EXPECT_EQ(ShapeOf(map), before);
}

}  // namespace
