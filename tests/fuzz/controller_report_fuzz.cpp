// Every controller model's report decoder over arbitrary reports, in the device's zero-filled
// report buffer as the reader thread hands them over.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>

#include "controllers/device/inp_dev_device.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static std::unique_ptr<LInpDevDevice> devices[static_cast<size_t>(ControllerModel::kCount)];
  uint8_t report[LInpDevDevice::kReportBufferSize] = {};
  const size_t length = size < sizeof report ? size : sizeof report;
  if (length)
    std::memcpy(report, data, length);
  for (size_t i = 0; i < static_cast<size_t>(ControllerModel::kCount); ++i) {
    if (!devices[i])
      devices[i] = MakeModelDevice(static_cast<ControllerModel>(i));
    LInpDevStatus status;
    devices[i]->DecodeReport(report, length, &status);
  }
  return 0;
}
