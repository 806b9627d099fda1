/*
 * Checks path lookups over a parsed JSON tree that keeps raw text. Each test parses one text into
 * a tree, then asks for values by path and compares the bytes that come back, including for
 * missing paths, broken texts and very deep nesting. Lookups append to an output that the caller
 * owns, so some tests start from a filled or a bounded one.
 */
#include "core/json/json_node_tree.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// A parsed tree and its path queries.
class Tree {
 public:
  // Nothing checks how the parse went: a broken text still gives a Tree, holding whatever was read
  // before the break.
  explicit Tree(const std::string& text) : text_(text) {
    JsonNodeReader reader;
    reader.cursor = text_.c_str();
    JsonNodeTree::ParseObject(&reader, &root);
  }
  // The raw value at `path`, or "<missing>".
  std::string At(const char* path) const {
    LLongString out;
    if (!ParseBracketPath(&root, path, &out))
      return "<missing>";
    return out.c_str();
  }

  JsonNodeObject root;

 private:
  std::string text_;
};

TEST(JsonNodeTree, PathsReachMembersObjectsAndObjectElements) {
  const Tree tree(
      "{\"t\": \"a\\\"b\", \"n\": 42, \"o\": {\"k\": \"v\"},\n"
      " \"l\": [{\"x\": 1}, {\"x\": 2}], \"m\": [ [1, 2], [3] ], \"last\": 7\n}");
  // Values come back as written: the escape in "t" stays undecoded, and "m" gives the text between
  // its outer brackets. "l" is found but has no text of its own, which differs from "<missing>".
  const struct {
    const char* path;
    const char* value;
  } cases[] = {
      {"l[1]/x", "2"},
      {"l[0]/x", "1"},
      {"o/k", "v"},
      {"n", "42"},
      {"t", "a\\\"b"},
      {"m", "[1, 2], [3] "},
      {"last", "7"},
      {"l[2]/x", "<missing>"},
      {"l[-1]/x", "<missing>"},
      {"o/z", "<missing>"},
      {"n/k", "<missing>"},
      {"l", ""},
      {"l[99999999999999999999]/x", "<missing>"},
      {"zz", "<missing>"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(c.value, tree.At(c.path));
  }
}

TEST(JsonNodeTree, ArraysOfOtherElementsAreSkippedSoLaterMembersStay) {
  const Tree tree(
      "{\"nums\": [1, 2.5, true, \"s]\", [3, {\"y\": 1}]], \"after\": \"yes\","
      " \"objs\": [\"q\", {\"z\": \"w\"}]}");
  EXPECT_EQ("yes", tree.At("after"));
  EXPECT_EQ("w", tree.At("objs[0]/z"));  // only object elements are counted
}

TEST(JsonNodeTree, MissingPathLeavesTheOutputUntouched) {
  const Tree tree("{\"a\": \"value\"}");
  LLongString out("kept");
  // A failed lookup must not even grow the buffer, hence the check on capacity as well as on text.
  const uint64_t capacity = out.capacity;
  EXPECT_FALSE(ParseBracketPath(&tree.root, "b", &out));
  EXPECT_STREQ("kept", out.c_str());
  EXPECT_EQ(capacity, out.capacity);

  EXPECT_TRUE(ParseBracketPath(&tree.root, "a", &out));
  EXPECT_STREQ("keptvalue", out.c_str());

  LLongString empty;  // no buffer yet: grown to the value's size first
  EXPECT_TRUE(ParseBracketPath(&tree.root, "a", &empty));
  EXPECT_STREQ("value", empty.c_str());
  // Five characters of "value" plus the terminator.
  EXPECT_EQ(6u, empty.capacity);
}

TEST(JsonNodeTree, BoundedOutputKeepsWhatFits) {
  const Tree tree("{\"a\": \"abcdef\"}");
  char buffer[8] = {};
  BoundedText out{buffer, 0, 4};
  EXPECT_TRUE(ParseBracketPathVariant(&tree.root, "a", &out));
  // The value has six characters and the limit is 4, so "abcd" remains and the call still counts
  // as a success.
  EXPECT_EQ(4u, out.length);
  EXPECT_EQ("abcd", std::string(buffer, out.length));
  EXPECT_FALSE(ParseBracketPathVariant(&tree.root, "b", &out));
}

TEST(JsonNodeTree, DeepNestingCutsTheTreeAndKeepsWhatCameBefore) {
  std::string text = "{\"a\": \"1\", \"d\": ";
  // Each round opens an object and an array, so the text nests 200000 containers and closes none.
  for (int i = 0; i < 100000; ++i)
    text += "{\"d\": [";
  const Tree tree(text);
  EXPECT_EQ("1", tree.At("a"));
  EXPECT_EQ("", tree.At("d/d[0]/d[0]/d"));
}

TEST(JsonNodeTree, StopsAtTheEndOfBrokenTexts) {
  for (const char* text : {"", "{", "{\"", "{\"a", "{\"a\":", "{\"a\": \"x", "{\"a\": [",
                           "{\"a\": [[", "{\"\": 1}", "no object"}) {
    SCOPED_TRACE(text);
    const Tree tree(text);
    EXPECT_EQ("<missing>", tree.At("b"));
  }
  EXPECT_EQ("x", Tree("{\"a\": \"x").At("a"));
}

}  // namespace
