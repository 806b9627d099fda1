/*
 * Exercises registering, renaming and lookup, with each thread working on its own record. The
 * table is shared by the whole process, so the tests unregister what they registered. The
 * full-table count depends on that, since a leftover record would lower it.
 */
#include "core/threads/thread_tag_table.h"

#include <gtest/gtest.h>
#include <poll.h>
#include <sched.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <thread>

#include "core/threads/signal_object.h"
#include "core/threads/thread.h"

namespace {

uint32_t Self() {
  return static_cast<uint32_t>(gettid());
}

TEST(ThreadTagTable, RenamingNeedsARecordAndKeepsFourCharacters) {
  char tag[5];
  LThread::SetCurrentThreadTag("MAIN");  // no record yet: nothing
  EXPECT_FALSE(ThreadTagTable::Find(Self(), tag));

  ASSERT_TRUE(ThreadTagTable::Register("TVBGLoad"));
  ASSERT_TRUE(ThreadTagTable::Find(Self(), tag));
  EXPECT_STREQ("TVBG", tag);
  LThread::SetCurrentThreadTag("ab");
  ASSERT_TRUE(ThreadTagTable::Find(Self(), tag));
  EXPECT_STREQ("ab", tag);

  // Another thread's renaming does not touch this record.
  std::thread other([] { LThread::SetCurrentThreadTag("ZZZZ"); });
  other.join();
  ASSERT_TRUE(ThreadTagTable::Find(Self(), tag));
  EXPECT_STREQ("ab", tag);

  ThreadTagTable::Unregister();
  EXPECT_FALSE(ThreadTagTable::Find(Self(), tag));
}

TEST(ThreadTagTable, UntaggedThreadsAreNumberedAndTheTableHoldsSixtyFour) {
  char tag[5];
  std::thread numbered([&] {
    ASSERT_TRUE(ThreadTagTable::Register(nullptr));
    char expected[16];
    snprintf(expected, sizeof expected, "%.4d", static_cast<int>(Self() % 10000));
    ASSERT_TRUE(ThreadTagTable::Find(Self(), tag));
    EXPECT_STREQ(expected, tag);
    ThreadTagTable::Unregister();
  });
  numbered.join();

  // Fill the table from threads that stay registered until the end of the test.
  std::atomic<int> attempts{0};
  std::atomic<int> registered{0};
  LSignalObject release;
  // One thread more than there are records, so exactly one registration has to fail.
  std::thread threads[ThreadTagTable::kRecords + 1];
  for (auto& thread : threads) {
    thread = std::thread([&] {
      if (ThreadTagTable::Register("w"))
        registered.fetch_add(1);
      // Counted after the registration result, so once attempts reaches 65 the registered count is
      // final.
      attempts.fetch_add(1);
      // Keeps the record taken until every thread has tried; a record freed early could be reused
      // and let all 65 succeed.
      release.Wait(-1);
      ThreadTagTable::Unregister();
    });
  }
  while (attempts.load() < ThreadTagTable::kRecords + 1)
    sched_yield();
  EXPECT_EQ(ThreadTagTable::kRecords, registered.load());
  release.Set();
  for (auto& thread : threads)
    thread.join();
}

}  // namespace
