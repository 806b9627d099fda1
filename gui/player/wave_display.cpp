#include "gui/player/wave_display.h"

WaveDisplay::~WaveDisplay() {
  StopThread();
}

void WaveDisplay::SetSource(const LSoundSource& newSource) {
  StopThread();
  source_ = newSource;
  if (source_.GetStatus() == kSourceUsable)
    Start();
}

void WaveDisplay::StopThread() {
  stopSignal.Set();
  // The ended event is only looked at, not consumed: a second stop finds it still set.
  if (runningSignal.IsSet())
    (void)endedSignal.Wait(-1);
  source_.Reset();
}

void WaveDisplay::Run() {
  (void)Sleep();
}
