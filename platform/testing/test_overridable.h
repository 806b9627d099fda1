#pragma once

#include <mutex>

#include "platform/testing/scoped_restore.h"

// A process-wide value (a client's time-outs, say) that any thread reads and a test may replace
// until the returned restorer puts back the default-made value.
template <class T>
class TestOverridable {
 public:
  T Get() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return value_;
  }
  ScopedRestore OverrideForTesting(const T& value) {
    Set(value);
    return ScopedRestore([this] { Set(T()); });
  }

 private:
  void Set(const T& value) {
    std::lock_guard<std::mutex> lock(mutex_);
    value_ = value;
  }

  mutable std::mutex mutex_;
  T value_{};
};
