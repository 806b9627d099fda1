/*
 * Checks the tree's links and its sorting on small trees of rows that answer two keys. The first
 * test moves nodes between parents and follows their index paths. The second runs a table of
 * descriptor lists, each on a freshly built tree, and compares the names at two levels to see both
 * the order and whether the sort went down.
 */
#include "platform/appkit/tree_node.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace appkit {
namespace {

// A row object with a name and a number, read by the keys "name" and "number".
class TreeTestRow : public KeyValueCoding {
 public:
  TreeTestRow(std::string name, std::string number)
      : name_(std::move(name)), number_(std::move(number)) {}
  KeyValue ValueForKey(const std::string& key) const override {
    if (key == "name")
      return KeyValue{name_, this};
    if (key == "number")
      return KeyValue{number_, this};
    // Any other key gives an empty value; the sort cases with the key "none" rely on this to make
    // all rows equal.
    return KeyValue();
  }

 private:
  std::string name_;
  std::string number_;
};

// A node left without a number must not be sorted with byNumber below, as std::stoi throws on an
// empty text.
std::shared_ptr<TreeNode> TreeTestNode(const std::string& name, const std::string& number = "") {
  return TreeNode::Make(std::make_shared<TreeTestRow>(name, number));
}

// Every child needs a represented object here, since it is read without a null check; the root
// made with a null object is never passed as a child.
std::vector<std::string> ChildNames(const TreeNode& node) {
  std::vector<std::string> names;
  for (const auto& child : node.ChildNodes())
    names.push_back(child->RepresentedObject()->ValueForKey("name").text);
  return names;
}

TEST(TreeNodeTest, ChildrenKeepOneParentAndIndexPathsFindThem) {
  auto root = TreeNode::Make(nullptr);
  auto a = TreeTestNode("a"), b = TreeTestNode("b"), c = TreeTestNode("c");
  root->AppendChild(a);
  root->AppendChild(b);
  b->InsertChild(c, 0);
  EXPECT_EQ(c->ParentNode(), b.get());
  // b is the root's second child and c is b's first, hence 1 and then 0.
  EXPECT_EQ(c->GetIndexPath(), (IndexPath{1, 0}));
  EXPECT_EQ(root->DescendantNodeAtIndexPath({1, 0}), c.get());
  EXPECT_EQ(root->DescendantNodeAtIndexPath({1, 1}), nullptr);
  EXPECT_EQ(root->DescendantNodeAtIndexPath({}), root.get());

  // Adding a node elsewhere takes it from its parent; moving within one parent keeps one copy.
  a->AppendChild(c);
  // b is a leaf again because inserting c under a erased it from b's list.
  EXPECT_TRUE(b->IsLeaf());
  EXPECT_EQ(c->GetIndexPath(), (IndexPath{0, 0}));
  root->AppendChild(a);
  EXPECT_EQ(ChildNames(*root), (std::vector<std::string>{"b", "a"}));
  EXPECT_EQ(root->IndexOfChild(c.get()), -1);

  root->RemoveChildAtIndex(1);
  EXPECT_EQ(a->ParentNode(), nullptr);
  EXPECT_EQ(a->GetIndexPath(), IndexPath{});
  root->RemoveAllChildren();
  EXPECT_EQ(b->ParentNode(), nullptr);
  EXPECT_TRUE(root->IsLeaf());
}

TEST(TreeNodeTest, SortingReadsTheKeyThroughTheRowAndAppliesTheDirection) {
  // Compares the texts as numbers, so that 9 sorts before 10.
  const KeyValueComparator byNumber = [](const KeyValue& a, const KeyValue& b) {
    // Only the sign counts: 9 - 10 is -1, so 9 comes first, whereas as text "10" would. The
    // numbers are small enough for the difference not to overflow.
    return std::stoi(a.text) - std::stoi(b.text);
  };
  struct Case {
    const char* name;
    SortDescriptors descriptors;
    bool recursively;
    // The expected names of the root's children and of the children of "c", in order.
    std::vector<std::string> top, nested;
  };
  const Case cases[] = {
      {"bytes of the texts", {SortDescriptor("name", true)}, true, {"B", "a", "c"}, {"x", "y"}},
      {"descending", {SortDescriptor("name", false)}, true, {"c", "a", "B"}, {"y", "x"}},
      {"comparator", {SortDescriptor("number", true, byNumber)}, true, {"a", "B", "c"}, {"x", "y"}},
      {"comparator reversed",
       {SortDescriptor("number", true, byNumber).ReversedSortDescriptor()},
       true,
       {"c", "B", "a"},
       {"y", "x"}},
      // Equal under the first descriptor: the second decides.
      {"second key",
       {SortDescriptor("none", true), SortDescriptor("name", true)},
       false,
       {"B", "a", "c"},
       {"y", "x"}},
      // No key of the row: all equal, the order stays.
      {"stable", {SortDescriptor("none", true)}, true, {"c", "a", "B"}, {"y", "x"}},
  };
  // Sorting changes the tree in place, so each case builds its own.
  for (const Case& c : cases) {
    auto root = TreeNode::Make(nullptr);
    root->AppendChild(TreeTestNode("c", "10"));
    root->AppendChild(TreeTestNode("a", "2"));
    root->AppendChild(TreeTestNode("B", "9"));
    root->ChildNodes()[0]->AppendChild(TreeTestNode("y", "7"));
    root->ChildNodes()[0]->AppendChild(TreeTestNode("x", "3"));
    // Fetched before the sort, while "c" is still at index 0; afterwards another node may be
    // there. The root keeps the node alive, so the plain pointer stays valid.
    TreeNode* parent = root->ChildNodes()[0].get();
    root->SortWithSortDescriptors(c.descriptors, c.recursively);
    EXPECT_EQ(ChildNames(*root), c.top) << c.name;
    // Without recursion these stay as they were added, y before x.
    EXPECT_EQ(ChildNames(*parent), c.nested) << c.name;
  }
}

}  // namespace
}  // namespace appkit
