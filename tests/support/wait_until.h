#pragma once

#include <chrono>
#include <functional>
#include <thread>

namespace tarvel::test {

// Polls `condition` every millisecond until it holds, for work that another thread or process does
// on its own time: true as soon as it holds, false when it still does not after `patienceMs` of
// real time. The patience only keeps a broken test from hanging; no test asserts on how long the
// wait took.
inline bool WaitUntil(const std::function<bool()>& condition, int patienceMs = 30000) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(patienceMs);
  while (!condition()) {
    if (std::chrono::steady_clock::now() >= deadline)
      return condition();
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return true;
}

}  // namespace tarvel::test
