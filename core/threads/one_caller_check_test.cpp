#include "core/threads/one_caller_check.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "tests/support/race_report_child_for_testing.h"
#include "tests/support/wait_until.h"

namespace {

// An object of one caller at a time, as a decoder is: its state has no lock of its own.
class CheckedCounter {
 public:
  int Add(int amount) {
    LOneCallerCheck::Scope scope(check_);
    value_ += amount;
    return value_;
  }
  // Enters again on the same thread, as a decoder's read that seeks does.
  int AddTwiceNested(int amount) {
    LOneCallerCheck::Scope scope(check_);
    Add(amount);
    return Add(amount);
  }
  // Stays inside until `release` is set, telling `inside` once it is in.
  void HoldInside(std::atomic<bool>& inside, const std::atomic<bool>& release) {
    LOneCallerCheck::Scope scope(check_);
    inside.store(true);
    tarvel::test::WaitUntil([&] { return release.load(); });
  }

 private:
  LOneCallerCheck check_;
  int value_ = 0;
};

TEST(OneCallerCheckTest, ReentryOnOneThreadAndSuccessiveCallersOnOthersAreAllowed) {
  CheckedCounter counter;
  EXPECT_EQ(2, counter.AddTwiceNested(1));
  // A player's thread that ends and another that starts: each call ends before the next begins,
  // ordered by the join.
  for (int round = 0; round < 3; ++round)
    std::thread([&] { counter.Add(1); }).join();
  EXPECT_EQ(5, counter.Add(0));
}

TEST(OneCallerCheckTest, ASecondThreadEnteringWhileTheFirstIsInsideStopsTheProcess) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_DEATH(
      {
        CheckedCounter counter;
        std::atomic<bool> inside{false};
        std::atomic<bool> release{false};
        std::thread holder([&] { counter.HoldInside(inside, release); });
        tarvel::test::WaitUntil([&] { return inside.load(); });
        counter.Add(1);
        release.store(true);
        holder.join();
      },
      "two threads inside an object of one caller");
}

// The second caller's write, named in the race report.
__attribute__((noinline)) int AddOnTheSecondThread(CheckedCounter& counter) {
  return counter.Add(1);
}

// The object goes from one thread to another one after the other, never both inside at once; the
// hand-over itself orders the two (a release and an acquire) or not (a race of the caller's that
// the check must not hide from ThreadSanitizer).
int HandTheCheckedObjectOver(bool ordered) {
  CheckedCounter counter;
  tarvel::test::PointerHandOver handOver(ordered);
  std::thread first([&] {
    counter.Add(1);
    handOver.Give(&counter);
  });
  auto* taken = static_cast<CheckedCounter*>(handOver.Take());
  const int value = taken ? AddOnTheSecondThread(*taken) : -1;
  first.join();
  return value;
}

TEST(OneCallerCheckRaceChild, DISABLED_Unordered) {
  EXPECT_EQ(2, HandTheCheckedObjectOver(false));
}

TEST(OneCallerCheckRaceChild, DISABLED_Ordered) {
  EXPECT_EQ(2, HandTheCheckedObjectOver(true));
}

TEST(OneCallerCheckTest, AHandOverWithoutOrderIsStillReportedAsARace) {
#if defined(__SANITIZE_THREAD__)
  tarvel::test::ExpectOnlyTheUnorderedChildReported("OneCallerCheckRaceChild.DISABLED_Unordered",
                                                    "OneCallerCheckRaceChild.DISABLED_Ordered",
                                                    "AddOnTheSecondThread");
#else
  EXPECT_EQ(2, HandTheCheckedObjectOver(true));
#endif
}

}  // namespace
