#include "platform/coreaudio/virtual_clock.h"

#include <time.h>

#include <algorithm>

namespace coreaudio {

namespace {

constexpr int64_t kPacingStepUs = 5000;

int64_t MonotonicUs() {
  timespec now;
  clock_gettime(CLOCK_MONOTONIC, &now);
  return int64_t{now.tv_sec} * 1000000 + now.tv_nsec / 1000;
}

}  // namespace

VirtualClock::~VirtualClock() {
  StopRealTimePacing();
}

int64_t VirtualClock::FramesIn(int64_t us, int64_t rateHz) {
  constexpr int64_t kMicrosecondsPerSecond = 1000000;
  return us / kMicrosecondsPerSecond * rateHz +
         us % kMicrosecondsPerSecond * rateHz / kMicrosecondsPerSecond;
}

int64_t VirtualClock::NowUs() const {
  std::lock_guard<std::mutex> hold(mutex_);
  return nowUs_;
}

void VirtualClock::AdvanceUs(int64_t us) {
  std::lock_guard<std::mutex> hold(mutex_);
  if (us > 0)
    nowUs_ += us;
  for (Listener* listener : listeners_)
    listener->RenderUntil(nowUs_);
}

void VirtualClock::Attach(Listener* listener, int64_t* nowUs) {
  std::lock_guard<std::mutex> hold(mutex_);
  *nowUs = nowUs_;
  if (std::find(listeners_.begin(), listeners_.end(), listener) == listeners_.end())
    listeners_.push_back(listener);
  listenerOrStop_.notify_all();
}

void VirtualClock::Detach(Listener* listener) {
  std::lock_guard<std::mutex> hold(mutex_);
  listeners_.erase(std::remove(listeners_.begin(), listeners_.end(), listener), listeners_.end());
}

void VirtualClock::StartRealTimePacing() {
  if (pacing_)
    return;
  stopPacing_ = false;
  pacing_ = pthread_create(&pacer_, nullptr, &VirtualClock::PacingEntry, this) == 0;
}

void VirtualClock::StopRealTimePacing() {
  if (!pacing_)
    return;
  {
    std::lock_guard<std::mutex> hold(mutex_);
    stopPacing_ = true;
  }
  listenerOrStop_.notify_all();
  pthread_join(pacer_, nullptr);
  pacing_ = false;
}

void* VirtualClock::PacingEntry(void* self) {
  static_cast<VirtualClock*>(self)->Pace();
  return nullptr;
}

void VirtualClock::Pace() {
  int64_t last = MonotonicUs();
  while (true) {
    {
      std::unique_lock<std::mutex> hold(mutex_);
      if (listeners_.empty() && !stopPacing_) {
        listenerOrStop_.wait(hold, [this] { return stopPacing_ || !listeners_.empty(); });
        // Pacing resumes from here: a device that starts now starts at the current time.
        last = MonotonicUs();
      }
      if (stopPacing_)
        return;
    }
    timespec step = {0, kPacingStepUs * 1000};
    nanosleep(&step, nullptr);
    int64_t now = MonotonicUs();
    AdvanceUs(now - last);
    last = now;
  }
}

}  // namespace coreaudio
