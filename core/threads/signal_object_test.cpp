/*
 * Checks that the signal's flag and its pipe tell the same story through repeated sets, racing
 * resets and a failed construction. IsSet shows the flag, while PollFd with a zero limit and the
 * count of unread bytes show the pipe. The one case where the two differ is made on purpose, by
 * writing to the pipe without Set.
 */
#include "core/threads/signal_object.h"

#include <gtest/gtest.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <thread>

namespace {

TEST(SignalObject, StaysSetUntilResetWhateverTheNumberOfSets) {
  LSignalObject signal;
  ASSERT_GE(signal.readFd, 0);
  EXPECT_FALSE(signal.IsSet());
  signal.Reset();  // empty: returns at once
  EXPECT_FALSE(signal.IsSet());

  std::thread a([&] {
    for (int i = 0; i < 100; ++i)
      signal.Set();
  });
  std::thread b([&] {
    for (int i = 0; i < 100; ++i)
      signal.Set();
  });
  a.join();
  b.join();
  EXPECT_TRUE(signal.IsSet());
  EXPECT_TRUE(signal.IsSet());  // testing does not consume
  int unread = 0;
  ASSERT_EQ(0, ioctl(signal.readFd, FIONREAD, &unread));
  EXPECT_EQ(1, unread) << "a set signal's Set writes nothing more";
  signal.Reset();
  EXPECT_FALSE(signal.IsSet());
  EXPECT_FALSE(PollFd(signal.readFd, POLLIN, 0));
}

TEST(SignalObject, SetsAndResetsFromTwoThreadsLeaveTheFlagAndThePipeAgreeing) {
  LSignalObject signal;
  ASSERT_GE(signal.readFd, 0);
  std::thread setter([&] {
    for (int i = 0; i < 2000; ++i)
      signal.Set();
  });
  // Each Set lands wholly before or after a Reset, as both hold the mutex, so the outcome varies
  // but flag and byte still match.
  for (int i = 0; i < 2000; ++i)
    signal.Reset();
  setter.join();
  // Set or not, the signal reads the same way to IsSet and to a poll of its pipe.
  EXPECT_EQ(signal.IsSet(), PollFd(signal.readFd, POLLIN, 0));
  signal.Reset();
  EXPECT_FALSE(signal.IsSet());
  EXPECT_FALSE(PollFd(signal.readFd, POLLIN, 0));
  std::thread([&] { signal.Set(); }).join();
  EXPECT_TRUE(signal.IsSet());
  EXPECT_TRUE(PollFd(signal.readFd, POLLIN, 0));
}

TEST(SignalObject, AByteWrittenStraightToThePipeWakesAPollButDoesNotSetTheSignal) {
  LSignalObject signal;
  ASSERT_GE(signal.writeFd, 0);
  const char wake = 1;
  ASSERT_EQ(1, write(signal.writeFd, &wake, 1));
  EXPECT_TRUE(PollFd(signal.readFd, POLLIN, 0));
  // Returns without using up the second, because the byte is already waiting.
  EXPECT_TRUE(signal.Wait(1000));  // a wait with a time limit is a poll
  EXPECT_FALSE(signal.IsSet());
  EXPECT_FALSE(signal.Wait(0));
  signal.Reset();
  EXPECT_FALSE(PollFd(signal.readFd, POLLIN, 0));
  EXPECT_FALSE(signal.IsSet());
}

TEST(SignalObject, WithoutDescriptorsEveryOperationDoesNothing) {
  // Leave no descriptor free so that the pipe cannot be made.
  rlimit saved;
  ASSERT_EQ(0, getrlimit(RLIMIT_NOFILE, &saved));
  // dup returns the lowest free descriptor, so every one below it is taken. If it is 5, a limit of
  // 5 allows only 0 to 4 and the pipe finds none.
  int next = dup(0);
  ASSERT_GE(next, 0);
  close(next);
  rlimit tight = saved;
  tight.rlim_cur = next;
  ASSERT_EQ(0, setrlimit(RLIMIT_NOFILE, &tight));
  {
    LSignalObject signal;
    // Only the constructor needs the tight limit.
    ASSERT_EQ(0, setrlimit(RLIMIT_NOFILE, &saved));
    EXPECT_EQ(-1, signal.readFd);
    EXPECT_EQ(-1, signal.writeFd);
    signal.Set();
    EXPECT_FALSE(signal.IsSet());
    signal.Reset();
  }
  setrlimit(RLIMIT_NOFILE, &saved);
}

}  // namespace
