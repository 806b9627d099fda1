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
  ScopedRestore& operator=(ScopedRestore&& other) noexcept {
    if (this != &other) {
      Restore();
      restore_ = std::exchange(other.restore_, nullptr);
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
