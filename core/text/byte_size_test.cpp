/*
 * Checks the text and the returned length on both sides of each unit step, and at zero and the
 * largest 64-bit count.
 */
#include "core/text/byte_size.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

TEST(FormatByteSize, UnitBoundariesTruncate) {
  struct {
    uint64_t bytes;
    const char* expected;
  } const cases[] = {
      {0, "0 Bytes"},
      {1023, "1023 Bytes"},
      {1024, "1 KB"},
      {(uint64_t{1} << 20) - 1, "1023 KB"},
      {uint64_t{1} << 20, "1 MB"},
      {1572864, "1 MB"},  // 1.5 MB, cut down
      {(uint64_t{1} << 30) - 1, "1023 MB"},
      {uint64_t{1} << 30, "1 GB"},
      {(uint64_t{1} << 40) - 1, "1023 GB"},
      {uint64_t{1} << 40, "1 TB"},
      {UINT64_MAX, "16777215 TB"},
  };
  for (const auto& c : cases) {
    char out[kByteSizeTextSize];
    // The filler holds no NUL, so the terminator that the comparison below stops at must come from
    // FormatByteSize itself.
    memset(out, 'x', sizeof(out));
    int written = FormatByteSize(c.bytes, out);
    EXPECT_STREQ(out, c.expected) << c.bytes;
    EXPECT_EQ(written, static_cast<int>(strlen(c.expected)));
  }
}

}  // namespace
