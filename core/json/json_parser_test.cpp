/*
 * Runs the typed JSON parser on short texts and checks the tree it builds, the result code and the
 * exact report. Most tests go through one helper, which parses with a wait object that records
 * messages and practically never cancels; the cancel test sets up its own with a small count.
 * Result codes are written as plain numbers: 0 done, 1 cancelled, 2 failed. The last test leaves
 * the parser out and moves elements in and out of a value directly.
 */
#include "core/json/json_parser.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>

#include "tests/support/recording_wait_for_testing.h"

namespace {

// Answers "cancelled" from the n-th question on.
class CancelAfter : public RecordingWaitForTesting {
 public:
  explicit CancelAfter(int questions) : left_(questions) {}
  // With 3 the counter goes to 2, 1 and 0, and the fourth question is the first to get true.
  bool IsCancelled() override { return --left_ < 0; }

 private:
  int left_;
};

struct Parsed {
  int result;
  std::string report;
};

Parsed ParseText(const std::string& text, JsonValue* root) {
  CancelAfter wait(INT_MAX);
  JsonParser parser;
  const int result = parser.Parse(&wait, root, text.c_str());
  return {result, wait.log};
}

TEST(JsonParser, ArrayOfScalarsGivesTypedElements) {
  JsonValue root;
  // The doubled backslash puts the six characters of a JSON escape into the text, so the parser
  // does the decoding, not the C++ compiler.
  ASSERT_EQ(0, ParseText("[1, 2.5, \"x\\u00e9\", true, null]", &root).result);
  EXPECT_EQ(JsonValue::kTypeArray, root.type);
  ASSERT_EQ(5u, root.elementCount);
  const JsonValue* e = root.elements;
  EXPECT_EQ(JsonValue::kTypeNumber, e[0].type);
  EXPECT_EQ(JsonValue::kNumberInteger, e[0].numberKind);
  EXPECT_EQ(1, e[0].number.integer);
  EXPECT_EQ(JsonValue::kNumberFloat, e[1].numberKind);
  EXPECT_DOUBLE_EQ(2.5, e[1].number.real);
  EXPECT_EQ(JsonValue::kTypeString, e[2].type);
  EXPECT_STREQ("x\xC3\xA9", e[2].text.c_str());
  EXPECT_EQ(JsonValue::kTypeBool, e[3].type);
  EXPECT_EQ(1, e[3].number.boolean);
  EXPECT_EQ(JsonValue::kTypeNull, e[4].type);
}

TEST(JsonParser, ObjectMembersKeepFirstPositionAndLastValue) {
  JsonValue root;
  ASSERT_EQ(
      0,
      ParseText("{\"a\": 1, \"b\": {\"c\": [\"x\", -7]}, \"a\": 2 , \"d\": false}", &root).result);
  EXPECT_EQ(JsonValue::kTypeObject, root.type);
  const JsonMember* a = root.members.head;
  ASSERT_NE(nullptr, a);
  EXPECT_STREQ("a", a->name);
  // The key a is given twice: the second value, 2, replaces the first, while the member stays
  // ahead of b.
  EXPECT_EQ(2, a->value.number.integer);
  const JsonMember* b = a->next;
  ASSERT_NE(nullptr, b);
  EXPECT_STREQ("b", b->name);
  const JsonMember* c = b->value.FindMember("c");
  ASSERT_NE(nullptr, c);
  EXPECT_EQ(JsonValue::kTypeArray, c->value.type);
  ASSERT_EQ(2u, c->value.elementCount);
  EXPECT_STREQ("x", c->value.elements[0].text.c_str());
  EXPECT_EQ(-7, c->value.elements[1].number.integer);
  ASSERT_NE(nullptr, b->next);
  EXPECT_STREQ("d", b->next->name);
  EXPECT_EQ(0, b->next->value.number.boolean);
  EXPECT_EQ(nullptr, b->next->next);
}

TEST(JsonParser, FaultsAreReportedWithLineAndColumn) {
  struct Case {
    const char* text;
    const char* report;
  };
  const Case cases[] = {
      {"{\n\"a\": 1,\r\n  \"b\": \"open",
       "message:Error near(3:7): String isn't delimited by double quote.;"},
      {"{} {}", "message:Error near(1:5): Must be exactly one root value.;"},
      {"", "message:Error near(1:0): Must be exactly one root value.;"},
      {"[1, zap]", "message:Error near(1:7): Failed to parse value.;"},
      {"[\"\\u12G4\"]", "message:Error near(1:9): Character isn't in range [0; F];"},
      {"[1,,2]", "message:Error near(1:3): ;"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    JsonValue root;
    const Parsed parsed = ParseText(c.text, &root);
    EXPECT_EQ(2, parsed.result);
    EXPECT_EQ(c.report, parsed.report);
  }
  JsonValue root;  // a bare member at the top is refused without a report
  const Parsed bare = ParseText("\"a\": 1", &root);
  EXPECT_EQ(2, bare.result);
  EXPECT_EQ("", bare.report);
}

TEST(JsonParser, EscapesAndSurrogates) {
  struct Case {
    const char* text;
    const char* decoded;
  };
  // The fourth case ends in an unknown escape, \q, which disappears together with its letter.
  const Case cases[] = {
      {"[\"\\uD83D\\uDE00\"]", "\xF0\x9F\x98\x80"},
      {"[\"\\uD83D\\u0041\"]", "A"},  // a lone high surrogate writes nothing
      {"[\"\\uDE00x\\u0000y\"]", "xy"},
      {"[\"a\\n\\t\\\"\\/\\\\\\q\"]", "a\n\t\"/\\"},
      {"[\"\\u00e9\\u20AC\"]", "\xC3\xA9\xE2\x82\xAC"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    JsonValue root;
    ASSERT_EQ(0, ParseText(c.text, &root).result);
    ASSERT_EQ(1u, root.elementCount);
    EXPECT_EQ(std::string(c.decoded), root.elements[0].text.c_str());
  }
}

TEST(JsonParser, NumbersSaturateAndReadWithAPoint) {
  JsonValue root;
  ASSERT_EQ(0, ParseText("[99999999999999999999, -99999999999999999999, 1e3, -0.5]", &root).result);
  ASSERT_EQ(4u, root.elementCount);
  EXPECT_EQ(INT64_MAX, root.elements[0].number.integer);
  // The lower bound is -INT64_MAX, one above INT64_MIN.
  EXPECT_EQ(-INT64_MAX, root.elements[1].number.integer);
  EXPECT_DOUBLE_EQ(1000.0, root.elements[2].number.real);
  EXPECT_DOUBLE_EQ(-0.5, root.elements[3].number.real);
}

TEST(JsonParser, CancelWhileReadingAnArrayReportsNothing) {
  // The parser asks once before each step in the array, so 1, 2 and 3 are read and the question
  // before 4 cancels.
  CancelAfter wait(3);
  JsonValue root;
  JsonParser parser;
  EXPECT_EQ(1, parser.Parse(&wait, &root, "[1, 2, 3, 4, 5]"));
  EXPECT_EQ("", wait.log);
}

TEST(JsonParser, DeepNestingFailsCleanly) {
  for (const char open : {'[', '{'}) {
    SCOPED_TRACE(open);
    JsonValue root;
    std::string text(100000, open);
    // A bare '{' repeated would nest only through elements. With a key before each inner object,
    // the nesting runs through members, so both ways of recursing meet the limit.
    if (open == '{') {
      text.clear();
      for (int i = 0; i < 100000; ++i)
        text += "{\"k\":";
    }
    const Parsed parsed = ParseText(text, &root);
    EXPECT_EQ(2, parsed.result);
    EXPECT_NE(std::string::npos, parsed.report.find("Nesting too deep"));
  }
  JsonValue root;
  // Exactly the allowed depth passes, even though no bracket is closed.
  EXPECT_EQ(0, ParseText(std::string(JsonParser::kMaxDepth, '['), &root).result);
}

TEST(JsonParser, ElementsMoveInAndOut) {
  JsonValue array;
  // A hundred elements make the array grow several times, from 4 places up to 128, so values also
  // have to survive the moves between arrays.
  for (int i = 0; i < 100; ++i) {
    JsonValue number;
    number.type = JsonValue::kTypeNumber;
    number.number.integer = i;
    ASSERT_NE(nullptr, array.AppendElement(std::move(number)));
  }
  EXPECT_EQ(JsonValue::kTypeObject, JsonValue().type);
  LPtr<JsonValue> taken = array.TakeElement(40);
  ASSERT_TRUE(taken);
  EXPECT_EQ(40, taken->number.integer);
  EXPECT_EQ(99u, array.elementCount);
  // Everything after the taken element moved down one place: 41 now sits at 40, and 99 at 98.
  EXPECT_EQ(41, array.elements[40].number.integer);
  EXPECT_EQ(99, array.elements[98].number.integer);
  EXPECT_FALSE(array.TakeElement(-1));
  // 99 elements are left, so index 99 is just past the end.
  EXPECT_FALSE(array.TakeElement(99));
}

}  // namespace
