#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/hid/hid_device.h"
#include "platform/hid/virtual_hid.h"
#include "platform/runloop/run_loop.h"
#include "platform/testing/scoped_restore.h"
#include "tests/support/wait_until.h"

namespace tarvel::test {

// The virtual HID back end installed for a test's lifetime, with the identities of the devices the
// tests plug in.
class VirtualControllers {
 public:
  VirtualControllers() : installed_(hid::InstallBackendForTesting(&hid)) {}

  // A USB HID device's identity; usage page 1 (generic desktop), usage 4 (joystick) unless given.
  static hid::DeviceInfo Info(uint16_t vendor,
                              uint16_t product,
                              const std::string& path,
                              const std::string& productString = "",
                              uint16_t version = 0x0100,
                              uint16_t usagePage = 1,
                              uint16_t usage = 4) {
    hid::DeviceInfo info;
    info.vendorId = vendor;
    info.productId = product;
    info.version = version;
    info.usagePage = usagePage;
    info.usage = usage;
    info.product = productString;
    info.path = path;
    return info;
  }
  static hid::DeviceInfo VecInfinity(const std::string& path = "1-2:1.0") {
    return Info(0x05F3, 0x00FF, path, "VEC USB Footpedal");
  }
  // A SpeechMike (USB) that answers the model request with `model` (0: no answer).
  std::shared_ptr<hid::VirtualHidDevice> PlugSpeechMike(const std::string& path, int model) {
    auto device = hid.Plug(Info(0x0911, 0x0C1C, path, "SpeechMike", 0x0100, 0xFFA0, 1 + 2));
    if (model) {
      device->SetResponder([model](const std::vector<uint8_t>& written) {
        std::vector<uint8_t> reply;
        if (written.size() > 1 && written[1] == 0x87)
          reply = {0x87,
                   0,
                   0,
                   0,
                   0,
                   0,
                   0,
                   static_cast<uint8_t>(model >> 8),
                   static_cast<uint8_t>(model & 0xFF)};
        return reply;
      });
    }
    return device;
  }

  hid::VirtualHid hid;

 private:
  ScopedRestore installed_;
};

// Runs the main loop until `condition` holds (the device's status timer and posts run there).
inline bool RunMainLoopUntil(const std::function<bool()>& condition, int patienceMs = 10000) {
  return WaitUntil(
      [&] {
        runloop::Main().RunFor(2, false);
        return condition();
      },
      patienceMs);
}

// Runs the main loop for `ms` of real time.
inline void RunMainLoopFor(int ms) {
  runloop::Main().RunFor(ms, false);
}

}  // namespace tarvel::test
