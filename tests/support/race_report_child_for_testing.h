#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <climits>
#include <string>

#include "tests/support/audio_fixtures.h"  // RunTool
#include "tests/support/temp_home.h"
#include "tests/support/wait_until.h"

namespace tarvel::test {

// For the ThreadSanitizer build's tests that a race of ours is reported past the project's
// suppressions: the racing code runs as a disabled test of the same binary in a child process.

// The exit status of a child in which ThreadSanitizer reported a race.
inline constexpr int kRaceReportedStatus = 66;

// Runs the disabled test `test` ("Suite.DISABLED_Name") of this binary as a child under
// tests/tsan.supp; returns its exit status, with its standard error in `*err`.
inline int RunChildUnderProjectSuppressions(const std::string& test, std::string* err) {
  char self[PATH_MAX] = {};
  if (readlink("/proc/self/exe", self, sizeof self - 1) <= 0)
    return -1;
  const std::string options = "TSAN_OPTIONS=suppressions=" + SourcePath("tests/tsan.supp") +
                              ":exitcode=" + std::to_string(kRaceReportedStatus);
  return RunTool(
      {"env", options, self, "--gtest_also_run_disabled_tests", "--gtest_filter=" + test}, nullptr,
      err);
}

// Runs the children `unordered` and `ordered` ("Suite.DISABLED_Name"): the first must end with a
// race report that names `ourWrite`, the second with none.
inline void ExpectOnlyTheUnorderedChildReported(const std::string& unordered,
                                                const std::string& ordered,
                                                const char* ourWrite) {
  std::string err;
  EXPECT_EQ(RunChildUnderProjectSuppressions(unordered, &err), kRaceReportedStatus)
      << unordered << "\n"
      << err;
  EXPECT_NE(err.find("ThreadSanitizer: data race"), std::string::npos) << unordered << "\n" << err;
  EXPECT_NE(err.find(ourWrite), std::string::npos) << unordered << "\n" << err;
  EXPECT_EQ(RunChildUnderProjectSuppressions(ordered, &err), 0) << ordered << "\n" << err;
}

// A pointer given by one thread to another that waits for it, with the giver's writes before it
// ordered before the taker's accesses after it (a release and an acquire), or not (a race of ours
// on what the pointer points to, which ThreadSanitizer must report).
class PointerHandOver {
 public:
  explicit PointerHandOver(bool ordered) : ordered_(ordered) {}

  void Give(void* pointer) {
    slot_.store(pointer, ordered_ ? std::memory_order_release : std::memory_order_relaxed);
  }

  // The pointer once given; null when none was given within the wait's patience.
  void* Take() {
    void* pointer = nullptr;
    WaitUntil([&] {
      pointer = slot_.load(ordered_ ? std::memory_order_acquire : std::memory_order_relaxed);
      return pointer != nullptr;
    });
    return pointer;
  }

 private:
  const bool ordered_;
  std::atomic<void*> slot_{nullptr};
};

}  // namespace tarvel::test
