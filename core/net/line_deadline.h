#pragma once

#include <chrono>
#include <cstdint>

// The end of the time a whole line (or reply) has to arrive: however its bytes trickle in, each
// receive for it waits only for what is left, so a time-out bounds the line rather than the pause
// between two bytes. Made when the line's reading starts; any thread.
class LineDeadline {
 public:
  explicit LineDeadline(uint32_t timeoutMs)
      : end_(std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs)) {}

  // Milliseconds left, 0 once the deadline passed.
  uint32_t LeftMs() const {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                          end_ - std::chrono::steady_clock::now())
                          .count();
    return left > 0 ? uint32_t(left) : 0;
  }
  bool Passed() const { return LeftMs() == 0; }

 private:
  std::chrono::steady_clock::time_point end_;
};
