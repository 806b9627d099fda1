#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>

#include "core/text/containers.h"
#include "core/text/long_string.h"
#include "core/text/string_list.h"
#include "core/text/wide_string.h"
#include "tests/support/fake_memory_measures.h"

namespace {

// With 2,000,000 bytes reclaimable the guard allows blocks up to kAlwaysAttemptBytes (1,000,000)
// and refuses anything larger.
constexpr uint64_t kReclaimable = 2 * kAlwaysAttemptBytes;
constexpr uint64_t kTooLarge = kAlwaysAttemptBytes + 1;

TEST(ContainerGrowth, RefusedGrowthLeavesEveryContainerAsItWas) {
  FakeMemoryMeasures memory(kReclaimable);

  LLongString text("abc");
  EXPECT_FALSE(text.Reserve(kTooLarge));
  const std::string big(kTooLarge, 'x');
  text.Append(big.c_str());
  EXPECT_STREQ(text.c_str(), "abc");
  EXPECT_EQ(text.length, 3u);
  text.AssignCString(big.c_str());
  EXPECT_STREQ(text.c_str(), "abc");
  LLongString copy(big.c_str());
  EXPECT_TRUE(copy.IsEmpty());
  text.Append("def");  // what fits is still appended
  EXPECT_STREQ(text.c_str(), "abcdef");

  LWideString wide;
  EXPECT_FALSE(wide.Reserve(kTooLarge / sizeof(uint16_t) + 1));
  EXPECT_EQ(wide.data, nullptr);

  LVector<uint64_t> vector;
  ASSERT_TRUE(vector.Add(7));
  EXPECT_FALSE(vector.Reserve(kTooLarge / sizeof(uint64_t) + 1));
  EXPECT_EQ(vector.count, 1u);
  EXPECT_EQ(vector[0], 7u);

  LArray<uint8_t> array(kTooLarge);
  EXPECT_EQ(array.data, nullptr);
  EXPECT_FALSE(array.Allocate(kTooLarge));
  EXPECT_TRUE(array.Allocate(16));
  EXPECT_FALSE(array.AllocateForOverwrite(kTooLarge));
  EXPECT_EQ(array.data, nullptr);
  EXPECT_TRUE(array.AllocateForOverwrite(16));

  LStringList list;
  ASSERT_NE(list.Add("one"), nullptr);
  EXPECT_EQ(list.AddBuffer(kTooLarge), nullptr);
  EXPECT_EQ(list.count, 1u);
  EXPECT_STREQ(list[0], "one");
  EXPECT_EQ(list.items[1], nullptr);  // still a null-terminated vector
}

// Formatting grows by four times until the guard refuses; from then the characters are dropped and
// the string stays a valid NUL-terminated text within its buffer.
TEST(ContainerGrowth, FormattingPastARefusalDropsCharactersSafely) {
  FakeMemoryMeasures memory(kReclaimable);
  LLongString text;
  const std::string line(1000, 'y');
  for (int i = 0; i < 2000; ++i)
    text.AppendFormat("%s", line.c_str());
  EXPECT_LE(text.capacity, kAlwaysAttemptBytes);
  EXPECT_LT(text.length, text.capacity);
  EXPECT_EQ(strlen(text.c_str()), text.length);
  EXPECT_GT(text.length, kAlwaysAttemptBytes / 8);  // it did grow before the refusal
}

// Appending again and again to a long string reallocates a logarithmic number of times, after
// the first steps of 260 bytes.
TEST(ContainerGrowth, RepeatedAppendsGrowGeometrically) {
  LLongString formatted;
  formatted.AppendFormat("%d", 1);
  EXPECT_EQ(formatted.capacity, LLongString::kMinimumGrowth);
  LLongString appended;
  appended.Append("12345");
  EXPECT_EQ(appended.capacity, 260u);

  std::set<uint64_t> formattedCapacities;
  std::set<uint64_t> appendedCapacities;
  for (int i = 0; i < 20000; ++i) {
    formatted.AppendFormat("line %05d\n", i);
    appended.Append("line 00000\n");
    formattedCapacities.insert(formatted.capacity);
    appendedCapacities.insert(appended.capacity);
  }
  EXPECT_EQ(formatted.length, 20000u * 11 + 1);
  EXPECT_EQ(appended.length, 20000u * 11 + 5);
  EXPECT_LT(formattedCapacities.size(), 20u);
  EXPECT_LT(appendedCapacities.size(), 20u);
}

TEST(ContainerGrowthDeathTest, IndexPastTheEndStops) {
  LVector<int> vector;
  ASSERT_TRUE(vector.Add(1));
  EXPECT_DEATH((void)vector[1], "check failed: i < count");
  LStringList list;
  ASSERT_NE(list.Add("a"), nullptr);
  EXPECT_DEATH((void)list[1], "check failed: i < count");
}

}  // namespace
