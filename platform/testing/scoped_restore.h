#pragma once

#include <functional>
#include <utility>

// Undoes a test hook when it goes out of scope. Every ...ForTesting function that replaces state
// beyond the object a test owns (a process-wide setting, a clock, a hardware list) returns one,
// and it puts back what the hook replaced, so that a hook never leaks from one test into the
// next. Move-only; owned by the test that set the hook, on that test's thread.
class [[nodiscard]] ScopedRestore {
 public:
  ScopedRestore() = default;
  explicit ScopedRestore(std::function<void()> restore) : restore_(std::move(restore)) {}
  ScopedRestore(ScopedRestore&& other) noexcept
      : restore_(std::exchange(other.restore_, nullptr)) {}
  // Taking over a newer restorer keeps both hooks undone in the right order at the end: the newer
  // first, then the older (undoing the older at once would undo the newer hook too).
  ScopedRestore& operator=(ScopedRestore&& other) noexcept {
    if (this != &other) {
      std::function<void()> newer = std::exchange(other.restore_, nullptr);
      std::function<void()> older = std::exchange(restore_, nullptr);
      if (newer && older) {
        restore_ = [newer = std::move(newer), older = std::move(older)] {
          newer();
          older();
        };
      } else {
        restore_ = newer ? std::move(newer) : std::move(older);
      }
    }
    return *this;
  }
  ScopedRestore(const ScopedRestore&) = delete;
  ScopedRestore& operator=(const ScopedRestore&) = delete;
  ~ScopedRestore() { Restore(); }

  // Undoes the hook now; later calls and the destructor do nothing.
  void Restore() {
    if (restore_)
      std::exchange(restore_, nullptr)();
  }

 private:
  std::function<void()> restore_;
};
