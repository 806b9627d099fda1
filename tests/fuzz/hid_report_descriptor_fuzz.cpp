// The HID report-descriptor parser over arbitrary bytes.
#include <cstddef>
#include <cstdint>

#include "platform/hid/report_descriptor.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  uint16_t page = 0, usage = 0;
  (void)hid::ParsePrimaryUsage(data, size, &page, &usage);
  return 0;
}
