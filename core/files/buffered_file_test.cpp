/*
 * Runs BufferedFile over real temporary files whose sizes are chosen around the 8192-byte buffer,
 * so that line ends, reads and seeks cross a refill or bypass the buffer. Some checks look at
 * position and end directly, to show which path served a request and not just that the bytes were
 * right.
 */
#include "core/files/buffered_file.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <string>

#include "tests/support/temp_home.h"

namespace {

// A BufferedFile over a temporary file with the given content.
class BufferedFileTest : public ::testing::Test {
 protected:
  void Open(const std::string& content) {
    std::string path = tarvel::test::TempPath("f.bin");
    int fd = open(path.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    ASSERT_NE(-1, fd);
    ASSERT_EQ(ssize_t(content.size()), write(fd, content.data(), content.size()));
    // Writing left the offset at the end of the file, and Attach does not move it.
    ASSERT_EQ(0, lseek(fd, 0, SEEK_SET));
    file_.Attach(fd);
  }
  void TearDown() override {
    if (file_.fd != -1)
      close(file_.fd);
  }
  // The '?' filling leaves no NUL except the one ReadLine stores, so a missing terminator shows up
  // in the result. lastResult_ belongs to the latest call.
  std::string Line(size_t size = 16384) {
    std::string line(size, '?');
    lastResult_ = file_.ReadLine(line.data(), size);
    return line.c_str();
  }

  BufferedFile file_;
  bool lastResult_ = false;
};

// The pattern repeats every 23 bytes, and 8192 leaves a remainder of 4, so data taken one buffer
// too early or late does not match.
std::string Counting(size_t count) {
  std::string bytes(count, 0);
  for (size_t i = 0; i < count; ++i)
    bytes[i] = char('a' + i % 23);
  return bytes;
}

TEST_F(BufferedFileTest, CrLfAcrossARefillIsOneLineEnd) {
  // 8191 letters and the CR fill the first buffer exactly; the LF is the first byte of the next.
  std::string first(8191, 'a');
  Open(first + "\r\nnext\n");
  EXPECT_EQ(first, Line());
  EXPECT_TRUE(lastResult_);
  EXPECT_EQ(8193, file_.Tell());
  EXPECT_EQ("next", Line());
  EXPECT_TRUE(lastResult_);
  EXPECT_EQ("", Line());
  EXPECT_FALSE(lastResult_);
}

TEST_F(BufferedFileTest, LineEnds) {
  // LF followed by CR is two line ends, hence the empty line between c and d. The final e has no
  // line end but still counts as a line.
  Open("a\rb\r\nc\n\rd\n\ne");
  const char* expected[] = {"a", "b", "c", "", "d", "", "e"};
  for (const char* line : expected) {
    EXPECT_EQ(line, Line());
    EXPECT_TRUE(lastResult_) << line;
  }
  EXPECT_EQ("", Line());
  EXPECT_FALSE(lastResult_);
}

TEST_F(BufferedFileTest, OverlongLineIsCutAndTheRestSkipped) {
  Open(std::string(20000, 'x') + "\nshort\n");
  EXPECT_EQ(std::string(9, 'x'), Line(10));
  EXPECT_EQ("short", Line(10));
}

TEST_F(BufferedFileTest, ReadUsesTheBufferThenRefills) {
  std::string content = Counting(20000);
  Open(content);
  char head[5];
  ASSERT_EQ(5u, file_.Read(head, 5));
  EXPECT_EQ(content.substr(0, 5), std::string(head, 5));
  EXPECT_EQ(5, file_.Tell());

  // Leave 10 bytes in the buffer, then ask for 300: the buffer serves and refills.
  std::string middle(8177, 0);
  ASSERT_EQ(8177u, file_.Read(middle.data(), 8177));
  ASSERT_EQ(10u, file_.end - file_.position);
  std::string more(300, 0);
  // The buffer gives its last 10 bytes. The remaining 290 reach kBypassBytes and are read
  // directly, so end keeps its 8192 and the position becomes 8192 + 290 = 8482.
  ASSERT_EQ(300u, file_.Read(more.data(), 300));
  EXPECT_EQ(content.substr(8182, 300), more);
  EXPECT_EQ(8192u, file_.end);
  EXPECT_EQ(8482, file_.Tell());
}

TEST_F(BufferedFileTest, LargeReadsBypassAnEmptyBufferAndStopAtTheEnd) {
  std::string content = Counting(20000);
  Open(content);
  std::string all(30000, 0);
  EXPECT_EQ(20000u, file_.Read(all.data(), 30000));
  EXPECT_EQ(content, all.substr(0, 20000));
  EXPECT_EQ(0u, file_.end);
  EXPECT_EQ(0u, file_.Read(all.data(), 10));
}

TEST_F(BufferedFileTest, SeekIsRelativeToTheLogicalPosition) {
  std::string content = Counting(20000);
  Open(content);
  char c;
  ASSERT_EQ(1u, file_.Read(&c, 1));
  file_.Seek(99);
  EXPECT_EQ(100, file_.Tell());
  ASSERT_EQ(1u, file_.Read(&c, 1));
  EXPECT_EQ(content[100], c);
  // The position is 101 after the previous read, so this lands on 51.
  file_.Seek(-50);
  ASSERT_EQ(1u, file_.Read(&c, 1));
  EXPECT_EQ(content[51], c);
}

TEST_F(BufferedFileTest, NoDescriptorReadsNothing) {
  BufferedFile none;
  char line[8] = "junk";
  EXPECT_FALSE(none.ReadLine(line, sizeof line));
  EXPECT_STREQ("", line);
  EXPECT_EQ(0u, none.Read(line, 300));
  EXPECT_EQ(0, none.Tell());
}

}  // namespace
