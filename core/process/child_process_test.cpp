/*
 * Runs real programs through RunShellCommand and checks the bytes, descriptors and exit status
 * that come back, then the failure paths and Pipe::Close.
 */
#include "core/process/child_process.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <string>

#include "tests/support/temp_home.h"

namespace {

// Blocks until the child ends and reaps it. The -1 for a failed wait or a child killed by a signal
// cannot be mistaken for an exit status, which is 0 to 255.
int ExitStatusOf(pid_t pid) {
  int status = 0;
  if (waitpid(pid, &status, 0) != pid || !WIFEXITED(status))
    return -1;
  return WEXITSTATUS(status);
}

TEST(RunShellCommand, ConnectsPipesToTheChildsInputAndOutput) {
  LCommandArgs command;
  command.AddSplit("tr a-z A-Z");
  pid_t pid = 0;
  int outFd = -1;
  int inFd = -1;
  ASSERT_TRUE(RunShellCommand(&pid, &outFd, &inFd, command));
  EXPECT_GT(pid, 0);
  EXPECT_TRUE(fcntl(outFd, F_GETFD) & FD_CLOEXEC);
  EXPECT_TRUE(fcntl(inFd, F_GETFD) & FD_CLOEXEC);
  ASSERT_EQ(write(inFd, "hello", 5), 5);
  // tr reads until end-of-file, so the read loop below would never end while this descriptor
  // stayed open.
  close(inFd);
  char reply[16] = {};
  ssize_t got = 0;
  // One read may return only part of the reply. After 5 bytes the next read asks for at most 10,
  // which keeps the last zero of the 16 as terminator.
  for (ssize_t n; (n = read(outFd, reply + got, sizeof reply - 1 - got)) > 0;)
    got += n;
  close(outFd);
  EXPECT_STREQ(reply, "HELLO");
  EXPECT_EQ(ExitStatusOf(pid), 0);
}

TEST(RunShellCommand, UsesAGivenDescriptorAsTheChildsOutput) {
  const std::string path = tarvel::test::TempPath("out.txt");
  int file = open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
  ASSERT_GE(file, 0);
  LCommandArgs command;
  command.AddSplit("echo written");
  pid_t pid = 0;
  int outFd = file;
  int inFd = -1;
  ASSERT_TRUE(RunShellCommand(&pid, &outFd, &inFd, command));
  EXPECT_EQ(outFd, file);
  close(inFd);
  // Reaping first ensures that echo has finished writing before the file is read.
  EXPECT_EQ(ExitStatusOf(pid), 0);
  close(file);
  std::stringstream text;
  text << std::ifstream(path).rdbuf();
  EXPECT_EQ(text.str(), "written\n");
}

TEST(RunShellCommand, FailsWithoutAChildWhenTheProgramCannotStart) {
  LCommandArgs missing;
  missing.Add("/nonexistent/program");
  pid_t pid = 0;
  int outFd = -1;
  int inFd = -1;
  EXPECT_FALSE(RunShellCommand(&pid, &outFd, &inFd, missing));
  EXPECT_EQ(pid, -1);
  EXPECT_EQ(outFd, -1);
  EXPECT_EQ(inFd, -1);
  EXPECT_FALSE(RunShellCommand(&pid, &outFd, &inFd, LCommandArgs()));
}

TEST(Pipe, CloseClosesBothEndsOnce) {
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  Pipe both{fds[0], fds[1]};
  both.Close();
  EXPECT_EQ(both.readFd, -1);
  EXPECT_EQ(both.writeFd, -1);
  // fcntl gives -1 for a descriptor that is no longer open.
  EXPECT_EQ(fcntl(fds[0], F_GETFD), -1);
  EXPECT_EQ(fcntl(fds[1], F_GETFD), -1);
  both.Close();  // nothing left to close
}

}  // namespace
