/*
 * Runs both escapers over one table of inputs, then checks appending, null arguments and
 * truncation. The growing string is terminated before it is read, because PushChar leaves no NUL.
 */
#include "core/text/json_escape.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(JsonEscape, EscapesQuotesBackslashesAndControlBytes) {
  struct {
    const char* text;
    const char* expected;
  } const cases[] = {
      {"plain / text", "plain / text"},
      {"say \"hi\"\\", "say \\\"hi\\\"\\\\"},
      {"\x01\x07\x08\x09\x0a\x0b\x0c\x0d\x0e\x1f",
       "\\u0001\\u0007\\b\\t\\n\\u000B\\f\\r\\u000E\\u001F"},
      {"\x7f\xc3\xa9\xff", "\x7f\xc3\xa9\xff"},
      {"", ""},
  };
  for (const auto& c : cases) {
    LLongString grown;
    AppendJsonEscaped(&grown, c.text);
    grown.Terminate();
    EXPECT_STREQ(grown.c_str(), c.expected);

    char buffer[128];
    // The limit is one below the array size, and the result is read by length, so no NUL is
    // needed.
    BoundedText bounded{buffer, 0, sizeof(buffer) - 1};
    AppendJsonEscapedBounded(&bounded, c.text);
    EXPECT_EQ(std::string(buffer, bounded.length), c.expected);
  }
}

TEST(JsonEscape, AppendsAfterExistingTextAndIgnoresNull) {
  LLongString s("x=");
  AppendJsonEscaped(&s, "\"");
  AppendJsonEscaped(&s, nullptr);
  AppendJsonEscaped(nullptr, "ignored");
  s.Terminate();
  EXPECT_STREQ(s.c_str(), "x=\\\"");
}

TEST(JsonEscape, BoundedFormCutsAnEscapeAtTheLimit) {
  // The filler shows any write past the limit of 3; the NUL at index 7 ends the text.
  char buffer[8] = "#######";
  BoundedText target{buffer, 0, 3};
  AppendJsonEscapedBounded(&target, "a\x1f");
  EXPECT_EQ(target.length, 3u);
  EXPECT_EQ(std::string(buffer), "a\\u####");
}

}  // namespace
