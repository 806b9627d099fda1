/*
 * Checks insertion order by flattening an in-order walk into key=value text, in which a node
 * without a value shows as a dash.
 */
#include "core/text/name_tree.h"

#include <gtest/gtest.h>

#include <string>

#include "tests/support/long_text_for_testing.h"

namespace {

using tarvel::test::LongText;

std::string InOrder(const NameTree& tree) {
  std::string walk;
  for (const StringTreeNode* n = tree.First(); n; n = StringTree::Next(n)) {
    walk += n->Key();
    walk += '=';
    walk += n->Value() ? n->Value() : "-";
    walk += ' ';
  }
  return walk;
}

TEST(NameTree, EqualNamesComeOutInTheOrderTheyWereAdded) {
  NameTree tree;
  tree.Add("b", LongText("1"));
  tree.Add("a", LongText("2"));
  tree.Add("b", LongText("3"));
  tree.Add("c", LongText("4"));
  tree.Add("b", LongText("5"));
  tree.Add(nullptr, LongText("6"));
  // The null name becomes an empty key and sorts first although it was added last; the b nodes
  // keep their order 1, 3, 5.
  EXPECT_EQ(InOrder(tree), "=6 a=2 b=1 b=3 b=5 c=4 ");
}

TEST(NameTree, InsertTakesAPreparedNode) {
  NameTree tree;
  tree.Add("x", LongText("first"));
  LPtr<StringTreeNode> node(new StringTreeNode);
  node->key.AssignCString("x");
  StringTreeNode* linked = tree.Insert(std::move(node));
  // The equal key went to the right, so the new node directly follows the first.
  EXPECT_EQ(StringTree::Next(tree.First()), linked);
  EXPECT_FALSE(tree.root->red);
  EXPECT_EQ(InOrder(tree), "x=first x=- ");
}

}  // namespace
