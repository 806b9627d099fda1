/*
 * Checks field splitting by calling Next until atEnd is set, once step by step and then over a
 * table of short texts.
 */
#include "core/text/quoted_token_reader.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Every field up to the end, and whether the call at the end left an empty field.
std::vector<std::string> ReadAll(const char* text) {
  QuotedTokenReader reader(text);
  std::vector<std::string> fields;
  // The bound ends the loop if Next stopped advancing; the atEnd check after it then fails.
  for (int guard = 0; guard < 100; ++guard) {
    reader.Next();
    if (reader.atEnd) {
      EXPECT_STREQ(reader.field.c_str(), "");
      break;
    }
    fields.push_back(reader.field.c_str());
  }
  EXPECT_TRUE(reader.atEnd);
  return fields;
}

using Fields = std::vector<std::string>;

TEST(QuotedTokenReader, QuotedFieldsWithDoubledQuotes) {
  // The blank before the second comma is dropped with whatever follows the closing quote; the
  // blank after it is skipped before the next field.
  QuotedTokenReader reader("a, \"b \"\"c\"\" d\" , e");
  reader.Next();
  EXPECT_STREQ(reader.field.c_str(), "a");
  reader.Next();
  EXPECT_STREQ(reader.field.c_str(), "b \"c\" d");
  reader.Next();
  EXPECT_STREQ(reader.field.c_str(), "e");
  EXPECT_FALSE(reader.atEnd);
  reader.Next();
  EXPECT_TRUE(reader.atEnd);
  EXPECT_STREQ(reader.field.c_str(), "");
}

TEST(QuotedTokenReader, FieldTable) {
  // A comma at the very end opens no further field, while the empty place between the commas of
  // a,,b counts as one.
  EXPECT_EQ(ReadAll("x  ,"), Fields({"x"}));
  EXPECT_EQ(ReadAll(""), Fields());
  EXPECT_EQ(ReadAll("a,,b"), Fields({"a", "", "b"}));
  EXPECT_EQ(ReadAll("one,\t two \t"), Fields({"one", "two"}));
  EXPECT_EQ(ReadAll("\"a,b\",c"), Fields({"a,b", "c"}));
  EXPECT_EQ(ReadAll("\"q\"junk,next"), Fields({"q", "next"}));  // after the closing quote
  EXPECT_EQ(ReadAll("\"open, to the end"), Fields({"open, to the end"}));
  EXPECT_EQ(ReadAll("\"\",x"), Fields({"", "x"}));
  // The first two of the three closing quotes give one quote character, and the third ends the
  // field.
  EXPECT_EQ(ReadAll("\"ends with quote\"\"\""), Fields({"ends with quote\""}));
}

}  // namespace
