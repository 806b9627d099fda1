/*
 * Feeds small files of exact bytes to the three kinds of reading: text with byte-order marks,
 * whole files and single lines. MakeFile writes each content to the same path, so a file lasts
 * only until the next call. Contents with zero bytes inside carry an explicit length, as a plain
 * literal would be cut at the first one.
 */
#include "core/files/file_read.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <string>

#include "core/files/file_lock.h"
#include "platform/testing/scoped_restore.h"
#include "tests/support/child_lock_holder_for_testing.h"
#include "tests/support/temp_home.h"

namespace {

std::string MakeFile(const std::string& content) {
  std::string path = tarvel::test::TempPath("text.txt");
  int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  EXPECT_NE(-1, fd);
  EXPECT_EQ(ssize_t(content.size()), write(fd, content.data(), content.size()));
  close(fd);
  return path;
}

TEST(ReadTextFileTest, ByteOrderMarks) {
  struct Case {
    const char* name;
    std::string bytes;
    std::string expected;
  };
  // Some literals are split after the mark because a hex escape takes every hex digit that
  // follows: \xFEA would be one escape. In the surrogate case D83D DE00 gives 0x10000 + (0x3D <<
  // 10) + 0x200 = 0x1F600, four bytes of UTF-8.
  const Case cases[] = {
      {"UTF-16 big-endian", std::string("\xFE\xFF\0A\0B", 6), "AB"},
      {"UTF-16 little-endian",
       std::string("\xFF\xFE"
                   "A\0",
                   4),
       "A"},
      {"UTF-8 mark", "\xEF\xBB\xBFx", "x"},
      {"one byte", "\xFF", "\xFF"},
      {"mark only", "\xFF\xFE", ""},
      {"stops at a 0 unit",
       std::string("\xFF\xFE"
                   "A\0\0\0B\0",
                   8),
       "A"},
      {"odd last byte",
       std::string("\xFF\xFE"
                   "A\0B",
                   5),
       "AB"},
      {"surrogate pair", std::string("\xFF\xFE\x3D\xD8\x00\xDE", 6), "\xF0\x9F\x98\x80"},
      {"e acute big-endian", std::string("\xFE\xFF\x00\xE9", 4), "\xC3\xA9"},
      {"plain text", "plain\r\ntext", "plain\r\ntext"},
  };
  for (const Case& c : cases) {
    LLongString text;
    ASSERT_TRUE(ReadTextFile(MakeFile(c.bytes).c_str(), text)) << c.name;
    EXPECT_EQ(c.expected, std::string(text.c_str(), text.length)) << c.name;
    EXPECT_EQ(c.expected.size(), strlen(text.c_str())) << c.name;
  }
  LLongString text;
  EXPECT_FALSE(ReadTextFile(tarvel::test::TempPath("missing").c_str(), text));
}

TEST(ReadWholeFileTest, ReadsBinaryContentWithATrailingNul) {
  std::string content("a\0b\0c", 5);
  LLongString buffer;
  // Longer than the new content, so a length or NUL left over from before would show.
  buffer.AssignCString("old content that is longer");
  ASSERT_TRUE(ReadWholeFileForward(MakeFile(content).c_str(), buffer));
  ASSERT_EQ(5u, buffer.length);
  EXPECT_EQ(content, std::string(buffer.data, 5));
  EXPECT_EQ(0, buffer.data[5]);
  ASSERT_TRUE(ReadWholeFile(MakeFile("").c_str(), buffer));
  EXPECT_EQ(0u, buffer.length);
}

TEST(ReadWholeFileTest, RefusesHugeFiles) {
  std::string path = MakeFile("");
  // One byte over the limit; the size alone leads to the refusal, before memory is reserved.
  ASSERT_EQ(0, truncate(path.c_str(), off_t(kMaxWholeFileBytes) + 1));  // sparse
  LLongString buffer;
  EXPECT_FALSE(ReadWholeFile(path.c_str(), buffer));
}

TEST(ReadWholeFileTest, FailsWhileAWriterHoldsTheFile) {
  std::string path = MakeFile("data");
  ChildLockHolderForTesting holder(path, LOCK_EX);
  ASSERT_TRUE(holder.holding());
  // Without this the failing read would sleep 157 + 314 + 628 + 1256 + 2512 = 4867 ms.
  const ScopedRestore noSleep = SetFlockSleepForTesting([](int64_t) {});
  LLongString buffer;
  EXPECT_FALSE(ReadWholeFile(path.c_str(), buffer));
  holder.Release();
  EXPECT_TRUE(ReadWholeFile(path.c_str(), buffer));
}

TEST(FileReadLineTest, LineEndPairsAndPushBack) {
  int fd = open(MakeFile("a\n\rb\n\nc\rd\r\n").c_str(), O_RDONLY);
  ASSERT_NE(-1, fd);
  char line[16];
  // LF CR ends a; LF LF ends b and an empty line; the lone CR ends c, and the d read ahead is put
  // back; CR LF ends d.
  const char* expected[] = {"a", "b", "", "c", "d"};
  for (const char* want : expected) {
    EXPECT_TRUE(FileReadLine(fd, line, sizeof line));
    EXPECT_STREQ(want, line);
  }
  EXPECT_FALSE(FileReadLine(fd, line, sizeof line));
  EXPECT_STREQ("", line);
  close(fd);

  fd = open(MakeFile("abcdef\nlast").c_str(), O_RDONLY);
  EXPECT_TRUE(FileReadLine(fd, line, 4));
  EXPECT_STREQ("abc", line);
  EXPECT_TRUE(FileReadLine(fd, line, sizeof line));
  EXPECT_STREQ("last", line);
  EXPECT_FALSE(FileReadLine(fd, line, 0));
  close(fd);

  // Old text in the buffer shows that it is emptied even when the descriptor is refused.
  strcpy(line, "junk");
  EXPECT_FALSE(FileReadLine(-1, line, sizeof line));
  EXPECT_STREQ("", line);
}

}  // namespace
