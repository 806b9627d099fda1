#pragma once

#include <atomic>

#include "platform/coreaudio/core_audio_types.h"

namespace coreaudio {

// What the output and input units share of their life: a device opened by Initialize (in the
// derived unit), started and stopped, and closed by Uninitialize. The back end supplies the three
// device steps. The owner uses it from one thread at a time; IsRunning may be asked anywhere.
class UnitRunState {
 public:
  virtual ~UnitRunState() = default;
  UnitRunState(const UnitRunState&) = delete;
  UnitRunState& operator=(const UnitRunState&) = delete;

  // Stops the unit and closes the device; cannot fail.
  void Uninitialize();
  [[nodiscard]] OSStatus Start();
  // Returns once no callback runs any more; cannot fail.
  void Stop();

  bool IsInitialized() const { return initialized_; }
  bool IsRunning() const { return running_; }

 protected:
  UnitRunState() = default;

  virtual void CloseDevice() = 0;
  [[nodiscard]] virtual OSStatus StartDevice() = 0;
  // Ends the device's thread; returns once no callback runs.
  virtual void StopDevice() = 0;
  // Called by Uninitialize after the device closed.
  virtual void OnUninitialized() {}

  bool initialized_ = false;

 private:
  std::atomic<bool> running_{false};
};

}  // namespace coreaudio
