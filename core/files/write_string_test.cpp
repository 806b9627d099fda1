/*
 * Checks WriteString on a real file and on descriptors that cannot be written.
 */
#include "core/files/write_string.h"

#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <string>

#include "tests/support/temp_home.h"

namespace {

TEST(WriteString, WritesTheWholeTextAndTreatsAMissingDescriptorAsFailure) {
  const std::string path = tarvel::test::TempPath("out.txt");
  const int fd = open(path.c_str(), O_RDWR | O_CREAT, 0600);
  ASSERT_GE(fd, 0);
  EXPECT_TRUE(WriteString(fd, "hello\r\n"));
  EXPECT_TRUE(WriteString(fd, ""));
  char read[16] = {};
  // Five letters plus CR and LF make 7; the empty write added nothing. Reading at most 15 bytes
  // keeps a NUL at the end for the string comparison.
  EXPECT_EQ(pread(fd, read, sizeof read - 1, 0), 7);
  EXPECT_STREQ(read, "hello\r\n");
  close(fd);

  EXPECT_TRUE(WriteString(-1, ""));
  EXPECT_FALSE(WriteString(-1, "x"));
  const int readOnly = open(path.c_str(), O_RDONLY);
  EXPECT_FALSE(WriteString(readOnly, "x"));
  close(readOnly);
}

}  // namespace
