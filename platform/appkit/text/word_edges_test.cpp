#include "platform/appkit/text/word_edges.h"

#include <gtest/gtest.h>

namespace appkit {
namespace {

// The single-line fields find words as the text view does: the underscore joins a word, a
// no-break space or a general punctuation mark ends one, other letters beyond ASCII belong to it.
TEST(WordEdgesTest, WordsAreTheTextViewsWords) {
  struct Case {
    std::string text;
    size_t from, next, previous;
  };
  const Case cases[] = {
      {"snake_case word", 0, 10, 0}, {"snake_case word", 15, 15, 11}, {"a\u00A0b", 0, 1, 0},
      {"a\u00A0b", 4, 4, 3},         {"one\u2014two", 0, 3, 0},       {"caf\u00E9 ok", 0, 5, 0},
      {"caf\u00E9 ok", 5, 8, 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.next, NextWordEdge(c.text, c.from)) << c.text << " from " << c.from;
    EXPECT_EQ(c.previous, PreviousWordEdge(c.text, c.from)) << c.text << " from " << c.from;
  }
}

}  // namespace
}  // namespace appkit
