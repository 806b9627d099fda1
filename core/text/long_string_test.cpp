/*
 * Pins the exact capacities that each way of growing or copying produces, and checks that a string
 * can be assigned or appended from its own buffer. The last capacity test covers the string list,
 * whose array ends with a null entry.
 */
#include "core/text/long_string.h"

#include <gtest/gtest.h>

#include "core/text/string_list.h"

TEST(LongString, AppendGrowsToAtLeast260ThenByNeed) {
  LLongString s;
  s.Append("hello");
  EXPECT_EQ(s.capacity, 260u);
  std::string more(294, 'x');
  s.Append(more.c_str());
  EXPECT_EQ(s.length, 299u);  // needs 300 bytes with the NUL
  // The 300 bytes needed plus the old capacity of 260.
  EXPECT_EQ(s.capacity, 560u);
  EXPECT_EQ(s.c_str()[299], 0);
}

TEST(LongString, AssignFromEmptyReleasesBuffer) {
  LLongString s("abc");
  EXPECT_EQ(s.capacity, 4u);
  s.Assign(LLongString());
  EXPECT_EQ(s.data, nullptr);
  EXPECT_STREQ(s.c_str(), "");
}

TEST(LongString, AssignFromOwnTextIsSafe) {
  LLongString s("abcdef");
  s.AssignCString(s.data + 2);
  EXPECT_STREQ(s.c_str(), "cdef");
  // "cdef" takes 4 bytes and its NUL; the old capacity of 7 is not kept.
  EXPECT_EQ(s.capacity, 5u);
}

TEST(LongString, PushCharGrowsFourTimes) {
  LLongString s;
  EXPECT_TRUE(s.Reserve(260));
  // The 260th character fills the buffer, which grows at once to 4 x 260.
  for (int i = 0; i < 260; ++i)
    s.PushChar('a');
  s.Terminate();
  EXPECT_EQ(s.capacity, 1040u);
  EXPECT_EQ(s.length, 260u);
}

TEST(StringList, CapacityIs7After7AddsAnd63AfterTheEighth) {
  LStringList list;
  for (int i = 0; i < 7; ++i)
    list.Add("x");
  EXPECT_EQ(list.capacity, 7u);
  list.Add("y");
  EXPECT_EQ(list.capacity, 63u);
  EXPECT_EQ(list.items[8], nullptr);
  EXPECT_STREQ(list[7], "y");
  list.Clear();
  EXPECT_EQ(list.count, 0u);
  EXPECT_EQ(list.items[0], nullptr);
}

TEST(LongString, AppendingItsOwnTextWhileGrowingIsSafe) {
  LLongString s("abc");  // exact size: the append has to grow
  s.Append(s.c_str());
  EXPECT_STREQ(s.c_str(), "abcabc");
  // The first append raised the capacity to 260, so this one and the next copy within the buffer
  // without growing.
  s.AppendBytes(s.data + 1, 2);
  EXPECT_STREQ(s.c_str(), "abcabcbc");
  s.AppendString(s);
  EXPECT_STREQ(s.c_str(), "abcabcbcabcabcbc");
}
