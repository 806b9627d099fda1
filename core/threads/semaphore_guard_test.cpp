#include "core/threads/semaphore_guard.h"

#include <gtest/gtest.h>
#include <poll.h>
#include <sched.h>
#include <sys/ipc.h>
#include <sys/sem.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>

#include "core/threads/signal_object.h"

namespace {

// A private semaphore set of one semaphore with value 1, as the component installer makes it.
class SemaphoreGuardTest : public ::testing::Test {
 protected:
  void SetUp() override {
    id = semget(IPC_PRIVATE, 1, IPC_CREAT | 0600);
    ASSERT_GE(id, 0);
    ASSERT_EQ(0, semctl(id, 0, SETVAL, 1));
  }
  void TearDown() override { semctl(id, 0, IPC_RMID); }

  static void Note(int fd, const char* text) {
    ssize_t ignored = write(fd, text, 2);
    (void)ignored;
  }

  int id = -1;
};

TEST_F(SemaphoreGuardTest, SerialisesTwoForkedProcesses) {
  int log[2], goA[2];
  ASSERT_EQ(0, pipe(log));
  ASSERT_EQ(0, pipe(goA));

  pid_t a = fork();
  ASSERT_GE(a, 0);
  if (a == 0) {
    LSemaphoreGuard guard(id);
    guard.Acquire();
    Note(log[1], "A+");
    char go;
    ssize_t ignored = read(goA[0], &go, 1);  // hold the section until the parent says so
    (void)ignored;
    Note(log[1], "A-");
    guard.Release();
    _exit(guard.semaphoreId == -1 ? 0 : 1);
  }
  char first[2];
  ASSERT_EQ(2, read(log[0], first, 2));  // A is inside

  pid_t b = fork();
  ASSERT_GE(b, 0);
  if (b == 0) {
    LSemaphoreGuard guard(id);
    guard.Acquire();
    Note(log[1], "B+");
    Note(log[1], "B-");
    guard.Release();
    _exit(0);
  }
  // Once B waits on the semaphore, it must not be inside.
  while (semctl(id, 0, GETNCNT) < 1)
    sched_yield();
  EXPECT_FALSE(PollFd(log[0], POLLIN, 0));
  ASSERT_EQ(1, write(goA[1], "g", 1));

  int status;
  ASSERT_EQ(a, waitpid(a, &status, 0));
  EXPECT_EQ(0, WEXITSTATUS(status));
  ASSERT_EQ(b, waitpid(b, &status, 0));
  EXPECT_EQ(0, WEXITSTATUS(status));
  close(log[1]);
  std::string order(first, 2);
  char rest[16];
  ssize_t got;
  while ((got = read(log[0], rest, sizeof rest)) > 0)
    order.append(rest, got);
  EXPECT_EQ("A+A-B+B-", order);
  EXPECT_EQ(1, semctl(id, 0, GETVAL));
  close(log[0]);
  close(goA[0]);
  close(goA[1]);
}

TEST_F(SemaphoreGuardTest, AHolderThatDiesGivesTheSectionBack) {
  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    LSemaphoreGuard guard(id);
    guard.Acquire();
    _exit(0);  // no Release
  }
  int status;
  ASSERT_EQ(child, waitpid(child, &status, 0));
  EXPECT_EQ(1, semctl(id, 0, GETVAL));

  LSemaphoreGuard guard(id);
  guard.Acquire();
  EXPECT_EQ(0, semctl(id, 0, GETVAL));
  guard.Release();
  EXPECT_EQ(-1, guard.semaphoreId);
  EXPECT_EQ(1, semctl(id, 0, GETVAL));

  // Releasing a free section that this process touched last removes the set.
  LSemaphoreGuard stray(id);
  stray.Release();
  EXPECT_EQ(-1, stray.semaphoreId);
  EXPECT_EQ(-1, semctl(id, 0, GETVAL));

  LSemaphoreGuard none;
  none.Acquire();  // no semaphore: returns at once
  none.Release();
}

}  // namespace
