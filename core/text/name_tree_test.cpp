#include "core/text/name_tree.h"

#include <gtest/gtest.h>

#include <string>

namespace {

LPtr<LLongString> Text(const char* text) {
  return LPtr<LLongString>(new LLongString(text));
}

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
  tree.Add("b", Text("1"));
  tree.Add("a", Text("2"));
  tree.Add("b", Text("3"));
  tree.Add("c", Text("4"));
  tree.Add("b", Text("5"));
  tree.Add(nullptr, Text("6"));
  EXPECT_EQ(InOrder(tree), "=6 a=2 b=1 b=3 b=5 c=4 ");
}

TEST(NameTree, InsertTakesAPreparedNode) {
  NameTree tree;
  tree.Add("x", Text("first"));
  LPtr<StringTreeNode> node(new StringTreeNode);
  node->key.AssignCString("x");
  StringTreeNode* linked = tree.Insert(std::move(node));
  EXPECT_EQ(StringTree::Next(tree.First()), linked);
  EXPECT_FALSE(tree.root->red);
  EXPECT_EQ(InOrder(tree), "x=first x=- ");
}

}  // namespace
