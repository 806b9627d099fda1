/*
 * Checks how ids are cut, cleared and judged valid, and that the priority conversions agree on one
 * table of rows.
 */
#include "core/text/server_id.h"

#include <gtest/gtest.h>

TEST(ServerIdTest, OnlySixteenCharactersAreAnId) {
  ServerId id;
  EXPECT_STREQ(id.Text(), "0");
  EXPECT_FALSE(id.IsValid());
  const struct {
    const char* text;
    const char* kept;
    bool valid;
  } cases[] = {{"0123456789abcdef", "0123456789abcdef", true},
               {"0123456789abcdefXYZ", "0123456789abcdef", true},
               {"0123456789abcde", "0123456789abcde", false},
               {"", "0", false},
               {nullptr, "0", false}};
  // One id serves all the rows, so the empty text has to replace the 15 characters left by the row
  // before it.
  for (const auto& c : cases) {
    id.Assign(c.text);
    EXPECT_STREQ(id.Text(), c.kept);
    EXPECT_EQ(id.IsValid(), c.valid) << c.kept;
  }
  id.Clear();
  EXPECT_STREQ(id.Text(), "0");
}

TEST(ServerPriorityTest, NamesAndLocalPriorities) {
  const struct {
    const char* name;
    int priority;
    int local;
  } cases[] = {{"Low", 0, 20}, {"Normal", 1, 50}, {"High", 2, 100}};
  for (const auto& c : cases) {
    EXPECT_EQ(ServerPriority::Parse(c.name), c.priority);
    EXPECT_STREQ(ServerPriority::Name(c.priority), c.name);
    EXPECT_EQ(ServerPriority::ToLocal(c.priority), c.local);
  }
  // The cast gives the null the same type as the other elements; a bare nullptr would leave the
  // list without one element type.
  for (const char* other : {"Bogus", "high", "", static_cast<const char*>(nullptr)})
    EXPECT_EQ(ServerPriority::Parse(other), -1);
  EXPECT_STREQ(ServerPriority::Name(-1), "");
  // 3 is the first index past the tables.
  EXPECT_STREQ(ServerPriority::Name(3), "");
  EXPECT_EQ(ServerPriority::ToLocal(-1), -1);
}
