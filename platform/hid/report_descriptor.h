#pragma once

#include <cstddef>
#include <cstdint>

namespace hid {

// The usage page and usage of a HID report descriptor's first top-level collection, as the
// system lists the device by. Bounded: an item that runs past the end, or a descriptor without a
// collection, gives false.
[[nodiscard]] bool ParsePrimaryUsage(const uint8_t* bytes,
                                     size_t length,
                                     uint16_t* usagePage,
                                     uint16_t* usage);

}  // namespace hid
