#pragma once

#include "platform/coreaudio/hardware_virtual.h"
#include "platform/runloop/run_loop.h"
#include "platform/testing/scoped_restore.h"

namespace tarvel::test {

// While it lives: a stereo virtual output device ("out", named `name`) is the sound hardware, and
// the main run loop runs on a virtual clock from 1000 ms, so that window timers fire only when a
// test advances it. Made before and gone after what plays on it.
class VirtualOutputForTesting {
 public:
  explicit VirtualOutputForTesting(const char* name = "Out") {
    coreaudio::VirtualDeviceConfig config;
    config.uid = "out";
    config.name = name;
    config.outputStreams = {2};
    hardware.AddDevice(config);
    installed_ = coreaudio::InstallHardwareForTesting(&hardware);
    clock_ = runloop::Main().UseVirtualClockForTesting(1000);
  }
  ~VirtualOutputForTesting() {
    clock_.Restore();
    installed_.Restore();
  }
  VirtualOutputForTesting(const VirtualOutputForTesting&) = delete;
  VirtualOutputForTesting& operator=(const VirtualOutputForTesting&) = delete;

  coreaudio::VirtualHardware hardware;

 private:
  ScopedRestore installed_;
  ScopedRestore clock_;
};

}  // namespace tarvel::test
